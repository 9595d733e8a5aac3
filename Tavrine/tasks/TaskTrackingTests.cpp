/*
 * Runs the real task provider and tracker of two clients against one shared test backend. Each
 * test stores task documents through client a, waits until the writes are through, and then reads
 * or tracks them. Rebuilds happen on a separate queue, so results are awaited with test::Events,
 * test::await or test::eventually rather than read at once. Client b shows what another member
 * sees after a has changed a task.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace {
namespace tracking {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

std::shared_ptr<const LanguageProvider> languages() {
  // The aliasing constructor with an empty owner gives a pointer that never deletes the shared
  // instance.
  return std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared());
}

MemberLiteViewModel member(const std::string& userId) {
  MemberLiteViewModel m;
  m.userId = userId;
  m.firstName = "N" + userId;
  return m;
}

// One member's machine with its task provider and tracker.
struct Machine {
  // Declared first and so destroyed last, after the provider and tracker that were built from its
  // queue and scheduler.
  test::Client client;
  std::shared_ptr<TaskProvider> provider;
  std::shared_ptr<TaskStatusTrackerImpl> tracker;

  Machine(test::Backend& backend, const std::string& name) : client(backend.client(name)) {
    auto filters = std::make_shared<FilterProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                     std::make_shared<test::FakeRemoteSync>());
    // The member lookup knows just u1 and u2, whichever ids it is asked with, so an assignment to
    // another user finds no member.
    provider = std::make_shared<TaskProvider>(
        client.networkQueue, client.networkScheduler, client.topLevel("tasks"), std::make_shared<test::FakeRemoteSync>(),
        languages(),
        [](const std::string&, const std::string&) {
          return platform::rx::Observable<std::vector<MemberLiteViewModel>>::just({member("u1"), member("u2")});
        },
        filters);
    tracker = std::make_shared<TaskStatusTrackerImpl>(
        provider, platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.generic")));
  }
  // Returns the first list that arrives. On a timeout the expectation fails and an empty list
  // comes back, so the caller does not touch a missing element.
  std::vector<TaskViewModel> read() {
    DbQueryParams params;
    params.projectId = "p1";
    test::Events<std::vector<TaskViewModel>> events(provider->fetchEntities(params, true));
    EXPECT_TRUE(events.waitForValues(1));
    return events.values().empty() ? std::vector<TaskViewModel>{} : events.values().front();
  }
};

TaskJobDbModel job(const std::string& id, const std::string& keyId, const std::string& localeId, const std::string& user,
                   bool done = false) {
  // Filled by position. The plural form "other" has to match the one in value(), or the value keys
  // of job and value would never meet.
  return {id, keyId, localeId, "other", user, done ? std::optional(Timestamp(9, 0)) : std::nullopt};
}

// created serves as both creation and modification time, in seconds.
TaskDbModel task(const std::string& id, int64_t created, std::map<std::string, TaskJobDbModel> jobs,
                 std::vector<LangAssignmentDbModel> assignments, std::optional<std::string> filterId = std::nullopt) {
  return TaskDbModel::make(id, "p1", "o1", "Task " + id, std::move(filterId), std::move(assignments), Timestamp(500, 0),
                           std::nullopt, std::move(jobs), Timestamp(created, 0), Timestamp(created, 0), "u0", "u0", false);
}

TranslationValueViewModel value(const std::string& localeId) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  v.pluralForm = PluralForm::other;
  return v;
}

UserViewModel user(const std::string& id) {
  UserViewModel u;
  u.id = id;
  return u;
}

class TaskTracking : public ::testing::Test {
 protected:
  // Must stay above the machines: they are built from it, and members are destroyed in reverse
  // order.
  test::Backend backend;
  Machine a{backend, "a"};
  Machine b{backend, "b"};

  // Writes the document directly, past the provider, so the tests control exactly what is stored.
  void store(Machine& m, const TaskDbModel& t) { m.client.topLevel("tasks")->document(t.id).setData(t.toDictionary()); }
};

TEST_F(TaskTracking, TheProviderOrdersTasksAndResolvesTheirMembersAndFilters) {
  EXPECT_TRUE(a.read().empty());
  // Stored before t1 yet expected after it, so the order cannot come from the order of writing.
  // "gone" is not a known member and "deleted-filter" is never stored, so the first becomes an
  // ex-member and the second resolves to no filter.
  store(a, task("t2", 20, {}, {{"fr", "u1"}, {"de", "gone"}}, "deleted-filter"));
  store(a, task("t1", 10, {}, {{"fr", "u2"}}));
  test::waitForPendingWrites(*a.client.db);
  const auto tasks = a.read();
  // Guards the indexing that follows.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].id, "t1");
  EXPECT_EQ(tasks[1].assignments[0].member.firstName, "Nu1");
  EXPECT_TRUE(tasks[1].assignments[1].member.isExMember);
  EXPECT_FALSE(tasks[1].appliedFilterViewModel);
}

TEST_F(TaskTracking, CompletingAJobUpdatesThreeFieldsOnlyAndTheOtherClientSeesIt) {
  store(a, task("t1", 10, {{"j1", job("j1", "k1", "fr", "u1")}, {"j2", job("j2", "k2", "fr", "u1")}},
                {{"fr", "u1"}, {"de", "u1"}, {"it", "u2"}}));
  test::waitForPendingWrites(*a.client.db);
  test::Events<bool> trackedA(a.tracker->trackTasks("p1"));
  test::Events<bool> trackedB(b.tracker->trackTasks("p1"));
  ASSERT_TRUE(trackedA.waitForValues(1));
  // b's first value may come before the task has reached it, so the wait is for the count and not
  // for an emission.
  ASSERT_TRUE(test::eventually([&] { return b.tracker->trackedTaskCount() == 1; }));

  // Only the member assigned to the value's language, and only in that language.
  EXPECT_TRUE(a.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")));
  EXPECT_FALSE(a.tracker->isPartOfPendingJob("k1", value("fr"), user("u2")));
  // u1 is assigned to "de", but no job exists under "k1|~|de|~|other", so the lookup ends at the
  // first table.
  EXPECT_FALSE(a.tracker->isPartOfPendingJob("k1", value("de"), user("u1")));
  // Returns none before the provider is called, which leaves the job open for u1 below.
  EXPECT_FALSE(test::await(a.tracker->completeJob("k1", value("fr"), user("u2"))));
  // Puts a yes into b's cache, which the check after a's completion relies on.
  EXPECT_TRUE(b.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")));  // cached on b

  const auto completed = test::await(a.tracker->completeJob("k1", value("fr"), user("u1")));
  ASSERT_TRUE(completed);
  ASSERT_TRUE(completed->completionDate);
  // The earlier yes for this same question was cached on a; completeJob removed it together with
  // the value's table entries.
  EXPECT_FALSE(a.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")));
  EXPECT_FALSE(test::await(a.tracker->completeJob("k1", value("fr"), user("u1"))));  // twice: nothing
  ASSERT_TRUE(test::eventually([&] { return a.tracker->trackedTask("t1")->jobs.at("j1").completionDate.has_value(); }));
  EXPECT_FALSE(a.tracker->trackedTask("t1")->jobs.at("j2").completionDate);
  EXPECT_FALSE(a.tracker->trackedTask("t9"));
  test::waitForPendingWrites(*a.client.db);

  std::promise<Map> read;
  // Asks the server rather than b's local data, which proves that a's write arrived there.
  b.client.topLevel("tasks")->document("t1").getDocument(
      platform::docdb::Source::Server,
      [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) { read.set_value(s.data()); });
  // Blocks until the callback has run, which also keeps the promise it captured by reference
  // alive.
  const Map stored = read.get_future().get();
  const auto& jobs = stored.at("jobs").mapValue();
  EXPECT_EQ(jobs.at("j1").mapValue().at("completionDate"), Value(*completed->completionDate));
  // The sibling job keeps its empty completion date, so the write did not spill over to it.
  EXPECT_EQ(jobs.at("j2").mapValue().at("completionDate"), Value());
  EXPECT_EQ(stored.at("modifiedBy"), Value("u1"));
  EXPECT_EQ(stored.at("modifiedDate"), Value(*completed->completionDate));  // one time for both

  // b still answers from its cache until it rebuilds; a fresh question after
  // the rebuild finds the job complete.
  EXPECT_TRUE(b.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")));
  // A new subscription brings a rebuild, and that clears b's cache.
  test::Events<bool> again(b.tracker->trackTasks("p1"));
  ASSERT_TRUE(again.waitForValues(1));
  // Polls because a rebuild from older data would answer yes and cache it again, until the next
  // rebuild clears that too.
  ASSERT_TRUE(test::eventually([&] { return !b.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")); }));
  EXPECT_TRUE(b.tracker->isPartOfPendingJob("k2", value("fr"), user("u1")));
}

TEST_F(TaskTracking, TheLaterTaskOwnsASharedValueAndClosedOrFinishedTasksLockNothing) {
  // Job x covers the same value as job y of t1, so both tasks compete for "k1|~|fr|~|other".
  auto closed = task("t2", 20, {{"x", job("x", "k1", "fr", "u1")}}, {{"fr", "u1"}});
  closed.closedDate = Timestamp(30, 0);
  store(a, task("t1", 10, {{"y", job("y", "k1", "fr", "u1")}}, {{"fr", "u1"}}));
  store(a, closed);
  store(a, task("t3", 30, {{"z", job("z", "k3", "fr", "u1", true)}}, {{"fr", "u1"}}));
  test::waitForPendingWrites(*a.client.db);
  test::Events<bool> tracked(a.tracker->trackTasks("p1"));
  ASSERT_TRUE(test::eventually([&] { return a.tracker->trackedTaskCount() == 3; }));
  // t2 takes over the key in rebuild and is closed, so the answer is no even though y in t1 is
  // still open.
  EXPECT_FALSE(a.tracker->isPartOfPendingJob("k1", value("fr"), user("u1")));  // t2 is later, and closed
  // t3 is open, but z already has a completion date.
  EXPECT_FALSE(a.tracker->isPartOfPendingJob("k3", value("fr"), user("u1")));
  // Two different questions, both answered no: negative answers are cached too.
  EXPECT_EQ(a.tracker->cachedAnswerCount(), 2u);

  // Two spaces count as blank, so the stream stays silent for the 100 ms the test listens.
  test::Events<bool> blank(a.tracker->trackTasks("  "));
  EXPECT_TRUE(blank.settle(std::chrono::milliseconds(100)).empty());
}

}  // namespace tracking
}  // namespace
}  // namespace tavrine
