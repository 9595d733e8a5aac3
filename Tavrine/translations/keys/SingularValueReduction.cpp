/*
 * Filters the entries in one pass, working out the form to keep from each entry's own language, so
 * languages may come mixed.
 */
#include "Tavrine/translations/keys/SingularValueReduction.h"

#include <algorithm>

#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

SingularValues reduceToSingularValues(const std::vector<TranslationAndItsState>& entries) {
  SingularValues out;
  for (const auto& entry : entries) {
    const auto forms = pluralForms(entry.translation.language->baseLanguage);
    const PluralForm representative =
        std::find(forms.begin(), forms.end(), PluralForm::one) != forms.end() ? PluralForm::one : PluralForm::other;
    // A language with no entry of its representative form ends up with no value at all.
    if (entry.translation.pluralForm != representative) continue;
    out.values.push_back(entry.translation);
    out.states[entry.translation.id()] = entry.state;
  }
  return out;
}

}  // namespace tavrine
