#pragma once
// A task: work over the keys a filter selected, each target language assigned
// to a member, one job per key, language and plural form. Plain values.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/PluralForm.h"
#include "Tavrine/data/providers/OrderStatus.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct TaskDbModel;
struct TaskJobDbModel;

namespace task_hashing {
inline void timestamp(std::size_t& seed, const platform::docdb::Timestamp& t) {
  hashCombine(seed, t.seconds());
  hashCombine(seed, t.nanoseconds());
}
inline void timestamp(std::size_t& seed, const std::optional<platform::docdb::Timestamp>& t) {
  hashMix(seed, t ? 1 : 0);
  if (t) timestamp(seed, *t);
}
}  // namespace task_hashing

struct TaskJobViewModel {
  std::string id;
  std::string keyId;
  KnownLanguage language = KnownLanguage::makeUnknown();
  PluralForm pluralForm = PluralForm::other;
  std::string assigneeId;
  std::optional<platform::docdb::Timestamp> completionDate;  // absent while open

  TaskJobDbModel toDbModel() const;
  // key id "|~|" locale id "|~|" plural form: the one value the job covers.
  std::string valueKey() const;

  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, id);
    hashCombine(seed, keyId);
    hashCombine(seed, language);
    hashCombine(seed, static_cast<unsigned>(pluralForm));
    hashCombine(seed, assigneeId);
    task_hashing::timestamp(seed, completionDate);
    return seed;
  }
  friend bool operator==(const TaskJobViewModel&, const TaskJobViewModel&) = default;
};

struct TaskViewModel {
  using BackingDbModel = TaskDbModel;

  std::string id;
  std::string projectId;
  std::string orgId;
  std::string name;
  std::optional<FilterViewModel> appliedFilterViewModel;
  std::vector<LangAssignmentViewModel> assignments;
  platform::docdb::Timestamp dueDate;
  std::optional<platform::docdb::Timestamp> closedDate;
  std::map<std::string, TaskJobViewModel> jobs;  // by job id
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;
  std::map<std::string, float> currentProgressDictionary;  // by locale id; never stored

  bool isEmpty() const { return id.empty(); }
  // No id, no names, no filter, no assignments or jobs; every date now.
  static TaskViewModel makeEmpty();

  // Closed when it has a closing date; else completed without open jobs (also
  // without any job), not started while every job is open, else in progress.
  OrderStatus status() const;
  // The localized one-line status of the task's cell, with its date.
  std::string statusDescription() const;
  // The user's jobs without a completion date, in job-id order; none at all
  // once the task is closed.
  std::vector<TaskJobViewModel> openJobs(const std::string& userId) const;

  TaskDbModel toDbModel() const;
  // Deleted now by the user; an already deleted task comes back unchanged.
  TaskViewModel markedDeleted(const std::string& userId) const;
  // The job stored under its id (added or replaced), modified at `date` by the user.
  TaskViewModel replacingJob(const TaskJobViewModel& job, const std::string& userId,
                             platform::docdb::Timestamp date) const;
  TaskViewModel closing(platform::docdb::Timestamp closedDate, const std::string& userId,
                        platform::docdb::Timestamp modifiedDate) const;

  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, id);
    hashCombine(seed, projectId);
    hashCombine(seed, orgId);
    hashCombine(seed, name);
    hashMix(seed, appliedFilterViewModel ? 1 : 0);
    if (appliedFilterViewModel) hashMix(seed, appliedFilterViewModel->hash());
    hashMix(seed, assignments.size());
    for (const auto& a : assignments) hashMix(seed, a.hash());
    task_hashing::timestamp(seed, dueDate);
    task_hashing::timestamp(seed, closedDate);
    hashMix(seed, jobs.size());
    for (const auto& [jobId, job] : jobs) {
      hashCombine(seed, jobId);
      hashMix(seed, job.hash());
    }
    task_hashing::timestamp(seed, creationDate);
    task_hashing::timestamp(seed, modifiedDate);
    hashCombine(seed, createdBy);
    hashCombine(seed, modifiedBy);
    hashCombine(seed, isDeleted);
    hashMix(seed, currentProgressDictionary.size());
    for (const auto& [localeId, progress] : currentProgressDictionary) {
      hashCombine(seed, localeId);
      hashCombine(seed, progress);
    }
    return seed;
  }
  TaskViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  TaskViewModel(const TaskViewModel&);
  TaskViewModel(TaskViewModel&&) noexcept;
  TaskViewModel& operator=(const TaskViewModel&);
  TaskViewModel& operator=(TaskViewModel&&) noexcept;
  ~TaskViewModel();

  friend bool operator==(const TaskViewModel&, const TaskViewModel&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TaskViewModel> {
  std::size_t operator()(const tavrine::TaskViewModel& task) const { return task.hash(); }
};
