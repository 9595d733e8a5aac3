/*
 * Checks the designation rules as a table of saves against one fixed starting state, then runs the
 * writer against a test backend and reads both documents back. The table covers the comparison and
 * the list update together, in the order a save needs them. The second test shows that the
 * milestone and the project's list arrive together and that the project's other fields survive.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/milestones/MilestoneDesignation.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using Active = std::vector<ActiveMilestoneViewModel>;
using D = MilestoneDesignation;

MilestoneViewModel milestone(std::string id, std::string name, D status) {
  MilestoneViewModel m;
  m.id = std::move(id);
  m.projectId = "P1";
  m.freeFormName = std::move(name);
  m.releaseStatus = status;
  return m;
}

// The early timestamp and the author "old" differ from the values the cases pass in, so a freshly
// made entry can be told from one that was carried over.
ActiveMilestoneViewModel entry(std::string id, std::string name, D designation) {
  return {std::move(id), std::move(name), designation, docdb::Timestamp(1, 0), "old"};
}

// Puts order, names and designations into one string, so that a single comparison covers all
// three. Each entry ends with a space, which is why the expected strings do too.
std::string summary(const Active& active) {
  std::string out;
  for (const auto& e : active) out += e.id + ":" + e.name + ":" + designationText(e.designation) + " ";
  return out;
}

TEST(MilestoneDesignationTest, ActiveMilestonesAfterASave) {
  const Active before = {entry("N", "Nine", D::current), entry("X", "Ten", D::next)};
  const RememberedMilestones start{"N", "Nine", "X", "Ten"};
  const docdb::Timestamp now(500, 0);
  // `after` and `remembered` describe the state following the save; they are compared only where
  // `changes` is true.
  struct Case {
    const char* what;
    MilestoneViewModel saved;
    bool changes;
    std::string after;
    RememberedMilestones remembered;
  };
  // Each case starts with N current and X next. Making M current drops N's entry and appends M
  // behind X, giving "X:Ten:next M:Eleven:current ". Making N next empties the current slot and
  // pushes out X, so only N is left.
  const Case cases[] = {
      {"another milestone becomes current", milestone("M", "Eleven", D::current), true,
       "X:Ten:next M:Eleven:current ", {"M", "Eleven", "X", "Ten"}},
      {"the current one saved again", milestone("N", "Nine", D::current), false, "", start},
      {"the current one renamed", milestone("N", "Nine b", D::current), true, "X:Ten:next N:Nine b:current ",
       {"N", "Nine b", "X", "Ten"}},
      {"the next one becomes current", milestone("X", "Ten", D::current), true, "X:Ten:current ",
       {"X", "Ten", "", ""}},
      {"the current one becomes next", milestone("N", "Nine", D::next), true, "N:Nine:next ", {"", "", "N", "Nine"}},
      {"the current one loses its designation", milestone("N", "Nine", D::none), true, "X:Ten:next ",
       {"", "Nine", "X", "Ten"}},
      {"an undesignated one stays so", milestone("Q", "Q", D::none), false, "", start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changesDesignation(c.saved, start), c.changes);
    if (!c.changes) continue;
    // A fresh copy for each case, because activeMilestonesAfter changes its argument and the next
    // case must begin from `start` again.
    RememberedMilestones remembered = start;
    const Active after = activeMilestonesAfter(c.saved, before, remembered, "u1", now);
    EXPECT_EQ(summary(after), c.after);
    EXPECT_EQ(remembered, c.remembered);
    // Only a taken designation appends an entry, so back() is the new one; after a removal it
    // would be an older entry.
    if (c.saved.releaseStatus != D::none) {
      EXPECT_EQ(after.back().creationDate, now);
      EXPECT_EQ(after.back().createdBy, "u1");
    }
  }
  // A deleted copy keeps its status, id and name: the project keeps its entry.
  EXPECT_FALSE(changesDesignation(milestone("N", "Nine", D::current).markedDeleted("u1"), start));
}

TEST(MilestoneDesignationTest, OneBatchWritesTheMilestoneAndTheProjectsActiveMilestones) {
  test::Backend backend;
  test::Client client = backend.client("a");
  // The name is stored beforehand and is absent from the writer's project data, so finding it
  // later proves the merge.
  client.projects->document("P1").setData({{"name", "Atlas"}, {"milestoneInfo", docdb::Array{}}});
  MilestoneDesignationWriterImpl writer(client.projects, std::make_shared<BatchWriteProviderImpl>(client.db));

  ProjectViewModel project;
  project.id = "P1";
  project.milestoneInfo = {entry("M", "Eleven", D::current)};
  const auto saved = milestone("M", "Eleven", D::current);
  std::optional<MilestoneViewModel> answer;
  writer.write(saved, false, project, "u1").subscribe([&](const MilestoneViewModel& m) { answer = m; },
                                                      [](std::exception_ptr) {});
  // The answer is expected as soon as subscribe returns, before the pending writes are waited for.
  ASSERT_EQ(answer, saved);
  test::waitForPendingWrites(*client.db);

  auto read = [](const docdb::DocumentReference& document) {
    std::promise<docdb::Map> data;
    // The result comes through a callback; the future blocks until it has run, which also keeps
    // the captured promise alive long enough.
    document.getDocument([&data](const docdb::DocumentSnapshot& s, const docdb::Status&) { data.set_value(s.data()); });
    return data.get_future().get();
  };
  const std::optional<docdb::Map> projectDoc = read(client.projects->document("P1"));
  const std::optional<docdb::Map> milestoneDoc =
      read(client.projects->subDocument(ProjectSubCollection::milestones, "P1", "M"));
  EXPECT_EQ(projectDoc->at("name"), docdb::Value("Atlas"));  // merged, not replaced
  EXPECT_EQ(projectDoc->at("modifiedBy"), docdb::Value("u1"));
  EXPECT_TRUE(projectDoc->contains("modifiedDate"));
  const auto* info = projectDoc->at("milestoneInfo").ifArray();
  // Stops the test here if the field is no array or has another size, since the next line
  // dereferences it.
  ASSERT_TRUE(info && info->size() == 1);
  EXPECT_EQ(info->at(0).ifMap()->at("designation"), docdb::Value("current"));
  EXPECT_EQ(MilestoneDbModel::initFromDictionary(*milestoneDoc), saved.toDbModel());
}

}  // namespace
}  // namespace tavrine
