/*
 * Converts tasks, their members and their jobs to JSON and back, with taskFromJson and toJson as
 * the outer pair that call the member and job functions for nested values. Each reader mirrors its
 * writer, so a key added, renamed or made optional on one side must change on the other too.
 * Optional fields are tested for presence before they are read, and the rest go through the strict
 * readers. Languages are looked up again in the shared language table when read.
 */
#pragma once
// The keyed (JSON) form of tasks and their jobs: one key per field; a
// closing date, a job's completion date and the applied filter are written
// only when present, every other key is required. Languages travel as their
// locale ids, dates as "seconds|~|nanos". Decoding throws DecodingError.
// Include only where a task is coded: it pulls in the JSON library.

#include "Tavrine/filters/DateBasedFilter.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine::task_coding {

using json = nlohmann::json;
using strict_json::required;
using strict_json::requiredArray;
using strict_json::requiredAs;
using strict_json::requiredObject;

// Reads the date as text first, then leaves its format to DateBasedFilter, the same class that
// encodes it.
inline platform::docdb::Timestamp requiredDate(const json& object, const char* key) {
  return DateBasedFilter::decodeDate(requiredAs<std::string>(object, key));
}
// Goes through the stored-id lookup, so only the locale id has to be in the JSON; the rest of the
// language comes from the table.
inline KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
}

inline json toJson(const MemberLiteViewModel& m) {
  json j{{"memberId", m.memberId},   {"userId", m.userId},
         {"firstName", m.firstName}, {"lastName", m.lastName},
         {"isSignedInUser", m.isSignedInUser}, {"isExMember", m.isExMember}};
  // Written only when set, which lets the reader tell a missing avatar from an empty one.
  if (m.avatar) j["avatar"] = *m.avatar;
  return j;
}
inline MemberLiteViewModel memberFromJson(const json& j) {
  // The values are matched to the struct's fields by position, so their order must follow the
  // declaration of MemberLiteViewModel. The std::nullopt holds the avatar's place until the check
  // below fills it.
  MemberLiteViewModel m{requiredAs<std::string>(j, "memberId"),  requiredAs<std::string>(j, "userId"),
                        requiredAs<std::string>(j, "firstName"), requiredAs<std::string>(j, "lastName"),
                        std::nullopt,
                        requiredAs<bool>(j, "isSignedInUser"),   requiredAs<bool>(j, "isExMember")};
  if (j.contains("avatar")) m.avatar = requiredAs<std::string>(j, "avatar");
  return m;
}

inline json toJson(const TaskJobViewModel& job) {
  json j{{"id", job.id},
         {"keyId", job.keyId},
         {"language", job.language.localeId},
         {"pluralForm", std::string(toRaw(job.pluralForm))},
         {"assigneeId", job.assigneeId}};
  if (job.completionDate) j["completionDate"] = DateBasedFilter::encodeDate(*job.completionDate);
  return j;
}
inline TaskJobViewModel jobFromJson(const json& j) {
  TaskJobViewModel job;
  job.id = requiredAs<std::string>(j, "id");
  job.keyId = requiredAs<std::string>(j, "keyId");
  job.language = language(requiredAs<std::string>(j, "language"));
  job.pluralForm = decodeRaw<PluralForm>(requiredAs<std::string>(j, "pluralForm"));
  job.assigneeId = requiredAs<std::string>(j, "assigneeId");
  // Presence of the key decides, so a key that is there but holds null is still decoded as a date
  // and not taken as an incomplete job.
  if (j.contains("completionDate")) job.completionDate = requiredDate(j, "completionDate");
  return job;
}

inline json toJson(const TaskViewModel& task) {
  json j = json::object();
  j["id"] = task.id;
  j["projectId"] = task.projectId;
  j["orgId"] = task.orgId;
  j["name"] = task.name;
  // The qualified name picks the filter's encoder in the enclosing namespace, not one of the
  // overloads here.
  if (task.appliedFilterViewModel) j["appliedFilterViewModel"] = tavrine::toJson(*task.appliedFilterViewModel);
  // Starts as an explicit empty array, so a task without assignments still writes "[]", which the
  // reader requires. The jobs and progress objects below are made the same way.
  json assignments = json::array();
  for (const auto& a : task.assignments) {
    assignments.push_back({{"language", a.language.localeId}, {"member", toJson(a.member)}});
  }
  j["assignments"] = std::move(assignments);
  j["dueDate"] = DateBasedFilter::encodeDate(task.dueDate);
  if (task.closedDate) j["closedDate"] = DateBasedFilter::encodeDate(*task.closedDate);
  json jobs = json::object();
  // The map key becomes the JSON key, and the job also carries its own id inside.
  for (const auto& [id, job] : task.jobs) jobs[id] = toJson(job);
  j["jobs"] = std::move(jobs);
  j["creationDate"] = DateBasedFilter::encodeDate(task.creationDate);
  j["modifiedDate"] = DateBasedFilter::encodeDate(task.modifiedDate);
  j["createdBy"] = task.createdBy;
  j["modifiedBy"] = task.modifiedBy;
  j["isDeleted"] = task.isDeleted;
  json progress = json::object();
  for (const auto& [localeId, value] : task.currentProgressDictionary) progress[localeId] = value;
  j["currentProgressDictionary"] = std::move(progress);
  return j;
}

inline TaskViewModel taskFromJson(const json& j) {
  // The task is built locally and returned only when complete, so a throw at any field leaves the
  // caller without a half-read task.
  TaskViewModel task;
  task.id = requiredAs<std::string>(j, "id");
  task.projectId = requiredAs<std::string>(j, "projectId");
  task.orgId = requiredAs<std::string>(j, "orgId");
  task.name = requiredAs<std::string>(j, "name");
  if (j.contains("appliedFilterViewModel")) {
    FilterViewModel filter;
    fromJson(j.at("appliedFilterViewModel"), filter);
    task.appliedFilterViewModel = std::move(filter);
  }
  for (const auto& a : requiredArray(j, "assignments")) {
    // The order of the array is kept. The last, empty initializer is the assignment's stored
    // locale id, which has no key in this form.
    task.assignments.push_back({language(requiredAs<std::string>(a, "language")), memberFromJson(required(a, "member")), {}});
  }
  task.dueDate = requiredDate(j, "dueDate");
  if (j.contains("closedDate")) task.closedDate = requiredDate(j, "closedDate");
  // The entry is filed under the JSON key, not under the job's own "id"; the two are not compared.
  for (const auto& [id, job] : requiredObject(j, "jobs").items()) task.jobs[id] = jobFromJson(job);
  task.creationDate = requiredDate(j, "creationDate");
  task.modifiedDate = requiredDate(j, "modifiedDate");
  task.createdBy = requiredAs<std::string>(j, "createdBy");
  task.modifiedBy = requiredAs<std::string>(j, "modifiedBy");
  task.isDeleted = requiredAs<bool>(j, "isDeleted");
  for (const auto& [localeId, value] : requiredObject(j, "currentProgressDictionary").items()) {
    // Any JSON number is accepted, whole or fractional, so 1 reads as 1.0f. Text, null and
    // booleans are rejected here with a DecodingError.
    if (!value.is_number()) throw DecodingError(DecodingError::Kind::typeMismatch, "wrong type in progress");
    task.currentProgressDictionary[localeId] = value.get<float>();
  }
  return task;
}

}  // namespace tavrine::task_coding
