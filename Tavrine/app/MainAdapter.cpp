#include "Tavrine/app/MainAdapter.h"

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/FeatureFlags.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/rx/Completable.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

MainAdapter::MainAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig,
                         std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                         std::shared_ptr<AppBundleLoader> appBundleLoader, std::shared_ptr<TavrineLogger> tavrineLogger,
                         std::shared_ptr<AppVersionStatus> appVersionStatus,
                         std::shared_ptr<SignedInResponder> signedInResponder)
    : genericScheduler(std::move(genericScheduler)),
      networkScheduler(std::move(networkScheduler)),
      remoteConfig(std::move(remoteConfig)),
      featureFlagProvider(std::move(featureFlagProvider)),
      appBundleLoader(std::move(appBundleLoader)),
      tavrineLogger(std::move(tavrineLogger)),
      appVersionStatus(std::move(appVersionStatus)),
      signedInResponder(std::move(signedInResponder)) {
  if (this->appBundleLoader) this->appBundleLoader->loadVondrelashireBundle();
}

void MainAdapter::configureBindings() {
  std::weak_ptr<MainAdapter> weak = weak_from_this();
  auto config = remoteConfig;
  platform::rx::Completable::create([config](platform::rx::CompletableObserver observer) {
    config->fetchAndActivate([observer](platform::cloud::RemoteConfigFetchAndActivateStatus status,
                                        std::exception_ptr error) {
      if (status == platform::cloud::RemoteConfigFetchAndActivateStatus::error && error) {
        observer.onError(error);
      } else {
        observer.onCompleted();
      }
    });
    return platform::rx::Disposable();
  })
      .observeOn(networkScheduler)
      .subscribe(
          [weak] {
            if (auto self = weak.lock()) self->applyRemoteConfig();
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock(); self && self->tavrineLogger)
              self->tavrineLogger->logError("error while fetching remote config", error, TAVRINE_HERE);
          })
      .disposed(disposeBag);

  if (appVersionStatus) {
    appVersionStatus->upgradeStatus()
        .observeOn(networkScheduler)
        .subscribe([weak](const std::optional<AppVersionViewModel>& vm) {
          auto self = weak.lock();
          if (self && vm) self->appUpgradeRequiredAlert.accept(*vm);
        })
        .disposed(disposeBag);
  }
}

void MainAdapter::applyRemoteConfig() {
  for (const auto& flag : FeatureFlag::allCases()) {
    auto value = remoteConfig->configValue(flag.name);
    bool stopsTheProgram = flag == FeatureFlag::killSwitchOn || flag == FeatureFlag::minAppVersion;
    if (stopsTheProgram && value.source() != platform::cloud::RemoteConfigSourceKind::remoteValue) continue;
    featureFlagProvider->write(flag, value);
  }
}

}  // namespace tavrine
