/*
 * Builds, copies, converts and compares the in-memory key. Edits return a changed copy and leave
 * the source as it was, so a caller must keep the returned value. Going out, a key becomes either
 * a database record, which refers to joined records by id only, or an order snapshot reduced to
 * the texts of one language. The lists are reached through a box that may hold no allocation, and
 * reading, equality and hashing treat that state as all lists empty.
 */
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

// Gives the box's get() something to refer to while its pointer is null, so list accessors can
// return references without allocating. One constant instance serves every key and lives until the
// process exits.
const TranslationKeyLists& TranslationKeyListsBox::none() {
  static const TranslationKeyLists empty;
  return empty;
}

TranslationKeyViewModel TranslationKeyViewModel::makeEmpty() {
  TranslationKeyViewModel k;
  k.bucket = randomKeyBucket();
  // One clock reading for both dates, so a fresh key has them exactly equal.
  k.modifiedDate = k.creationDate = platform::docdb::Timestamp::now();
  k.createdBy = k.modifiedBy = std::string(fallbackUserId);
  return k;
}

std::string TranslationKeyViewModel::baseValueText(const KnownLanguage& language) const {
  for (const auto& [id, value] : translationValues) {
    // The locale is compared first, so the language pointer is followed only for values of the
    // requested locale; it must not be null there. Variant texts never stand in for the base text.
    if (value.localeId == language.localeId && value.pluralForm == singularForm(value.language->baseLanguage) &&
        value.variant.empty()) {
      return value.phrase.string;
    }
  }
  return {};
}

bool TranslationKeyViewModel::isHeldByOrderOrTask() const {
  for (const auto& [id, value] : translationValues) {
    if (value.associatedConfirmationCode || value.associatedTaskId) return true;
  }
  return false;
}

// Screenshots, their loaded flag, warnings and the display name are not carried over; of the
// screenshots only the hasScreenshots flag remains. Text attributes are dropped too, since only
// the plain strings are taken.
TranslationKeyDbModel TranslationKeyViewModel::toDbModel() const {
  TranslationKeyDbModel db;
  db.id = id;
  db.projectId = projectId;
  db.secondaryId = secondaryId;
  db.basePhrase = basePhrase.string;
  db.description = description.string;
  for (const auto& [valueId, value] : translationValues) db.translations.emplace(valueId, value.toDbModel());
  db.isPlural = isPlural;
  for (const auto& p : platforms()) db.platforms.insert(p.id);
  for (const auto& t : tags()) db.tags.insert(t.id);
  db.charLimit = charLimit;
  for (const auto& f : features()) db.features.insert(f.id);
  for (const auto& m : milestones()) db.milestones.insert(m.id);
  db.bucket = bucket;
  db.hasScreenshots = hasScreenshots;
  db.capitalization = toRaw(capitalizationPreference);
  db.customAttributes = customAttributes();
  db.modifiedDate = modifiedDate;
  db.creationDate = creationDate;
  db.createdBy = createdBy;
  db.modifiedBy = modifiedBy;
  db.isDeleted = isDeleted;
  return db;
}

KeySnapshot TranslationKeyViewModel::orderKeySnapshot(const KnownLanguage& language) const {
  KeySnapshot s;
  s.id = id;
  // Taken from the id rather than the display name, which withHighlightedTexts may have replaced.
  s.key = id;
  s.secondaryId = secondaryId;
  s.basePhrase = baseValueText(language);
  // Where the singular form is already "other", basePhrase holds that text. With "one", a plural
  // key with "%d file" and "%d files" yields the first as basePhrase and the second as
  // basePhraseOther.
  if (singularForm(language.baseLanguage) == PluralForm::one && isPlural) {
    for (const auto& [valueId, value] : translationValues) {
      if (value.localeId == language.localeId && value.pluralForm == PluralForm::other && value.variant.empty()) {
        if (!isBlank(value.phrase.string)) s.basePhraseOther = value.phrase.string;
        // The first match ends the search even when blank, leaving basePhraseOther unset.
        break;
      }
    }
  }
  s.description = description.string;
  s.isPlural = isPlural;
  s.charLimit = charLimit;
  return s;
}

