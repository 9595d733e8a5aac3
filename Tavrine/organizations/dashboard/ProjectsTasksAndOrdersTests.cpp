/*
 * Drives the dashboard join with hand-fed subjects: groupings, tasks and orders are pushed in one
 * at a time, and the list of results seen so far shows when the join delivers and what it holds.
 * Further tests cover the filter for a user's open tasks and the equality and hash of the joined
 * value. Small builders make the tasks, projects, orders and groupings with little more than an
 * id.
 */
#include <gtest/gtest.h>

#include "Tavrine/organizations/dashboard/ProjectsTasksAndOrdersWithinOrg.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;

// Each pair is an assignee and whether the job is done; a completion date marks a done job and a
// closed date a closed task. Jobs are keyed j1, j2 and so on in the order given.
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
  // Of the five just the first passes: the others have the user's job done, are closed despite an
  // open job, hold another user's job, or have no jobs.
  const std::vector<TaskViewModel> tasks{
      task("mine-open", {{"u1", false}, {"u2", false}}), task("mine-done", {{"u1", true}}),
      task("closed", {{"u1", false}}, true), task("others", {{"u2", false}}), task("no-jobs", {})};
  std::vector<std::string> kept;
  for (const auto& t : tasksWithOpenJobsFor(tasks, "u1")) kept.push_back(t.id);
  EXPECT_EQ(kept, std::vector<std::string>{"mine-open"});
}

TEST(ProjectsTasksAndOrders, JoinsOnceAllDeliverAgainOnEachAndANewerGroupingReplacesTheJoin) {
  std::map<std::string, std::shared_ptr<rx::PublishSubject<std::vector<TaskViewModel>>>> tasks;
  std::map<std::string, std::shared_ptr<rx::BehaviorSubject<std::vector<OrderViewModel>>>> orders;
  for (const char* org : {"o1", "o2"}) {
    // The tasks start without a value and the orders with an empty list, so the join waits for the
    // tasks alone.
    tasks[org] = std::make_shared<rx::PublishSubject<std::vector<TaskViewModel>>>();
    orders[org] = std::make_shared<rx::BehaviorSubject<std::vector<OrderViewModel>>>(std::vector<OrderViewModel>{});
  }
  // With the immediate scheduler results arrive within onNext, so their count can be checked on
  // the next line.
  DashboardSources sources{[&](const std::string& id) { return tasks.at(id)->asObservable(); },
                           [&](const std::string& id) { return orders.at(id)->asObservable(); },
                           rx::ImmediateScheduler::instance()};
  UserViewModel user;
  user.id = "u1";
  rx::PublishSubject<ProjectsUnderOrganization> groupings;
  std::vector<ProjectsTasksAndOrdersWithinOrg> seen;
  auto sub = projectsTasksAndOrders(groupings.asObservable(), user, sources)
                 .subscribe([&](const ProjectsTasksAndOrdersWithinOrg& v) { seen.push_back(v); });

  groupings.onNext(grouping("o1", {project("p1")}));
  EXPECT_TRUE(seen.empty());  // the tasks have not delivered yet
  tasks["o1"]->onNext({task("t1", {{"u1", false}}), task("t2", {{"u2", false}})});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].projects, std::vector<ProjectViewModel>{project("p1")});
  ASSERT_EQ(seen[0].allTasks.size(), 1u);
  EXPECT_EQ(seen[0].allTasks[0].id, "t1");
  EXPECT_EQ(seen[0].signedInUser, user);
  orders["o1"]->onNext({order("r1")});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].allOrders, std::vector<OrderViewModel>{order("r1")});

  groupings.onNext(grouping("o2", {project("p2"), project("p3")}));
  // An empty task list is a delivery too and completes the second join.
  tasks["o2"]->onNext({});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].projects.size(), 2u);
  tasks["o1"]->onNext({task("t3", {{"u1", false}})});  // the replaced join is gone
  orders["o1"]->onNext({});
  EXPECT_EQ(seen.size(), 3u);
  sub.dispose();
}

TEST(ProjectsTasksAndOrders, EqualityAndHashFollowEveryListInOrder) {
  UserViewModel user;
  user.id = "u1";
  const ProjectsTasksAndOrdersWithinOrg a{{project("p1"), project("p2")}, {task("t1", {})}, {order("r1")}, user};
  auto b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ProjectsTasksAndOrdersWithinOrg>()(a), std::hash<ProjectsTasksAndOrdersWithinOrg>()(b));
  // The same projects in another order make a different value, in equality and in hash.
  std::swap(b.projects[0], b.projects[1]);
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<ProjectsTasksAndOrdersWithinOrg>()(a), std::hash<ProjectsTasksAndOrdersWithinOrg>()(b));
  auto c = a;
  c.allOrders[0].modifiedDate = platform::docdb::Timestamp(5, 0);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace tavrine
