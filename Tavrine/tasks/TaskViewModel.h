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
#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/PluralForm.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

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

struct LangAssignmentViewModel {
  KnownLanguage language = KnownLanguage::makeUnknown();
  MemberLiteViewModel member;
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, language);
    hashMix(seed, member.hash());
    return seed;
  }
  friend bool operator==(const LangAssignmentViewModel&, const LangAssignmentViewModel&) = default;
};

struct TaskViewModel {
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

  // The user's jobs without a completion date, in job-id order; none at all
  // once the task is closed.
  std::vector<TaskJobViewModel> openJobsOfAssignee(const std::string& userId) const {
    std::vector<TaskJobViewModel> out;
    if (closedDate) return out;
    for (const auto& [jobId, job] : jobs) {
      if (job.assigneeId == userId && !job.completionDate) out.push_back(job);
    }
    return out;
  }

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
  friend bool operator==(const TaskViewModel&, const TaskViewModel&) = default;
};

}  // namespace tavrine
