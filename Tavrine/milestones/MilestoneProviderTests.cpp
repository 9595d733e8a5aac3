/*
 * Runs the milestone provider against a test backend with a project selection the tests can
 * change. Documents are written directly, bypassing the provider, so stored data can differ from
 * what the provider itself would write. The tests then follow the lists through ordering, a change
 * of selection and a save, and check the sort function on its own at the end.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "platform/rx/BehaviorSubject.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using Milestones = std::vector<MilestoneViewModel>;

ProjectViewModel project(std::string current) {
  ProjectViewModel p;
  p.id = "P1";
  p.currentMilestoneId = std::move(current);
  return p;
}

class MilestoneProviderTest : public ::testing::Test {
 protected:
  test::Backend backend;
  test::Client client = backend.client("a");
  // Starts with a project that has no current milestone, because convert waits for a selection
  // before it emits. It is declared ahead of the provider, whose initializer uses it.
  platform::rx::BehaviorSubject<ProjectViewModel> selected{project("")};
  std::shared_ptr<MilestoneProvider> provider = std::make_shared<MilestoneProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>(),
      selected.asObservable());

  void put(const std::string& id, docdb::Map data) {
    client.projects->subDocument(ProjectSubCollection::milestones, "P1", id).setData(std::move(data));
    // Waits until the write has gone through, so that a following read does not race with it.
    test::waitForPendingWrites(*client.db);
  }
  static DbQueryParams ofProject(std::optional<std::string> projectId) {
    DbQueryParams params;
    params.projectId = std::move(projectId);
    return params;
  }
  static std::vector<std::string> ids(const Milestones& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
  }
  // Only the month varies, so the month alone decides the order of the dated milestones.
  static docdb::Map day(int64_t month) { return {{"year", int64_t{2026}}, {"month", month}, {"day", int64_t{1}}}; }
};

TEST_F(MilestoneProviderTest, ListsByReleaseDayWithTheQueriedProjectAndStatusesOfTheSelectedProject) {
  // Stored ids that contradict the document's place: the list must still show this one as "may" in
  // project P1.
  put("may", {{"estimatedReleaseDate", day(5)}, {"projectId", "other"}, {"id", "stale"}});
  put("undated1", {{"name", "u1"}});
  put("march", {{"estimatedReleaseDate", day(3)}});
  put("undated2", {{"name", "u2"}, {"isDeleted", false}});
  put("gone", {{"isDeleted", true}});

  test::Events<Milestones> lists(provider->entityStreamProjectId("P1"));
  ASSERT_TRUE(lists.waitForValues(1));
  const auto first = lists.values().back();
  // March comes before May although it was stored later, the undated ones follow, and the deleted
  // one is left out.
  EXPECT_EQ(ids(first), (std::vector<std::string>{"march", "may", "undated1", "undated2"}));
  EXPECT_EQ(first[1].projectId, "P1");
  EXPECT_EQ(first[0].releaseStatus, MilestoneDesignation::none);

  // A newly selected project gives the same records new statuses, without a read.
  const size_t before = lists.values().size();
  selected.onNext(project("may"));
  ASSERT_TRUE(lists.waitForValues(before + 1));
  EXPECT_EQ(lists.values().back()[1].releaseStatus, MilestoneDesignation::current);
}

TEST_F(MilestoneProviderTest, NoProjectNoMilestonesAndSavesReplaceTheDocument) {
  // The view model saved below has neither this date nor the extra field, so both show whether the
  // old document was replaced.
  put("m1", {{"name", "x"}, {"estimatedReleaseDate", day(4)}, {"extra", "kept?"}});
  test::Events<Milestones> none(provider->fetchEntities(ofProject(std::nullopt), true));
  // An id made only of blanks is treated like a missing one and must yield no list.
  test::Events<Milestones> blank(provider->entityStreamProjectId("  "));

  MilestoneViewModel m = MilestoneViewModel::makeEmpty();
  m.id = "m1";
  m.projectId = "P1";
  m.freeFormName = "renamed";
  test::Events<MilestoneViewModel> saved(provider->save(m).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  test::waitForPendingWrites(*client.db);
  docdb::Map stored;
  std::promise<void> read;
  // Reads from the server rather than the local copy, to see what the save really stored there.
  client.projects->subDocument(ProjectSubCollection::milestones, "P1", "m1")
      .getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot& snapshot, const docdb::Status&) {
        stored = snapshot.data();
        read.set_value();
      });
  // The callback fills locals by reference, so the test has to wait for it before looking at them
  // or leaving the scope.
  read.get_future().wait();
  EXPECT_EQ(stored.at("name"), docdb::Value("renamed"));
  // A merge would have kept this field; it is gone because mergesOnSave is false.
  EXPECT_FALSE(stored.count("extra"));
  // The cleared date is written as an explicit null, not left out: at() needs the key to exist.
  EXPECT_TRUE(stored.at("estimatedReleaseDate").isNull());

  test::Events<Milestones> forced(provider->fetchEntities(ofProject("P1"), true));
  ASSERT_TRUE(forced.waitForValues(1));
  EXPECT_EQ(forced.values().back().at(0).displayName(), "renamed");
  EXPECT_TRUE(none.settle().empty());
  EXPECT_TRUE(blank.values().empty());
}

TEST(MilestoneOrder, UndatedKeepTheirOrder) {
  auto m = [](std::string id, std::optional<int64_t> seconds) {
    MilestoneViewModel v;
    v.id = std::move(id);
    if (seconds) v.estimatedReleaseDate = docdb::Timestamp(*seconds, 0);
    return v;
  };
  // b stands before a on purpose: sorting the undated by id would swap them, while keeping the
  // incoming order does not.
  const auto sorted = sortedByReleaseDate({m("b", std::nullopt), m("late", 200), m("a", std::nullopt), m("early", 100)});
  std::vector<std::string> order;
  for (const auto& v : sorted) order.push_back(v.id);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "b", "a"}));
}

}  // namespace
}  // namespace tavrine
