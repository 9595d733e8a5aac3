/*
 * Connects a progress screen to a Git run. configure has to come before start, because start
 * launches the run only from the records stored by then. It subscribes to the runner's progress
 * first and calls runAndTrack last, so values emitted during that call already reach
 * progressRelay. Both subscriptions are held by disposeBag.
 */
#include "Tavrine/git/adapters/GenericProgressAdapter.h"

namespace tavrine {

GenericProgressAdapter::GenericProgressAdapter(platform::rx::SchedulerPtr generic, platform::rx::SchedulerPtr network,
                                               std::shared_ptr<void> provider,
                                               std::shared_ptr<UserSettingsProvider> settings,
                                               std::shared_ptr<PermissionResolver> resolver,
                                               std::shared_ptr<GitRunTracking> runner)
    : genericScheduler(std::move(generic)),
      networkScheduler(std::move(network)),
      gitIntegrationProvider(std::move(provider)),
      userSettingsProvider(std::move(settings)),
      permissionResolver(std::move(resolver)),
      gitIntegrationRunner(std::move(runner)) {}

void GenericProgressAdapter::configure(std::optional<GitIntegrationViewModel> i, std::optional<ProjectViewModel> p,
                                       std::optional<UserViewModel> u) {
  integration = std::move(i);
  project = std::move(p);
  currentUser = std::move(u);
}

void GenericProgressAdapter::start() {
  std::weak_ptr<GitRunTracking> runner = gitIntegrationRunner;
  std::weak_ptr<GenericProgressAdapter> weak = weak_from_this();
  // The lambda ignores its argument, so false cancels just as true does. Subscribing ahead of the
  // record check keeps cancel requests working even when no run starts. The weak pointers stop the
  // stored lambda from owning the adapter.
  userRequestToCancelJob.asObservable()
      .subscribe([weak, runner](bool) {
        if (weak.expired()) return;
        if (auto r = runner.lock()) r->didRequestToCancel = true;
      })
      .disposed(disposeBag);
  if (!integration || !project || !currentUser) return;
  // Capturing a copy of the relay instead of the adapter avoids a reference cycle through
  // disposeBag.
  auto relay = progressRelay;
  gitIntegrationRunner->gitIntegrationProgress()
      .subscribe([relay](const ProgressPayload& p) { relay.accept(p); })
      .disposed(disposeBag);
  gitIntegrationRunner->runAndTrack(*integration, *project, *currentUser);
}

}  // namespace tavrine
