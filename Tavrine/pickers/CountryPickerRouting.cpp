/*
 * Turns a request for countries into a picker's configuration and decides which of two pickers
 * receives it. The configuration is made in two steps, the common part and then what the opening
 * form needs, before makeModuleCountryPicker puts it into a picker. CountryRequestRouter passes
 * requests to the built-in or the module callback according to a flag it observes, and holds a
 * request that comes before the flag's first value.
 */
#include "Tavrine/pickers/CountryPickerRouting.h"

#include <cmath>
#include <utility>

#include "Tavrine/ui_kit/controls/KitColors.h"
#include "platform/strings/Strings.h"

namespace tavrine {

countries::CountryPickerConfiguration makePickerConfiguration(const CountrySelectionConfig& request,
                                                              countries::CountryProvider& provider) {
  countries::CountryPickerConfiguration c;
  c.canMultiSelect = request.canMultiSelect;
  // Countries are looked up again by their two-letter code, so the picker works with the
  // provider's own objects instead of the request's.
  for (const auto& member : request.countryRoster)
    countries::insertCountry(c.countryRoster, provider.countryWithAlpha2Code(member.alpha2Code));
  c.rosterJustification = request.rosterJustification;
  c.dismissAfterFirstSelection = request.autoDismiss;
  for (const auto& chosen : request.previouslySelectedCountries)
    countries::insertCountry(c.preselectedCountries, provider.countryWithAlpha2Code(chosen.alpha2Code));
  c.shouldShowWorldWide = request.shouldShowWorldWide;
  return c;
}

countries::CountryPickerConfiguration modulePickerConfiguration(const CountrySelectionConfig& request,
                                                                countries::CountryProvider& provider,
                                                                CountryPickerOpener opener) {
  auto c = makePickerConfiguration(request, provider);
  switch (opener) {
    case CountryPickerOpener::projectForm:
      // The project's countries are hidden, not shown as chosen: the answer adds to them.
      if (!c.preselectedCountries.empty()) {
        c.excludedCountries = std::move(c.preselectedCountries);
        // A moved-from container may still hold something, so it is emptied explicitly; otherwise
        // a country could be both hidden and preselected.
        c.preselectedCountries.clear();
      }
      break;
    case CountryPickerOpener::featureForm:
      if (c.shouldShowWorldWide) {
        c.localizedWorldWide = platform::strings::localized("common_worldwide");
        c.localizedWorldWideDescription = platform::strings::localized("info_about_worldwide_selection");
      }
      break;
    case CountryPickerOpener::billingAddressForm:
      c.buttonDisplayOption = countries::ToolbarButtonsDisplayOption::displayCancelButtonOnly;
      break;
  }
  c.macConfiguration.bottomToolbarColor = kitColor("color_mac_background");
  c.macConfiguration.bottomToolbarHeight = std::round(33.88);  // not the tablet's 44
  return c;
}

// Keeps order and duplicates but skips null entries, so the result can be shorter than the input.
std::vector<TavrineCountry> builtInCountries(const std::vector<std::shared_ptr<countries::Country>>& chosen) {
  std::vector<TavrineCountry> out;
  for (const auto& c : chosen)
    if (c) out.push_back(LegacyCountryProviderImpl::shared().countryByAlpha2(c->alpha2Code()));
  return out;
}

std::shared_ptr<countries::CountryPicker> makeModuleCountryPicker(
    const CountrySelectionConfig& request, std::shared_ptr<countries::CountryProvider> provider,
    CountryPickerOpener opener, std::function<void(const std::vector<std::shared_ptr<countries::Country>>&)> finished) {
  // Must come before the provider is moved into the picker, as the pointer is null afterwards.
  auto configuration = modulePickerConfiguration(request, *provider, opener);
  auto picker = std::make_shared<countries::CountryPicker>(std::move(provider));
  // The billing form hands over the whole configuration; the others only the picker's part.
  if (opener == CountryPickerOpener::billingAddressForm)
    picker->setCountryPickerConfiguration(std::move(configuration));
  else
    picker->pickerConfiguration = std::move(configuration);
  picker->delegate = std::make_shared<ModulePickerAnswer>(std::move(finished));
  // The module's picker has no title of its own: its sheet is named as the built-in picker's.
  picker->setTitle(platform::strings::localized("countries_or_regions"));
  return picker;
}

void CountryRequestRouter::followFlag(const platform::rx::Observable<bool>& useModulePicker,
                                      platform::rx::DisposeBag& bag) {
  // Set before subscribing, so a request made before the first value waits instead of going to the
  // built-in picker.
  followsFlag_ = true;
  // The router must be owned by a shared_ptr; otherwise this is empty and no flag value arrives.
  std::weak_ptr<CountryRequestRouter> weak = weak_from_this();
  useModulePicker
      .subscribe([weak](bool on) {
        if (auto self = weak.lock()) self->flagChanged(on);
      })
      .disposed(bag);
}

void CountryRequestRouter::flagChanged(bool useModulePicker) {
  followsFlag_ = true;
  moduleOn_ = useModulePicker;
  // The flag is stored and the slot emptied before routing, so the request goes out once and is
  // not queued again. Later changes find nothing waiting and affect new requests alone.
  if (auto waiting = std::exchange(pending_, std::nullopt)) route(*waiting);
}

void CountryRequestRouter::route(const CountrySelectionConfig& request) {
  // Without a flag to follow or a module callback there is nothing to wait for, so the built-in
  // picker is used at once.
  if (!followsFlag_ || !module_) {
    if (builtIn_) builtIn_(request);
  } else if (!moduleOn_) {
    // There is one slot: a second request before the flag is known replaces the first.
    pending_ = request;
  } else if (*moduleOn_) {
    module_(request);
  } else if (builtIn_) {
    builtIn_(request);
  }
}

}  // namespace tavrine
