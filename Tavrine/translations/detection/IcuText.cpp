/*
 * Turns UTF-8 into the UTF-16 that ICU works on and translates offsets in it back. The constructor
 * takes one of two paths: ASCII needs no table because unit and byte indexes agree, while other
 * text is decoded code point by code point into byteOffsets_. textRange reads that table, whereas
 * characterRange counts grapheme clusters, whose boundaries are computed on first use and kept.
 */
#include "Tavrine/translations/detection/IcuText.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Tavrine/shared/Utf8Text.h"
#include "platform/sync/Mutex.h"

namespace tavrine::detail {
namespace {

// Marks the second unit of a surrogate pair, which has no byte offset of its own.
constexpr uint32_t kInsideCodePoint = UINT32_MAX;

// One iterator per thread, because setText changes it; it is created on the thread's first call
// and then reused.
icu::BreakIterator& characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return it;
  }();
  return *iterator;
}

// CR is excluded because CR LF is one character in two units.
bool isSimpleAscii(const icu::UnicodeString& text) {
  const char16_t* units = text.getBuffer();
  for (int32_t i = 0, n = text.length(); i < n; ++i) {
    if (units[i] >= 0x80 || units[i] == u'\r') return false;
  }
  return true;
}

std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
  std::vector<int32_t> boundaries;
  icu::BreakIterator& it = characterIterator();
  it.setText(text);
  for (int32_t b = it.first(); b != icu::BreakIterator::DONE; b = it.next()) boundaries.push_back(b);
  it.setText(icu::UnicodeString());  // drop the reference to a string about to go away
  return boundaries;
}

}  // namespace

IcuText::IcuText(std::string_view utf8) : utf8_(utf8) {
  bool ascii = isAscii(utf8);
  if (ascii) {
    text_ = fromUtf8(utf8);
    // With a CR, units still equal bytes but no longer characters, so only characterRange has to
    // take the slow path.
    charactersAreUnits_ = utf8.find('\r') == std::string_view::npos;
    return;
  }
  charactersAreUnits_ = false;
  // Decoded by hand so that every UTF-16 unit knows the byte it came from; an
  // ill-formed sequence becomes U+FFFD.
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  byteOffsets_.reserve(utf8.size() + 1);
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    text_.append(c);
    byteOffsets_.push_back(static_cast<uint32_t>(start));
    if (c > 0xFFFF) byteOffsets_.push_back(kInsideCodePoint);
  }
  // The end entry lets a match that reaches the end of the text be mapped; "\U0001F600[" gives 0,
  // inside, 4, 5.
  byteOffsets_.push_back(static_cast<uint32_t>(length));
}

std::optional<std::size_t> IcuText::byteOffset(int32_t utf16Index) const {
  if (utf16Index < 0 || utf16Index > text_.length()) return std::nullopt;
  if (byteOffsets_.empty()) return static_cast<std::size_t>(utf16Index);
  const uint32_t offset = byteOffsets_[static_cast<std::size_t>(utf16Index)];
  if (offset == kInsideCodePoint) return std::nullopt;
  return offset;
}

std::optional<TextRange> IcuText::textRange(int32_t start, int32_t end) const {
  auto from = byteOffset(start);
  auto to = byteOffset(end);
  if (!from || !to || *from > *to) return std::nullopt;
  return TextRange{*from, *to};
}

IntRange IcuText::characterRange(int32_t start, int32_t end) const {
  if (charactersAreUnits_) return IntRange{start, end};
  if (boundaries_.empty()) boundaries_ = characterBoundaries(text_);
  // Rounds outwards to whole characters: with boundaries 0, 2, 4, the units 1 to 3 give lower 0
  // and upper 2.
  const auto lower = std::upper_bound(boundaries_.begin(), boundaries_.end(), start) - boundaries_.begin() - 1;
  const auto upper = std::lower_bound(boundaries_.begin(), boundaries_.end(), end) - boundaries_.begin();
  return IntRange{static_cast<int>(std::max<std::ptrdiff_t>(lower, 0)), static_cast<int>(upper)};
}

bool isWhitespaceOrNewline(UChar32 c) {
  // These controls are not in the Unicode separator categories tested below, so they are listed by
  // hand.
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const auto type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

icu::UnicodeString cutFirstAndLastCharacter(const icu::UnicodeString& text) {
  if (isSimpleAscii(text)) {
    if (text.length() <= 2) return {};
    return icu::UnicodeString(text, 1, text.length() - 2);
  }
  const std::vector<int32_t> b = characterBoundaries(text);
  // b holds 0, the character ends, and the length; n + 1 entries for n characters.
  if (b.size() <= 3) return {};
  // For "\U0001F600ab" b is 0, 2, 3, 4, so the result starts at unit 2 and has length 1, "a".
  return icu::UnicodeString(text, b[1], b[b.size() - 2] - b[1]);
}

icu::UnicodeString trimmedWhitespace(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  // Steps by whole code points; on text that is all white space start reaches end, the second loop
  // does not run and the result is empty.
  while (start < end) {
    const UChar32 c = text.char32At(start);
    if (!isWhitespaceOrNewline(c)) break;
    start += U16_LENGTH(c);
  }
  while (end > start) {
    const int32_t last = text.moveIndex32(end, -1);
    if (!isWhitespaceOrNewline(text.char32At(last))) break;
    end = last;
  }
  return icu::UnicodeString(text, start, end - start);
}

void printConsoleLine(std::string_view line) {
  static platform::Mutex mutex;
  // Keeps a line and its newline together when several threads report at once.
  platform::MutexLock lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tavrine::detail
