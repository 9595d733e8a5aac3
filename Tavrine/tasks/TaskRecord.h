#pragma once
// The stored form of a task at tasks/{id}: its jobs nested as a map from job
// id to job map (every key always written, an open job's completion date as
// null), its assignments as maps of "localeId" and "userId", and the distinct
// assignee ids derived from them (written, never read back). Optional dates
// and the filter id are left out while absent. Reading never fails: what is
// missing or mistyped takes its default; a "jobs" value that is not a map of
// maps reads as no jobs. Plain values.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/tasks/LangAssignment.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class LanguageProvider;
struct FilterViewModel;
struct TaskJobViewModel;
struct TaskViewModel;

struct TaskJobDbModel {
  std::string id;
  std::string keyId;
  std::string localeId;
  std::string pluralForm = "other";
  std::string assigneeId;
  std::optional<platform::docdb::Timestamp> completionDate;

  platform::docdb::Map toDictionary() const;
  static TaskJobDbModel initFromDictionary(const platform::docdb::Map& map);
  TaskJobViewModel toViewModel(const LanguageProvider& languages) const;
  friend bool operator==(const TaskJobDbModel&, const TaskJobDbModel&) = default;
};

struct TaskDbModel {
  std::string id;
  std::string projectId;
  std::string orgId;
  std::string name;
  std::optional<std::string> filterId;
  std::vector<LangAssignmentDbModel> assignments;
  std::vector<std::string> allAssigneeIds;  // derived from assignments
  platform::docdb::Timestamp dueDate;
  std::optional<platform::docdb::Timestamp> closedDate;
  std::map<std::string, TaskJobDbModel> jobs;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Every field but allAssigneeIds, which becomes the distinct user ids of the assignments.
  static TaskDbModel make(std::string id, std::string projectId, std::string orgId, std::string name,
                          std::optional<std::string> filterId, std::vector<LangAssignmentDbModel> assignments,
                          platform::docdb::Timestamp dueDate, std::optional<platform::docdb::Timestamp> closedDate,
                          std::map<std::string, TaskJobDbModel> jobs, platform::docdb::Timestamp creationDate,
                          platform::docdb::Timestamp modifiedDate, std::string createdBy, std::string modifiedBy,
                          bool isDeleted);

  platform::docdb::Map toDictionary() const;
  static TaskDbModel initFromDictionary(const platform::docdb::Map& map);
  // Members by user id (the first match; else the not-available member), the
  // filter as given, the languages resolved, the progress per language filled.
  TaskViewModel toViewModel(const LanguageProvider& languages, const std::vector<MemberLiteViewModel>& members,
                            const std::optional<FilterViewModel>& filter) const;
  friend bool operator==(const TaskDbModel&, const TaskDbModel&) = default;
};

}  // namespace tavrine
