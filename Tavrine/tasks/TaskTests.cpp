#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/AssignedKeys.h"
#include "Tavrine/tasks/FilterPayload.h"
#include "Tavrine/tasks/TaskCoding.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace task_tests {

using platform::docdb::Timestamp;

MemberLiteViewModel member(const std::string& userId, const std::string& first) {
  MemberLiteViewModel m;
  m.memberId = "m-" + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Doe";
  return m;
}

TEST(FilterPayload, CodingAndEquality) {
  FilterViewModel f;
  f.id = "f";
  f.tag = IdBasedFilter{FilteringMethod::doesHave, {"t"}};
  FilterPayload payload{f, true, std::nullopt};
  nlohmann::json j = toJson(payload);
  FilterPayload back;
  fromJson(j, back);
  EXPECT_EQ(back, payload);
  EXPECT_EQ(back.hash(), payload.hash());

  FilterPayload none{std::nullopt, false, std::nullopt};
  nlohmann::json bare = toJson(none);
  EXPECT_FALSE(bare.contains("filter"));
  fromJson(bare, back);
  EXPECT_EQ(back, none);
  EXPECT_NE(none, (FilterPayload{std::nullopt, true, std::nullopt}));
  EXPECT_THROW(fromJson(nlohmann::json::object(), back), DecodingError);
}

TaskViewModel taskWithJobs() {
  TaskViewModel task;
  task.id = "t1";
  task.projectId = "p1";
  auto job = [&](const std::string& id, const std::string& key, const std::string& user, bool done) {
    TaskJobViewModel j;
    j.id = id;
    j.keyId = key;
    j.language = LanguageProviderImpl::shared().languageForStoredLocaleId("fr");
    j.assigneeId = user;
    if (done) j.completionDate = Timestamp(10, 0);
    task.jobs[id] = j;
  };
  job("j1", "k2", "u1", false);
  job("j2", "k2", "u1", false);  // two jobs on one key
  job("j3", "k1", "u1", true);
  job("j4", "k3", "u2", false);
  job("j5", "k4", "u1", false);
  return task;
}

TEST(Tasks, KeysAssignedToTheUsersOpenJobs) {
  std::vector<TranslationKeyViewModel> keys(5);
  for (int i = 0; i < 5; ++i) keys[i].id = "k" + std::to_string(i);
  auto task = taskWithJobs();
  auto assigned = keysAssignedInTask(keys, task, "u1");
  ASSERT_EQ(assigned.size(), 2u);
  EXPECT_EQ(assigned[0].id, "k2");
  EXPECT_EQ(assigned[1].id, "k4");
  task.closedDate = Timestamp(20, 0);
  EXPECT_TRUE(keysAssignedInTask(keys, task, "u1").empty());
}

TEST(FilterPayloads, CarryAnOptionalTask) {
  FilterPayload payload;
  EXPECT_EQ(toJson(payload).dump(), R"({"isEphemeral":false})");
  auto task = taskWithJobs();
  task.appliedFilterViewModel = FilterViewModel::makeEmpty();
  task.assignments = {{LanguageProviderImpl::shared().languageForStoredLocaleId("fr"), member("u1", "Ann"), {}}};
  task.currentProgressDictionary = {{"fr", 0.25f}};
  payload.task = task;
  FilterPayload decoded;
  fromJson(platform::parseJson(toJson(payload).dump()), decoded);
  EXPECT_EQ(decoded, payload);
  EXPECT_EQ(decoded.hash(), payload.hash());
  FilterPayload withoutTask = payload;
  withoutTask.task.reset();
  EXPECT_NE(withoutTask, payload);

  auto coded = task_coding::toJson(task);
  EXPECT_FALSE(coded.contains("closedDate"));
  coded.erase("currentProgressDictionary");
  EXPECT_THROW(task_coding::taskFromJson(coded), DecodingError);
}

}  // namespace task_tests
}  // namespace tavrine
