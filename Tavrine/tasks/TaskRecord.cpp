/*
 * Moves tasks between database maps, records and view models. Maps become records through make,
 * which derives the assignee ids anew, and toViewModel then resolves languages and members and
 * counts the progress. The record keeps locale ids and plural forms as the text that was stored;
 * they are interpreted only on the way to the view model, so a value unknown here survives being
 * read and written as a record.
 */
#include "Tavrine/tasks/TaskRecord.h"

#include <set>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Map;
using platform::docdb::Value;

Map TaskJobDbModel::toDictionary() const {
  return Map{{"id", id},
             {"keyId", keyId},
             {"localeId", localeId},
             {"pluralForm", pluralForm},
             {"assigneeId", assigneeId},
             {"completionDate", completionDate ? Value(*completionDate) : Value()}};
}

TaskJobDbModel TaskJobDbModel::initFromDictionary(const Map& map) {
  TaskJobDbModel job;
  job.id = record::text(map, "id");
  job.keyId = record::text(map, "keyId");
  // A job without a locale gets the unknown language's id, so it is still kept and counted instead
  // of being dropped.
  job.localeId = record::text(map, "localeId", KnownLanguage::makeUnknown().localeId);
  job.pluralForm = record::text(map, "pluralForm", "other");
  job.assigneeId = record::text(map, "assigneeId");
  job.completionDate = record::optionalTimestamp(map, "completionDate");
  return job;
}

TaskJobViewModel TaskJobDbModel::toViewModel(const LanguageProvider& languages) const {
  TaskJobViewModel job;
  job.id = id;
  job.keyId = keyId;
  // The dereference relies on the lookup returning a language for ids it does not know as well;
  // the tests see xx_Nowhere give the unknown language.
  job.language = *languages.languageForStoredLocaleId(localeId);
  // Text that names no plural form, such as "several", shows as other; the record itself keeps the
  // text.
  job.pluralForm = fromRaw<PluralForm>(pluralForm).value_or(PluralForm::other);
  job.assigneeId = assigneeId;
  job.completionDate = completionDate;
  return job;
}

TaskDbModel TaskDbModel::make(std::string id, std::string projectId, std::string orgId, std::string name,
                              std::optional<std::string> filterId, std::vector<LangAssignmentDbModel> assignments,
                              platform::docdb::Timestamp dueDate, std::optional<platform::docdb::Timestamp> closedDate,
                              std::map<std::string, TaskJobDbModel> jobs, platform::docdb::Timestamp creationDate,
                              platform::docdb::Timestamp modifiedDate, std::string createdBy, std::string modifiedBy,
                              bool isDeleted) {
  TaskDbModel t;
  t.id = std::move(id);
  t.projectId = std::move(projectId);
  t.orgId = std::move(orgId);
  t.name = std::move(name);
  t.filterId = std::move(filterId);
  t.assignments = std::move(assignments);
  // The set drops repeats and sorts, so fr/u1, de/u1, it/u2 gives [u1, u2] whatever the order of
  // the assignments. Equality of records compares this list in order. The loop has to read
  // t.assignments, since the parameter has been moved from.
  std::set<std::string> distinct;
  for (const auto& a : t.assignments) distinct.insert(a.userId);
  t.allAssigneeIds.assign(distinct.begin(), distinct.end());
  t.dueDate = dueDate;
  t.closedDate = closedDate;
  t.jobs = std::move(jobs);
  t.creationDate = creationDate;
  t.modifiedDate = modifiedDate;
  t.createdBy = std::move(createdBy);
  t.modifiedBy = std::move(modifiedBy);
  t.isDeleted = isDeleted;
  return t;
}

