#pragma once
// The platforms and features screens: their lists and forms built from the
// adapters, the platform form's icon file picker and the feature form's country
// picker. GUI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/settings/adapters/CreateFeatureAdapter.h"
#include "Tavrine/settings/adapters/CreatePlatformAdapter.h"
#include "Tavrine/settings/adapters/ManageSettingsAdapters.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "platform/rx/Observable.h"


namespace tavrine {

namespace countries {
class CountryProvider;
}
class CountrySelectionViewController;

using CountryPickerFactory =
    std::function<std::shared_ptr<CountrySelectionViewController>(const CountrySelectionConfig&)>;

// The feature form's two country pickers: the built-in one, and the country module's
// while the flag says so (no flag or no provider: always the built-in one).
struct FeatureCountryPickers {
  FeatureCountryPickers(CountryPickerFactory builtIn = nullptr) : builtIn(std::move(builtIn)) {}  // NOLINT: implicit
  CountryPickerFactory builtIn;
  std::optional<platform::rx::Observable<bool>> useModulePicker;
  std::shared_ptr<countries::CountryProvider> moduleProvider;
};

// The form of a platform (none: a new one) among the project's platforms.
std::shared_ptr<SettingsFormViewController> makeCreatePlatformScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreatePlatformAdapter> form,
    const std::optional<PlatformViewModel>& platform, const std::vector<PlatformViewModel>& currentPlatforms);
std::shared_ptr<SettingsListViewController> makeManagePlatformsScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManagePlatformsAdapter> list,
    std::function<std::shared_ptr<CreatePlatformAdapter>()> makeForm);

std::shared_ptr<SettingsFormViewController> makeCreateFeatureScreen(platform::rx::SchedulerPtr genericScheduler,
                                                                    std::shared_ptr<CreateFeatureAdapter> form,
                                                                    const std::optional<FeatureViewModel>& feature,
                                                                    FeatureCountryPickers countryPickers);
std::shared_ptr<SettingsListViewController> makeManageFeaturesScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageFeaturesAdapter> list,
    std::function<std::shared_ptr<CreateFeatureAdapter>()> makeForm, FeatureCountryPickers countryPickers);

}  // namespace tavrine
