#pragma once
// Which of the two country pickers serves a request: the module's picker when the
// "use_terralogue" flag is on, else the built-in one. The request becomes the
// module picker's configuration with each opener's changes; the module's answer
// maps back to built-in records by alpha-2 code. GUI thread.

#include <memory>
#include <vector>

#include "CountryDatabase/picker/CountryPicker.h"
#include "Tavrine/ui_kit/pickers/CountrySelection.h"

namespace tavrine {

enum class CountryPickerOpener { projectForm, featureForm, billingAddressForm };

// The request in the module picker's terms; every field it does not name keeps the default.
countries::CountryPickerConfiguration makePickerConfiguration(const CountrySelectionConfig& request,
                                                              countries::CountryProvider& provider);
// With the opener's own changes and the desktop's bottom bar.
countries::CountryPickerConfiguration modulePickerConfiguration(const CountrySelectionConfig& request,
                                                                countries::CountryProvider& provider,
                                                                CountryPickerOpener opener);
// Worldwide for "_W", Unknown Country for a code the table does not know.
std::vector<TavrineCountry> builtInCountries(const std::vector<std::shared_ptr<countries::Country>>& chosen);

// Hands the module picker's finished selection on; the other calls do nothing.
class ModulePickerAnswer : public countries::CountryPickerDelegate {
 public:
  explicit ModulePickerAnswer(std::function<void(const std::vector<std::shared_ptr<countries::Country>>&)> finished)
      : finished_(std::move(finished)) {}
  void didSelectCountry(const std::shared_ptr<countries::Country>&) override {}
  void didDeselectCountry(const std::shared_ptr<countries::Country>&) override {}
  void didFinishCountrySelection(const std::vector<std::shared_ptr<countries::Country>>& countries) override {
    if (finished_) finished_(countries);
  }
  void didCancelCountrySelection() override {}

 private:
  std::function<void(const std::vector<std::shared_ptr<countries::Country>>&)> finished_;
};

// A module picker for the request, answering through `finished`, ready to present in a form sheet.
std::shared_ptr<countries::CountryPicker> makeModuleCountryPicker(
    const CountrySelectionConfig& request, std::shared_ptr<countries::CountryProvider> provider,
    CountryPickerOpener opener, std::function<void(const std::vector<std::shared_ptr<countries::Country>>&)> finished);

}  // namespace tavrine
