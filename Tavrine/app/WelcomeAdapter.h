#pragma once
// The welcome screen's form adapter: a one-section form with no logic of its
// own; the screen reads its two flags from the feature-flag provider.

#include <memory>
#include <optional>

#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/ui_kit/forms/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class FeatureFlagProvider;

enum class WelcomeUserSection : int { viewContainer = 0 };
std::optional<WelcomeUserSection> welcomeUserSectionFromRaw(int raw);

template <>
struct ViewSectionTraits<WelcomeUserSection> {
  // No selectable section.
  static constexpr int primarySelectableSection = -1;
  static constexpr int secondarySelectableSection = -1;
  static constexpr std::array<WelcomeUserSection, 1> allCases() { return {WelcomeUserSection::viewContainer}; }
  static constexpr int sectionIndex(WelcomeUserSection) { return 0; }
};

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
  void configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) override;
};

}  // namespace tavrine
