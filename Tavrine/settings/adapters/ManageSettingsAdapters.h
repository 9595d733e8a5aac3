/*
 * Each class binds SettingsListAdapter to one kind of record through its database model, view
 * model and section type, and leaves the list handling to that base. An adapter has to be owned by
 * a shared_ptr before bind runs, because the base's bind calls shared_from_this.
 */
#pragma once
// The list adapters of the platforms and features screens. Platforms are removed
// with their icon files when deleted; features are written marked deleted.

#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/FeatureProvider2.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/projects/PlatformProvider2.h"
#include "Tavrine/settings/adapters/SettingsListAdapter.h"
#include "Tavrine/ui_kit/lists/ListSections.h"

namespace tavrine {

class ManagePlatformsAdapter : public SettingsListAdapter<PlatformDbModel, PlatformViewModel, ManagePlatformsSection> {
 public:
  ManagePlatformsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<PlatformProvider2> provider,
                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                         std::shared_ptr<PermissionResolver> permissionResolver);
  ~ManagePlatformsAdapter() override;
  // The same object the base receives as a BaseProvider2, kept here under its own type so that
  // deleteEntity can call deletePlatform on it.
  const std::shared_ptr<PlatformProvider2> platformProvider;
  void deleteEntity(const PlatformViewModel& platform) override;
};

// Has no deleteEntity of its own, so a deletion takes the inherited path.
class ManageFeaturesAdapter : public SettingsListAdapter<FeatureDbModel, FeatureViewModel, ManageFeaturesSection> {
 public:
  ManageFeaturesAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                        std::shared_ptr<FeatureProvider2> provider,
                        std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                        std::shared_ptr<PermissionResolver> permissionResolver);
  ~ManageFeaturesAdapter() override;
};

}  // namespace tavrine
