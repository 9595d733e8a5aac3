/*
 * Compares UTF-8 texts byte by byte once they are in one Unicode form. canonical and folded
 * prepare a text; hasPrefix, hasSuffix and contains then search bytes and accept a hit only if its
 * edges are grapheme boundaries. The searches neither normalise nor fold, so both arguments must
 * be prepared alike beforehand.
 */
#include "Tavrine/filters/FilterText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/shared/Utf8Text.h"

namespace tavrine::filter_text {
namespace {

icu::UnicodeString nfc(std::string_view text, bool& ok) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString source = fromUtf8(text);
  icu::UnicodeString result = U_SUCCESS(status) ? normalizer->normalize(source, status) : source;
  ok = U_SUCCESS(status);
  return ok ? result : source;
}

// Whether a byte offset of a UTF-8 text is a grapheme boundary, so that "e" is
// no prefix of "e" followed by a combining accent.
bool isGraphemeBoundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (isAscii(text.substr(offset > 0 ? offset - 1 : 0, 2))) {
    // Only CR LF is one grapheme among ASCII pairs.
    return !(text[offset - 1] == '\r' && text[offset] == '\n');
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator each offset counts as a boundary, which leaves a plain byte match.
  if (U_FAILURE(status)) return true;
  // ICU counts UTF-16 units, so the byte offset is converted by measuring the text before it:
  // after a two-byte "é", byte 2 is unit 1.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(offset)));
  int32_t unitOffset = u.length();
  icu::UnicodeString whole = fromUtf8(text);
  it->setText(whole);
  return it->isBoundary(unitOffset);
}

}  // namespace

std::string canonical(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  bool ok = false;
  icu::UnicodeString n = nfc(text, ok);
  return ok ? toUtf8(n) : std::string(text);
}

std::string folded(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
  }
  bool ok = false;
  icu::UnicodeString n = nfc(text, ok);
  n.toLower(icu::Locale::getRoot());
  // Lower-casing may leave a non-NFC sequence; normalise once more.
  return canonical(toUtf8(n));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII is unchanged by NFC, so two different ASCII texts cannot be equivalent.
  if (isAscii(a) && isAscii(b)) return false;
  return canonical(a) == canonical(b);
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
  // A prefix longer than the text already fails the comparison, so the offset handed on never
  // passes the end.
  return text.substr(0, prefix.size()) == prefix && isGraphemeBoundary(text, prefix.size());
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  std::size_t start = text.size() - suffix.size();
  return text.substr(start) == suffix && isGraphemeBoundary(text, start);
}

bool contains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  // A rejected hit moves the search on by one byte. Looking for "x" in "x" with a combining accent
  // followed by a bare "x", the first hit fails and the second counts.
  for (std::size_t pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + 1)) {
    if (isGraphemeBoundary(text, pos) && isGraphemeBoundary(text, pos + part.size())) return true;
  }
  return false;
}

}  // namespace tavrine::filter_text
