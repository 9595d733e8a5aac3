#pragma once
// Reshapes the key editor's working values when a key turns plural or
// singular: one value per plural category of each language, or only the
// singular category's value. Stateless.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

class SingularPluralSwitcher {
 public:
  virtual ~SingularPluralSwitcher() = default;
  // Appends the item's value in `form` and files the item's state under the new id.
  virtual void makePluralValues(const TranslationAndItsState& item, PluralForm form,
                                std::vector<TranslationValueViewModel>& values,
                                std::map<std::string, UiState>& states) const = 0;
  virtual SingularValues makeSingularValues(const std::vector<TranslationAndItsState>& items) const = 0;
};

class SingularPluralSwitcherImpl : public SingularPluralSwitcher {
 public:
  void makePluralValues(const TranslationAndItsState& item, PluralForm form,
                        std::vector<TranslationValueViewModel>& values,
                        std::map<std::string, UiState>& states) const override;
  SingularValues makeSingularValues(const std::vector<TranslationAndItsState>& items) const override;
};

}  // namespace tavrine
