/*
 * Converts a translation of a glossary term between its stored record and the form the program
 * handles, and hashes the latter. Reading adds a language looked up from the stored locale id;
 * writing leaves it out, so the locale id has to travel unchanged for a round trip to give back
 * the same record.
 */
#include "Tavrine/key/metadata/TermTranslationViewModel.h"

#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

TermTranslationViewModel TermTranslationViewModel::fromDbModel(const TermTranslation& r,
                                                               const LanguageProvider& languages) {
  // Filled by position: createdBy and modifiedBy are both strings, so swapping them would still
  // compile.
  return TermTranslationViewModel{r.id,           r.localeId,     languages.languageForStoredLocaleId(r.localeId),
                                  r.translation,  r.creationDate, r.modifiedDate,
                                  r.createdBy,    r.modifiedBy,   r.isDeleted};
}

TermTranslation TermTranslationViewModel::toDbModel() const {
  return TermTranslation{id, localeId, translation, creationDate, modifiedDate, createdBy, modifiedBy, isDeleted};
}

}  // namespace tavrine

std::size_t std::hash<tavrine::TermTranslationViewModel>::operator()(
    const tavrine::TermTranslationViewModel& t) const {
  // Covers the fields that the defaulted == compares, so equal translations hash alike.
  std::size_t h = 0;
  tavrine::hashCombine(h, t.id);
  tavrine::hashCombine(h, t.localeId);
  tavrine::hashCombine(h, t.language);
  tavrine::hashCombine(h, t.translation);
  tavrine::hashCombine(h, t.creationDate);
  tavrine::hashCombine(h, t.modifiedDate);
  tavrine::hashCombine(h, t.createdBy);
  tavrine::hashCombine(h, t.modifiedBy);
  tavrine::hashCombine(h, t.isDeleted);
  return h;
}
