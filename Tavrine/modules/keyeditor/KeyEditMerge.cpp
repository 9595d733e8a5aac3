/*
 * Does a three-way merge of a key. The result starts as a copy of the newer version, and the
 * loaded and edited versions are compared in their stored form to find what the member changed.
 * Only those differences are copied over, taken from the edited view model.
 */
#include "Tavrine/modules/keyeditor/KeyEditMerge.h"

#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationValueDbModel.h"

namespace tavrine {

TranslationKeyViewModel mergeKeyEdits(const TranslationKeyViewModel& loaded, const TranslationKeyViewModel& edited,
                                      const TranslationKeyViewModel& newer) {
  const TranslationKeyDbModel before = loaded.toDbModel();
  const TranslationKeyDbModel after = edited.toDbModel();
  TranslationKeyViewModel out = newer;

  // Key fields, compared as stored.
  if (before.description != after.description) out.description = edited.description;
  if (before.isPlural != after.isPlural) out.isPlural = edited.isPlural;
  if (before.platforms != after.platforms) out.setPlatforms(edited.platforms());
  // A changed list is passed on whole, not merged entry by entry.
  if (before.tags != after.tags) out.setTags(edited.tags());
  if (before.features != after.features) out.setFeatures(edited.features());
  if (before.milestones != after.milestones) out.setMilestones(edited.milestones());
  if (before.charLimit != after.charLimit) out.charLimit = edited.charLimit;
  if (before.capitalization != after.capitalization) out.capitalizationPreference = edited.capitalizationPreference;
  if (before.customAttributes != after.customAttributes) out.setCustomAttributes(edited.customAttributes());
  if (before.secondaryId != after.secondaryId) out.secondaryId = edited.secondaryId;
  if (before.hasScreenshots != after.hasScreenshots) {
    // The flag and the screenshots move together, so both come from the same version.
    out.hasScreenshots = edited.hasScreenshots;
    out.setScreenshots(edited.screenshots());
  }
  if (before.isDeleted != after.isDeleted) out.isDeleted = edited.isDeleted;

  // Values: the member's added, changed and removed values over the newer set.
  const FunctionalTranslationComparerImpl comparer;
  // A value that is new or changed replaces the newer one, or is put back if the newer version had
  // dropped it.
  for (const auto& [id, value] : edited.translationValues) {
    auto was = before.translations.find(id);
    auto now = after.translations.find(id);
    if (was == before.translations.end() || comparer.hasChanged(was->second, now->second))
      out.translationValues.insert_or_assign(id, value);
  }
  // Absence from the edited set counts as removal only for values that were loaded. With loaded
  // {1, 2}, edited {1, 3} and newer {1, 2, 4}, the result is {1, 3, 4}: 4 stays because the member
  // never had it.
  for (const auto& [id, value] : loaded.translationValues) {
    if (!edited.translationValues.count(id)) out.translationValues.erase(id);
  }
  if (before.basePhrase != after.basePhrase) out.basePhrase = edited.basePhrase;
  // Taken without comparison, so the result carries the member's stamp even when nothing else
  // differed.
  out.modifiedBy = edited.modifiedBy;
  out.modifiedDate = edited.modifiedDate;
  return out;
}

}  // namespace tavrine
