#pragma once
// The welcome screen's form adapter: a one-section form with no logic of its
// own; the screen reads its two flags from the feature-flag provider.

#include <memory>
#include <optional>

#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class FeatureFlagProvider;

// The form's one section (FormSections.h); no other raw value is a section.
std::optional<WelcomeUserSection> welcomeUserSectionFromRaw(int raw);

class WelcomeAdapter : public BaseCreateEntityAdapter<DummyViewModel, WelcomeUserSection> {
 public:
  WelcomeAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                 std::shared_ptr<PermissionResolver> permissionResolver,
                 std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                 std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                 std::shared_ptr<FeatureFlagProvider> featureFlagProvider);
  ~WelcomeAdapter() override;

  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;

  // The section holds the screen's own views: no rows.
  std::vector<AnyHashable> items(WelcomeUserSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
};

}  // namespace tavrine
