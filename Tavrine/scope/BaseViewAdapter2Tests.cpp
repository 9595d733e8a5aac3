/*
 * Drives the list view adapters with in-memory fakes for storage, settings and permissions, and
 * checks what reaches the data source, the relays and the provider. The fixture gives its adapter
 * an immediate scheduler, so the effects of a relay or subject are complete when the call returns
 * and the next line can assert on them. The concurrency tests build their own adapter on a serial
 * queue instead, read its state from the test thread while the queue changes it, and drain the
 * queue before the final checks. Subscriptions append to plain vectors, which serve as event logs.
 */
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/scope/BaseViewAdapter.h"
#include "Tavrine/scope/ListScope.h"
#include "Tavrine/scope/SelectionPayload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/StoredRecord.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "Tavrine/ui_kit/forms/MappedItem.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/lists/ListSections.h"

using namespace tavrine;
namespace rx = platform::rx;
namespace ui = platform::ui;

namespace {

using VmDb = StoredRecord<struct VmKind>;
struct Vm {
  using BackingDbModel = VmDb;
  std::string id;
  std::string name;
  int creationDate = 0;
  int modifiedDate = 0;
  bool isDeleted = false;
  // Carries over the id alone; name, dates and the deleted flag do not reach the record.
  VmDb toDbModel() const {
    VmDb r;
    r.id = id;
    return r;
  }
  // Flags a copy and leaves the original as it was; the string argument is ignored. The delete
  // test looks for this flag on the value that arrives in Provider::update.
  Vm markedDeleted(const std::string&) const {
    Vm c = *this;
    c.isDeleted = true;
    return c;
  }
  // Compares all fields, while the hash below uses the id alone. Equal values therefore hash
  // alike, and two versions of one record share a hash but compare unequal.
  bool operator==(const Vm&) const = default;
};
enum class TwoSections { header, rows };

}  // namespace

// The unnamed namespace is closed before this point because a template can be specialised only in
// a namespace that encloses it. The specialisation must also come before the first use of the hash
// for Vm.
template <>
struct std::hash<Vm> {
  std::size_t operator()(const Vm& v) const noexcept { return std::hash<std::string>()(v.id); }
};
template <>
struct tavrine::ViewSectionTraits<TwoSections> {
  // Section 1 is rows, so index path {1, n} stands for the nth record, counted from 0. The -1
  // below equals no result of sectionIndex, which gives 0 or 1 here, so there is no secondary
  // section.
  static constexpr int primarySelectableSection = 1;
  static constexpr int secondarySelectableSection = -1;
  // The order must agree with sectionIndex: header at 0, rows at 1.
  static constexpr std::array<TwoSections, 2> allCases() { return {TwoSections::header, TwoSections::rows}; }
  static constexpr int sectionIndex(TwoSections s) { return static_cast<int>(s); }
};

namespace {

// The base gets null for its four dependencies; save and update below answer from memory and touch
// none of them.
struct Provider : BaseProvider2<VmDb, Vm> {
  Provider() : BaseProvider2(nullptr, nullptr, nullptr, nullptr) {}
  // The first list logs successful saves. The second logs whatever is passed to update, since the
  // delete test expects a deletion to arrive as an update of a flagged record.
  std::vector<Vm> saved, deletedOnes;
  // While set, save emits this error and logs nothing; update ignores it.
  std::optional<std::exception_ptr> fail;
  DataEntityType dataEntityType() const override { return DataEntityType::tag; }
  std::optional<VmDb> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
    return std::nullopt;
  }
  rx::Observable<ViewModels> convert(const DbModels&) const override { return rx::Observable<ViewModels>::empty(); }
  rx::Single<Vm> save(const Vm& v) override {
    if (fail) return rx::Single<Vm>::error(*fail);
    saved.push_back(v);
    return rx::Single<Vm>::just(v);
  }
  rx::Single<Vm> update(const Vm& v) override {
    deletedOnes.push_back(v);
    return rx::Single<Vm>::just(v);
  }
};

UserViewModel userWithId(std::string id) {
  UserViewModel u;
  u.id = std::move(id);
  return u;
}
OrganizationViewModel orgWithId(std::string id) {
  OrganizationViewModel o;
  o.id = std::move(id);
  return o;
}

ProjectViewModel namedProject(std::string id, std::string name) {
  ProjectViewModel p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

// The observables emit their value on subscription, so with an immediate scheduler the adapter has
// its user, organization and project by the time bind() returns.
struct Settings : UserSettingsProvider {
  // Read when selectedProject() is called, so a change reaches later calls and not an observable
  // already handed out. The project map below stays at p1 whatever this holds.
  std::string projectId = "p1";
  rx::Observable<UserViewModel> signedInUser() const override { return rx::Observable<UserViewModel>::just(userWithId("u")); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return rx::Observable<OrganizationViewModel>::just(orgWithId("o"));
  }
  rx::Observable<ProjectViewModel> selectedProject() const override {
    return rx::Observable<ProjectViewModel>::just(namedProject(projectId, "P"));
  }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::just({{"o", orgWithId("o")}});
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({{"o", {namedProject("p1", "P")}}});
  }
};

