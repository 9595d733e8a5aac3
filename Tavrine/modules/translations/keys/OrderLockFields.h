#pragma once
// What locking a key for an order reads of the order: its key snapshots and
// the translation jobs of each language, read from the order's stored map
// until the orders subsystem gives its own view model.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/data/providers/OrderRecords.h"
#include "Tavrine/modules/translations/keys/KeySnapshot.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

// One job of an order: one key, one language, one plural form.
struct TranslationJobInfoViewModel {
  std::string keyId;
  std::string localeId;
  PluralForm pluralForm = PluralForm::other;
  friend bool operator==(const TranslationJobInfoViewModel&, const TranslationJobInfoViewModel&) = default;
};

// The order of one language.
struct LangOrderViewModel {
  std::map<std::string, TranslationJobInfoViewModel> jobInfos;
  friend bool operator==(const LangOrderViewModel&, const LangOrderViewModel&) = default;
};

// "keySnapshots": the elements that are maps, in order; anything else gives none.
std::vector<KeySnapshot> orderKeySnapshots(const OrderViewModel& order);
// "translationsByLanguage": each language's "jobInfos"; a plural form other
// than the six reads as other.
std::map<std::string, LangOrderViewModel> orderTranslationsByLanguage(const OrderViewModel& order);

}  // namespace tavrine