Map TaskDbModel::toDictionary() const {
  Map jobMaps;
  // Jobs are nested under their ids, and not listed in an array, which is what lets the provider
  // address a single job by path when it is completed.
  for (const auto& [jobId, job] : jobs) jobMaps[jobId] = job.toDictionary();
  platform::docdb::Array assignmentMaps;
  for (const auto& a : assignments) assignmentMaps.push_back(a.toDictionary());
  platform::docdb::Array assignees(allAssigneeIds.begin(), allAssigneeIds.end());
  Map map{{"id", id},
          {"name", name},
          {"projectId", projectId},
          {"orgId", orgId},
          {"assignments", std::move(assignmentMaps)},
          {"dueDate", dueDate},
          {"allAssigneeIds", std::move(assignees)},
          {"jobs", std::move(jobMaps)},
          {"modifiedDate", modifiedDate},
          {"creationDate", creationDate},
          {"modifiedBy", modifiedBy},
          {"createdBy", createdBy},
          {"isDeleted", isDeleted}};
  if (filterId) map["filterId"] = *filterId;
  if (closedDate) map["closedDate"] = *closedDate;
  return map;
}

// Ends in make, so the assignee ids follow the assignments that were read. The closed date is read
// as an optional, because a default date in its place would turn every open task into a closed
// one.
TaskDbModel TaskDbModel::initFromDictionary(const Map& map) {
  std::vector<LangAssignmentDbModel> assignments;
  for (const auto& a : record::maps(map, "assignments")) assignments.push_back(LangAssignmentDbModel::initFromDictionary(a));
  std::map<std::string, TaskJobDbModel> jobs;
  if (auto it = map.find("jobs"); it != map.end() && it->second.ifMap()) {
    for (const auto& [jobId, value] : *it->second.ifMap()) {
      const Map* job = value.ifMap();
      if (!job) {
        // One job of another shape spoils the whole field.
        jobs.clear();
        break;
      }
      // Filed under the key found in the document; the job's own id field is read separately and
      // the two are not compared.
      jobs[jobId] = TaskJobDbModel::initFromDictionary(*job);
    }
  }
  return make(record::text(map, "id"), record::text(map, "projectId"), record::text(map, "orgId"),
              record::text(map, "name"), record::optionalText(map, "filterId"), std::move(assignments),
              record::timestamp(map, "dueDate"), record::optionalTimestamp(map, "closedDate"), std::move(jobs),
              record::timestamp(map, "creationDate"), record::timestamp(map, "modifiedDate"),
              record::text(map, "createdBy", fallbackUserId), record::text(map, "modifiedBy", fallbackUserId),
              record::flag(map, "isDeleted"));
}

TaskViewModel TaskDbModel::toViewModel(const LanguageProvider& languages, const std::vector<MemberLiteViewModel>& members,
                                       const std::optional<FilterViewModel>& filter) const {
  TaskViewModel t;
  t.id = id;
  t.projectId = projectId;
  t.orgId = orgId;
  t.name = name;
  t.appliedFilterViewModel = filter;
  for (const auto& a : assignments) t.assignments.push_back(LangAssignmentViewModel::initFromRecord(a, languages, members));
  t.dueDate = dueDate;
  t.closedDate = closedDate;
  // Counts by the resolved locale id, not the stored one, so jobs stored as pt-BR and pt_BR share
  // one entry. Jobs of all assignees count together.
  std::map<std::string, std::pair<int, int>> counts;  // locale id -> (done, all)
  for (const auto& [jobId, record] : jobs) {
    auto job = record.toViewModel(languages);
    auto& [done, all] = counts[job.language.localeId];
    ++all;
    if (job.completionDate) ++done;
    // The move comes last because the language and the completion date are read from the job just
    // above.
    t.jobs[jobId] = std::move(job);
  }
  for (const auto& [localeId, count] : counts) {
    // An entry exists only once a job has been counted, so the divisor is at least 1. One job done
    // out of three gives a third; a language that is assigned but has no job gets no entry.
    t.currentProgressDictionary[localeId] = float(count.first) / float(count.second);
  }
  t.creationDate = creationDate;
  t.modifiedDate = modifiedDate;
  t.createdBy = createdBy;
  t.modifiedBy = modifiedBy;
  t.isDeleted = isDeleted;
  return t;
}

}  // namespace tavrine
