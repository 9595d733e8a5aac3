#pragma once
// The key editor's form as separate fields, and the key rebuilt from them
// for change detection, saving, deletion and copying. A value; the rebuild
// reads the form and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/TransactionMode.h"

namespace tavrine {

struct KeyFormFields {
  TransactionMode mode = TransactionMode::create;
  std::string signedInUserId;
  ProjectViewModel projectSettings;
  std::string formTranslationKeyId;
  TranslationKeyIdViewModel formTranslationKeyName{"", true, ProjectKeyType::editableText};
  std::string formSecondaryIdentifier;
  std::vector<TranslationValueViewModel> formBaseTranslations;
  std::vector<TranslationValueViewModel> formAddtnlTranslations;
  AttributedText formDescription;
  bool formIsPlural = false;
  std::vector<PlatformViewModel> formPlatforms;
  bool formHasScreenshots = false;
  std::vector<TagViewModel> formTags;
  std::int64_t formCharacterLimit = 0;
  std::vector<FeatureViewModel> formFeatures;
  std::vector<MilestoneViewModel> formMilestones;
  std::int64_t formKeyBucket = 0;
  std::vector<CustomAttributesViewModel> formCustomAttributes;
  std::string formTranslationCreatedBy;
  platform::docdb::Timestamp formTranslationCreationDate;
  CapitalizationOption formCapitalizationOption = CapitalizationOption::original;
};

// The plural form whose base value stands for a key: "one" when the language uses it, else "other".
PluralForm leadingPluralForm(const KnownLanguage& language);

// The plain text of the first base value in the leading plural form of its language, or "".
std::string basePhraseText(const KeyFormFields& form);

// The key the form describes at `now`; `deleted` marks it deleted (the delete action only).
TranslationKeyViewModel buildKey(const KeyFormFields& form, bool deleted, platform::docdb::Timestamp now);

}  // namespace tavrine
