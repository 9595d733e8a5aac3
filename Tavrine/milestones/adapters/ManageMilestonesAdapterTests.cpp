/*
 * Exercises the milestones adapter in its three uses: building a filter criterion, saving and
 * deleting, and picking for a key. The fixture tests replace settings, permissions and the writer
 * with in-memory fakes and give the adapter two test schedulers, so queued work runs only when
 * run() drains them. Payloads go in through the adapter's subject, and the results are read from
 * the recorded writes, the relays and items(). The last test loads through a real provider and a
 * real serial queue instead, so it waits for a reload, guards its records with a mutex and stops
 * the subscription before its locals go.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/milestones/adapters/ManageMilestonesAdapter.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine {
namespace milestone_list_test {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace docdb = platform::docdb;
using S = ManageMilestonesSection;
using T = MilestoneFilteringTechnique;
using D = MilestoneDesignation;

// The project names N twice, as currentMilestoneId and as the one entry of milestoneInfo, so a
// test can see both places change when another milestone becomes current.
ProjectViewModel atlas() {
  ProjectViewModel p;
  p.id = "P1";
  p.currentMilestoneId = "N";
  p.milestoneInfo = {{"N", "Nine", D::current, docdb::Timestamp(1, 0), "old"}};
  return p;
}

// Behavior relays replay their value to each new subscriber, so the adapter has a user, an
// organization and a project as soon as it subscribes. The two map streams complete without a
// value.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<OrganizationViewModel> org{OrganizationViewModel{}};
  rx::BehaviorRelay<ProjectViewModel> selected{atlas()};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Reading is granted throughout; the write flag answers for projects and organizations alike. A
// test may flip it at any time, because it is read at each call.
struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  bool write = true;
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

// Keeps each write as a pair and reports success with the same milestone. The second half is the
// project sent along in the same write; it is empty when only the milestone was written.
struct RecordingWriter : MilestoneDesignationWriter {
  std::vector<std::pair<MilestoneViewModel, std::optional<ProjectViewModel>>> writes;
  rx::Single<MilestoneViewModel> write(const MilestoneViewModel& m, bool, const std::optional<ProjectViewModel>& p,
                                       const std::string&) override {
    writes.emplace_back(m, p);
    return rx::Single<MilestoneViewModel>::just(m);
  }
};

// The created flag decides the dates: true gives 10 and 10, false gives 10 and 20. The save test
// relies on this, since equal dates stand for a milestone that was just created.
MilestoneViewModel milestone(std::string id, std::string name, D status, bool created) {
  MilestoneViewModel m;
  m.id = std::move(id);
  m.projectId = "P1";
  m.freeFormName = std::move(name);
  m.releaseStatus = status;
  m.creationDate = docdb::Timestamp(10, 0);
  m.modifiedDate = docdb::Timestamp(created ? 10 : 20, 0);
  return m;
}

struct FilterAndTransactionTest : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  // A destructor's body runs before the members are destroyed, so queued work is dropped while
  // everything it refers to still exists.
  ~FilterAndTransactionTest() override {
    generic->discardPending();
    network->discardPending();
  }
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<RecordingWriter> writer = std::make_shared<RecordingWriter>();
  std::vector<ProjectViewModel> selectedProjects;
  // There is no provider, so tests on this fixture call bind() and not bindRelays(), which would
  // also start the loads. The project stream never emits either: a test that needs a form project
  // sets formProject itself.
  std::shared_ptr<ManageMilestonesAdapter> adapter = std::make_shared<ManageMilestonesAdapter>(
      generic, network, nullptr, settings, resolver,
      [](const std::string&) { return rx::Observable<std::optional<ProjectViewModel>>::never(); }, writer,
      [this](const ProjectViewModel& p) { selectedProjects.push_back(p); });
  std::vector<MainViewSelectionStatus> statuses;
  std::vector<bool> autoApplied;

  // A publish relay does not replay, so the subscription to the selection status has to be in
  // place before a test acts on the adapter.
  void SetUp() override {
    adapter->mainViewSelectionStatus.asObservable().subscribe(
        [this](MainViewSelectionStatus s) { statuses.push_back(s); });
    adapter->autoApplyFilter.asObservable().subscribe([this](bool b) { autoApplied.push_back(b); });
  }
  // Work on one scheduler can queue more on the other, so a single pass is not enough. Each round
  // drains the network scheduler first, where the transactions run, and then the generic one.
  void run() {
    for (int i = 0; i < 4; ++i) {
      network->start();
      generic->start();
    }
  }
  // Sections come in the order of allCases(), and the expected lists in the tests have to follow
  // that order.
  std::vector<S> filledSections() {
    std::vector<S> out;
    for (S s : ViewSectionTraits<S>::allCases())
      if (!adapter->items(s).empty()) out.push_back(s);
    return out;
  }
  // The section must hold a two-choice row as its first item; at(0) throws on an empty section. An
  // index of -1 means that neither choice is marked.
  int markedChoice(S section) { return adapter->items(section).at(0).as<TwoChoiceViewModel>()->selectedChoiceIndex; }
};

TEST_F(FilterAndTransactionTest, FilterCreationPreselectionAndTechniques) {
  adapter->setWorkflow(ViewWorkflow::filterCreation);
  adapter->preselectEntities({"a", "b"}, FilteringMethod::doesNotHave);
  EXPECT_EQ(adapter->formFilteringTechnique, T::filterBySelection);
  // A preselection with a method switches to the selection technique and remembers the ids. They
  // are not yet ticked: activeItemIds is filled separately below.
  EXPECT_EQ(adapter->previouslySelectedEntityIds, (std::set<std::string>{"a", "b"}));
  adapter->filteredEntityList = {milestone("a", "A", D::none, false), milestone("b", "B", D::none, false)};
  EXPECT_EQ(filledSections(), (std::vector<S>{S::milestoneFilteringTechnique, S::milestoneFilteringTechniqueDescription,
                                              S::selectionFilteringMethods, S::currentMilestones}));
  EXPECT_EQ(markedChoice(S::selectionFilteringMethods), 1);
  // Preselecting sets the technique without announcing a selection status; the first status comes
  // from the technique change below.
  EXPECT_TRUE(statuses.empty());

  adapter->activeItemIds->add("a");
  adapter->filteringTechniqueChanged(T::filterByAnchoring);  // from selection: milestones deselected
  EXPECT_TRUE(adapter->activeItemIds->empty());
  EXPECT_EQ(adapter->filteringMethodRelay.value(), FilteringMethod::none);
  EXPECT_EQ(statuses, std::vector<MainViewSelectionStatus>{MainViewSelectionStatus::allowsSingleSelection});
  EXPECT_EQ(markedChoice(S::anchorFilteringMethods), -1);

  adapter->didSelectChoice(0, ui::AnyHashable(FilteringMethod::onOrAfter));
  // Both calls pass index 0, yet the first one marks choice 1: the identifier decides and the
  // index does not.
  adapter->didSelectChoice(0, ui::AnyHashable(FilteringMethod::contains));  // not a milestone method
  EXPECT_EQ(adapter->filteringMethodRelay.value(), FilteringMethod::onOrAfter);
  EXPECT_EQ(markedChoice(S::anchorFilteringMethods), 1);
  // The refused method adds no third entry.
  EXPECT_EQ(autoApplied.size(), 2u);  // the technique change and the method

  adapter->filteringTechniqueChanged(T::filterByDesignation);
  adapter->activeItemIds->add("b");
  adapter->filteringTechniqueChanged(T::filterBySelection);  // from designation: the method only
  EXPECT_FALSE(adapter->activeItemIds->empty());
  EXPECT_EQ(statuses.back(), MainViewSelectionStatus::allowsMultipleSelection);
}

// With the method none, a filter's preselected ids are dropped and the technique stays at
// designation. The milestones section is then empty although the list holds a milestone.
TEST_F(FilterAndTransactionTest, FilterCreationWithoutMethodShowsDesignationsOnly) {
  adapter->setWorkflow(ViewWorkflow::filterCreation);
  adapter->preselectEntities({"a"}, FilteringMethod::none);
  adapter->filteredEntityList = {milestone("a", "A", D::none, false)};
  EXPECT_EQ(adapter->formFilteringTechnique, T::filterByDesignation);
  EXPECT_TRUE(adapter->previouslySelectedEntityIds.empty());
  EXPECT_EQ(markedChoice(S::designationFilteringMethods), -1);
  EXPECT_TRUE(adapter->items(S::currentMilestones).empty());
  EXPECT_TRUE(adapter->items(S::createNewMilestone).empty());  // never in filter creation
}

TEST_F(FilterAndTransactionTest, CreateNewCardFollowsWritePermission) {
  EXPECT_EQ(adapter->items(S::createNewMilestone).size(), 1u);
  // No reload happens between the two checks: items() asks the resolver again each time.
  resolver->write = false;
  EXPECT_TRUE(adapter->items(S::createNewMilestone).empty());
}

TEST_F(FilterAndTransactionTest, SavingACurrentMilestoneWritesTheProjectInTheSameWrite) {
  adapter->bind();
  run();
  // Set by hand because the fixture's project stream stays silent. Both values agree with atlas(),
  // where N is current, so saving M as current counts as a change.
  adapter->formProject = atlas();
  adapter->remembered = {"N", "Nine", "", ""};
  std::vector<std::optional<MilestoneViewModel>> opened;
  std::vector<std::string> deletedIds;
  adapter->didIndicateToCreateOrEditEntity.asObservable().subscribe(
      [&](const EntityInView<MilestoneViewModel>& e) { opened.push_back(e.entity); });
  adapter->deleteEntityProcessedRelay.asObservable().subscribe([&](const std::string& id) { deletedIds.push_back(id); });
  // Sends through the same subject as the screen's store hook and drains both schedulers, so the
  // checks after a send see its full effect.
  auto send = [&](const MilestoneViewModel& m, TransactionMode mode) {
    EntityPayload payload;
    payload.data = {ui::AnyHashable(m)};
    payload.entityType = EntityType::milestone;
    payload.transactionMode = mode;
    adapter->entityModificationSubject.onNext(payload);
    run();
  };

  send(milestone("M", "Eleven", D::current, true), TransactionMode::createOrUpdate);
  ASSERT_EQ(writer->writes.size(), 1u);
  ASSERT_TRUE(writer->writes[0].second);
  // This reference is good only until the next send, whose new entry may move the recorded pairs
  // in memory.
  const auto& info = writer->writes[0].second->milestoneInfo;
  // M takes the place of N: the list goes from one entry to one entry, and currentMilestoneId goes
  // from N to M.
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].id, "M");
  EXPECT_EQ(info[0].createdBy, "u1");
  EXPECT_EQ(writer->writes[0].second->currentMilestoneId, "M");
  ASSERT_EQ(selectedProjects.size(), 1u);
  EXPECT_EQ(selectedProjects[0].currentMilestoneId, "M");
  ASSERT_EQ(opened.size(), 1u);  // a creation keeps the form open on it
  EXPECT_EQ(opened[0]->id, "M");

  // M is already the current milestone, so the second save carries no project, and its differing
  // dates make it an edit that opens no form.
  send(milestone("M", "Eleven", D::current, false), TransactionMode::createOrUpdate);  // unchanged
  ASSERT_EQ(writer->writes.size(), 2u);
  EXPECT_FALSE(writer->writes[1].second);
  EXPECT_EQ(opened.size(), 1u);

  // A deletion is also a write: the milestone goes out with isDeleted set, and its id is then
  // reported through the relay.
  send(milestone("M", "Eleven", D::current, false), TransactionMode::delete_);
  ASSERT_EQ(writer->writes.size(), 3u);
  EXPECT_TRUE(writer->writes[2].first.isDeleted);
  EXPECT_FALSE(writer->writes[2].second);  // the project keeps its entry
  EXPECT_EQ(deletedIds, std::vector<std::string>{"M"});
  EXPECT_EQ(selectedProjects.size(), 1u);

  // Z is a creation like M above, but with runningInMac off the form is not opened on it, so the
  // count stays at 1.
  adapter->runningInMac = false;
  send(milestone("Z", "Zed", D::none, true), TransactionMode::createOrUpdate);
  EXPECT_EQ(opened.size(), 1u);
}

// A and B are the key's own milestones, so of A, B and C only C may be listed. Unlike in filter
// creation, the method none does not drop the preselected ids here.
TEST(ManageMilestonesLoadTest, KeyEditorLeavesOutTheKeysMilestones) {
  std::mutex mutex;  // first, so that late reloads still find them
  std::vector<std::pair<bool, std::vector<std::string>>> reloads;
  test::Backend backend;
  test::Client client = backend.client("a");
  for (const char* id : {"A", "B", "C"})
    client.projects->subDocument(ProjectSubCollection::milestones, "P1", id).setData({{"name", std::string(id)}});
  // The three documents must be stored before the provider starts to load.
  test::waitForPendingWrites(*client.db);
  auto settings = std::make_shared<Settings>();
  rx::BehaviorSubject<ProjectViewModel> selected{atlas()};
  auto provider = std::make_shared<MilestoneProvider>(client.networkQueue, client.networkScheduler, client.projects,
                                                      std::make_shared<test::FakeRemoteSync>(), selected.asObservable());
  // The adapter's project stream captures this subject by reference, so it is declared before the
  // adapter and outlives it.
  rx::BehaviorSubject<std::optional<ProjectViewModel>> project{atlas()};
  auto genericQueue = rx::DispatchQueue::serial("io.tavrine.scheduler.generic");
  auto adapter = std::make_shared<ManageMilestonesAdapter>(
      rx::SerialDispatchQueueScheduler::make(genericQueue), client.networkScheduler, provider, settings,
      std::make_shared<Resolver>(), [&project](const std::string&) { return project.asObservable(); },
      std::make_shared<RecordingWriter>(), nullptr);
  adapter->setWorkflow(ViewWorkflow::selectEntity);
  adapter->preselectEntities({"A", "B"}, FilteringMethod::none);

  // After the adapter: the reloads read it until they end, a reload already
  // running on the queue included.
  struct Reloads {
    std::shared_ptr<rx::DispatchQueue> queue;
    rx::DisposeBag bag;
    ~Reloads() {
      // The order matters: disposing first keeps new reloads from starting, and the empty task
      // then waits on the serial queue for one that is already running.
      bag = rx::DisposeBag();
      queue->sync([] {});
    }
  } watching{genericQueue, {}};
  // Subscribed before bindRelays() starts the loads, so that the first reload is not missed. The
  // items are read before the mutex is taken, which then covers only the push.
  adapter->reloadDataRelay.asObservable()
      .subscribe([&](bool animated) {
        std::vector<std::string> ids;
        for (const auto& item : adapter->items(S::currentMilestones)) ids.push_back(item.as<MilestoneViewModel>()->id);
        std::lock_guard lock(mutex);
        reloads.emplace_back(animated, ids);
      })
      .disposed(watching.bag);
  adapter->bindRelays();
  // Each poll releases the mutex again, so a reload can add its entry between two polls.
  ASSERT_TRUE(test::eventually([&] {
    std::lock_guard lock(mutex);
    return !reloads.empty();
  }));
  // Declared after watching and therefore released before its destructor runs. Otherwise a reload
  // waiting for the mutex would block the queue that the destructor waits for.
  std::lock_guard lock(mutex);
  EXPECT_FALSE(reloads[0].first);  // the first load is not animated
  EXPECT_EQ(reloads[0].second, std::vector<std::string>{"C"});
}

}  // namespace milestone_list_test
}  // namespace tavrine
