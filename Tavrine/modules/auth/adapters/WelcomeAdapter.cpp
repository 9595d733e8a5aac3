/*
 * Supplies the welcome form with its single section, which has no rows, and hands the shared
 * services on to the base adapter.
 */
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"

namespace tavrine {

// Raw 0 gives viewContainer; 1 or -1 gives nullopt, so callers must check the result before using
// it.
std::optional<WelcomeUserSection> welcomeUserSectionFromRaw(int raw) {
  if (raw == 0) return WelcomeUserSection::viewContainer;
  return std::nullopt;
}

WelcomeAdapter::WelcomeAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                               std::shared_ptr<PermissionResolver> permissionResolver,
                               std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                               std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                               std::shared_ptr<FeatureFlagProvider> featureFlagProvider)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      featureFlagProvider(std::move(featureFlagProvider)) {}

// FeatureFlagProvider may stay a forward declaration here, since a shared_ptr fixes its deleter
// when it is created.
WelcomeAdapter::~WelcomeAdapter() = default;

std::vector<platform::ui::AnyHashable> WelcomeAdapter::items(WelcomeUserSection) { return {}; }
std::string WelcomeAdapter::reuseIdentifier(IndexPath) const { return {}; }

}  // namespace tavrine
