/*
 * Indexes a project's tasks by value key, so a question about one translation value takes a few
 * map lookups instead of a walk over all jobs. trackTasks hands each fetched list to rebuild,
 * which replaces the tables and drops the cached answers. The pending queries then share
 * pendingJobLocked, while completeJob writes through the provider first and adjusts the tables
 * once the result arrives. mutex_ covers tables and cache together and is not held while the
 * provider is called. Before the first rebuild the tables are empty, so the pending queries answer
 * no.
 */
#include "Tavrine/tasks/TaskStatusTracker.h"

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {
// Must give the same text as TaskJobViewModel::valueKey, because rebuild files jobs under that key
// and lookups come through here. Key "k1" with value id "de|~|one" gives "k1|~|de|~|one".
std::string valueKeyOf(const std::string& keyId, const TranslationValueViewModel& value) {
  return keyId + "|~|" + value.id();
}
}  // namespace

rx::Observable<bool> TaskStatusTrackerImpl::trackTasks(const std::string& projectId) {
  if (isBlank(projectId) || !taskProvider) return rx::Observable<bool>::never();
  DbQueryParams params;
  params.projectId = projectId;
  // A strong capture would keep the tracker alive as long as the subscription. The object must
  // already be owned by a shared_ptr, or this pointer is empty and rebuild never runs.
  std::weak_ptr<TaskStatusTrackerImpl> weak = weak_from_this();
  return taskProvider->fetchEntities(params, false).observeOn(genericScheduler).map([weak](const std::vector<TaskViewModel>& tasks) {
    // The rebuild finishes before true is passed on, so a subscriber that queries on that signal
    // meets the new tables.
    if (auto self = weak.lock()) self->rebuild(tasks);
    return true;
  });
}

std::optional<TaskViewModel> TaskStatusTrackerImpl::trackedTask(const std::string& taskId) const {
  platform::MutexLock lock(mutex_);
  auto found = taskIdsToTasks_.find(taskId);
  if (found == taskIdsToTasks_.end()) return std::nullopt;
  return found->second;
}

void TaskStatusTrackerImpl::rebuild(const std::vector<TaskViewModel>& tasks) {
  // Held for the whole swap, so readers see either the old tables or the new ones, never a
  // half-filled mix.
  platform::MutexLock lock(mutex_);
  taskIdsToTasks_.clear();
  compositeIdsToTaskIds_.clear();
  compositeIdsToJobIds_.clear();
  cachedResponses_.clear();
  // A later task owns a value key that an earlier one also has.
  for (const auto& task : tasks) {
    for (const auto& [jobId, job] : task.jobs) {
      // Both tables are written under the same key in the same step, so an overwritten key never
      // pairs one task's id with another task's job id.
      compositeIdsToTaskIds_[job.valueKey()] = task.id;
      compositeIdsToJobIds_[job.valueKey()] = jobId;
    }
    taskIdsToTasks_[task.id] = task;
  }
}

// Returns copies, which stay valid after the caller releases mutex_.
std::optional<std::pair<TaskJobViewModel, TaskViewModel>> TaskStatusTrackerImpl::pendingJobLocked(
    const std::string& valueKey, const std::string& localeId, const std::string& userId) const {
  auto taskId = compositeIdsToTaskIds_.find(valueKey);
  if (taskId == compositeIdsToTaskIds_.end()) return std::nullopt;
  auto task = taskIdsToTasks_.find(taskId->second);
  if (task == taskIdsToTasks_.end()) return std::nullopt;
  const auto status = task->second.status();
  // The task that owns the key decides alone: if it is closed, an earlier open task with the same
  // value is not consulted.
  if (status != OrderStatus::notStarted && status != OrderStatus::inProgress) return std::nullopt;
  bool assigned = false;
  for (const auto& a : task->second.assignments) {
    // User and locale have to match within one assignment; u1 on "fr" and u2 on "de" does not let
    // u1 complete "de".
    if (a.member.userId == userId && a.language.localeId == localeId) {
      assigned = true;
      break;
    }
  }
  if (!assigned) return std::nullopt;
  auto jobId = compositeIdsToJobIds_.find(valueKey);
  if (jobId == compositeIdsToJobIds_.end()) return std::nullopt;
  auto job = task->second.jobs.find(jobId->second);
  if (job == task->second.jobs.end() || job->second.completionDate) return std::nullopt;
  return std::make_pair(job->second, task->second);
}

