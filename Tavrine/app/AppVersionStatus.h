#pragma once
// The version check: the latest and minimum versions of this platform from the
// "min_app_version" flag against the installed version. No Qt.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class AppBundleLoader;
class FeatureFlagProvider;
class TavrineLogger;

inline constexpr std::string_view kVersionPlatformId = "macOS";

enum class AppUpgradeStatus { upToDate = 0, upgradeAvailable = 1, upgradeRequired = 2, cannotBeDetermined = 3 };
std::optional<AppUpgradeStatus> appUpgradeStatusFromRaw(int raw);

// One platform's entry of the flag.
struct AppVersion {
  std::string id;
  std::string latest = "1.0.0";
  std::string minAcceptable = "1.0.0";
  friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

struct AppVersionViewModel {
  std::string id;
  std::string latest;
  std::string minAcceptable;
  std::string installed;
  AppUpgradeStatus upgradeStatus = AppUpgradeStatus::cannotBeDetermined;
  std::string appStoreLink;
  // "Version 1.2.3", followed by three spaces and the up-to-date text when it is.
  std::string versionText() const;
  friend bool operator==(const AppVersionViewModel&, const AppVersionViewModel&) = default;
};

// Compares major, minor and patch as numbers; anything unreadable, or a
// latest version below the minimum, cannot be determined.
AppUpgradeStatus upgradeStatus(const std::optional<std::string>& installed, const std::string& latest,
                               const std::string& minimum);

class AppVersionStatus {
 public:
  virtual ~AppVersionStatus() = default;
  virtual platform::rx::Observable<std::optional<AppVersionViewModel>> upgradeStatus() = 0;
};

class AppVersionStatusImpl final : public AppVersionStatus {
 public:
  AppVersionStatusImpl(std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                       platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<AppBundleLoader> bundleLoader, std::shared_ptr<TavrineLogger> tavrineLogger);

  // Each value of the flag that gives a view model, on the network scheduler;
  // a value of the wrong shape or without this platform's entry is logged and dropped.
  platform::rx::Observable<std::optional<AppVersionViewModel>> upgradeStatus() override;

  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<AppBundleLoader> bundleLoader;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
};

}  // namespace tavrine