struct Resolver : PermissionResolver {
  // The two write answers differ on purpose in the permission test: write access in the result
  // shows that the project was consulted, and its absence that the organization was.
  bool projectWrite = true, orgWrite = false;
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override {
    return projectWrite;
  }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return orgWrite; }
};

struct Adapter : BaseViewAdapter2<VmDb, Vm, TwoSections> {
  using BaseViewAdapter2::BaseViewAdapter2;
  // Records 1 and 3 hold the same two words in different order and case, and record 2 holds
  // neither, so a two-word search should find exactly two. Accepting a list here pushes it through
  // a live query as a fresh load.
  rx::BehaviorRelay<std::vector<Vm>> records{{{"1", "Alpha beta", 1, 1}, {"2", "Gamma", 1, 2}, {"3", "beta ALPHA", 1, 1}}};
  bool inspector = true;
  bool editsInInspectorOnMac() const override { return inspector; }
  EntityType entityType() const override { return EntityType::tag; }
  // The rows mirror filteredEntityList, so loads and searches show up in the item map and the
  // snapshot; the header is one constant string.
  std::vector<ui::AnyHashable> items(TwoSections s) override {
    std::vector<ui::AnyHashable> v;
    if (s == TwoSections::header) v.emplace_back(std::string("header"));
    else for (const auto& e : filteredEntityList) v.emplace_back(e);
    return v;
  }
  // Counts the queries still to fail. With 2, the next two calls return an error and the third
  // returns the live records.
  int queryFailuresLeft = 0;
  std::vector<bool> forcedRefreshes;
  rx::Observable<std::vector<Vm>> primaryQuery(bool forceRefresh) override {
    // Logged before the failure check, so failed queries appear in the list too.
    forcedRefreshes.push_back(forceRefresh);
    if (queryFailuresLeft > 0) {
      --queryFailuresLeft;
      // The failure travels inside the observable and is not thrown, so it arrives through the
      // subscription's error path.
      return rx::Observable<std::vector<Vm>>::error(std::make_exception_ptr(std::runtime_error("offline")));
    }
    return records.asObservable();
  }
};

struct Fixture : ::testing::Test {
  std::shared_ptr<Provider> provider = std::make_shared<Provider>();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  // Members are initialised in declaration order, so the scheduler, provider, settings and
  // resolver must stay above the adapter that is built from them.
  std::shared_ptr<Adapter> adapter = std::make_shared<Adapter>(now, now, provider, settings, resolver);
  std::vector<CellSelection> events;
  std::vector<bool> reloads;
  // The data source and both logging subscriptions are in place before bind(), so anything bind()
  // emits is logged as well.
  void SetUp() override {
    adapter->dataSource = std::make_shared<ui::DiffableDataSource>();
    adapter->selectionSubject.asObservable().subscribe([this](const CellSelection& c) { events.push_back(c); });
    adapter->reloadDataRelay.asObservable().subscribe([this](bool a) { reloads.push_back(a); });
    adapter->bind();
  }
};

}  // namespace

TEST_F(Fixture, LoadsSnapshotsSearchesAndResolvesPermissions) {
  adapter->loadEntities(false);
  // Sends the same three records through the query again; the second reload is the one expected to
  // be animated.
  adapter->records.accept(adapter->records.value());
  EXPECT_EQ(reloads, (std::vector<bool>{false, true}));  // the first list is not animated
  auto snap = adapter->dataSource.get()->snapshot();
  ASSERT_EQ(snap.numberOfSections(), 2);
  EXPECT_EQ(snap.numberOfItems(ui::AnyHashable(TwoSections::rows)), 3);
  // Paths are {section, item}, so {1, 2} is the third record in the rows section.
  EXPECT_EQ(adapter->indexPathToDataMapper().at({1, 2}), ui::AnyHashable(adapter->records.value()[2]));

  // Outer spaces, case and word order must not matter: this query finds "Alpha beta" and "beta
  // ALPHA" but not "Gamma".
  adapter->applyWithSearchQuery("  alpha BETA ");
  EXPECT_TRUE(adapter->isInSearchMode);
  EXPECT_EQ(adapter->filteredEntityList.size(), 2u);
  // A query of nothing but whitespace counts as no query, which ends search mode and brings back
  // all three records.
  adapter->applyWithSearchQuery(" \t ");
  EXPECT_FALSE(adapter->isInSearchMode);
  EXPECT_EQ(adapter->filteredEntityList.size(), 3u);

  EXPECT_TRUE(adapter->canUserEditEntity);
  // With an empty project the organization's rights apply, and the resolver refuses writing there,
  // so read alone remains. The call also updates the adapter's own edit flag and interaction
  // status, not just the returned value.
  auto perms = adapter->resolvePermissions("o", ProjectViewModel{});
  EXPECT_EQ(perms.permissions, (std::vector<Permission>{Permission::read}));
  EXPECT_FALSE(adapter->canUserEditEntity);
  EXPECT_EQ(adapter->interactionStatus, UserInteractionStatus::insufficientPermissions);
  EXPECT_EQ(perms.displayPurpose, PermissionAwareEntity::DisplayPurpose::inspect);
  // With a real project the project rights apply, and the one write answer grants both write and
  // delete.
  perms = adapter->resolvePermissions("o", namedProject("p1", "P"));
  EXPECT_EQ(perms.permissions, (std::vector<Permission>{Permission::read, Permission::write, Permission::delete_}));
}

