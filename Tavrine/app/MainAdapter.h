#pragma once
// The main window's adapter: loads the plug-in when built, fetches and
// activates the remote configuration once per main window and copies the flags
// into the feature-flag provider, and relays the version check's results to
// the main view controller. Remote results arrive on the network scheduler.
// The onboarding chains (events and sessions into the next screen) join when
// the sign-in domain lands. No Qt.

#include <memory>

#include "Tavrine/app/AppVersionStatus.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"

namespace platform::cloud {
class RemoteConfig;
}

namespace tavrine {

class AppBundleLoader;
class FeatureFlagProvider;
class SignedInResponder;
class TavrineLogger;

class MainAdapter : public std::enable_shared_from_this<MainAdapter> {
 public:
  MainAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
              std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig,
              std::shared_ptr<FeatureFlagProvider> featureFlagProvider, std::shared_ptr<AppBundleLoader> appBundleLoader,
              std::shared_ptr<TavrineLogger> tavrineLogger, std::shared_ptr<AppVersionStatus> appVersionStatus,
              std::shared_ptr<SignedInResponder> signedInResponder);

  // Once, by the main view controller; the fetch starts now.
  void configureBindings();
  // Copies every flag's value into the provider. The kill switch and the
  // forced update count only when they came from a fetch, never from the
  // built-in defaults.
  void applyRemoteConfig();

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<AppBundleLoader> appBundleLoader;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const std::shared_ptr<AppVersionStatus> appVersionStatus;
  const std::shared_ptr<SignedInResponder> signedInResponder;
  platform::rx::PublishRelay<AppVersionViewModel> appUpgradeRequiredAlert;
  platform::rx::DisposeBag disposeBag;
};

}  // namespace tavrine
