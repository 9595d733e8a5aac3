/*
 * Implements the two comparisons of the key search, plus folded sort keys and word splitting.
 * Containment folds case by the locale's rules and compares exactly, trying a byte search first
 * when the word is ASCII; the loose match uses an ICU collator that also ignores accents. ICU
 * works in UTF-16 while callers pass and receive UTF-8, so offsets are converted back to bytes. A
 * SearchWord fixes its folding when constructed, while the loose match looks up the current locale
 * at each call that needs the collator.
 */
#include "Tavrine/translations/keytext/LocaleTextMatching.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/utf8.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

namespace {

bool isAsciiWord(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The same mapping as lowerAscii, computed at compile time, so the inner search loop does a lookup
// instead of comparisons.
constexpr std::array<unsigned char, 256> kLowerBytes = [] {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + 32 : i);
  return table;
}();

// `lowerWord` is already lower case.
std::size_t findAsciiInsensitive(std::string_view text, std::string_view lowerWord) {
  if (lowerWord.size() > text.size()) return std::string_view::npos;
  // The word must not be empty, since front() would be undefined; firstLooseMatch returns before
  // calling with one.
  const char first = lowerWord.front();
  const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
  // Adding to i, rather than subtracting the sizes, keeps the unsigned arithmetic from wrapping.
  for (std::size_t i = 0; i + lowerWord.size() <= text.size(); ++i) {
    const char c = text[i];
    if (c != first && c != firstUpper) continue;
    std::size_t j = 1;
    while (j < lowerWord.size() && lowerAscii(text[i + j]) == lowerWord[j]) ++j;
    if (j == lowerWord.size()) return i;
  }
  return std::string_view::npos;
}

// A pass that vectorises: no early exit.
bool isAsciiText(std::string_view text) {
  // Bytes are OR-ed together, so the top bit ends up set if any byte is outside ASCII.
  unsigned char high = 0;
  for (char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

bool turkicLocale() {
  const std::string_view language = icu::Locale::getDefault().getLanguage();
  return language == "tr" || language == "az";
}

uint32_t foldOptions() { return turkicLocale() ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT; }

// Non-ASCII characters whose case folding yields ASCII letters (ß, ẞ, ſ, the
// Kelvin sign, the capital I with dot and the Latin ligatures): a text holding
// one cannot be tested byte by byte for an ASCII word.
bool holdsFoldingToAscii(std::string_view text) {
  // The last mark is only the first two bytes of a three-byte character, so it also hits other
  // characters that begin alike. Such a false hit costs a full fold but does not change the
  // answer.
  static constexpr std::string_view marks[] = {"\xC3\x9F", "\xE1\xBA\x9E", "\xC5\xBF", "\xE2\x84\xAA",
                                               "\xC4\xB0", "\xEF\xAC"};
  for (auto mark : marks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// Defined here so that the header needs no ICU types. `options` must be applied to each text as
// well, or word and text would be folded by different rules. The table stays all zero unless the
// constructor sets up the byte path.
struct SearchWord::Folded {
  icu::UnicodeString word;
  uint32_t options = U_FOLD_CASE_DEFAULT;
  // The byte path's skip table (Horspool), over lower-cased bytes.
  std::array<uint8_t, 256> shift{};
};

// The ASCII word (lower case) in `text` ignoring ASCII case; a match on bytes
// is a match of whole characters, since UTF-8 never puts ASCII bytes inside one.
bool SearchWord::containsAsciiBytes(std::string_view text) const {
  // Call only when asciiLower_ is not empty: otherwise m - 1 would wrap around and the zero shifts
  // would never advance the loop.
  const std::string& w = asciiLower_;
  const std::size_t m = w.size();
  if (m > text.size()) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const auto& shift = folded_->shift;
  const unsigned char last = static_cast<unsigned char>(w[m - 1]);
  // Each window is judged by its last byte first. For "abc" the shifts are 2 for a, 1 for b and 3
  // for the rest, so in "xxabx abc" the windows start at 0, 2, 5 and 6, where the word is found.
  for (std::size_t i = 0; i + m <= text.size();) {
    const unsigned char c = kLowerBytes[t[i + m - 1]];
    if (c == last) {
      // The last byte is already known to agree, so only the m - 1 before it are compared. With a
      // one-byte word the loop does not run and the match stands.
      std::size_t j = 0;
      while (j + 1 < m && kLowerBytes[t[i + j]] == static_cast<unsigned char>(w[j])) ++j;
      if (j + 1 == m) return true;
    }
    i += shift[c];
  }
  return false;
}

SearchWord::SearchWord(std::string_view word) : word_(word), folded_(std::make_unique<Folded>()) {
  // Read once and kept, so a later change of the default locale does not affect a word already
  // prepared.
  folded_->options = foldOptions();
  folded_->word = fromUtf8(word);
  folded_->word.foldCase(folded_->options);
  // I and i fold apart in Turkish, so only the full fold is right there.
  if (!word.empty() && isAsciiWord(word) && folded_->options == U_FOLD_CASE_DEFAULT) {
    asciiLower_.resize(word.size());
    std::transform(word.begin(), word.end(), asciiLower_.begin(), lowerAscii);
    const std::size_t m = asciiLower_.size();
    // Entries are one byte wide, so longer words have their shifts capped at 255. A shift that is
    // too small only costs extra windows, whereas one that is too large could jump over a match.
    const uint8_t whole = static_cast<uint8_t>(std::min<std::size_t>(m, 255));
    folded_->shift.fill(whole);
    // The last byte is left out, as its distance of 0 would stall the search. Later occurrences
    // overwrite earlier ones, leaving the smallest distance: in "aab", a gets 2 and then 1, while
    // b keeps 3.
    for (std::size_t i = 0; i + 1 < m; ++i)
      folded_->shift[static_cast<unsigned char>(asciiLower_[i])] = static_cast<uint8_t>(std::min<std::size_t>(m - 1 - i, 255));
  }
}

// The destructor and moves are defined where Folded is complete, which unique_ptr needs to delete
// it. A moved-from word has no folded data and may only be assigned to or destroyed.
SearchWord::~SearchWord() = default;
SearchWord::SearchWord(SearchWord&&) noexcept = default;
SearchWord& SearchWord::operator=(SearchWord&&) noexcept = default;

bool SearchWord::isContainedIn(std::string_view text) const {
  if (word_.empty()) return true;
  if (!asciiLower_.empty()) {
    if (containsAsciiBytes(text)) return true;
    // Only a character that folds to ASCII letters can still make a match.
    if (isAsciiText(text) || !holdsFoldingToAscii(text)) return false;
  }
  icu::UnicodeString folded = fromUtf8(text);
  folded.foldCase(folded_->options);
  return folded.indexOf(folded_->word) >= 0;
}

std::string caseFoldedSortKey(std::string_view text) {
  std::string key;
  appendCaseFoldedSortKey(key, text);
  return key;
}

// Uses the default folding whatever the locale, so keys made under different locales stay
// comparable. For ASCII text, lowering the letters gives the same result as that folding, so both
// branches produce keys of one kind.
void appendCaseFoldedSortKey(std::string& out, std::string_view text) {
  if (isAsciiText(text)) {
    const std::size_t at = out.size();
    out.append(text);
    // Starts at `at` so that what the caller already had in `out` is left alone.
    for (std::size_t i = at; i < out.size(); ++i) out[i] = lowerAscii(out[i]);
    return;
  }
  icu::UnicodeString folded = fromUtf8(text);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  // Appends to `out` rather than replacing it, as the ASCII branch does.
  folded.toUTF8String(out);
}

std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0, at = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) words.emplace_back(text.substr(start, end - start));
  };
  while (at < text.size()) {
    UChar32 c;
    std::size_t next = at;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, text.size(), c);
    // U8_NEXT gives a negative value for malformed bytes; these stay part of the word. flush(at)
    // ends the piece before the separator and the next starts after it, so runs of separators
    // yield no empty pieces.
    if (c >= 0 && (u_isUWhiteSpace(c) || c == 0x85 || (c >= 0x0A && c <= 0x0D))) {
      flush(at);
      start = next;
    }
    at = next;
  }
  flush(text.size());
  return words;
}

bool hasMoreThanOneCharacter(std::string_view text) {
  if (text.size() < 2) return false;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator the text is taken to have more than one character.
  if (U_FAILURE(status)) return true;
  const icu::UnicodeString u = fromUtf8(text);
  chars->setText(u);
  chars->first();
  // The first next() reaches the end of the first character; the second succeeds only if another
  // follows. A hand with a skin tone is thus one character, despite its two code points.
  return chars->next() != icu::BreakIterator::DONE && chars->next() != icu::BreakIterator::DONE;
}

std::optional<TextRange> firstLooseMatch(std::string_view text, std::string_view word) {
  if (word.empty() || text.empty()) return std::nullopt;
  // With ASCII on both sides one byte is one character, so the match is exactly as long as the
  // word and no collator is needed.
  if (isAsciiWord(text) && isAsciiWord(word)) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    const std::size_t at = findAsciiInsensitive(text, lower);
    if (at == std::string_view::npos) return std::nullopt;
    return TextRange{at, at + word.size()};
  }
  UErrorCode status = U_ZERO_ERROR;
  // One collator per thread: searches run on the adapter's schedulers.
  thread_local std::unique_ptr<icu::Collator> collator;
  thread_local std::string collatorLocale;
  const icu::Locale& current = icu::Locale::getDefault();
  // The collator is rebuilt only when the locale's name has changed since this thread last made
  // one.
  if (!collator || collatorLocale != current.getName()) {
    // The POSIX locale orders capitals apart from small letters; search by the root rules then.
    const bool posix = std::string_view(current.getName()).starts_with("en_US_POSIX");
    collator.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : current, status));
    if (U_FAILURE(status) || !collator) {
      collator.reset();
      return std::nullopt;
    }
    // Primary strength compares base letters only, so "GRUSSE" finds "Grüße". Letters that a
    // locale treats as separate, such as å in Swedish, still differ.
    collator->setStrength(icu::Collator::PRIMARY);
    collatorLocale = current.getName();
  }
  const icu::UnicodeString pattern = fromUtf8(word), target = fromUtf8(text);
  icu::StringSearch search(pattern, target, static_cast<icu::RuleBasedCollator*>(collator.get()), nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  const int32_t start = search.first(status);
  if (U_FAILURE(status) || start == USEARCH_DONE) return std::nullopt;
  const int32_t length = search.getMatchedLength();
  std::string before, matched;
  // `start` and `length` count UTF-16 units. Converting the part before the match and the match
  // itself gives their byte sizes: 5 and 5 units in the emoji example "👋🏽 Grüße" become bytes 9 to
  // 16.
  icu::UnicodeString(target, 0, start).toUTF8String(before);
  icu::UnicodeString(target, start, length).toUTF8String(matched);
  return TextRange{before.size(), before.size() + matched.size()};
}

}  // namespace tavrine