// The cell providers read the item map on the GUI thread while reloads rebuild it on the
// generic scheduler: a mapped row stays mapped through every rebuild.
TEST_F(Fixture, CellsReadTheItemMapWhileReloadsRebuildIt) {
  // Only the first scheduler is a queue; the second stays immediate. Rebuilds thus run on the
  // queue while this thread keeps reading.
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.adapter.generic"));
  auto busy = std::make_shared<Adapter>(generic, now, provider, settings, resolver);
  busy->dataSource = std::make_shared<ui::DiffableDataSource>();
  // Set directly, without a load, so the three rows stay the same through all the rebuilds and {1,
  // 2} has no valid reason to be absent.
  busy->filteredEntityList = busy->records.value();
  busy->bind();
  busy->reloadDataRelay.accept(false);
  // Waits for the first rebuild. Without it, an early read could meet a map that was never filled
  // and count as missing.
  generic->queue()->sync([] {});
  int missing = 0;
  for (int i = 0; i < 300; ++i) {
    busy->reloadDataRelay.accept(true);
    // Alternates the full rebuild with a rebuild of one section, so both ways of updating the map
    // run against the reader.
    busy->reloadSectionsRelay.accept({{TwoSections::rows}, false});
    if (!detail::mappedItem(*busy, {1, 2})) ++missing;
  }
  std::atomic<bool> done{false};
  // The queue is serial, so this flag is set after the work queued before it, and reading goes on
  // until then. Capturing the local by reference is sound because the loop below does not end
  // before the block has run.
  generic->schedule([&done] { done = true; });
  while (!done.load())
    if (!detail::mappedItem(*busy, {1, 2})) ++missing;
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(detail::mappedItem(*busy, {1, 2}), ui::AnyHashable(busy->records.value()[2]));
}

// The cell providers read the selection, the workflow and the interaction status on the
// GUI thread while the generic scheduler selects, deselects and switches the workflow.
TEST_F(Fixture, CellsReadTheSelectionWhileTheQueueChangesIt) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.adapter.generic"));
  auto busy = std::make_shared<Adapter>(generic, now, provider, settings, resolver);
  // A separate copy gives the reading loop its ids without touching the adapter's own list.
  const auto rows = busy->records.value();
  busy->filteredEntityList = rows;
  busy->bind();
  // Queued blocks hold a weak pointer, so pending work does not keep the adapter alive.
  std::weak_ptr<Adapter> weak = busy;
  for (int i = 0; i < 600; ++i) {
    // Selects one row and deselects the next: for i = 0 that is record 1 on and record 2 off, for
    // i = 2 record 3 on and record 1 off.
    busy->didSelectOneItemRelay.accept({1, i % 3});
    busy->didDeselectOneItemRelay.accept({1, (i + 1) % 3});
    generic->schedule([weak, i] {
      // Odd rounds set selectEntity. The last round is 599, which is why the test ends by
      // expecting that workflow.
      if (auto a = weak.lock()) a->setWorkflow(i % 2 ? ViewWorkflow::selectEntity : ViewWorkflow::manageEntity);
    });
    // Built only to read the selection, workflow and status together, as a cell would; the value
    // itself is dropped.
    const UiState state{busy->activeItemIds->contains(rows[i % 3].id), busy->workflow_, busy->interactionStatus,
                        std::nullopt, true};
    (void)state;
  }
  std::atomic<bool> done{false};
  generic->schedule([&done] { done = true; });
  while (!done.load()) (void)busy->activeItemIds->contains(rows[2].id);
  for (const auto& id : busy->activeItemIds->ids()) EXPECT_TRUE(id == "1" || id == "2" || id == "3") << id;
  EXPECT_EQ(busy->workflow(), ViewWorkflow::selectEntity);
}

