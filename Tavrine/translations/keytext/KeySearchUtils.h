#pragma once
// Whether one key matches the words of a search, and its copy with the
// words marked in its name and base phrase. Words combine by AND, the
// key's fields by OR. Stateless; safe for concurrent use.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/translations/keytext/LocaleTextMatching.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class KeySearchUtils {
 public:
  virtual ~KeySearchUtils() = default;
  // The highlighted copy when every word matches, else nothing. Words are
  // non-empty, without white space and distinct.
  virtual std::optional<TranslationKeyViewModel> matchingKey(const std::vector<std::string>& words,
                                                             const TranslationKeyViewModel& key) const = 0;
  // The same with words prepared once for a pass over many keys.
  virtual std::optional<TranslationKeyViewModel> matchingKey(const std::vector<SearchWord>& words,
                                                             const TranslationKeyViewModel& key) const = 0;
  // The test alone, without the highlighted copy; the values of `hiddenLocales`
  // (languages the user may not read) are not looked at.
  virtual bool matches(const std::vector<SearchWord>& words, const TranslationKeyViewModel& key,
                       const std::set<std::string>& hiddenLocales) const = 0;
  bool matches(const std::vector<SearchWord>& words, const TranslationKeyViewModel& key) const {
    return matches(words, key, {});
  }
};

class KeySearchUtilsImpl : public KeySearchUtils {
 public:
  std::optional<TranslationKeyViewModel> matchingKey(const std::vector<std::string>& words,
                                                     const TranslationKeyViewModel& key) const override;
  std::optional<TranslationKeyViewModel> matchingKey(const std::vector<SearchWord>& words,
                                                     const TranslationKeyViewModel& key) const override;
  using KeySearchUtils::matches;
  bool matches(const std::vector<SearchWord>& words, const TranslationKeyViewModel& key,
               const std::set<std::string>& hiddenLocales) const override;
};

// The search mark over the first loose occurrence of each word: the named
// background "color_search_text_background" and a stroke width of -3.
AttributedText highlightSearchWords(const std::string& text, const std::vector<SearchWord>& words);

}  // namespace tavrine
