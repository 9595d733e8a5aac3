/*
 * Turns stored glossary terms into view models and back, and derives deleted and merged copies
 * from them. Conversion goes translation by translation in stored order, deleted ones included.
 * The deriving methods leave the term they are called on unchanged and return a copy to save.
 */
#include "Tavrine/key/metadata/TermViewModel.h"

#include <algorithm>

#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"

namespace tavrine {

TermViewModel TermViewModel::makeEmpty() {
  TermViewModel t;
  // One clock reading for both, so a new term's two dates are equal.
  t.creationDate = t.modifiedDate = Timestamp::now();
  return t;
}

TermViewModel TermViewModel::fromDbModel(const TermDbModel& r, const LanguageProvider& languages) {
  std::vector<TermTranslationViewModel> translations;
  translations.reserve(r.translations.size());
  for (const auto& t : r.translations) translations.push_back(TermTranslationViewModel::fromDbModel(t, languages));
  return TermViewModel{r.id,           r.orgId,        r.name,      r.description,  std::move(translations),
                       r.translatable, r.modifiedDate, r.creationDate, r.createdBy, r.modifiedBy,
                       r.isDeleted};
}

TermDbModel TermViewModel::toDbModel() const {
  std::vector<TermTranslation> records;
  records.reserve(translations.size());
  for (const auto& t : translations) records.push_back(t.toDbModel());
  // Positional: modifiedDate comes before creationDate, the reverse of a translation's order, and
  // a swap would still compile.
  return TermDbModel{id,           orgId,        name,      description, std::move(records), translatable,
                     modifiedDate, creationDate, createdBy, modifiedBy,  isDeleted};
}

TermViewModel TermViewModel::markedDeleted(const std::string& userId) const { return markedDeletedCopy(*this, userId); }

TermViewModel TermViewModel::keepingTranslationsOfOtherLanguages(
    const TermViewModel& stored, const std::vector<std::string>& editedLocaleIds) const {
  TermViewModel merged = *this;
  // Nothing is taken over from the stored term once translatable is off.
  if (!translatable) return merged;
  // A locale id in the project's list is covered even when this term has no entry for it, which is
  // how a cleared translation disappears. Stored fr, it and de, with the list de, fr and a term
  // holding fr alone, give fr and it.
  const auto covered = [&](const std::string& localeId) {
    return std::find(editedLocaleIds.begin(), editedLocaleIds.end(), localeId) != editedLocaleIds.end() ||
           std::any_of(translations.begin(), translations.end(),
                       [&](const TermTranslationViewModel& t) { return t.localeId == localeId; });
  };
  // The check looks at this term's own translations, not at merged, so several stored entries of
  // one other language all stay.
  for (const auto& t : stored.translations) {
    if (!covered(t.localeId)) merged.translations.push_back(t);
  }
  return merged;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::TermViewModel>::operator()(const tavrine::TermViewModel& t) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, t.id);
  tavrine::hashCombine(h, t.orgId);
  tavrine::hashCombine(h, t.name);
  tavrine::hashCombine(h, t.description);
  tavrine::hashCombine(h, t.translations);
  tavrine::hashCombine(h, t.translatable);
  tavrine::hashCombine(h, t.modifiedDate);
  tavrine::hashCombine(h, t.creationDate);
  tavrine::hashCombine(h, t.createdBy);
  tavrine::hashCombine(h, t.modifiedBy);
  tavrine::hashCombine(h, t.isDeleted);
  return h;
}