// A picker reads the chosen records on the GUI thread while loads replace the lists on the
// generic scheduler and a record moves from one list to the other (as a completed task does).
TEST_F(Fixture, PickersReadTheListsWhileLoadsReplaceThem) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.adapter.generic"));
  auto busy = std::make_shared<Adapter>(generic, now, provider, settings, resolver);
  busy->bind();
  busy->loadEntities(false);
  // Record 1 is part of each load, while record 2 exists only where the queued block below puts
  // it.
  for (const char* id : {"1", "2"}) busy->activeItemIds->add(id);
  // Lengths change from load to load, so each one frees the storage a reader may still be in.
  auto load = [](int n) {
    // load(2) gives 3 records and load(40) gives 41. The filler ids are never active, so they
    // change the length of the list but not the choice.
    std::vector<Vm> list{{"1", "Loaded", 1, 1}};
    for (int i = 0; i < n; ++i) list.push_back({"x" + std::to_string(i), "Other", 1, 1});
    return list;
  };
  std::weak_ptr<Adapter> weak = busy;
  // The first counter is reset before a read and shows how often record 1 was chosen in it. The
  // second adds up over the whole test the reads that saw record 2 more than once.
  int ones = 0, twice = 0;
  auto read = [&] {
    const auto chosen = selectedEntities(*busy);
    for (const auto& e : chosen) ones += e.id == "1";
    twice += std::count_if(chosen.begin(), chosen.end(), [](const Vm& e) { return e.id == "2"; }) > 1;
  };
  for (int i = 0; i < 600; ++i) {
    busy->records.accept(load(i % 2 ? 2 : 40));
    generic->schedule([weak, i] {
      auto a = weak.lock();
      if (!a) return;
      // Takes both lists, edits them and hands both back in one call. Storing them one after the
      // other would let a reader see record 2 in both lists, or in neither, halfway through the
      // move.
      auto lists = a->entityLists();
      // Record 2 is erased from both lists because either may hold it: round 0 puts it in the
      // secondary list and round 1 moves it to the primary one.
      std::erase_if(lists.primary, [](const Vm& e) { return e.id == "2"; });
      std::erase_if(lists.secondary, [](const Vm& e) { return e.id == "2"; });
      (i % 2 ? lists.primary : lists.secondary).push_back({"2", "Moving", 1, 1});
      // Adds between 0 and 6 finished records, which varies the secondary list's length as well.
      for (int k = 0; k < i % 7; ++k) lists.secondary.push_back({"s" + std::to_string(k), "Done", 1, 1});
      a->setEntityLists(std::move(lists.primary), std::move(lists.secondary));
    });
    ones = 0;
    read();
    // An upper bound only, because a read may come before the first load has been delivered and
    // find nothing.
    EXPECT_LE(ones, 1);
  }
  std::atomic<bool> done{false};
  generic->schedule([&done] { done = true; });
  while (!done.load()) read();
  EXPECT_EQ(twice, 0);
  // The queue has drained, so the last load is in place and record 1 must now be found exactly
  // once.
  ones = 0;
  read();
  EXPECT_EQ(ones, 1);
}

TEST_F(Fixture, AFailedQueryReachesTheScreenAndARetryReplacesTheSubscription) {
  std::vector<std::string> failures;
  adapter->queryFailed().asObservable().subscribe([&](const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      failures.push_back(x.what());
    }
  });
  // Two failures use up the first load and the first retry; both must be reported, and neither may
  // cause a reload.
  adapter->queryFailuresLeft = 2;
  adapter->loadEntities(false);
  adapter->didTapResync();
  EXPECT_EQ(failures, (std::vector<std::string>{"offline", "offline"}));
  EXPECT_TRUE(reloads.empty());

  adapter->didTapResync();
  adapter->didTapResync();  // a second retry must not leave two live subscriptions
  // The first load passes on its own argument, while a retry always asks for a forced refresh.
  EXPECT_EQ(adapter->forcedRefreshes, (std::vector<bool>{false, true, true, true}));
  // Dropping the reloads of the two successful retries leaves a clean log. One accepted list must
  // then give one entry; a leftover subscription would give two.
  reloads.clear();
  adapter->records.accept(adapter->records.value());
  EXPECT_EQ(reloads, (std::vector<bool>{true}));
  EXPECT_EQ(failures.size(), 2u);
}

