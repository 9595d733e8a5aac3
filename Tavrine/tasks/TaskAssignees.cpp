/*
 * Answers questions about a task's job map by walking it once and copying out what matches, so
 * results follow the map's job id order.
 */
#include "Tavrine/tasks/TaskAssignees.h"

namespace tavrine {

std::vector<TaskJobViewModel> incompleteJobsOfAssignee(const std::map<std::string, TaskJobViewModel>& jobs,
                                                       const std::string& userId) {
  std::vector<TaskJobViewModel> out;
  for (const auto& [jobId, job] : jobs) {
    // A job counts as incomplete exactly when its completion date is absent; the date's value does
    // not matter.
    if (job.assigneeId == userId && !job.completionDate) out.push_back(job);
  }
  return out;
}

std::vector<std::string> keyIdsOfTaskJobs(const std::map<std::string, TaskJobViewModel>& jobs) {
  std::vector<std::string> out;
  out.reserve(jobs.size());
  for (const auto& [jobId, job] : jobs) out.push_back(job.keyId);
  return out;
}

}  // namespace tavrine
