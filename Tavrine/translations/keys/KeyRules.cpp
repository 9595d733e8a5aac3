/*
 * Builds the rows of the attribute editor, merges attribute values and judges key names. Rows
 * start from the stored attributes, gain the project's missing required names, and are then sorted
 * and given ids by the shared TextUtils. verifyKeyName measures length with graphemeCount and
 * reports the first rule a name breaks, so the order of its checks is part of the result.
 */
#include "Tavrine/translations/keys/KeyRules.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

CustomAttributeConverterImpl::CustomAttributeConverterImpl(std::shared_ptr<const TextUtils> textUtils)
    : textUtils_(std::move(textUtils)) {}

std::vector<CustomAttributesViewModel> CustomAttributeConverterImpl::addMissingRequiredAttributes(
    const std::map<std::string, std::string>& attributes, UserInteractionStatus status,
    const ProjectViewModel& project) const {
  std::vector<std::pair<std::string, std::string>> pairs(attributes.begin(), attributes.end());
  for (const auto& name : project.requiredAttributes) {
    // `pairs` is searched too because the project's list may repeat a name: the second time it is
    // not in `attributes` but already in `pairs`. Names match exactly, so "Owner" is added beside
    // a stored "owner".
    if (!attributes.contains(name) &&
        std::none_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == name; })) {
      pairs.emplace_back(name, "");
    }
  }
  // Names that differ only in case compare as equal; the stable sort keeps a stored "owner" ahead
  // of an added "Owner".
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return compareCaseInsensitive(a.first, b.first) < 0; });
  std::vector<CustomAttributesViewModel> rows;
  for (auto& [name, value] : pairs) {
    // Looked up for each row, since a stored attribute can be required as well as an added one.
    bool required = std::find(project.requiredAttributes.begin(), project.requiredAttributes.end(), name) !=
                    project.requiredAttributes.end();
    rows.push_back({textUtils_->randomDocumentId(), name, value, status, required, false});
  }
  return rows;
}

std::vector<std::string> CustomAttributeConverterImpl::nonBlankAttributeKeys(
    const std::vector<CustomAttributesViewModel>& rows) const {
  std::vector<std::string> names;
  for (const auto& row : rows) {
    if (!isBlank(row.key)) names.push_back(row.key);
  }
  return names;
}

std::string CustomAttributeConverterImpl::mergeAttributeValues(const std::string& first, const std::string& second) const {
  // Two blank texts give an empty one, not the blanks themselves. A text that is kept is not
  // trimmed.
  const bool firstBlank = isBlank(first), secondBlank = isBlank(second);
  if (firstBlank && secondBlank) return {};
  if (firstBlank) return second;
  if (secondBlank) return first;
  return first + " | " + second;
}

std::size_t graphemeCount(std::string_view text) {
  auto unicode = fromUtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator, code points are counted instead. That number can be higher: a family
  // emoji of three people and two joiners counts as 5 and not 1.
  if (U_FAILURE(status) || !it) return static_cast<std::size_t>(unicode.countChar32());
  it->setText(unicode);
  std::size_t count = 0;
  // first() stands on the start boundary, which is not counted; each next() ends one character.
  // Empty text gives DONE at once, hence 0.
  for (it->first(); it->next() != icu::BreakIterator::DONE;) ++count;
  return count;
}

KeyNameVerdict TranslationKeyVerifierImpl::verifyKeyName(std::string_view name) const {
  // Blank names must leave here, because the all-dots test further down is true for an empty name.
  if (isBlank(name)) return KeyNameVerdict::blank;
  if (graphemeCount(name) > maxKeyNameCharacters) return KeyNameVerdict::tooLong;
  if (name.find('/') != std::string_view::npos) return KeyNameVerdict::containsSlash;
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return KeyNameVerdict::onlyDots;
  // The minimum of 4 keeps the two pairs of underscores from overlapping: "___" starts and ends
  // with "__" but is valid, while "____" is reserved.
  if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__")) return KeyNameVerdict::reservedName;
  return KeyNameVerdict::valid;
}

}  // namespace tavrine
