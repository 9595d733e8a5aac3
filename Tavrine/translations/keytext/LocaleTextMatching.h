#pragma once
// Text tests of the key search in the user's current locale: containment
// ignoring case (diacritics significant), and the first match ignoring both
// case and diacritics. A search word is prepared once and tested against
// many texts; ASCII words in ASCII texts take a byte path. Safe for
// concurrent use (a prepared word is immutable).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/TextRange.h"

namespace tavrine {

class SearchWord {
 public:
  explicit SearchWord(std::string_view word);
  ~SearchWord();
  SearchWord(SearchWord&&) noexcept;
  SearchWord& operator=(SearchWord&&) noexcept;

  const std::string& text() const { return word_; }
  // Case-insensitive containment in the current locale (Turkish and Azeri
  // fold I to dotless i); an e does not match an é.
  bool isContainedIn(std::string_view text) const;

 private:
  struct Folded;
  bool containsAsciiBytes(std::string_view text) const;
  std::string word_;
  std::string asciiLower_;  // empty unless the byte path applies
  std::unique_ptr<Folded> folded_;
};

// `text` case-folded (Unicode's default folding) as UTF-8: comparing two such keys
// byte by byte orders as a case-insensitive comparison in code point order does.
std::string caseFoldedSortKey(std::string_view text);
// The same key appended to `out`, without a string of its own.
void appendCaseFoldedSortKey(std::string& out, std::string_view text);

// The pieces of `text` between white space and line breaks (Unicode's), none empty.
std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view text);
// Whether `text` holds two or more user-perceived characters.
bool hasMoreThanOneCharacter(std::string_view text);

// The first occurrence of `word` in `text` ignoring case and diacritics, as
// UTF-8 byte offsets; nothing when it does not occur or either is empty.
std::optional<TextRange> firstLooseMatch(std::string_view text, std::string_view word);

}  // namespace tavrine
