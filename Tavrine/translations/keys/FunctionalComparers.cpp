/*
 * Decides whether two stored keys or translation values differ in the fields compared here, and
 * whether two attributed texts carry the same sequence of attributes. The key comparer checks its
 * own fields and hands values with matching ids to the translation comparer it was given. The
 * attribute check reduces each text to its runs and compares those lists, leaving the wording
 * aside.
 */
#include "Tavrine/translations/keys/FunctionalComparers.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"

namespace tavrine {

bool FunctionalTranslationComparerImpl::hasChanged(const TranslationValueDbModel& l, const TranslationValueDbModel& r) const {
  if (l.isBase != r.isBase || l.localeId != r.localeId || l.pluralForm != r.pluralForm || l.phrase != r.phrase ||
      l.providedBy != r.providedBy) {
    return true;
  }
  // Sorted copies make the order of issues irrelevant, while repeats still count: {a, a, b}
  // differs from {a, b}.
  auto li = l.issues, ri = r.issues;
  std::sort(li.begin(), li.end());
  std::sort(ri.begin(), ri.end());
  if (li != ri) return true;
  if (l.statusId != r.statusId) return true;
  // An absent code and an empty one count as the same, and likewise for the task id below.
  if (l.associatedConfirmationCode.value_or("") != r.associatedConfirmationCode.value_or("")) return true;
  if (l.associatedTaskId.value_or("") != r.associatedTaskId.value_or("")) return true;
  if (l.isDeleted != r.isDeleted) return true;
  return l.localizableContent != r.localizableContent;
}

// The comparer must not be null, since hasChanged calls through it for value ids found in both
// keys.
FunctionalKeyComparerImpl::FunctionalKeyComparerImpl(std::shared_ptr<const FunctionalTranslationComparer> translationComparer)
    : translationComparer_(std::move(translationComparer)) {}

bool FunctionalKeyComparerImpl::hasChanged(const TranslationKeyDbModel& l, const TranslationKeyDbModel& r) const {
  if (l.projectId != r.projectId || l.id != r.id || l.basePhrase != r.basePhrase || l.description != r.description) {
    return true;
  }
  // With equal sizes, finding each left id on the right proves that the id sets match, so no
  // reverse pass is needed.
  if (l.translations.size() != r.translations.size()) return true;
  for (const auto& [valueId, value] : l.translations) {
    auto it = r.translations.find(valueId);
    if (it == r.translations.end() || translationComparer_->hasChanged(value, it->second)) return true;
  }
  // The id collections are sets already: equal sets are equal sorted lists.
  if (l.isPlural != r.isPlural || l.platforms != r.platforms || l.tags != r.tags || l.features != r.features ||
      l.milestones != r.milestones) {
    return true;
  }
  if (l.charLimit != r.charLimit || l.capitalization != r.capitalization) return true;
  if (l.isDeleted != r.isDeleted || l.customAttributes != r.customAttributes) return true;
  if (l.secondaryId != r.secondaryId) return true;
  return l.hasScreenshots != r.hasScreenshots;
}

namespace {

// Counts the bytes that are not UTF-8 continuation bytes: C3 89 is one code point, as only C3
// passes.
std::size_t codePointCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

using AttributeMap = std::map<std::string, std::string>;

// The attribute maps of the text's runs in order: a new run wherever the set
// of attributes in effect changes.
std::vector<AttributeMap> attributeRuns(const AttributedText& text) {
  // The attributes in effect can change only at these offsets. A bold run over the first 2 bytes
  // of a 5-byte text gives cuts 0, 2, 5 and so the maps {bold}, {}. Empty text has the single cut
  // 0 and yields no runs.
  std::set<std::size_t> cuts{0, text.string.size()};
  for (const auto& run : text.runs) {
    cuts.insert(std::min(run.start, text.string.size()));
    cuts.insert(std::min(run.start + run.length, text.string.size()));
  }
  std::vector<AttributeMap> out;
  for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
    std::size_t begin = *it;
    AttributeMap map;
    for (const auto& run : text.runs) {
      // Where runs of the same name overlap, the later one in the list wins.
      if (run.start <= begin && begin < run.start + run.length) map[run.name] = run.value;
    }
    // Neighbouring pieces with equal maps merge, so one style stored as two adjoining runs equals
    // the same style stored as one.
    if (out.empty() || out.back() != map) out.push_back(std::move(map));
  }
  return out;
}

}  // namespace

bool AttributedTextComparerImpl::hasSameAttributes(const AttributedText& lhs, const AttributedText& rhs) const {
  // When both texts have at most one code point, their attributes are not looked at.
  if (codePointCount(lhs.string) <= 1 && codePointCount(rhs.string) <= 1) return true;
  // Run lengths are not part of the lists: bold on the first 2 or the first 3 bytes of a 5-byte
  // text compares equal.
  return attributeRuns(lhs) == attributeRuns(rhs);
}

}  // namespace tavrine