TEST_F(Fixture, SelectionFollowsSectionsWorkflowsAndRestoration) {
  adapter->loadEntities(false);
  adapter->selectItem({0, 0});  // not a selectable section
  adapter->selectItem({1, 9});  // beyond the list
  EXPECT_TRUE(events.empty());
  // In this workflow a selection must also set the filtering method to doesHave and ask for the
  // filter to be applied, once per tap.
  adapter->setWorkflow(ViewWorkflow::filterCreation);
  int applies = 0;
  adapter->autoApplyFilter.asObservable().subscribe([&](bool) { ++applies; });
  adapter->collectionViewDidSelectItem({1, 1});
  EXPECT_TRUE(adapter->activeItemIds->contains("2"));
  EXPECT_EQ(adapter->filteringMethodRelay.value(), FilteringMethod::doesHave);
  EXPECT_EQ(applies, 1);
  ASSERT_EQ(events.size(), 1u);
  // A tap by the user carries the whole record as payload, unlike the restored selections further
  // down.
  EXPECT_EQ(*events[0].payload, ui::AnyHashable(adapter->filteredEntityList[1]));
  EXPECT_TRUE(adapter->canSelectItem({1, 0}));
  EXPECT_FALSE(adapter->canSelectItem({0, 0}));

  // Clearing must reset the filtering method along with the ids, so that no filter is left in
  // force with nothing chosen.
  adapter->didSelectAllOrNoneAction(AllOrNoneAction::clear);
  EXPECT_EQ(adapter->filteringMethodRelay.value(), FilteringMethod::none);
  EXPECT_TRUE(adapter->activeItemIds->empty());

  events.clear();
  // This flag arms the restoration. It is not lowered again before the second request below, so
  // that request must emit nothing.
  adapter->areSelectionsRestored = false;
  adapter->indexPathsToRestoreSelections = {{1, 2}, {1, 0}};
  adapter->viewRestorationRelay.accept(true);
  ASSERT_EQ(events.size(), 2u);
  // The paths were given as {1, 2} and {1, 0} but must come out in ascending order, marked
  // programmatic and without a payload.
  EXPECT_EQ(events[0].indexPath, (ui::IndexPath{1, 0}));
  EXPECT_EQ(events[0].selectionStyle, SelectionStyle::programmatic);
  EXPECT_FALSE(events[0].payload);
  adapter->indexPathsToRestoreSelections = {{1, 1}};
  adapter->viewRestorationRelay.accept(true);  // restored once per request
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Fixture, ChangeMessagesSaveDeleteAndReportToTheScreen) {
  std::vector<std::optional<Vm>> opened;
  std::vector<std::string> deletedIds;
  adapter->didIndicateToCreateOrEditEntity.asObservable().subscribe([&](const EntityInView<Vm>& e) { opened.push_back(e.entity); });
  adapter->deleteEntityProcessed().asObservable().subscribe([&](const std::string& id) { deletedIds.push_back(id); });
  // Wraps a record in the payload form that other screens send; the mode and the ephemeral flag
  // decide what the adapter does with it.
  auto message = [](Vm v, TransactionMode mode, bool ephemeral = false) {
    return EntityPayload{{ui::AnyHashable(v)}, EntityType::tag, FilteringMethod::none, std::nullopt,
                         WizardStep::notAStep, NavigationIntent::notApplicable, mode, ephemeral};
  };
  // An ephemeral record is kept in the relay and must not reach the provider.
  adapter->entityModificationSubject.onNext(message({"9", "New", 5, 5}, TransactionMode::createOrUpdate, true));
  EXPECT_TRUE(provider->saved.empty());
  EXPECT_EQ(adapter->ephemeralEntityRelay.value()->id, "9");
  adapter->entityModificationSubject.onNext(message({"9", "New", 5, 5}, TransactionMode::create));
  EXPECT_TRUE(provider->saved.empty());  // create and update are ignored
  // This record has equal creation and modification dates (5 and 5), while record 2 below has 1
  // and 2. The first must open the editor and the second must not.
  adapter->entityModificationSubject.onNext(message({"9", "New", 5, 5}, TransactionMode::createOrUpdate));
  ASSERT_EQ(provider->saved.size(), 1u);
  EXPECT_EQ(opened.size(), 1u);  // created: the screen opens its editor
  adapter->entityModificationSubject.onNext(message({"2", "Gamma", 1, 2}, TransactionMode::createOrUpdate));
  EXPECT_EQ(opened.size(), 1u);  // updated: nothing to open
  // Deletion arrives at the provider as an update of a copy flagged as deleted, and the id is then
  // reported to the screen.
  adapter->entityModificationSubject.onNext(message({"2", "Gamma", 1, 2}, TransactionMode::delete_));
  ASSERT_EQ(provider->deletedOnes.size(), 1u);
  EXPECT_TRUE(provider->deletedOnes[0].isDeleted);
  EXPECT_EQ(deletedIds, (std::vector<std::string>{"2"}));
  EXPECT_TRUE(adapter->userModifiedEntity);
  adapter->entityModificationSubject.onNext(EntityPayload{});  // empty data: ignored

  std::vector<std::exception_ptr> errors;
  adapter->errorAlerts.asObservable().subscribe([&](std::exception_ptr e) { errors.push_back(e); });
  // Set only now, so the saves above succeed and this last one alone ends in errorAlerts.
  provider->fail = std::make_exception_ptr(std::runtime_error("offline"));
  adapter->entityModificationSubject.onNext(message({"3", "x", 1, 1}, TransactionMode::createOrUpdate));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Fixture, RowRequestsRouteByRecordTypeAlone) {
  std::vector<std::string> selected, edited, deleted, actions;
  adapter->didIndicateToSelectEntity.asObservable().subscribe([&](const Vm& v) { selected.push_back(v.id); });
  adapter->didIndicateToCreateOrEditEntity.asObservable().subscribe(
      [&](const EntityInView<Vm>& e) { edited.push_back(e.entity ? e.entity->id : "none"); });
  adapter->didIndicateToDeleteEntity.asObservable().subscribe(
      [&](const EntityInView<Vm>& e) { deleted.push_back(e.entity->id); });
  adapter->didIndicateToPresentActionsOnEntity.asObservable().subscribe(
      [&](const EntityInView<Vm>& e) { actions.push_back(e.entity->id); });
  // Calls go through the delegate interface, where records are type-erased, so the adapter has to
  // check the held type at run time.
  EntityInteractionDelegate2& rows = *adapter;
  const Vm vm{"7", "Seven"};
  // The kind argument changes nothing; a record of another type is dropped.
  for (EntityType type : {EntityType::tag, EntityType::task}) {
    rows.didSelectEntity(ui::AnyHashable(vm), type);
    rows.didRequestToEditEntity(ui::AnyHashable(vm), type);
    rows.didRequestToDeleteEntity(ui::AnyHashable(vm), type);
    rows.didRequestActionsOnEntity(ui::AnyHashable(vm), type, nullptr);
    // A request to remove must leave all four logs as they are.
    rows.didRequestToRemoveEntity(ui::AnyHashable(vm), type);
  }
  rows.didSelectViewModel(ui::AnyHashable(vm));
  const ui::AnyHashable notAVm(std::string("a task"));
  rows.didSelectEntity(notAVm, EntityType::task);
  rows.didRequestToEditEntity(notAVm, EntityType::task);
  rows.didRequestToDeleteEntity(notAVm, EntityType::task);
  rows.didRequestActionsOnEntity(notAVm, EntityType::task, nullptr);
  // Two selections come from the loop and the third from didSelectViewModel; the other three logs
  // have just the loop's two.
  EXPECT_EQ(selected, (std::vector<std::string>{"7", "7", "7"}));
  EXPECT_EQ(edited, (std::vector<std::string>{"7", "7"}));
  EXPECT_EQ(deleted, (std::vector<std::string>{"7", "7"}));
  EXPECT_EQ(actions, (std::vector<std::string>{"7", "7"}));
}

