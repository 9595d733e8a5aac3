/*
 * Cuts a search query into trimmed words and tests whether a text holds a word whatever its case;
 * the functions are independent and keep no state.
 */
#include "Tavrine/ui_kit/SearchMatching.h"

#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view word) {
  icu::UnicodeString t = fromUtf8(text);
  icu::UnicodeString w = fromUtf8(word);
  // Folding goes further than lower-casing: "MASSE" and "Maße" both become "masse" and match.
  t.foldCase();
  w.foldCase();
  // An empty word is never found: indexOf answers -1 for it.
  return t.indexOf(w) >= 0;
}

std::string trimSpacesAndTabs(std::string_view text) {
  auto isTrim = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t b = 0, e = text.size();
  while (b < e && isTrim(text[b])) ++b;
  while (e > b && isTrim(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::vector<std::string> splitIntoWords(std::string_view text) {
  // Empty words are dropped: one would match no row at all.
  std::vector<std::string> words;
  std::string word;
  // Going byte by byte can't cut a UTF-8 character, as the multi-byte ones hold no ASCII byte.
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> splitAtSingleSpaces(std::string_view text) {
  // Starts with one word, so empty text gives one empty word, not none.
  std::vector<std::string> words(1);
  for (char c : text) {
    if (c == ' ')
      words.emplace_back();
    else
      words.back().push_back(c);
  }
  return words;
}

}  // namespace tavrine
