/*
 * Decides whether a key matches a search and builds its marked copy. matchingKey prepares the
 * words if needed, lets matches try each word against the key's fields, and only on success
 * computes the highlights. The two steps compare differently, so a matching word may leave no
 * mark.
 */
#include "Tavrine/translations/keytext/KeySearchUtils.h"

#include <algorithm>

namespace tavrine {

namespace {

// The base phrase is not tested itself: a word in it counts only if it also stands in a visible
// value or another field listed here.
bool keyContains(const TranslationKeyViewModel& key, const SearchWord& word, const std::set<std::string>& hidden) {
  for (const auto& [id, value] : key.translationValues) {
    // A word found only in a hidden language must not make the key match.
    if (!hidden.empty() && hidden.count(value.localeId)) continue;
    if (word.isContainedIn(value.phrase.string)) return true;
  }
  if (word.isContainedIn(key.key.string)) return true;
  if (word.isContainedIn(key.description.string)) return true;
  for (const auto& tag : key.tags()) {
    if (word.isContainedIn(tag.name)) return true;
  }
  for (const auto& feature : key.features()) {
    if (word.isContainedIn(feature.name)) return true;
  }
  for (const auto& milestone : key.milestones()) {
    if (word.isContainedIn(milestone.displayName())) return true;
  }
  for (const auto& platform : key.platforms()) {
    if (word.isContainedIn(platform.name)) return true;
  }
  for (const auto& [name, value] : key.customAttributes()) {
    if (word.isContainedIn(name) || word.isContainedIn(value)) return true;
  }
  return false;
}

}  // namespace

AttributedText highlightSearchWords(const std::string& text, const std::vector<SearchWord>& words) {
  AttributedText out(text);
  for (const auto& word : words) {
    const auto match = firstLooseMatch(text, word.text());
    // Not an error: the word may have matched in a field that is not highlighted, such as a tag.
    if (!match) continue;
    const std::size_t length = match->end - match->start;
    out.runs.push_back({match->start, length, "backgroundColor", "color_search_text_background"});
    out.runs.push_back({match->start, length, "strokeWidth", "-3"});
  }
  return out;
}

// Preparing a word folds it and may build its skip table, so a pass over many keys should prepare
// the words once and use the other overload.
std::optional<TranslationKeyViewModel> KeySearchUtilsImpl::matchingKey(const std::vector<std::string>& words,
                                                                       const TranslationKeyViewModel& key) const {
  std::vector<SearchWord> prepared;
  prepared.reserve(words.size());
  for (const auto& word : words) prepared.emplace_back(word);
  return matchingKey(prepared, key);
}

bool KeySearchUtilsImpl::matches(const std::vector<SearchWord>& words, const TranslationKeyViewModel& key,
                                 const std::set<std::string>& hiddenLocales) const {
  for (const auto& word : words) {
    if (!keyContains(key, word, hiddenLocales)) return false;
  }
  return true;
}

std::optional<TranslationKeyViewModel> KeySearchUtilsImpl::matchingKey(const std::vector<SearchWord>& words,
                                                                       const TranslationKeyViewModel& key) const {
  // This form of matches hides no locale, so values in every language count here.
  if (!matches(words, key)) return std::nullopt;
  return key.withHighlightedTexts(highlightSearchWords(key.key.string, words),
                                  highlightSearchWords(key.basePhrase.string, words));
}

}  // namespace tavrine
