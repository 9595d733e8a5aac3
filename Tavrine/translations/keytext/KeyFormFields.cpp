/*
 * Turns the fields of a key's edit form into a key view model. buildKey does the work: it takes
 * the key's base phrase from the form's base rows, keeps the value rows that hold something,
 * tidies the custom attributes and copies the rest. The time comes in as an argument, so nothing
 * here reads a clock.
 */
#include "Tavrine/translations/keytext/KeyFormFields.h"

#include <algorithm>

#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

// Tests for an empty string, not a blank one, so a text of spaces is kept. A row without text
// stays if it has a status, a confirmation code or a file.
bool isKept(const TranslationValueViewModel& value) {
  return !value.phrase.string.empty() || value.translationStatus.has_value() ||
         value.associatedConfirmationCode.has_value() || value.localizableContent.has_value();
}

}  // namespace

PluralForm leadingPluralForm(const KnownLanguage& language) { return singularForm(language.baseLanguage); }

// The first match decides, even if its text is empty. Values of a variant are passed over, and
// without a match the result is "".
std::string basePhraseText(const KeyFormFields& form) {
  for (const auto& value : form.formBaseTranslations) {
    if (value.pluralForm == leadingPluralForm(value.language) && value.variant.empty()) return value.phrase.string;
  }
  return {};
}

TranslationKeyViewModel buildKey(const KeyFormFields& form, bool deleted, platform::docdb::Timestamp now) {
  TranslationKeyViewModel key;
  // A new key gets now as both creation and modified date. An edited one keeps its creator and
  // creation date.
  const bool fresh = form.mode == TransactionMode::create;
  key.createdBy = fresh ? form.signedInUserId : form.formTranslationCreatedBy;
  key.creationDate = fresh ? now : form.formTranslationCreationDate;
  key.basePhrase = AttributedText(basePhraseText(form));

  for (const auto* list : {&form.formBaseTranslations, &form.formAddtnlTranslations}) {
    for (const auto& value : *list) {
      if (isKept(value)) key.translationValues.insert_or_assign(value.id(), value);
    }
  }

  const auto& required = form.projectSettings.requiredAttributes;
  for (const auto& attribute : form.formCustomAttributes) {
    if (isBlank(attribute.key)) continue;
    if (isBlank(attribute.value)) {
      // With "owner" required, a blank owner row is skipped and an earlier owner row keeps its
      // value. A blank row that is not required is stored as "" and replaces an earlier one.
      if (std::find(required.begin(), required.end(), attribute.key) != required.end()) continue;
      key.mutableCustomAttributes().insert_or_assign(attribute.key, std::string());
    } else {
      // A later row of the same name wins, as a later value of one id does.
      key.mutableCustomAttributes().insert_or_assign(attribute.key, attribute.value);
    }
  }

  key.id = form.formTranslationKeyId;
  key.projectId = form.projectSettings.id;
  key.key = AttributedText(form.formTranslationKeyName.keyId);
  key.secondaryId = form.formSecondaryIdentifier;
  key.description = form.formDescription;
  key.isPlural = form.formIsPlural;
  key.setPlatforms(form.formPlatforms);
  key.areScreenshotsLoaded = false;
  key.hasScreenshots = form.formHasScreenshots;
  key.setTags(form.formTags);
  key.charLimit = form.formCharacterLimit;
  key.setFeatures(form.formFeatures);
  key.setMilestones(form.formMilestones);
  key.bucket = form.formKeyBucket;
  key.isDeleted = deleted;
  key.modifiedDate = now;
  key.modifiedBy = form.signedInUserId;
  key.capitalizationPreference = form.formCapitalizationOption;
  return key;
}

}  // namespace tavrine