namespace {

// The orders list: four sections, items in the first and the last two.
struct OrdersAdapter : BaseViewAdapter2<VmDb, Vm, ManageOrdersSection> {
  using BaseViewAdapter2::BaseViewAdapter2;
  // Section 1 has no entry here. The items below sit in sections 0, 2 and 3.
  std::map<ManageOrdersSection, std::vector<std::string>> shown{
      {ManageOrdersSection::currentOrders, {"o1", "o2"}},
      {ManageOrdersSection::completedOrdersTitle, {"title"}},
      {ManageOrdersSection::completedOrders, {"o3", "o4", "o5"}}};
  std::vector<ui::AnyHashable> items(ManageOrdersSection s) override {
    std::vector<ui::AnyHashable> v;
    // The lookup inserts an empty list for a section without an entry, so section 1 yields no
    // items instead of failing.
    for (const auto& id : shown[s]) v.emplace_back(id);
    return v;
  }
};

}  // namespace

TEST_F(Fixture, SectionReloadsTouchOnlyTheirSectionsAndKeepDeclarationOrder) {
  auto orders = std::make_shared<OrdersAdapter>(now, now, provider, settings, resolver);
  orders->dataSource = std::make_shared<ui::DiffableDataSource>();
  orders->bind();
  orders->reloadDataRelay.accept(false);
  ASSERT_EQ(orders->dataSource.get()->snapshot().numberOfSections(), 4);  // the empty second section too
  // Two, one and three items make six; the empty section adds none.
  EXPECT_EQ(orders->indexPathToDataMapper().size(), 6u);

  // A changed item in section 0 stays as mapped while only section 2 is reloaded.
  orders->shown[ManageOrdersSection::currentOrders] = {"changed"};
  orders->shown[ManageOrdersSection::completedOrdersTitle] = {};
  orders->reloadSectionRelay.accept(ManageOrdersSection::completedOrdersTitle);
  // Section 2 lost its only item, so its path must go. Path {0, 1} must still give "o2", although
  // section 0 now has a single new item waiting to be shown.
  EXPECT_FALSE(orders->indexPathToDataMapper().contains({2, 0}));
  EXPECT_EQ(*orders->indexPathToDataMapper().at({0, 1}).as<std::string>(), "o2");
  EXPECT_EQ(orders->dataSource.get()->snapshot().numberOfSections(), 4);

  orders->shown[ManageOrdersSection::completedOrders] = {"o6"};
  // Both sections shrink, from two items to one and from three to one. The paths past the new
  // ends, {0, 1} and {3, 1}, must not linger in the map.
  orders->reloadSectionsRelay.accept({{ManageOrdersSection::currentOrders, ManageOrdersSection::completedOrders}, false});
  EXPECT_EQ(*orders->indexPathToDataMapper().at({0, 0}).as<std::string>(), "changed");
  EXPECT_FALSE(orders->indexPathToDataMapper().contains({0, 1}));
  EXPECT_FALSE(orders->indexPathToDataMapper().contains({3, 1}));
  const auto sections = orders->dataSource.get()->snapshot().sectionIdentifiers();
  ASSERT_EQ(sections.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*sections[static_cast<std::size_t>(i)].as<ManageOrdersSection>(), static_cast<ManageOrdersSection>(i));
  // Only the section number is compared; item 7 counts as inside section 2, which has no items at
  // this point.
  EXPECT_TRUE(OrdersAdapter::isIndexPathInSection({2, 7}, 2));
  EXPECT_FALSE(OrdersAdapter::isIndexPathInSection({4, 0}, 3));
  EXPECT_TRUE(OrdersAdapter::isIndexPathInFirstSection({0, 3}));
}

