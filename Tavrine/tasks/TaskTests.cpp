/*
 * Checks the task code that works on plain in-memory values: the JSON coding of filter payloads
 * and tasks, the choice of keys assigned to a user, and the values that open tasks hold.
 * taskWithJobs supplies the task for both the assignment test and the payload test, so changing
 * its jobs affects both.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/AssignedKeys.h"
#include "Tavrine/tasks/FilterPayload.h"
#include "Tavrine/tasks/TaskCoding.h"
#include "Tavrine/tasks/TaskHolds.h"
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
  // Equal payloads must hash equally, or hashed containers would fail to find them.
  EXPECT_EQ(back.hash(), payload.hash());

  FilterPayload none{std::nullopt, false, std::nullopt};
  nlohmann::json bare = toJson(none);
  // A missing filter is left out of the object rather than written as null.
  EXPECT_FALSE(bare.contains("filter"));
  // back still holds the filter from the first decode, so the comparison below passes only if
  // decoding also clears fields the JSON lacks.
  fromJson(bare, back);
  EXPECT_EQ(back, none);
  EXPECT_NE(none, (FilterPayload{std::nullopt, true, std::nullopt}));
  // An empty payload still writes isEphemeral, and an object without it is refused.
  EXPECT_THROW(fromJson(nlohmann::json::object(), back), DecodingError);
}

// For u1 the open jobs are j1 and j2 on k2 and j5 on k4. The job on k1 is done and the one on k3
// belongs to u2, so each reason to leave a key out occurs once.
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
  // Gives k0 to k4; k0 has no job at all.
  for (int i = 0; i < 5; ++i) keys[i].id = "k" + std::to_string(i);
  auto task = taskWithJobs();
  auto assigned = keysAssignedInTask(keys, task, "u1");
  // Three open jobs yield two keys: k2 appears once despite j1 and j2, and the result follows the
  // order of keys.
  ASSERT_EQ(assigned.size(), 2u);
  EXPECT_EQ(assigned[0].id, "k2");
  EXPECT_EQ(assigned[1].id, "k4");
  // The open jobs themselves are unchanged; the task's closed date alone empties the result.
  task.closedDate = Timestamp(20, 0);
  EXPECT_TRUE(keysAssignedInTask(keys, task, "u1").empty());
}

TEST(FilterPayloads, CarryAnOptionalTask) {
  FilterPayload payload;
  // Compares the whole text, so an absent filter or task may not show up even as null.
  EXPECT_EQ(toJson(payload).dump(), R"({"isEphemeral":false})");
  auto task = taskWithJobs();
  task.appliedFilterViewModel = FilterViewModel::makeEmpty();
  task.assignments = {{LanguageProviderImpl::shared().languageForStoredLocaleId("fr"), member("u1", "Ann"), {}}};
  // 0.25 is exact in binary, so the progress can survive the trip through text and still compare
  // equal.
  task.currentProgressDictionary = {{"fr", 0.25f}};
  payload.task = task;
  FilterPayload decoded;
  // Goes through dumped text instead of the JSON object, which covers the parser as well.
  fromJson(platform::parseJson(toJson(payload).dump()), decoded);
  EXPECT_EQ(decoded, payload);
  EXPECT_EQ(decoded.hash(), payload.hash());
  FilterPayload withoutTask = payload;
  withoutTask.task.reset();
  EXPECT_NE(withoutTask, payload);

  auto coded = task_coding::toJson(task);
  EXPECT_FALSE(coded.contains("closedDate"));
  // Unlike the closed date, which may be absent, the progress dictionary is required, and decoding
  // throws without it.
  coded.erase("currentProgressDictionary");
  EXPECT_THROW(task_coding::taskFromJson(coded), DecodingError);
}

// What tasks hold: open jobs of open tasks only; marked on the keys, a value
// a key does not store yet added blank.
TEST(TaskHolds, OpenJobsOfOpenTasksHoldTheirValuesAndMarkThemOnTheKeys) {
  auto job = [](std::string id, std::string key, std::string locale, std::string form, bool done) {
    TaskJobDbModel j;
    j.id = std::move(id);
    j.keyId = std::move(key);
    j.localeId = std::move(locale);
    j.pluralForm = std::move(form);
    if (done) j.completionDate = Timestamp(1700000000, 0);
    return j;
  };
  // Jobs j1, j2, j4 and j5 all sit on k1 but in different locales, so a finished, closed or
  // deleted one that was wrongly held would appear as an extra entry.
  TaskDbModel open, closed, deleted;
  open.id = "T1";
  open.jobs = {{"j1", job("j1", "k1", "de", "one", false)}, {"j2", job("j2", "k1", "fr", "one", true)},
               {"j3", job("j3", "k2", "de", "other", false)}};
  closed.id = "T2";
  closed.closedDate = Timestamp(1700000000, 0);
  closed.jobs = {{"j4", job("j4", "k1", "it", "one", false)}};
  deleted.id = "T3";
  deleted.isDeleted = true;
  deleted.jobs = {{"j5", job("j5", "k1", "es", "one", false)}};
  const auto held = heldValuesOf({open, closed, deleted});
  // The outer map goes by key id, the inner one from value id to the id of the holding task.
  EXPECT_EQ(held, (TaskHeldValues{{"k1", {{"de|~|one", "T1"}}}, {"k2", {{"de|~|other", "T1"}}}}));

  TranslationKeyViewModel k1, k2, k3;
  k1.id = "k1";
  k2.id = "k2";
  k3.id = "k3";
  auto german = TranslationValueViewModel::blank();
  german.localeId = "de";
  german.pluralForm = PluralForm::one;
  german.isBaseValue = false;
  // k1 already stores its held value, k2 lacks its own, and k3 is not held, which gives the three
  // cases marking has to handle.
  k1.translationValues.insert_or_assign(InternedText(german.id()), german);
  std::vector<TranslationKeyViewModel> keys{k1, k2, k3};
  markTaskHeldValues(keys, held, LanguageProviderImpl::shared());
  EXPECT_EQ(keys[0].translationValues.at("de|~|one").associatedTaskId, std::string("T1"));
  // Stops the test here if the value is missing, because at() below would throw.
  ASSERT_TRUE(keys[1].translationValues.count("de|~|other")) << "a held value the key lacks is added";
  const auto& added = keys[1].translationValues.at("de|~|other");
  EXPECT_EQ(added.associatedTaskId, std::string("T1"));
  EXPECT_EQ(added.language->localeId, "de");
  EXPECT_TRUE(added.phrase.string.empty());
  EXPECT_TRUE(keys[2].translationValues.empty());
}

}  // namespace task_tests
}  // namespace tavrine
