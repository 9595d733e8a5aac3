/*
 * Checks the task records, their view models, the values derived from them and the making of jobs,
 * without a database. The small builders at the top give fixed ids and dates, and most tests run
 * them through a table of named cases whose name is printed on failure. Records usually pass
 * through toViewModel first, so the tests of status, overviews and remaining counts depend on that
 * conversion as well. Languages come from the real shared provider, so the expected plural forms
 * are those of its languages.
 */
#include <gtest/gtest.h>

#include <set>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/tasks/TaskViewModel.h"

namespace tavrine {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
KnownLanguage language(const char* localeId) { return *languages().languageForStoredLocaleId(localeId); }

// The key id follows from the job id, j1 giving k-j1, so every job built here has a key of its
// own. A done job gets one fixed date, which keeps comparisons of whole records exact.
TaskJobDbModel job(const std::string& id, const std::string& localeId, bool done, std::string assignee = "u1") {
  return {id, "k-" + id, localeId, "other", std::move(assignee), done ? std::optional(Timestamp(9, 0)) : std::nullopt};
}

// Three assignments but two users, so that distinct assignee ids can be told from a plain copy.
// Italian is assigned to u2, yet has a job only when a test passes one.
TaskDbModel record(std::map<std::string, TaskJobDbModel> jobs = {}) {
  return TaskDbModel::make("t1", "p1", "o1", "Spring", std::nullopt, {{"fr", "u1"}, {"de", "u1"}, {"it", "u2"}},
                           Timestamp(100, 0), std::nullopt, std::move(jobs), Timestamp(1, 0), Timestamp(2, 0), "u0",
                           "u0", false);
}

MemberLiteViewModel member(const std::string& userId) {
  MemberLiteViewModel m;
  m.userId = userId;
  m.firstName = "N" + userId;
  return m;
}

// Takes a record to its map and back, first with the optional fields absent and then present, and
// afterwards reads damaged maps one defect at a time.
TEST(TaskRecords, WriteOnlyWhatIsPresentAndReadDefaultsForTheRest) {
  const auto open = record({{"j1", job("j1", "fr", false)}});
  const Map stored = open.toDictionary();
  EXPECT_FALSE(stored.contains("filterId"));
  EXPECT_FALSE(stored.contains("closedDate"));
  // The thirteen fields that are always written; a filter id or a closed date would each add one.
  EXPECT_EQ(stored.size(), 13u);
  // The lookup with at throws when the key is missing, so this proves that an open job stores an
  // explicit null and does not leave the date out.
  EXPECT_EQ(stored.at("jobs").mapValue().at("j1").mapValue().at("completionDate"), Value());
  EXPECT_EQ(open.allAssigneeIds.size(), 2u);  // two assignments of u1 give one entry
  // Equality covers the derived assignee ids too, so reading must arrive at the same list in the
  // same order.
  EXPECT_EQ(TaskDbModel::initFromDictionary(stored), open);

  auto closed = open;
  closed.filterId = "f1";
  closed.closedDate = Timestamp(50, 0);
  EXPECT_EQ(TaskDbModel::initFromDictionary(closed.toDictionary()), closed);

  // Defaults, one field at a time.
  struct Case {
    // The name appears only in the failure message; the map is read as a whole task and the
    // predicate judges the result.
    const char* name;
    Map map;
    std::function<bool(const TaskDbModel&)> holds;
  };
  // Each map holds just what its case needs, so everything else falls to defaults as well. The
  // stored ids x and y must give way to the single a of the two assignments. A good job next to a
  // text value must disappear along with it.
  const std::vector<Case> cases = {
      {"no due date", {}, [](const TaskDbModel& t) { return t.dueDate == referenceDate() && t.creationDate == referenceDate(); }},
      {"due date as text", {{"dueDate", "tomorrow"}}, [](const TaskDbModel& t) { return t.dueDate == referenceDate(); }},
      {"no creator", {}, [](const TaskDbModel& t) { return t.createdBy == fallbackUserId && t.modifiedBy == fallbackUserId; }},
      {"stored assignee ids are ignored",
       {{"assignments", platform::docdb::Array{Map{{"localeId", "fr"}, {"userId", "a"}}, Map{{"localeId", "de"}, {"userId", "a"}}}},
        {"allAssigneeIds", platform::docdb::Array{Value("x"), Value("y")}}},
       [](const TaskDbModel& t) { return t.allAssigneeIds == std::vector<std::string>{"a"}; }},
      {"one job of another shape", {{"jobs", Map{{"j1", job("j1", "fr", false).toDictionary()}, {"j2", "text"}}}},
       [](const TaskDbModel& t) { return t.jobs.empty(); }},
      {"job without locale or plural form", {{"jobs", Map{{"j1", Map{{"id", "j1"}}}}}},
       [](const TaskDbModel& t) {
         // Looking the job up with at also shows that a job lacking fields is kept, unlike a job
         // that is not a map at all.
         return t.jobs.at("j1").localeId == KnownLanguage::makeUnknown().localeId && t.jobs.at("j1").pluralForm == "other" &&
                !t.jobs.at("j1").completionDate;
       }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(TaskDbModel::initFromDictionary(c.map))) << c.name;

  // Two entries are needed here: reversing [u1, u2] gives a different list, while a list of one
  // would still be equal. It shows why make has to produce a fixed order.
  auto reordered = open;
  std::reverse(reordered.allAssigneeIds.begin(), reordered.allAssigneeIds.end());
  EXPECT_NE(reordered, open);
}

// Converts one record with a member missing, a locale in another spelling and an unknown plural
// form, then turns the view model back into a record.
TEST(TaskRecords, ConvertWithMembersLanguagesFilterAndProgress) {
  // French has one job done of three, German none of one, and j5 carries a hyphenated locale with
  // a plural form that does not exist.
  auto stored = record({{"j1", job("j1", "fr", true)},
                        {"j2", job("j2", "fr", false)},
                        {"j3", job("j3", "fr", false)},
                        {"j4", job("j4", "de", false)},
                        {"j5", {"j5", "k", "pt-BR", "several", "u1", std::nullopt}}});
  FilterViewModel filter;
  filter.id = "f1";
  // Only u1 is passed as a member, so the Italian assignment of u2 has nobody to match.
  const auto task = stored.toViewModel(languages(), {member("u1")}, filter);
  EXPECT_EQ(task.appliedFilterViewModel, filter);
  EXPECT_EQ(task.assignments[0].member.firstName, "Nu1");
  EXPECT_EQ(task.assignments[2].member.userId, "u2");  // not a member: the placeholder of that user
  EXPECT_TRUE(task.assignments[2].member.isExMember);
  EXPECT_FLOAT_EQ(task.currentProgressDictionary.at("fr"), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(task.currentProgressDictionary.at("de"), 0.0f);
  // Progress is built from jobs and not from assignments, so the absence of an entry differs from
  // the 0 of German, which has an open job.
  EXPECT_FALSE(task.currentProgressDictionary.contains("it"));  // assigned, but no job
  EXPECT_EQ(task.jobs.at("j5").language, language("pt_BR"));
  EXPECT_EQ(task.jobs.at("j5").pluralForm, PluralForm::other);
  // The key id, the locale id and the plural form, joined by the same separator that value ids use
  // between their two parts.
  EXPECT_EQ(task.jobs.at("j1").valueKey(), "k-j1|~|fr|~|other");
  // Without any members or a filter, the jobs still resolve their languages.
  EXPECT_EQ(stored.toViewModel(languages(), {}, std::nullopt).jobs.at("j1").language, language("fr"));
  EXPECT_TRUE(language("xx_Nowhere").isUnknown());

  // Back to the record: the filter by its id, languages by their ids.
  auto back = task.toDbModel();
  EXPECT_EQ(back.filterId, "f1");
  // The stored pt-BR comes back as pt_BR, so j5 is checked by its locale alone. j1 already had the
  // resolved spelling and a valid form, and so must return unchanged.
  EXPECT_EQ(back.jobs.at("j5").localeId, "pt_BR");
  EXPECT_EQ(back.jobs.at("j1"), stored.jobs.at("j1"));
  EXPECT_EQ(back.assignments, stored.assignments);
}

// Covers the status worked out from jobs and closed date, then the methods that return a changed
// copy of a task.
TEST(TaskViewModels, StatusOpenJobsAndCopies) {
  struct Case {
    const char* name;
    std::map<std::string, TaskJobDbModel> jobs;
    bool closed;
    OrderStatus status;
    size_t openForU1;
  };
  // A task with no jobs counts as completed, not as unstarted. A closed date outranks the jobs:
  // the status is closed and openJobs gives none, although a job is still open. A job of u2
  // affects the status but not the open jobs of u1.
  const std::vector<Case> cases = {
      {"no jobs", {}, false, OrderStatus::completed, 0},
      {"all open", {{"a", job("a", "fr", false)}, {"b", job("b", "de", false)}}, false, OrderStatus::notStarted, 2},
      {"some done", {{"a", job("a", "fr", true)}, {"b", job("b", "de", false)}}, false, OrderStatus::inProgress, 1},
      {"all done", {{"a", job("a", "fr", true)}}, false, OrderStatus::completed, 0},
      {"closed with open jobs", {{"a", job("a", "fr", false)}}, true, OrderStatus::closed, 0},
      {"another member's job", {{"a", job("a", "fr", false, "u2")}}, false, OrderStatus::notStarted, 0},
  };
  for (const auto& c : cases) {
    auto stored = record(c.jobs);
    if (c.closed) stored.closedDate = Timestamp(60, 0);
    const auto task = stored.toViewModel(languages(), {}, std::nullopt);
    EXPECT_EQ(task.status(), c.status) << c.name;
    EXPECT_EQ(task.openJobs("u1").size(), c.openForU1) << c.name;
    // Only checks that there is some text for every status, not what it says.
    EXPECT_FALSE(task.statusDescription().empty()) << c.name;
  }

  const auto task = record({{"a", job("a", "fr", false)}}).toViewModel(languages(), {}, std::nullopt);
  auto done = task.jobs.at("a");
  done.completionDate = Timestamp(70, 0);
  // The single job is swapped for its completed copy, so the status moves straight to completed.
  const auto replaced = task.replacingJob(done, "u1", Timestamp(70, 0));
  EXPECT_EQ(replaced.status(), OrderStatus::completed);
  EXPECT_EQ(replaced.modifiedBy, "u1");
  // The copy drops the progress and does not recount it, so a caller that shows progress cannot
  // take it from this result.
  EXPECT_TRUE(replaced.currentProgressDictionary.empty());
  EXPECT_NE(task.replacingJob(task.jobs.at("a"), task.modifiedBy, task.modifiedDate), task);  // the progress is gone
  // An id the task does not know adds a job where a known one replaces it, so one job becomes two.
  auto added = task.jobs.at("a");
  added.id = "new";
  EXPECT_EQ(task.replacingJob(added, "u1", Timestamp(70, 0)).jobs.size(), 2u);

  const auto closed = task.closing(Timestamp(80, 0), "u9", Timestamp(80, 0));
  EXPECT_EQ(closed.status(), OrderStatus::closed);
  EXPECT_EQ(closed.closedDate, Timestamp(80, 0));
  const auto deleted = task.markedDeleted("u9");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u9");
  // Deleting again as u7 leaves u9 as the last editor: the second call must not touch a task that
  // is already deleted.
  EXPECT_EQ(deleted.markedDeleted("u7"), deleted);  // already deleted: unchanged, date included
}

// Checks the small helpers around tasks: weekday numbering, due dates as hash keys, the overview
// of one user, and the lock state of a key.
TEST(TaskValues, WeekdaysDueDatesOverviewsAndKeyLocks) {
  // Platform days run from 1 to 7 and indexes from 0 to 6, so 2 gives 1 and 7 gives 6. Days
  // outside that range, here 0 and 8, fall back to 0.
  for (const auto& [platformDay, index] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {7, 6}, {0, 0}, {8, 0}}) {
    EXPECT_EQ(firstWeekdayIndex(platformDay), index) << platformDay;
  }
  // No fixed day is expected here, only an index within the week.
  const int current = currentCalendarFirstWeekdayIndex();
  EXPECT_TRUE(current >= 0 && current <= 6);
  EXPECT_EQ(DueDate{Timestamp(5, 1)}, DueDate{Timestamp(5, 1)});
  // Equal due dates must hash equally, or a hashed container would not find one by an equal copy.
  EXPECT_EQ(std::hash<DueDate>()(DueDate{Timestamp(5, 1)}), std::hash<DueDate>()(DueDate{Timestamp(5, 1)}));

  const auto task = record({{"a", job("a", "fr", false)}, {"b", job("b", "de", true)}, {"c", job("c", "it", false, "u2")}})
                        .toViewModel(languages(), {}, std::nullopt);
  const auto overview = TaskOverviewViewModel::make(task, "u1");
  // Of the three jobs, b is done and c belongs to u2, which leaves only a.
  EXPECT_EQ(overview.remainingTranslationsCount, 1);
  EXPECT_EQ(overview.description, "Spring");
  EXPECT_FALSE(overview.dueDateText().empty());
  auto closed = task;
  closed.closedDate = Timestamp(1, 0);
  // Closing alone brings the count to 0, though job a is still open.
  EXPECT_EQ(TaskOverviewViewModel::make(closed, "u1").remainingTranslationsCount, 0);

  const PendingTaskDetectorImpl detector(std::make_shared<TranslationSorterImpl>());
  auto value = [](const char* locale, PluralForm form, std::optional<std::string> code, std::optional<std::string> taskId) {
    TranslationValueViewModel v;
    v.localeId = locale;
    v.pluralForm = form;
    v.associatedConfirmationCode = std::move(code);
    v.associatedTaskId = std::move(taskId);
    return v;
  };
  using V = std::vector<TranslationValueViewModel>;
  struct Case {
    const char* name;
    V values;
    UserInteractionStatus expected;
  };
  // The first marked value in sorted order decides, by locale and then by plural form. With C1 on
  // fr and T1 on de, de comes first and the result is pendingTask; swapping the marks gives
  // pendingTranslation. When one value has both marks, the confirmation code wins. Marks that are
  // empty or only white space count as none.
  const std::vector<Case> cases = {
      {"nothing", {}, UserInteractionStatus::interactionEnabled},
      {"blank marks", {value("fr", PluralForm::other, " \n", ""), value("de", PluralForm::one, "", " ")},
       UserInteractionStatus::interactionEnabled},
      {"de sorts before fr", {value("fr", PluralForm::other, "C1", std::nullopt), value("de", PluralForm::other, std::nullopt, "T1")},
       UserInteractionStatus::pendingTask},
      {"swapped", {value("fr", PluralForm::other, std::nullopt, "T1"), value("de", PluralForm::other, "C1", std::nullopt)},
       UserInteractionStatus::pendingTranslation},
      {"both on one value", {value("fr", PluralForm::other, "C1", "T1")}, UserInteractionStatus::pendingTranslation},
      {"one ranks before other", {value("fr", PluralForm::other, std::nullopt, "T1"), value("fr", PluralForm::one, "C1", std::nullopt)},
       UserInteractionStatus::pendingTranslation},
  };
  for (const auto& c : cases) EXPECT_EQ(detector.keyLockStatus(c.values), c.expected) << c.name;
}


// The remaining count is of the user's open jobs whose values the keys, as they
// are now, still lack: translated before the task was made or since, by anyone.
TEST(TaskValues, RemainingTranslationsAreTheUsersOpenJobsStillWithoutAValue) {
  TranslationKeyViewModel singular;
  singular.id = "k1";
  TranslationKeyViewModel plural;
  plural.id = "k2";
  plural.isPlural = true;
  auto assigned = [](const char* localeId, const char* userId) {
    LangAssignmentViewModel a;
    a.language = language(localeId);
    a.member = member(userId);
    return a;
  };
  int ids = 0;
  TaskToKeysInScopeConverterImpl converter([&ids] { return "j" + std::to_string(++ids); });
  // The record brings no jobs of its own; the next statement fills them in from the converter, so
  // their key ids match the two keys above.
  TaskViewModel task = record().toViewModel(languages(), {}, std::nullopt);
  // u1: k1 de one, k2 de one and other; u2: the French ones.
  task.jobs = converter.makeJobs({singular, plural}, {assigned("de", "u1"), assigned("fr", "u2")});
  ASSERT_EQ(task.openJobs("u1").size(), 3u);

  using Values = std::vector<std::pair<std::string, std::string>>;  // value id, text ("@file": a file)
  // Takes the key by value, so the two base keys stay without translations and no case leaks into
  // the next.
  auto with = [](TranslationKeyViewModel key, const Values& values) {
    for (const auto& [id, text] : values) {
      TranslationValueViewModel v;
      // The content object is left empty: for assets its presence is what counts as a file.
      if (text == "@file")
        v.localizableContent = LocalizableContentViewModel{};
      else
        v.phrase = text;
      key.translationValues[id] = v;
    }
    return key;
  };
  struct Case {
    const char* what;
    Values k1, k2;
    bool assets;
    long remaining;
  };
  // Each case starts from the three open jobs of u1 and loses one for each job value translated.
  // The value id de|~|one occurs under both keys, yet translating it in k1 gives 2 and not 1, so a
  // match needs the key as well. The last flag decides whether text or a file counts as the
  // translation.
  const std::vector<Case> cases = {
      {"nothing translated", {}, {}, false, 3},
      {"the singular key translated", {{"de|~|one", "Hallo"}}, {}, false, 2},
      {"translated in another language only", {{"fr|~|one", "Salut"}}, {{"fr|~|other", "Salut"}}, false, 3},
      {"a plural key partly filled", {}, {{"de|~|one", "ein Band"}}, false, 2},
      {"a plural key filled", {}, {{"de|~|one", "ein Band"}, {"de|~|other", "%d B\u00e4nder"}}, false, 1},
      {"white space is no translation", {{"de|~|one", " \n\t"}}, {}, false, 3},
      {"assets: a text is no file", {{"de|~|one", "Hallo"}}, {}, true, 3},
      {"assets: a file is a translation", {{"de|~|one", "@file"}}, {}, true, 2},
  };
  for (const auto& c : cases) {
    const std::vector<TranslationKeyViewModel> keys{with(singular, c.k1), with(plural, c.k2)};
    const auto translated = translatedJobValues({task}, "u1", keys, c.assets);
    EXPECT_EQ(TaskOverviewViewModel::make(task, "u1", translated).remainingTranslationsCount, c.remaining) << c.what;
  }

  // The same keys translated count for no one else, and a job done is not counted twice.
  const std::vector<TranslationKeyViewModel> germanDone{with(singular, {{"de|~|one", "Hallo"}}),
                                                        with(plural, {{"de|~|one", "a"}, {"de|~|other", "b"}})};
  EXPECT_EQ(TaskOverviewViewModel::make(task, "u1", translatedJobValues({task}, "u1", germanDone, false))
                .remainingTranslationsCount, 0);
  EXPECT_EQ(TaskOverviewViewModel::make(task, "u2", translatedJobValues({task}, "u2", germanDone, false))
                .remainingTranslationsCount, static_cast<long>(task.openJobs("u2").size()));
  // The k1 job is now both completed and translated. It has already left the open jobs, so only
  // the two k2 jobs may be taken off, which leaves exactly 0.
  auto oneDone = task;
  for (auto& [id, job] : oneDone.jobs)
    if (job.assigneeId == "u1" && job.keyId == "k1") job.completionDate = Timestamp(5, 0);
  EXPECT_EQ(TaskOverviewViewModel::make(oneDone, "u1", translatedJobValues({oneDone}, "u1", germanDone, false))
                .remainingTranslationsCount, 0);
  // A key no longer among the keys (deleted) leaves its jobs counted.
  EXPECT_EQ(TaskOverviewViewModel::make(task, "u1", translatedJobValues({task}, "u1", {germanDone[1]}, false))
                .remainingTranslationsCount, 1);
}

// Checks the number of jobs and who gets them, first for keys without plurals and then for plural
// keys in languages with different numbers of forms.
TEST(TaskJobs, OneJobPerKeyAssignedLanguageAndNeededPluralForm) {
  int next = 0;
  TaskToKeysInScopeConverterImpl converter([&next] { return "id" + std::to_string(next++); });
  auto key = [](const char* id, bool plural) {
    TranslationKeyViewModel k;
    k.id = id;
    k.isPlural = plural;
    return k;
  };
  auto assign = [](const char* localeId, const char* userId) {
    LangAssignmentViewModel a;
    a.language = language(localeId);
    a.member = member(userId);
    return a;
  };
  // The jobs are a product of both lists, so either list being empty gives no jobs.
  EXPECT_TRUE(converter.makeJobs({}, {assign("en", "u1")}).empty());
  EXPECT_TRUE(converter.makeJobs({key("k1", false)}, {}).empty());

  std::vector<TranslationKeyViewModel> singular;
  // The temporary string lives until the end of the statement, and by then the key has copied its
  // text.
  for (int i = 0; i < 10; ++i) singular.push_back(key(("s" + std::to_string(i)).c_str(), false));
  std::map<std::pair<std::string, PluralForm>, int> counts;
  for (const auto& [id, job] : converter.makeJobs(singular, {assign("en", "u1"), assign("ja", "u1")})) {
    EXPECT_EQ(id, job.id);
    EXPECT_EQ(job.assigneeId, "u1");
    EXPECT_FALSE(job.completionDate);
    ++counts[{job.language.localeId, job.pluralForm}];
  }
  // Ten keys in two languages give twenty jobs, one form each: one for English, but other for
  // Japanese, which has no separate singular.
  EXPECT_EQ(counts, (std::map<std::pair<std::string, PluralForm>, int>{{{"en", PluralForm::one}, 10},
                                                                        {{"ja", PluralForm::other}, 10}}));

  // A key listed twice gets its jobs twice, under new ids.
  std::map<std::string, std::vector<PluralForm>> forms;
  const auto plural = converter.makeJobs({key("p", true), key("p", true)},
                                         {assign("ar", "u1"), assign("en", "u2"), assign("ja", "u3")});
  // Each listing of the key needs 6 forms in Arabic, 2 in English and 1 in Japanese, 9 in all, and
  // the key is listed twice.
  EXPECT_EQ(plural.size(), 18u);
  for (const auto& [id, job] : plural) {
    EXPECT_EQ(job.keyId, "p");
    if (job.language.localeId == "ja") {
      EXPECT_EQ(job.assigneeId, "u3");
    }
    forms[job.language.localeId].push_back(job.pluralForm);
  }
  EXPECT_EQ(forms["ar"].size(), 12u);
  // Compared as a set, because the jobs come in the text order of their ids, where id10 precedes
  // id2, and because each form occurs twice.
  EXPECT_EQ(std::set<PluralForm>(forms["en"].begin(), forms["en"].end()),
            (std::set<PluralForm>{PluralForm::one, PluralForm::other}));
  EXPECT_EQ(forms["ja"], (std::vector<PluralForm>{PluralForm::other, PluralForm::other}));
}

}  // namespace
}  // namespace tavrine
