#pragma once
// What a task's screens ask of its members and jobs: who created it, the open
// jobs of one assignee, and the key of every job.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {

// The member whose user id is the task's creator; absent once the creator left.
// Members are any record with a `userId` (project members, or their light form).
template <typename Member>
std::optional<Member> findTaskCreatorMember(const std::vector<Member>& members, const TaskViewModel& task) {
  for (const auto& m : members) {
    if (m.userId == task.createdBy) return m;
  }
  return std::nullopt;
}

// The user's jobs without a completion date, in the map's order. Unlike
// TaskViewModel::openJobs this does not look at whether the task is closed:
// callers have checked that already.
std::vector<TaskJobViewModel> incompleteJobsOfAssignee(const std::map<std::string, TaskJobViewModel>& jobs,
                                                       const std::string& userId);

// One key id per job, duplicates kept (a key has a job per language and plural form).
std::vector<std::string> keyIdsOfTaskJobs(const std::map<std::string, TaskJobViewModel>& jobs);

}  // namespace tavrine