TEST_F(Fixture, TheSelectionPayloadCarriesTheChoiceAndItsContext) {
  adapter->loadEntities(false);
  // Nothing chosen: still a payload, empty and not ephemeral.
  auto none = makeEntityPayload(*adapter, NavigationIntent::goForward);
  EXPECT_TRUE(none.data.empty());
  EXPECT_FALSE(none.isEphemeralEntity);
  EXPECT_EQ(none.entityType, EntityType::tag);
  EXPECT_EQ(none.transactionMode, TransactionMode::createOrUpdate);

  // Primary list order, then the secondary list; an id of no entity adds nothing; a
  // search that hides a chosen entity keeps it chosen.
  adapter->setSecondaryEntities({{"9", "Prebuilt", 1, 1}});
  // Added in the order 3, 1, 9, yet the payload must read 1, 3, 9, because it follows the lists
  // and not the order of choosing.
  for (const char* id : {"3", "1", "9", "gone"}) adapter->activeItemIds->add(id);
  // Matches record 2 alone, so none of the chosen primary records is visible when the payload is
  // made.
  adapter->applyWithSearchQuery("gamma");
  adapter->filteringMethodRelay.accept(FilteringMethod::doesNotHave);
  adapter->wizardStep = WizardStep::selectScope;
  adapter->dataSelectionRequester = ui::AnyHashable(std::string("task form"));
  auto chosen = makeEntityPayload(*adapter, NavigationIntent::notApplicable);
  ASSERT_EQ(chosen.data.size(), 3u);
  EXPECT_EQ(chosen.data[0].as<Vm>()->id, "1");
  EXPECT_EQ(chosen.data[1].as<Vm>()->id, "3");
  EXPECT_EQ(chosen.data[2].as<Vm>()->id, "9");
  EXPECT_EQ(chosen.filteringMethod, FilteringMethod::doesNotHave);
  EXPECT_EQ(chosen.wizardStep, WizardStep::selectScope);
  EXPECT_EQ(chosen.navigationIntent, NavigationIntent::notApplicable);
  EXPECT_EQ(chosen.requester, ui::AnyHashable(std::string("task form")));

  // An ephemeral entity stands alone, whatever else is active.
  adapter->ephemeralEntityRelay.accept(Vm{"e", "One-time", 1, 1});
  auto ephemeral = makeEntityPayload(*adapter, NavigationIntent::goForward);
  ASSERT_EQ(ephemeral.data.size(), 1u);
  EXPECT_EQ(ephemeral.data[0].as<Vm>()->id, "e");
  EXPECT_TRUE(ephemeral.isEphemeralEntity);
}

namespace {
// Replaces the fixed project with a relay, so a test can switch projects while a subscription is
// live.
struct MovingSettings : Settings {
  rx::BehaviorRelay<ProjectViewModel> project{namedProject("p1", "P")};
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
};
}  // namespace

