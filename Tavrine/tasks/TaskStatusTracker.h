#pragma once
// Which task and job every translation value of the tracked project belongs
// to, whether a value is part of an open job of a user (answers cached until
// the next rebuild), and the completion of that job. Only the member assigned
// to the value's language in an open task can complete its job. One lock
// guards the tables: safe from any thread; rebuilds and the table update
// after a completion run on the generic scheduler. Create with std::make_shared.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/translations/notifications/RealtimeNotification.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class TaskProvider;

class TaskStatusTrackerImpl : public TaskStatusTracker, public std::enable_shared_from_this<TaskStatusTrackerImpl> {
 public:
  TaskStatusTrackerImpl(std::shared_ptr<TaskProvider> taskProvider, platform::rx::SchedulerPtr genericScheduler)
      : taskProvider(std::move(taskProvider)), genericScheduler(std::move(genericScheduler)) {}

  // Loads the project's tasks and rebuilds the tables; true after every rebuild.
  // A blank project id never emits.
  platform::rx::Observable<bool> trackTasks(const std::string& projectId);
  // The completed job, or none when the value is not part of the user's open job (nothing written).
  platform::rx::Single<std::optional<TaskJobViewModel>> completeJob(const std::string& keyId,
                                                                    const TranslationValueViewModel& value,
                                                                    const UserViewModel& user);
  bool isPartOfPendingJob(const std::string& keyId, const TranslationValueViewModel& value, const UserViewModel& user);
  std::optional<std::pair<TaskJobViewModel, TaskViewModel>> pendingJob(const std::string& keyId,
                                                                       const TranslationValueViewModel& value,
                                                                       const UserViewModel& user) const;
  bool isPartOfPendingTask(const std::string& keyId, const TranslationValueViewModel& value,
                           const std::string& userId) const override;

  // The task of that id as the last rebuild holds it.
  std::optional<TaskViewModel> trackedTask(const std::string& taskId) const;

  // The tables, for tests and for callers that want a snapshot.
  std::size_t trackedTaskCount() const;
  std::size_t cachedAnswerCount() const;

  const std::shared_ptr<TaskProvider> taskProvider;
  const platform::rx::SchedulerPtr genericScheduler;

 private:
  void rebuild(const std::vector<TaskViewModel>& tasks);
  std::optional<std::pair<TaskJobViewModel, TaskViewModel>> pendingJobLocked(const std::string& valueKey,
                                                                             const std::string& localeId,
                                                                             const std::string& userId) const
      EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  bool isPartOfPendingJobFor(const std::string& keyId, const TranslationValueViewModel& value,
                             const std::string& userId) const;

  mutable platform::Mutex mutex_;
  std::map<std::string, TaskViewModel> taskIdsToTasks_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> compositeIdsToTaskIds_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> compositeIdsToJobIds_ GUARDED_BY(mutex_);
  mutable std::map<std::string, bool> cachedResponses_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
