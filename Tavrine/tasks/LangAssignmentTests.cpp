/*
 * Checks language assignments from stored map to view model and back, their identity and ordering,
 * and the task helpers that find creators, open jobs and key ids. The tests share the process-wide
 * language table and build members with the small helpers below, so they need no database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/tasks/TaskAssignees.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace lang_assignment_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;

const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
KnownLanguage language(const char* localeId) { return *languages().languageForStoredLocaleId(localeId); }

// Sets only the user id and first name; the name tells apart two members with the same user id.
MemberLiteViewModel member(const std::string& userId, const std::string& first = "Ann") {
  MemberLiteViewModel m;
  m.userId = userId;
  m.firstName = first;
  return m;
}

TEST(LangAssignments, StoredMapsReadWithDefaults) {
  EXPECT_EQ(LangAssignmentDbModel::initFromDictionary(Map{{"localeId", "fr"}}), (LangAssignmentDbModel{"fr", ""}));
  // The number 12 is not text, so the locale id falls back to the unknown language's while the
  // valid user id is still read.
  const auto numeric = LangAssignmentDbModel::initFromDictionary(Map{{"localeId", 12}, {"userId", "u1"}});
  EXPECT_EQ(numeric.localeId, KnownLanguage::makeUnknown().localeId);
  EXPECT_TRUE(LangAssignmentViewModel::initFromRecord(numeric, languages(), {}).language.isUnknown());
  const LangAssignmentDbModel stored{"de", "u1"};
  EXPECT_EQ(stored.toDictionary().size(), 2u);
  EXPECT_EQ(LangAssignmentDbModel::initFromDictionary(stored.toDictionary()), stored);
}

TEST(LangAssignments, RecordToViewModelAndBack) {
  const std::vector<MemberLiteViewModel> members = {member("u1", "First"), member("u1", "Second"), member("u2")};

  // The stored "pt-BR" is looked up as "pt_BR", and saving writes the underscore form because the
  // language is known.
  const auto brazil = LangAssignmentViewModel::initFromRecord({"pt-BR", "u1"}, languages(), members);
  EXPECT_EQ(brazil.language, language("pt_BR"));
  EXPECT_EQ(brazil.member.firstName, "First");  // the first member with the user id wins
  EXPECT_EQ(brazil.id(), "pt_BR|~|u1");
  EXPECT_EQ(brazil.toDbModel(), (LangAssignmentDbModel{"pt_BR", "u1"}));

  const auto all = LangAssignmentViewModel::initFromRecord({"_all_", "u2"}, languages(), members);
  EXPECT_TRUE(all.language.isAllLanguages());

  // A user who left: the former-member stand-in, and the stored ids survive a save.
  const auto gone = LangAssignmentViewModel::initFromRecord({"xx_Nowhere", "u9"}, languages(), members);
  EXPECT_TRUE(gone.member.isExMember);
  EXPECT_EQ(gone.member.firstName, platform::strings::localized("ex_member"));
  EXPECT_TRUE(gone.language.isUnknown());
  // Neither the language nor the member was found, yet both stored ids come back unchanged.
  EXPECT_EQ(gone.toDbModel(), (LangAssignmentDbModel{"xx_Nowhere", "u9"}));
  auto replaced = gone;
  replaced.member = member("u2");
  EXPECT_EQ(replaced.toDbModel().userId, "u2");
}

TEST(LangAssignments, EqualityOrderAndIdentity) {
  const LangAssignmentViewModel a{language("en_US"), member("u1"), {}};
  const LangAssignmentViewModel b{language("en_US"), member("u2"), {}};
  EXPECT_NE(a, b);
  // Order looks at the locale id alone, so two members for one language tie: neither is less, and
  // both <= and >= hold although the values are unequal. Code that needs to tell them apart must
  // use equality or id().
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_NE(a.id(), b.id());

  std::vector<LangAssignmentViewModel> list = {a, {language("de_AT"), member("u1"), {}},
                                               {language("en_GB"), member("u1"), {}}, {language("de"), member("u1"), {}}};
  std::sort(list.begin(), list.end());
  std::vector<std::string> order;
  for (const auto& x : list) order.push_back(x.language.localeId);
  // A prefix sorts first, so "de" precedes "de_AT", and "en_GB" precedes "en_US" because G comes
  // before U.
  EXPECT_EQ(order, (std::vector<std::string>{"de", "de_AT", "en_GB", "en_US"}));
}

TEST(TempLangAssignments, IdentityEqualityHashAndOrder) {
  const TempLangAssignmentViewModel open{language("fr"), std::nullopt};
  EXPECT_EQ(open.id(), "fr|~|");
  EXPECT_EQ(open, (TempLangAssignmentViewModel{language("fr"), std::nullopt}));
  EXPECT_EQ(open.hash(), (TempLangAssignmentViewModel{language("fr"), std::nullopt}).hash());

  const TempLangAssignmentViewModel ann{language("fr"), member("u1")};
  const TempLangAssignmentViewModel bob{language("fr"), member("u2")};
  EXPECT_NE(ann, bob);
  EXPECT_NE(ann, open);
  EXPECT_NE(ann.id(), bob.id());
  EXPECT_FALSE(ann < bob || bob < ann);
  // Four entries go in and three remain: the repeated open assignment collapses, while ann and bob
  // stay apart by member despite the shared language.
  EXPECT_EQ(std::unordered_set<TempLangAssignmentViewModel>({open, ann, bob, open}).size(), 3u);

  // Code-point order of the locale id, not the display name.
  KnownLanguage capital = language("fr");
  // Only the locale id changes, so the display name is still that of French. "Z" has a lower code
  // than "d", which puts "Zz" ahead of "de".
  capital.localeId = "Zz";
  std::vector<TempLangAssignmentViewModel> list = {
      {language("en_GB"), std::nullopt}, {language("en"), std::nullopt}, {language("de"), std::nullopt}, {capital, std::nullopt}};
  std::sort(list.begin(), list.end());
  std::vector<std::string> order;
  for (const auto& x : list) order.push_back(x.language.localeId);
  EXPECT_EQ(order, (std::vector<std::string>{"Zz", "de", "en", "en_GB"}));
}

TEST(TaskAssignees, CreatorOpenJobsAndKeyIds) {
  TaskViewModel task;
  task.createdBy = "u1";
  EXPECT_EQ(findTaskCreatorMember(std::vector{member("u2"), member("u1", "Cy")}, task)->firstName, "Cy");
  EXPECT_FALSE(findTaskCreatorMember(std::vector{member("u2")}, task));

  // One plural key: three forms in each of two languages, plus a done job of u2.
  int n = 0;
  // Two languages times three forms give jobs j0 to j5, all on key k1, assigned to u1 and not
  // completed.
  for (const char* localeId : {"fr", "de"}) {
    for (auto form : {PluralForm::one, PluralForm::few, PluralForm::other}) {
      const std::string id = "j" + std::to_string(n++);
      task.jobs[id] = {id, "k1", language(localeId), form, "u1", std::nullopt};
    }
  }
  // The only completed job, on a second key and for another user.
  task.jobs["j9"] = {"j9", "k2", language("fr"), PluralForm::other, "u2", Timestamp(5, 0)};
  const auto keyIds = keyIdsOfTaskJobs(task.jobs);
  // Duplicates are kept: six entries for k1 and one for k2 make seven.
  EXPECT_EQ(std::count(keyIds.begin(), keyIds.end(), "k1"), 6);
  EXPECT_EQ(keyIds.size(), 7u);
  EXPECT_EQ(incompleteJobsOfAssignee(task.jobs, "u1").size(), 6u);
  EXPECT_TRUE(incompleteJobsOfAssignee(task.jobs, "u2").empty());  // all done
  EXPECT_TRUE(incompleteJobsOfAssignee(task.jobs, "u3").empty());  // no jobs
  task.closedDate = Timestamp(6, 0);
  // Closing the task leaves the six incomplete jobs visible to this helper, while openJobs on the
  // same task returns none.
  EXPECT_EQ(incompleteJobsOfAssignee(task.jobs, "u1").size(), 6u);  // callers check closing themselves
  EXPECT_TRUE(task.openJobs("u1").empty());
}

}  // namespace lang_assignment_tests
}  // namespace tavrine