// A list's scope follows the selected project while the list lives, and lets
// go of it with the list's bag: nothing of a closed list is kept or woken.
TEST(ListScope, EndsWithTheListsBag) {
  auto settings = std::make_shared<MovingSettings>();
  // Shared so that its use count reveals whether anything still holds the hook that captured it.
  auto calls = std::make_shared<int>(0);
  ListScopeHooks hooks;
  hooks.setSignedInUser = [](const UserViewModel&) { return true; };
  hooks.deeplink = [] { return std::optional<std::pair<std::string, std::string>>(); };
  hooks.scopeChanged = [calls](const OrganizationViewModel&, const ProjectViewModel&) { ++*calls; };
  auto bag = std::make_unique<rx::DisposeBag>();
  // The hooks are moved in. A copy would leave the local object holding its own reference to the
  // counter, and the use count at the end could not fall to 1.
  bindListScope(settings, std::make_shared<Resolver>(), rx::ImmediateScheduler::instance(), std::move(hooks), *bag);
  // Binding alone must report the scope once, before any project change.
  EXPECT_EQ(*calls, 1);
  settings->project.accept(namedProject("p2", "Q"));
  EXPECT_EQ(*calls, 2);

  // Destroying the bag disposes the subscriptions in it; the next project change must then go
  // unheard.
  bag.reset();
  settings->project.accept(namedProject("p3", "R"));
  EXPECT_EQ(*calls, 2);
  EXPECT_EQ(calls.use_count(), 1) << "the hooks are still held";
}


namespace {
// A row's form of a record, with its selection state beside it.
struct Stateful {
  Vm entity;
  bool selected = false;
  bool operator==(const Stateful&) const = default;
};
}  // namespace
template <>
struct std::hash<Stateful> {
  // Leaves out the selected flag, so a row keeps its hash when it is selected or deselected, while
  // equality still tells the two states apart.
  std::size_t operator()(const Stateful& s) const noexcept { return std::hash<Vm>()(s.entity); }
};

namespace {
struct OldProvider : BaseProvider<Vm> {
  OldProvider() : BaseProvider(nullptr) {}
  int saves = 0;
  rx::Single<Vm> save(const Vm& v) override {
    ++saves;
    return rx::Single<Vm>::just(v);
  }
};
struct OldAdapter : BaseViewAdapter<Vm, Stateful, TwoSections> {
  using BaseViewAdapter::BaseViewAdapter;
  std::vector<ui::IndexPath> selected;
  // Only logs the path, which shows that the base passes selection on to this override.
  void selectItem(ui::IndexPath p) override { selected.push_back(p); }
  // Returns selected as true, whereas the field defaults to false, so the test can tell that a row
  // was made here.
  std::optional<Stateful> statefulForm(const Vm& v) const override { return Stateful{v, true}; }
};
}  // namespace

TEST_F(Fixture, OlderAdapterScopesByProjectAndLeavesSelectionToItsSubclass) {
  auto old = std::make_shared<OldProvider>();
  auto a = std::make_shared<OldAdapter>(now, now, old, settings, resolver);
  a->bind();
  EXPECT_EQ(a->currentProject.id, "p1");
  // Read, write and delete, obtained for project p1 from bind() alone.
  EXPECT_EQ(a->userPermissions.permissions.size(), 3u);
  a->setWorkflow(ViewWorkflow::taskCreation);
  int applies = 0;
  a->autoApplyFilter.asObservable().subscribe([&](bool) { ++applies; });
  a->didSelectOneItemRelay.accept({1, 0});
  EXPECT_EQ(a->selected.size(), 1u);
  EXPECT_EQ(applies, 1);
  std::optional<Stateful> row;
  a->didIndicateToCreateEphemeralEntity.asObservable().subscribe([&](const EntityInView<Stateful>& e) { row = e.entity; });
  // Marked ephemeral, so it is kept for the request below, which must hand it out as a row and not
  // as a bare record.
  a->entityModificationSubject.onNext({{ui::AnyHashable(Vm{"5", "E"})}, EntityType::thread, FilteringMethod::none,
                                       std::nullopt, WizardStep::notAStep, NavigationIntent::notApplicable,
                                       TransactionMode::createOrUpdate, true});
  a->didRequestToCreateEphemeralEntity();
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->selected);
  a->entityModificationSubject.onNext({{ui::AnyHashable(Vm{"5", "E"})}, EntityType::thread, FilteringMethod::none,
                                       std::nullopt, WizardStep::notAStep, NavigationIntent::notApplicable,
                                       TransactionMode::createOrUpdate, false});
  // Two messages were sent and one save is counted, so the ephemeral one never reached the
  // provider.
  EXPECT_EQ(old->saves, 1);
}
