/*
 * Checks the stream that joins an organisation's projects with the user's open tasks, the orders
 * and the set of translated job values, along with the task filter and the equality of the joined
 * value. Groupings drive the stream: each one picks the organisation whose task and order sources
 * are joined. Everything runs on the immediate scheduler, so a result is in seen as soon as onNext
 * returns and no clock is involved. Subjects stand in for the sources, which lets a test choose
 * the order of deliveries.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/home/dashboard/ProjectsTasksAndOrdersWithinOrg.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/PublishSubject.h"

#include <stdexcept>

namespace tavrine {
namespace projects_tasks_and_orders_tests {

namespace rx = platform::rx;

// Jobs get the ids "j1", "j2" and so on, because the map would keep only one job per id. A
// finished job is one with a completionDate, a closed task one with a closedDate; the two are
// independent.
TaskViewModel task(std::string id, std::vector<std::pair<std::string, bool>> jobs, bool closed = false) {
  TaskViewModel t;
  t.id = std::move(id);
  int n = 0;
  for (const auto& [assignee, done] : jobs) {
    TaskJobViewModel job;
    job.id = "j" + std::to_string(++n);
    job.assigneeId = assignee;
    if (done) job.completionDate = platform::docdb::Timestamp(1, 0);
    t.jobs[job.id] = job;
  }
  if (closed) t.closedDate = platform::docdb::Timestamp(2, 0);
  return t;
}

ProjectViewModel project(std::string id) {
  ProjectViewModel p;
  p.id = std::move(id);
  return p;
}

OrderViewModel order(std::string id) {
  OrderViewModel o;
  o.id = std::move(id);
  return o;
}

ProjectsUnderOrganization grouping(std::string orgId, std::vector<ProjectViewModel> projects) {
  auto org = OrganizationViewModel::initEmpty();
  org.id = std::move(orgId);
  return {org, std::move(projects)};
}

TEST(ProjectsTasksAndOrders, KeepsOnlyTasksWithOpenWorkOfTheUser) {
  // Each task but the first fails for one reason: the user's job is done, the task is closed, the
  // work is someone else's, or there are no jobs. The open job of u2 in "mine-open" does not get
  // in the way.
  const std::vector<TaskViewModel> tasks{
      task("mine-open", {{"u1", false}, {"u2", false}}), task("mine-done", {{"u1", true}}),
      task("closed", {{"u1", false}}, true), task("others", {{"u2", false}}), task("no-jobs", {})};
  std::vector<std::string> kept;
  for (const auto& t : tasksWithOpenJobsFor(tasks, "u1")) kept.push_back(t.id);
  EXPECT_EQ(kept, std::vector<std::string>{"mine-open"});
}

TEST(ProjectsTasksAndOrders, JoinsOnceAllDeliverAgainOnEachAndANewerGroupingReplacesTheJoin) {
  // Tasks do not replay while orders start with an empty list, so the tasks are what the first
  // join has to wait for.
  std::map<std::string, std::shared_ptr<rx::PublishSubject<std::vector<TaskViewModel>>>> tasks;
  std::map<std::string, std::shared_ptr<rx::BehaviorSubject<std::vector<OrderViewModel>>>> orders;
  for (const char* org : {"o1", "o2"}) {
    tasks[org] = std::make_shared<rx::PublishSubject<std::vector<TaskViewModel>>>();
    orders[org] = std::make_shared<rx::BehaviorSubject<std::vector<OrderViewModel>>>(std::vector<OrderViewModel>{});
  }
  // The two null entries leave out the key sources; the join has to deliver without them.
  DashboardSources sources{[&](const std::string& id) { return tasks.at(id)->asObservable(); },
                           [&](const std::string& id) { return orders.at(id)->asObservable(); },
                           rx::ImmediateScheduler::instance(), nullptr, nullptr};
  UserViewModel user;
  user.id = "u1";
  rx::PublishSubject<ProjectsUnderOrganization> groupings;
  std::vector<ProjectsTasksAndOrdersWithinOrg> seen;
  auto sub = projectsTasksAndOrders(groupings.asObservable(), user, sources)
                 .subscribe([&](const ProjectsTasksAndOrdersWithinOrg& v) { seen.push_back(v); });

  groupings.onNext(grouping("o1", {project("p1")}));
  EXPECT_TRUE(seen.empty());  // the tasks have not delivered yet
  // t2 belongs to u2 and is filtered out inside the join, which is why one task arrives.
  tasks["o1"]->onNext({task("t1", {{"u1", false}}), task("t2", {{"u2", false}})});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].projects, std::vector<ProjectViewModel>{project("p1")});
  ASSERT_EQ(seen[0].allTasks.size(), 1u);
  EXPECT_EQ(seen[0].allTasks[0].id, "t1");
  EXPECT_EQ(seen[0].signedInUser, user);
  // A new order list alone is enough for another result, joined with the latest projects and
  // tasks.
  orders["o1"]->onNext({order("r1")});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].allOrders, std::vector<OrderViewModel>{order("r1")});

  groupings.onNext(grouping("o2", {project("p2"), project("p3")}));
  // The orders of "o2" replay their empty list, so this delivery completes the new join.
  tasks["o2"]->onNext({});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].projects.size(), 2u);
  // Both sources of "o1" emit once more, and the count staying at three shows that the stream has
  // unsubscribed from them.
  tasks["o1"]->onNext({task("t3", {{"u1", false}})});  // the replaced join is gone
  orders["o1"]->onNext({});
  EXPECT_EQ(seen.size(), 3u);
  sub.dispose();
}

// The values of the user's open jobs translated in the project's keys: followed as the keys
// change (a value filled while the task runs), nothing until the keys are in or when they
// fail, and the keys not asked again for a task change that leaves the jobs as they were.
TEST(ProjectsTasksAndOrders, FollowsTheTranslatedValuesOfTheOpenJobsInTheProjectsKeys) {
  auto tasks = std::make_shared<rx::PublishSubject<std::vector<TaskViewModel>>>();
  std::map<std::string, std::shared_ptr<rx::PublishSubject<std::vector<TranslationKeyViewModel>>>> keys;
  rx::PublishSubject<TranslationKeyViewModel> savedHere;
  std::vector<std::string> asked;
  DashboardSources sources{[&](const std::string&) { return tasks->asObservable(); },
                           [](const std::string&) { return rx::Observable<std::vector<OrderViewModel>>::just({}); },
                           rx::ImmediateScheduler::instance(),
                           [&](const ProjectViewModel& p) {
                             asked.push_back(p.id);
                             auto& subject = keys[p.id];
                             // Every request gets a fresh subject that replaces the previous one,
                             // so keys["p1"] means the latest request. After a second request, a
                             // test that feeds keys["p1"] reaches only the new subscription.
                             subject = std::make_shared<rx::PublishSubject<std::vector<TranslationKeyViewModel>>>();
                             return subject->asObservable();
                           },
                           [&] { return savedHere.asObservable(); }};
  UserViewModel user;
  user.id = "u1";
  rx::PublishSubject<ProjectsUnderOrganization> groupings;
  std::vector<ProjectsTasksAndOrdersWithinOrg> seen;
  auto sub = projectsTasksAndOrders(groupings.asObservable(), user, sources)
                 .subscribe([&](const ProjectsTasksAndOrdersWithinOrg& v) { seen.push_back(v); });
  groupings.onNext(grouping("o1", {project("p1"), project("p2")}));

  // An open job of u1 for one key, in locale "de" and plural form one. Together these make the
  // entry "k1|~|de|~|one" that the expectations below look for.
  auto german = [](const std::string& keyId) {
    TaskJobViewModel job;
    job.id = "j-" + keyId;
    job.keyId = keyId;
    job.language.localeId = "de";
    job.pluralForm = PluralForm::one;
    job.assigneeId = "u1";
    return job;
  };
  TaskViewModel t = task("t1", {});
  t.projectId = "p1";
  for (const char* k : {"k1", "k2"}) t.jobs["j-" + std::string(k)] = german(k);
  tasks->onNext({t});
  ASSERT_EQ(asked, std::vector<std::string>{"p1"}) << "only the project with open jobs of the user";
  // The join delivers without waiting for the keys, so tasks show up even while the key request is
  // still open.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back().translatedJobValues.empty()) << "nothing counts as translated before the keys are in";

  // Stores the phrase under "de|~|one", the locale and plural form of the jobs above, so that a
  // job can find its value.
  auto key = [](const std::string& id, const std::string& german) {
    TranslationKeyViewModel k;
    k.id = id;
    TranslationValueViewModel v;
    v.phrase = german;
    k.translationValues["de|~|one"] = v;
    return k;
  };
  // k2 exists but its phrase is empty, so only k1 counts as translated.
  keys["p1"]->onNext({key("k1", "Hallo"), key("k2", "")});
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k1|~|de|~|one"}));
  keys["p1"]->onNext({key("k1", "Hallo"), key("k2", "Welt")});  // translated while the task runs
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k1|~|de|~|one", "k2|~|de|~|one"}));
  // A key saved here is taken in without a load: emptied, translated again, deleted; another
  // project's key of the same name changes nothing.
  auto p1 = [&](TranslationKeyViewModel k) {
    k.projectId = "p1";
    return k;
  };
  // A phrase of blanks counts as empty, so k2 drops out again.
  savedHere.onNext(p1(key("k2", " ")));
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k1|~|de|~|one"}));
  auto elsewhere = key("k2", "Welt");
  elsewhere.projectId = "p2";
  savedHere.onNext(elsewhere);
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k1|~|de|~|one"}));
  savedHere.onNext(p1(key("k2", "Welt")));
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k1|~|de|~|one", "k2|~|de|~|one"}));
  auto gone = p1(key("k1", "Hallo"));
  // The deleted key still carries its phrase "Hallo"; the flag alone has to remove it from the
  // set.
  gone.isDeleted = true;
  savedHere.onNext(gone);
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k2|~|de|~|one"}));
  // A full delivery replaces what the single saves had left, so k1 is back and the set holds two
  // values for the checks below.
  keys["p1"]->onNext({key("k1", "Hallo"), key("k2", "Welt")});

  // The rename must come through in the result while the key subscription is kept. A second
  // request would have emptied the set until new keys arrived, and the size of 2 rules that out.
  t.name = "Renamed";
  tasks->onNext({t});
  EXPECT_EQ(asked.size(), 1u) << "the same jobs keep their keys";
  EXPECT_EQ(seen.back().allTasks.front().name, "Renamed");
  EXPECT_EQ(seen.back().translatedJobValues.size(), 2u);

  // Finishing k1's job changes the set of open jobs, which does cause a new request. The keys then
  // have to be delivered again, on the new subject.
  t.jobs.at("j-k1").completionDate = platform::docdb::Timestamp(3, 0);
  tasks->onNext({t});
  EXPECT_EQ(asked.size(), 2u);
  keys["p1"]->onNext({key("k1", "Hallo"), key("k2", "Welt")});
  EXPECT_EQ(seen.back().translatedJobValues, (TranslatedJobValues{"k2|~|de|~|one"})) << "a job done is no open job";
  // The failure must not end the joined stream: one more result arrives, with an empty set.
  keys["p1"]->onError(std::make_exception_ptr(std::runtime_error("cache")));
  EXPECT_TRUE(seen.back().translatedJobValues.empty()) << "keys that fail count nothing as translated";
  sub.dispose();
}

TEST(ProjectsTasksAndOrders, EqualityAndHashFollowEveryListInOrder) {
  UserViewModel user;
  user.id = "u1";
  // The fields are filled by position: projects, tasks, orders, user, and an empty set of
  // translated values.
  const ProjectsTasksAndOrdersWithinOrg a{{project("p1"), project("p2")}, {task("t1", {})}, {order("r1")}, user, {}};
  auto b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ProjectsTasksAndOrdersWithinOrg>()(a), std::hash<ProjectsTasksAndOrdersWithinOrg>()(b));
  // The same projects in another order are a different value, for equality and for the hash alike.
  std::swap(b.projects[0], b.projects[1]);
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<ProjectsTasksAndOrdersWithinOrg>()(a), std::hash<ProjectsTasksAndOrdersWithinOrg>()(b));
  auto c = a;
  // A change inside a single order is enough; its id and the length of the list stay the same.
  c.allOrders[0].modifiedDate = platform::docdb::Timestamp(5, 0);
  EXPECT_NE(a, c);
}

}  // namespace projects_tasks_and_orders_tests
}  // namespace tavrine
