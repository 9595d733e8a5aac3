/*
 * Makes ids, changed copies, the stored form, the hash and the equality of a translation value.
 * Each with... method copies the whole record and replaces a few fields, leaving its source as it
 * was. toDbModel flattens the record for storage, and the id is put together from the locale,
 * plural form and variant whenever it is asked for.
 */
#include "Tavrine/translations/keys/TranslationValueViewModel.h"

#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

// "en" and "other" give en|~|other; with the variant "device:ipad" they give
// en|~|other|~|device:ipad. An empty variant adds no trailing separator, so plain values keep
// two-part ids.
std::string translationValueId(std::string_view localeId, std::string_view pluralFormRaw, std::string_view variant) {
  std::string id(localeId);
  id += compositeIdSeparator;
  id += pluralFormRaw;
  if (!variant.empty()) {
    id += compositeIdSeparator;
    id += variant;
  }
  return id;
}

TranslationValueViewModel TranslationValueViewModel::blank() {
  TranslationValueViewModel v;
  // One reading of the clock serves both dates, so a new value has them equal.
  v.creationDate = v.modifiedDate = platform::docdb::Timestamp::now();
  return v;
}

// Follows the current fields: a copy with another plural form has another id, while the key it is
// held under in a TranslationValueMap does not change by itself.
std::string TranslationValueViewModel::id() const {
  return translationValueId(localeId, toRaw(pluralForm), variant.str());
}

// Looks at these three fields alone; a value with a status or issues can still be empty.
bool TranslationValueViewModel::isEmpty() const {
  return localeId.empty() && isBlank(phrase.string) && !localizableContent;
}

TranslationValueViewModel TranslationValueViewModel::withPluralForm(PluralForm form, bool keepStatus) const {
  auto copy = *this;
  copy.pluralForm = form;
  // The modification date and author stay as they were, in contrast to withStatus and withPhrase.
  if (!keepStatus) copy.translationStatus.reset();
  return copy;
}

TranslationValueViewModel TranslationValueViewModel::withConfirmationCode(std::optional<std::string> code) const {
  auto copy = *this;
  copy.associatedConfirmationCode = std::move(code);
  return copy;
}

TranslationValueViewModel TranslationValueViewModel::withLocalizableContent(
    std::optional<LocalizableContentViewModel> content) const {
  auto copy = *this;
  copy.localizableContent = std::move(content);
  return copy;
}

// Records the user and the time even when the status is the one already set.
TranslationValueViewModel TranslationValueViewModel::withStatus(std::optional<StatusViewModel> status,
                                                                const std::string& userId) const {
  auto copy = *this;
  copy.translationStatus = std::move(status);
  copy.modifiedBy = userId;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  return copy;
}

// Issues, status and any attached file carry over from the old text; a caller that wants them gone
// must clear them itself.
TranslationValueViewModel TranslationValueViewModel::withPhrase(AttributedText text, TranslationProvidedBy provider,
                                                                const std::string& userId) const {
  auto copy = *this;
  copy.phrase = std::move(text);
  copy.providedBy = provider;
  copy.modifiedBy = userId;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  return copy;
}

TranslationValueViewModel TranslationValueViewModel::withPlainPhrase(std::string text, TranslationProvidedBy provider,
                                                                     const std::string& userId) const {
  return withPhrase(AttributedText(std::move(text)), provider, userId);
}

// The language is left out and the status shrinks to its id, so toViewModel has to be given both
// again. Of the phrase only its string is kept.
TranslationValueDbModel TranslationValueViewModel::toDbModel() const {
  TranslationValueDbModel db;
  db.isBase = isBaseValue;
  db.localeId = localeId;
  db.pluralForm = std::string(toRaw(pluralForm));
  db.phrase = phrase.string;
  db.providedBy = toRaw(providedBy);
  for (auto issue : issues) db.issues.push_back(toRaw(issue));
  // Without a status the id stays absent, rather than becoming an empty string.
  if (translationStatus) db.statusId = translationStatus->id;
  db.associatedConfirmationCode = associatedConfirmationCode.toOptional();
  db.associatedTaskId = associatedTaskId.toOptional();
  if (localizableContent) {
    db.localizableContent =
        LocalizableContentDbModel{localizableContent->relativePath, localizableContent->fileName, toRaw(localizableContent->uti)};
  }
  db.creationDate = creationDate;
  db.modifiedDate = modifiedDate;
  db.createdBy = createdBy;
  db.modifiedBy = modifiedBy;
  db.variant = variant;
  db.isDeleted = isDeleted;
  return db;
}

}  // namespace tavrine

// Takes in the fields that equality compares. A field added to the struct joins the defaulted
// equality by itself but must be added here by hand.
std::size_t std::hash<tavrine::TranslationValueViewModel>::operator()(const tavrine::TranslationValueViewModel& v) const {
  using tavrine::hashCombine;
  std::size_t h = 0;
  hashCombine(h, v.isBaseValue);
  hashCombine(h, v.localeId);
  hashCombine(h, v.language);
  hashCombine(h, std::string_view(toRaw(v.pluralForm)));
  hashCombine(h, v.variant);
  hashCombine(h, v.phrase);
  tavrine::hashMix(h, static_cast<std::size_t>(v.providedBy));
  // The count goes in before the issues, to set the list apart from the fields hashed after it.
  tavrine::hashMix(h, v.issues.size());
  for (auto issue : v.issues) tavrine::hashMix(h, static_cast<std::size_t>(issue));
  hashCombine(h, v.translationStatus);
  hashCombine(h, v.associatedConfirmationCode);
  hashCombine(h, v.associatedTaskId);
  hashCombine(h, v.localizableContent);
  hashCombine(h, v.creationDate);
  hashCombine(h, v.modifiedDate);
  hashCombine(h, v.createdBy);
  hashCombine(h, v.modifiedBy);
  hashCombine(h, v.isDeleted);
  return h;
}

namespace tavrine {

// Dates and authors count too: the same text with another modifiedDate is a different value.
bool operator==(const TranslationValueViewModel&, const TranslationValueViewModel&) = default;

}  // namespace tavrine