std::optional<std::pair<TaskJobViewModel, TaskViewModel>> TaskStatusTrackerImpl::pendingJob(
    const std::string& keyId, const TranslationValueViewModel& value, const UserViewModel& user) const {
  platform::MutexLock lock(mutex_);
  return pendingJobLocked(valueKeyOf(keyId, value), value.localeId, user.id);
}

bool TaskStatusTrackerImpl::isPartOfPendingJobFor(const std::string& keyId, const TranslationValueViewModel& value,
                                                  const std::string& userId) const {
  const std::string valueKey = valueKeyOf(keyId, value);
  // The user is part of the cache key because the answer depends on the assignment.
  const std::string answerKey = valueKey + "|~|" + userId;
  // One lock spans lookup, computation and store; otherwise a rebuild could slip in between and
  // leave an answer from the old tables in the fresh cache.
  platform::MutexLock lock(mutex_);
  if (auto cached = cachedResponses_.find(answerKey); cached != cachedResponses_.end()) return cached->second;
  const bool answer = pendingJobLocked(valueKey, value.localeId, userId).has_value();
  cachedResponses_[answerKey] = answer;
  return answer;
}

bool TaskStatusTrackerImpl::isPartOfPendingJob(const std::string& keyId, const TranslationValueViewModel& value,
                                               const UserViewModel& user) {
  return isPartOfPendingJobFor(keyId, value, user.id);
}

bool TaskStatusTrackerImpl::isPartOfPendingTask(const std::string& keyId, const TranslationValueViewModel& value,
                                                const std::string& userId) const {
  return isPartOfPendingJobFor(keyId, value, userId);
}

rx::Single<std::optional<TaskJobViewModel>> TaskStatusTrackerImpl::completeJob(const std::string& keyId,
                                                                               const TranslationValueViewModel& value,
                                                                               const UserViewModel& user) {
  using Answer = std::optional<TaskJobViewModel>;
  // Goes to the tables rather than the cached answer, since the job and task themselves are
  // needed.
  auto pending = pendingJob(keyId, value, user);
  if (!pending || !taskProvider) return rx::Single<Answer>::just(std::nullopt);
  // Taken once, so the job's completion date and the task's modification date agree.
  const auto now = platform::docdb::Timestamp::now();
  TaskJobViewModel completed = pending->first;
  completed.completionDate = now;
  const TaskViewModel updated = pending->second.replacingJob(completed, user.id, now);
  const std::string valueKey = completed.valueKey();
  const std::string answerKey = valueKeyOf(keyId, value) + "|~|" + user.id;
  std::weak_ptr<TaskStatusTrackerImpl> weak = weak_from_this();
  return taskProvider->completeJob(completed, updated)
      .observeOn(genericScheduler)
      .map([weak, updated, valueKey, answerKey](const TaskJobViewModel& job) -> Answer {
        if (auto self = weak.lock()) {
          platform::MutexLock lock(self->mutex_);
          // With the value key gone, later lookups answer no and a second completeJob returns
          // none, without waiting for a rebuild.
          self->compositeIdsToJobIds_.erase(valueKey);
          self->compositeIdsToTaskIds_.erase(valueKey);
          self->taskIdsToTasks_[updated.id] = updated;
          // The cache is read before the tables, so a yes stored earlier would otherwise still be
          // returned.
          self->cachedResponses_.erase(answerKey);
        }
        return job;
      });
}

std::size_t TaskStatusTrackerImpl::trackedTaskCount() const {
  platform::MutexLock lock(mutex_);
  return taskIdsToTasks_.size();
}

std::size_t TaskStatusTrackerImpl::cachedAnswerCount() const {
  platform::MutexLock lock(mutex_);
  return cachedResponses_.size();
}

}  // namespace tavrine
