/*
 * Gives a value its new plural form and files its editing state under the id that results; the way
 * back to singular is left to reduceToSingularValues.
 */
#include "Tavrine/translations/keytext/SingularPluralSwitcher.h"

#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

void SingularPluralSwitcherImpl::makePluralValues(const TranslationAndItsState& item, PluralForm form,
                                                  std::vector<TranslationValueViewModel>& values,
                                                  std::map<std::string, UiState>& states) const {
  // The item's language must be set, as it is dereferenced here.
  const auto forms = pluralForms(item.translation.language->baseLanguage);
  // Only the value of the language's lowest category hands its status on.
  const bool keepStatus = !forms.empty() && item.translation.pluralForm == forms.front();
  TranslationValueViewModel value = item.translation.withPluralForm(form, keepStatus);
  // The id is read after the form has changed and before the value is moved away.
  states[value.id()] = item.state;
  values.push_back(std::move(value));
}

SingularValues SingularPluralSwitcherImpl::makeSingularValues(const std::vector<TranslationAndItsState>& items) const {
  return reduceToSingularValues(items);
}

}  // namespace tavrine