TranslationKeyViewModel TranslationKeyViewModel::withHighlightedTexts(AttributedText highlightedKey,
                                                                      AttributedText highlightedBasePhrase) const {
  auto copy = *this;
  copy.key = std::move(highlightedKey);
  copy.basePhrase = std::move(highlightedBasePhrase);
  return copy;
}

TranslationKeyViewModel TranslationKeyViewModel::withScreenshots(std::vector<ScreenshotViewModel> list) const {
  auto copy = *this;
  // Must be read before the list is moved away. An empty list still counts as loaded, which tells
  // "has none" from "not fetched yet".
  copy.hasScreenshots = !list.empty();
  copy.setScreenshots(std::move(list));
  copy.areScreenshotsLoaded = true;
  return copy;
}

// The caller supplies the date; modifiedBy stays that of the source key.
TranslationKeyViewModel TranslationKeyViewModel::withTranslationValues(
    TranslationValueMap values, platform::docdb::Timestamp modified) const {
  auto copy = *this;
  copy.translationValues = std::move(values);
  copy.modifiedDate = modified;
  return copy;
}

TranslationKeyViewModel TranslationKeyViewModel::withSecondaryId(std::string newId) const {
  auto copy = *this;
  copy.secondaryId = std::move(newId);
  return copy;
}

TranslationKeyViewModel TranslationKeyViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

}  // namespace tavrine

// Must use nothing that equality ignores, or equal keys would hash apart. Hence the lists are read
// through the accessors: an unallocated box and an allocated empty one compare equal and hash
// alike.
std::size_t std::hash<tavrine::TranslationKeyViewModel>::operator()(const tavrine::TranslationKeyViewModel& k) const {
  using tavrine::hashCombine;
  std::size_t h = 0;
  hashCombine(h, k.id);
  hashCombine(h, k.projectId);
  hashCombine(h, k.key);
  hashCombine(h, k.secondaryId);
  hashCombine(h, k.basePhrase);
  hashCombine(h, k.translationValues);
  hashCombine(h, k.description);
  hashCombine(h, k.isPlural);
  hashCombine(h, k.platforms());
  hashCombine(h, k.screenshots());
  hashCombine(h, k.areScreenshotsLoaded);
  hashCombine(h, k.hasScreenshots);
  hashCombine(h, k.tags());
  hashCombine(h, k.charLimit);
  hashCombine(h, k.features());
  hashCombine(h, k.milestones());
  hashCombine(h, k.bucket);
  hashCombine(h, k.isDeleted);
  hashCombine(h, k.customAttributes());
  hashCombine(h, k.modifiedDate);
  hashCombine(h, k.creationDate);
  hashCombine(h, k.createdBy);
  hashCombine(h, k.modifiedBy);
  tavrine::hashMix(h, k.warnings().size());
  for (auto w : k.warnings()) tavrine::hashMix(h, static_cast<std::size_t>(w));
  hashCombine(h, toRaw(k.capitalizationPreference));
  return h;
}

namespace tavrine {

TranslationKeyViewModel::TranslationKeyViewModel(const TranslationKeyViewModel&) = default;
// Being noexcept lets a growing vector move its keys instead of copying them.
TranslationKeyViewModel::TranslationKeyViewModel(TranslationKeyViewModel&&) noexcept = default;
TranslationKeyViewModel& TranslationKeyViewModel::operator=(const TranslationKeyViewModel&) = default;
TranslationKeyViewModel& TranslationKeyViewModel::operator=(TranslationKeyViewModel&&) noexcept = default;
TranslationKeyViewModel::~TranslationKeyViewModel() = default;
bool operator==(const TranslationKeyViewModel&, const TranslationKeyViewModel&) = default;

}  // namespace tavrine

// Supplies the members that the header's extern declaration keeps other units from instantiating;
// without it they could fail to link.
template class std::vector<tavrine::TranslationKeyViewModel>;
