#pragma once
// Which of the two country pickers serves a request: the module's picker when the
// "use_terralogue" flag is on, else the built-in one. The request becomes the
// module picker's configuration with each opener's changes; the module's answer
// maps back to built-in records by alpha-2 code. GUI thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CountryDatabase/picker/CountryPicker.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"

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

// Sends each country request of a form to one of the two pickers by the flag's
// latest value. While a flag is followed and has said nothing yet, the latest
// request waits for it; a later change of the flag opens nothing by itself.
// Requests and flag values must arrive on one thread (the caller observes both there).
// Create with std::make_shared: the flag's subscription holds the router weakly.
class CountryRequestRouter : public std::enable_shared_from_this<CountryRequestRouter> {
 public:
  using Open = std::function<void(const CountrySelectionConfig&)>;
  // Without followFlag every request opens the built-in picker.
  CountryRequestRouter(Open builtIn, Open module) : builtIn_(std::move(builtIn)), module_(std::move(module)) {}

  void followFlag(const platform::rx::Observable<bool>& useModulePicker, platform::rx::DisposeBag& bag);
  void flagChanged(bool useModulePicker);
  void route(const CountrySelectionConfig& request);

 private:
  Open builtIn_, module_;
  bool followsFlag_ = false;
  std::optional<bool> moduleOn_;
  std::optional<CountrySelectionConfig> pending_;
};

}  // namespace tavrine
