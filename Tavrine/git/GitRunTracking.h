#pragma once
// What a tracked Git integration run reports and how it is started and
// cancelled: the runner implements it, the progress screen's adapter follows it.

#include <atomic>
#include <exception>
#include <string>

#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/ProgressMessage.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"

namespace tavrine {

// A progress report of a long-running task.
struct ProgressPayload {
  float currentProgress = 0;
  ProgressMessage message = ProgressMessage::notApplicable;
  std::exception_ptr error;
  // With done: the address of what the job made (a pull request); empty when none.
  std::string link;
  // With done: what the user should know of the result (the branch the pull request came from).
  std::string note;
};

// What the progress adapter needs of the Git integration runner: a tracked
// run reports its stages on the progress stream.
class GitRunTracking {
 public:
  virtual ~GitRunTracking() = default;
  virtual platform::rx::Observable<ProgressPayload> gitIntegrationProgress() const = 0;
  // Checked by the tracked run before each of its steps.
  std::atomic<bool> didRequestToCancel{false};
  virtual void runAndTrack(const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                           const UserViewModel& user) = 0;
};

}  // namespace tavrine
