/*
 * Derives a task's status and its one-line text from the jobs and dates, turns the task and its
 * jobs into their stored form, and makes changed copies. status() is worked out on each call
 * rather than kept, and statusDescription() picks its text from it. The changing methods are
 * const: they copy the task, alter the copy, stamp who modified it and when, and drop the progress
 * figures, which toDbModel() does not pass on either.
 */
#include "Tavrine/tasks/TaskViewModel.h"

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/tasks/TaskAssignees.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "platform/strings/Strings.h"

namespace tavrine {

TaskViewModel TaskViewModel::makeEmpty() {
  TaskViewModel task;
  // One clock reading is shared, so the three dates are equal.
  const auto now = platform::docdb::Timestamp::now();
  task.dueDate = now;
  task.creationDate = now;
  task.modifiedDate = now;
  return task;
}

namespace {
// Whole seconds plus the fraction: 10 s and 500,000,000 ns give 10.5.
Date dateOf(platform::docdb::Timestamp t) { return double(t.seconds()) + t.nanoseconds() / 1e9; }
}  // namespace

TaskJobDbModel TaskJobViewModel::toDbModel() const {
  return {id, keyId, language.id, std::string(toRaw(pluralForm)), assigneeId, completionDate};
}

std::string TaskJobViewModel::valueKey() const {
  return keyId + "|~|" + language.localeId + "|~|" + std::string(toRaw(pluralForm));
}

OrderStatus TaskViewModel::status() const {
  if (closedDate) return OrderStatus::closed;
  std::size_t open = 0;
  for (const auto& [id, job] : jobs) {
    if (!job.completionDate) ++open;
  }
  // Must come before the comparison with jobs.size(): without jobs both counts are 0, and the task
  // would read as not started. With three jobs and one done, open is 2, so neither test holds and
  // the task is in progress.
  if (open == 0) return OrderStatus::completed;
  if (open == jobs.size()) return OrderStatus::notStarted;
  return OrderStatus::inProgress;
}

std::string TaskViewModel::statusDescription() const {
  switch (status()) {
    case OrderStatus::completed:
      // The task holds no completion date of its own, so the last modification supplies the day
      // shown.
      return platform::strings::localizedFormat("task_completed_on",
                                                {localizedString(dateOf(modifiedDate), DateTemplate::ddMMyyyy)});
    case OrderStatus::closed:
      return platform::strings::localizedFormat(
          "task_closed_on", {localizedString(dateOf(closedDate.value_or(modifiedDate)), DateTemplate::ddMMyyyy)});
    default:
      return platform::strings::localizedFormat("task_due_on",
                                                {localizedString(dateOf(dueDate), DateTemplate::ddMMyyyy)});
  }
}

std::vector<TaskJobViewModel> TaskViewModel::openJobs(const std::string& userId) const {
  if (closedDate) return {};
  return incompleteJobsOfAssignee(jobs, userId);
}

TaskDbModel TaskViewModel::toDbModel() const {
  std::vector<LangAssignmentDbModel> stored;
  for (const auto& a : assignments) stored.push_back(a.toDbModel());
  std::map<std::string, TaskJobDbModel> storedJobs;
  for (const auto& [jobId, job] : jobs) storedJobs[jobId] = job.toDbModel();
  return TaskDbModel::make(id, projectId, orgId, name,
                           appliedFilterViewModel ? std::optional<std::string>(appliedFilterViewModel->id) : std::nullopt,
                           std::move(stored), dueDate, closedDate, std::move(storedJobs), creationDate, modifiedDate,
                           createdBy, modifiedBy, isDeleted);
}

TaskViewModel TaskViewModel::markedDeleted(const std::string& userId) const {
  // Returning early keeps the date and user of the first deletion.
  if (isDeleted) return *this;
  TaskViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  copy.modifiedBy = userId;
  copy.currentProgressDictionary.clear();
  return copy;
}

TaskViewModel TaskViewModel::replacingJob(const TaskJobViewModel& job, const std::string& userId,
                                          platform::docdb::Timestamp date) const {
  TaskViewModel copy = *this;
  // The map key has to be the job's own id, or a later replacement would add a second entry.
  copy.jobs[job.id] = job;
  copy.modifiedDate = date;
  copy.modifiedBy = userId;
  copy.currentProgressDictionary.clear();
  return copy;
}

TaskViewModel TaskViewModel::closing(platform::docdb::Timestamp closed, const std::string& userId,
                                     platform::docdb::Timestamp modified) const {
  TaskViewModel copy = *this;
  // The closing date alone makes status() report closed; the jobs keep their completion dates as
  // they were.
  copy.closedDate = closed;
  copy.modifiedDate = modified;
  copy.modifiedBy = userId;
  copy.currentProgressDictionary.clear();
  return copy;
}

}  // namespace tavrine

namespace tavrine {

TaskViewModel::TaskViewModel(const TaskViewModel&) = default;
TaskViewModel::TaskViewModel(TaskViewModel&&) noexcept = default;
TaskViewModel& TaskViewModel::operator=(const TaskViewModel&) = default;
TaskViewModel& TaskViewModel::operator=(TaskViewModel&&) noexcept = default;
TaskViewModel::~TaskViewModel() = default;
// Progress figures count too: tasks that differ in nothing else are unequal.
bool operator==(const TaskViewModel&, const TaskViewModel&) = default;

}  // namespace tavrine
