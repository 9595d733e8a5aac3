#pragma once
// The adapter behind the progress screen of a Git integration run: given the
// integration, its project and the user, it starts the run when the screen first shows,
// forwards the runner's progress and passes the cancel request on.
// Threads: configure and start run on the screen's main thread, which owns the
// adapter's state; the runner's cancel flag is atomic.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/git/GitRunTracking.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/ConfiguredProgressType.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class GenericProgressAdapter : public BaseNonSpecializedAdapter,
                               public std::enable_shared_from_this<GenericProgressAdapter> {
 public:
  GenericProgressAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<void> gitIntegrationProvider,
                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                         std::shared_ptr<PermissionResolver> permissionResolver,
                         std::shared_ptr<GitRunTracking> gitIntegrationRunner);

  const platform::rx::SchedulerPtr genericScheduler, networkScheduler;
  const std::shared_ptr<void> gitIntegrationProvider;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  const std::shared_ptr<GitRunTracking> gitIntegrationRunner;
  std::optional<GitIntegrationViewModel> integration;
  std::optional<ProjectViewModel> project;
  std::optional<UserViewModel> currentUser;
  const ConfiguredProgressType progressTaskType = ConfiguredProgressType::githubIntegration;
  const platform::rx::PublishRelay<ProgressPayload> progressRelay;
  const platform::rx::PublishRelay<bool> userRequestToCancelJob;

  void configure(std::optional<GitIntegrationViewModel> integration, std::optional<ProjectViewModel> project,
                 std::optional<UserViewModel> user);
  // Called by the screen the first time it has been shown.
  void start();
};

}  // namespace tavrine
