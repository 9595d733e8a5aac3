/*
 * Drives a HomeAdapter built on recorded fake services and a virtual clock, then checks the
 * applied snapshot, the relays and the order of service calls. The fixture's make() wires the
 * services to subjects and logs it owns, so a test pushes data in through those subjects and reads
 * the effects back from the logs. Inside the fixture tests the order is fixed: build the adapter,
 * attach recorders, configure the bindings, start the scheduler, push data, then advance the clock
 * far enough for the snapshot. The last two tests need no adapter and check the converter and the
 * project card directly.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"
#include "testsupport/RecordedValues.h"

namespace tavrine {
namespace home_adapter_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

OrganizationViewModel org(const std::string& id) {
  auto o = OrganizationViewModel::initEmpty();
  o.id = id;
  return o;
}

UserViewModel user(const std::string& id) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  return u;
}

// The name is derived from the id, so project("a") is "Project a", the text the order cards are
// later expected to show. It belongs to "o1", the organisation that Settings starts with.
ProjectViewModel project(const std::string& id) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = id;
  p.name = "Project " + id;
  p.organizationId = "o1";
  return p;
}

// Holds the user and the organisation in relays, so a new subscriber gets "u1" and "o1" at once
// and a test can switch either with accept(). The remaining streams never emit, so nothing that
// depends on them can fire during a test.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<OrganizationViewModel> selectedOrg{org("o1")};
  // The qualification is needed: inside the struct, plain user names this relay and hides the
  // function.
  rx::BehaviorRelay<UserViewModel> user{home_adapter_tests::user("u1")};
  rx::Observable<UserViewModel> signedInUser() const override { return user.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return selectedOrg.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return rx::Observable<ProjectViewModel>::never(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Grants everything except writing at organisation level, which is the one answer the tests vary.
struct Resolver : PermissionResolver {
  bool mayCreate = true;
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  // True only for the project type, a non-empty organisation id and mayCreate still set. With
  // mayCreate true, (project, "o1") gives true while (project, "") gives false. The flag is read
  // on each call, so changing it affects later questions but not a card already built.
  bool canWriteInOrg(EntityType type, const std::string& orgId) const override {
    return mayCreate && type == EntityType::project && !orgId.empty();
  }
};

using test::Recorded;

class HomeAdapterTest : public ::testing::Test {
 protected:
  // Builds an adapter whose services all capture this fixture, so the adapter must not outlive the
  // test. Several adapters made in one test share the same data source, subjects and logs, which
  // is why looping tests have to allow for what an earlier pass left behind.
  std::shared_ptr<HomeAdapter> make() {
    HomeAdapter::Services s;
    s.observeProjects = [this](const std::string& userId, const std::string& orgId) {
      // Logged when the service is called rather than when its result is subscribed, so loads
      // counts requests. An entry reads "u1/o1"; the task service below writes "tasks o1" into the
      // same list.
      loads.push_back(userId + "/" + orgId);
      return projects.asObservable();
    };
    s.saveProject = [this](const ProjectViewModel& p) {
      saved.push_back(p.id);
      // Without an override the save succeeds and echoes its input. saveResult is read at call
      // time, so a test can make saving fail after the adapter has been built.
      return saveResult ? *saveResult : rx::Single<ProjectViewModel>::just(p);
    };
    s.deleteProject = [this](const ProjectViewModel& p) {
      deleted.push_back(p.id);
      return rx::Single<ProjectViewModel>::just(p);
    };
    s.saveAllProjectsUnder = [this](const std::string& orgId, const std::vector<ProjectViewModel>& list) {
      stored[orgId] = list.size();
    };
    s.tasksOfOrganization = [this](const std::string& orgId) {
      loads.push_back("tasks " + orgId);
      return tasks.asObservable();
    };
    s.ordersOfOrganization = [this](const std::string&) { return orders.asObservable(); };
    s.saveSelectedOrganization = [this](const OrganizationViewModel& o) { events.push_back("select org " + o.id); };
    s.saveSelectedProject = [this](const ProjectViewModel& p) { events.push_back("select project '" + p.id + "'"); };
    s.permissionsChanged = [this] { return permissionsChanged.asObservable(); };
    s.workAfterOrgChange = [this](const OrganizationViewModel& o) {
      events.push_back("customer " + o.id);
      return rx::Observable<OrganizationViewModel>::just(o);
    };
    // The sign-out test advances 1900 and then 200 around this value, so the two have to change
    // together.
    s.signOutDelayMs = 2000;
    // Makes one account step that logs its name with the user's id and then succeeds or fails. The
    // log entry is written before the result is chosen, so a failing step still shows up in
    // events. The inner lambda copies name because it runs long after this call has returned.
    auto step = [this](const std::string& name) {
      return [this, name](const UserViewModel& u) {
        events.push_back(name + " " + u.id);
        // failing is compared when the step runs, so it may be set after make(). Left empty, it
        // matches none of the three step names and every step succeeds.
        return failing == name ? rx::Single<bool>::error(std::make_exception_ptr(std::runtime_error(name)))
                               : rx::Single<bool>::just(true);
      };
    };
    s.deleteUser = step("delete");
    s.anonymiseUser = step("anonymise");
    s.removeDeviceToken = step("token");
    s.resetLocalState = [this] { events.push_back("reset"); };
    s.signOut = [this] {
      events.push_back("sign out");
      return rx::Single<bool>::just(true);
    };
    // Both scheduler arguments receive the same virtual clock, so work queued through either one
    // moves only when the test drives that clock.
    auto a = std::make_shared<HomeAdapter>(scheduler, scheduler, settings, resolver, s);
    a->setDataSource(source);
    return a;
  }
  // The applied snapshot's items of a section; -1 before any snapshot.
  int itemCount(HomeSection section) {
    const auto snapshot = source->snapshot();
    // Separates a section missing from the snapshot (-1) from one that is present without items
    // (0). Tests rely on the difference: an expected 0 also proves that a snapshot was applied.
    if (!snapshot.indexOfSection(ui::AnyHashable(section))) return -1;
    return snapshot.numberOfItems(ui::AnyHashable(section));
  }

  std::shared_ptr<rx::TestScheduler> scheduler = rx::TestScheduler::make();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<ui::DiffableDataSource> source = std::make_shared<ui::DiffableDataSource>();
  // Replays nothing, so a list sent before the adapter has subscribed is lost. Tests therefore
  // start the scheduler first.
  rx::PublishSubject<std::vector<ProjectViewModel>> projects;
  // Tasks and orders start as empty lists that are replayed on subscription, so a test that sends
  // only projects still gets a complete dashboard.
  rx::BehaviorRelay<std::vector<TaskViewModel>> tasks{{}};
  rx::BehaviorRelay<std::vector<OrderViewModel>> orders{{}};
  rx::PublishSubject<bool> permissionsChanged;
  std::string failing;
  std::vector<std::string> events;
  std::optional<rx::Single<ProjectViewModel>> saveResult;
  // loads mixes project and task requests in call order; saved and deleted hold project ids.
  std::vector<std::string> loads, saved, deleted;
  std::map<std::string, size_t> stored;
};

TEST_F(HomeAdapterTest, WithoutProjectsTheNewProjectCardFollowsThePermission) {
  // Each pass builds a fresh adapter on the shared data source, and the flag is set before the
  // card is built because the card keeps the answer it was built with.
  for (bool mayCreate : {true, false}) {
    resolver->mayCreate = mayCreate;
    auto adapter = make();
    Recorded<bool> create(adapter->createNewProjectRelay.asObservable());
    adapter->configureBindings();
    scheduler->start();
    projects.onNext({});
    // 600 is long enough to pass the adapter's debounce, so the snapshot has been applied by the
    // time the checks run.
    scheduler->advanceBy(600);
    EXPECT_EQ(stored["o1"], 0u);
    ASSERT_EQ(itemCount(HomeSection::noProjectsAvailable), 1);
    EXPECT_EQ(itemCount(HomeSection::yourProjectsTitle), 0);
    const auto items = adapter->items(HomeSection::noProjectsAvailable);
    const auto* card = items.front().as<CreateProjectViewModel>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->createNewProjectImageName, mayCreate ? "icon_take_off" : "icon_not_permitted");
    EXPECT_EQ(card->shouldShowLetsGo, mayCreate);
    // Path {0, 0} is the section and item of the card for an empty project list. It highlights
    // only with the permission.
    EXPECT_EQ(adapter->shouldHighlightItem({0, 0}), mayCreate);
    adapter->didSelectItem({0, 0});
    // The tap is reported in both passes: the permission governs the image, the button and the
    // highlight, but not this signal.
    EXPECT_EQ(create.values.size(), 1u);
  }
}

TEST_F(HomeAdapterTest, ProjectCardsFollowTheListAndOpenTheirProject) {
  auto adapter = make();
  Recorded<bool> spinner(adapter->loadingSpinner.asObservable());
  Recorded<HomeProjectSelection> opened(adapter->selectedProjectRelay.asObservable());
  adapter->configureBindings();
  scheduler->start();
  auto a = project("a");
  // The blank count is the number that must come back as the card's unverifiedTranslationCount.
  a.blankCount = 4;
  projects.onNext({a, project("b")});
  projects.onNext({a, project("b"), project("c")});  // within the debounce: one snapshot
  // Still -1 because the clock has not moved: both lists are waiting in the debounce and no
  // snapshot has the section yet. After the wait only the second list counts, giving three cards.
  EXPECT_EQ(itemCount(HomeSection::projects), -1);
  scheduler->advanceBy(600);
  EXPECT_EQ(itemCount(HomeSection::projects), 3);
  EXPECT_EQ(itemCount(HomeSection::yourProjectsTitle), 1);
  EXPECT_EQ(itemCount(HomeSection::noProjectsAvailable), 0);
  EXPECT_EQ(adapter->availableProjects()[0].unverifiedTranslationCount, 4);
  // The spinner shows first and is hidden last; what happens in between is left open.
  EXPECT_EQ(spinner.values.front(), true);
  EXPECT_EQ(spinner.values.back(), false);

  // Section 1 is the heading, which does not highlight, and section 2 holds the cards.
  EXPECT_FALSE(adapter->shouldHighlightItem({1, 0}));
  EXPECT_TRUE(adapter->shouldHighlightItem({2, 1}));
  adapter->didSelectItem({2, 1});
  adapter->didSelectItem({2, 7});  // beyond the list
  adapter->didSelectItem({1, 0});  // the header
  // Of the three taps only the card at {2, 1} opens anything. Index 7 lies past the three cards
  // and must be ignored without reading beyond the list.
  ASSERT_EQ(opened.values.size(), 1u);
  EXPECT_EQ(opened.values[0].project.id, "b");
  EXPECT_FALSE(opened.values[0].openTranslationsForTask);
}

TEST_F(HomeAdapterTest, OrganisationComingBackAfterAnEmptyOneIsNotLoadedAgain) {
  auto adapter = make();
  adapter->configureBindings();
  scheduler->start();
  const auto first = settings->selectedOrg.value();
  const auto signedIn = settings->user.value();
  // The empty organisation must neither trigger a load of its own nor make the following "o1" look
  // new. Repeating the same user must not trigger one either.
  settings->selectedOrg.accept(org(""));
  settings->selectedOrg.accept(first);
  settings->user.accept(signedIn);
  scheduler->advanceBy(1);
  // One request for all four changes. No project list is sent in this test, so no "tasks o1" entry
  // appears: tasks are requested only after projects arrive.
  EXPECT_EQ(loads, std::vector<std::string>{"u1/o1"});
  settings->selectedOrg.accept(org("o2"));
  scheduler->advanceBy(1);
  EXPECT_EQ(loads, (std::vector<std::string>{"u1/o1", "u1/o2"}));
}

TEST_F(HomeAdapterTest, ProjectsFromTheFormAreSavedOrDeletedAndTheSaveReported) {
  auto adapter = make();
  Recorded<ProjectWriteResult> results(adapter->didFinishCreatingNewProject.asObservable());
  Recorded<std::exception_ptr> errors(adapter->errorAlert.asObservable());
  adapter->configureBindings();
  scheduler->start();
  // Wraps a project the way the form hands it over: type-erased data plus an entity type and a
  // mode. The mode alone decides here whether it is saved or deleted.
  auto payload = [](const ProjectViewModel& p, TransactionMode mode) {
    EntityPayload e;
    e.data = {ui::AnyHashable(p)};
    e.entityType = EntityType::project;
    e.transactionMode = mode;
    return e;
  };
  adapter->entityModificationSubject.onNext(payload(project("n"), TransactionMode::createOrUpdate));
  adapter->entityModificationSubject.onNext(payload(project("d"), TransactionMode::delete_));
  scheduler->advanceBy(10);
  EXPECT_EQ(saved, std::vector<std::string>{"n"});
  EXPECT_EQ(deleted, std::vector<std::string>{"d"});
  // Two payloads went in but only one result comes out, because a deletion is not reported as a
  // finished project.
  ASSERT_EQ(results.values.size(), 1u);
  EXPECT_EQ(std::get<ProjectViewModel>(results.values[0]).id, "n");

  // A failed save reaches both outputs: the result relay carries the exception in place of a
  // project, and errorAlert gets one entry. The earlier successful save added nothing to the
  // alerts, so the total is one.
  saveResult = rx::Single<ProjectViewModel>::error(std::make_exception_ptr(std::runtime_error("offline")));
  adapter->entityModificationSubject.onNext(payload(project("x"), TransactionMode::createOrUpdate));
  scheduler->advanceBy(10);
  ASSERT_EQ(results.values.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(results.values[1]));
  EXPECT_EQ(errors.values.size(), 1u);
}

// Job ids count up from "j0" because jobs are stored by id; equal ids would overwrite each other
// and two jobs of one assignee would count once.
TaskViewModel task(const std::string& id, const std::string& projectId,
                   std::vector<std::pair<std::string, bool>> jobs) {  // assignee, completed
  TaskViewModel t;
  t.id = id;
  t.name = "Task " + id;
  t.projectId = projectId;
  int n = 0;
  for (const auto& [assignee, done] : jobs) {
    TaskJobViewModel j;
    j.id = "j" + std::to_string(n++);
    j.assigneeId = assignee;
    if (done) j.completionDate = platform::docdb::Timestamp(10, 0);
    t.jobs[j.id] = j;
  }
  return t;
}

// Two languages, 12 keys and a fixed eta give the card values to check: numberOfLanguages,
// numberOfKeys and dueDate.
OrderViewModel order(const std::string& id, const std::string& projectId) {
  OrderViewModel o;
  o.id = id;
  o.projectId = projectId;
  o.keyCount = 12;
  o.requestedTranslations = {KnownLanguage::makeUnknown(), KnownLanguage::makeUnknown()};
  o.eta = platform::docdb::Timestamp(1'800'000'000, 0);
  return o;
}

TEST_F(HomeAdapterTest, TasksWithTheUsersOpenWorkAndOrdersInProgressGetCards) {
  auto adapter = make();
  Recorded<HomeProjectSelection> opened(adapter->selectedProjectRelay.asObservable());
  adapter->configureBindings();
  scheduler->start();
  projects.onNext({project("a")});
  auto closed = task("t0", "a", {{"u1", false}});
  closed.closedDate = platform::docdb::Timestamp(20, 0);
  // Only t1 and t4 survive. t0 is closed although its job is open, t2 has work for u2 alone, and
  // t3 is finished. t4 stays because a missing project does not remove a task.
  tasks.accept({closed, task("t1", "a", {{"u1", false}, {"u1", false}, {"u1", true}, {"u2", false}}),
                task("t2", "a", {{"u2", false}}), task("t3", "a", {{"u1", true}}), task("t4", "gone", {{"u1", false}})});
  scheduler->advanceBy(600);
  ASSERT_EQ(itemCount(HomeSection::tasks), 2);
  EXPECT_EQ(itemCount(HomeSection::yourTasksTitle), 1);
  EXPECT_EQ(adapter->availableTasks()[0].id, "t1");
  // t1 has four jobs; the finished one and the one of u2 drop out, leaving two.
  EXPECT_EQ(adapter->availableTasks()[0].remainingTranslationsCount, 2);
  // Without orders, neither the gap nor the heading.
  EXPECT_EQ(itemCount(HomeSection::separator2), 0);
  EXPECT_EQ(itemCount(HomeSection::pendingOrdersTitle), 0);

  // r2 points to a project that is not in the list. It still gets a card, with the placeholder
  // text as its project name.
  orders.accept({order("r1", "a"), order("r2", "elsewhere")});
  scheduler->advanceBy(600);
  ASSERT_EQ(itemCount(HomeSection::orders), 2);
  EXPECT_EQ(itemCount(HomeSection::separator2), 1);
  EXPECT_EQ(itemCount(HomeSection::pendingOrdersTitle), 1);
  const auto cards = adapter->availableOrders();
  EXPECT_EQ(cards[0].projectName, "Project a");
  EXPECT_EQ(cards[1].projectName, localized("not_available"));
  EXPECT_EQ(cards[0].numberOfLanguages, 2);
  EXPECT_EQ(cards[0].dueDate, platform::docdb::Timestamp(1'800'000'000, 0));

  // A task opens its project at the task's translations; one without its
  // project among the cards, and an order, open nothing.
  const int taskSection = static_cast<int>(HomeSection::tasks);
  // Index 0 is t1 in project "a", the only tap that opens something. Index 1 is t4, whose project
  // is not among the cards, and index 5 is past the end.
  adapter->didSelectItem({taskSection, 0});
  adapter->didSelectItem({taskSection, 1});
  adapter->didSelectItem({taskSection, 5});
  adapter->didSelectItem({static_cast<int>(HomeSection::orders), 0});
  // Highlighting does not look at whether the tap leads anywhere: t4 highlights although selecting
  // it opened nothing.
  EXPECT_TRUE(adapter->shouldHighlightItem({taskSection, 1}));
  ASSERT_EQ(opened.values.size(), 1u);
  EXPECT_EQ(opened.values[0].project.id, "a");
  ASSERT_TRUE(opened.values[0].openTranslationsForTask);
  EXPECT_EQ(opened.values[0].openTranslationsForTask->id, "t1");

  // Another organisation: the previous one's task changes no longer arrive.
  settings->selectedOrg.accept(org("o2"));
  // The switch to "o2" has to run before the next list is sent, since projects does not replay to
  // a stream that subscribes later.
  scheduler->advanceBy(1);
  // Even an empty project list makes the adapter ask for the organisation's tasks.
  projects.onNext({});
  scheduler->advanceBy(600);
  EXPECT_EQ(loads.back(), "tasks o2");
}

TEST_F(HomeAdapterTest, SwitchesPermissionsAndTheScreenShowingReachTheSettings) {
  auto adapter = make();
  Recorded<PermissionAwareEntity> permissions(adapter->userPermissionsRelay.asObservable());
  adapter->configureBindings();
  scheduler->start();
  projects.onNext({project("a")});
  scheduler->advanceBy(600);
  ASSERT_EQ(permissions.values.size(), 1u);
  EXPECT_EQ(permissions.values[0].permissions, (std::vector<Permission>{Permission::read, Permission::write,
                                                                        Permission::delete_}));
  adapter->switchOrgSubject.onNext(org("o1"));
  scheduler->advanceBy(1);
  // Home showing clears the project at once: a card picked next is not cleared after it.
  adapter->willDisplayHomeView.onNext(true);
  // Checked without advancing the clock, which is what proves that the clearing happens
  // synchronously.
  EXPECT_EQ(events.back(), "select project ''");
  // The same organisation again: stored, but neither reloaded nor its customer fetched again.
  EXPECT_EQ(events, (std::vector<std::string>{"customer o1", "select org o1", "select project ''"}));
  EXPECT_EQ(loads.size(), 2u);  // projects and tasks of o1

  // The card the applied snapshot shows, by the permission when it was built.
  auto shownCard = [this] {
    const auto snapshot = source->snapshot();
    const auto& ids = snapshot.itemIdentifiers(ui::AnyHashable(HomeSection::noProjectsAvailable));
    return ids.empty() ? std::optional<bool>() : ids.front().as<CreateProjectViewModel>()->shouldShowLetsGo;
  };
  resolver->mayCreate = false;
  projects.onNext({});
  scheduler->advanceBy(600);
  EXPECT_EQ(shownCard(), std::optional<bool>(false));
  // Changing the flag alone updates nothing; the card is rebuilt only when a signal counts. The
  // second signal does so without a new project list.
  resolver->mayCreate = true;
  permissionsChanged.onNext(true);  // the first signal is skipped
  scheduler->advanceBy(600);
  EXPECT_EQ(shownCard(), std::optional<bool>(false));
  permissionsChanged.onNext(true);
  scheduler->advanceBy(600);
  EXPECT_EQ(shownCard(), std::optional<bool>(true));
}

TEST_F(HomeAdapterTest, SignOutRunsItsStepsInOrderAndAFailedDeletionOnlyHidesTheSpinner) {
  // One way out of the account: how it starts, which step fails, and the exact log expected. The
  // last step also tells whether the sign-out was completed.
  struct Case {
    bool deletingAccount;
    std::string failing;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases{
      {false, "", {"token u1", "reset", "sign out"}},
      {true, "", {"delete u1", "anonymise u1", "token u1", "reset", "sign out"}},
      {true, "delete", {"delete u1"}},
      // The token's removal failing (its store unreachable) stops no sign-out.
      {false, "token", {"token u1", "reset", "sign out"}},
  };
  for (const auto& c : cases) {
    auto adapter = make();
    Recorded<bool> spinner(adapter->loadingSpinner.asObservable());
    adapter->configureBindings();
    scheduler->start();
    projects.onNext({project("a")});
    scheduler->advanceBy(600);
    // Starting up logs events and toggles the spinner too, so both records are emptied to leave
    // only what the sign-out causes.
    events.clear();
    spinner.values.clear();
    // Assigned on every pass, since the value of the previous case would otherwise carry over.
    failing = c.failing;
    if (c.deletingAccount)
      adapter->deleteAccountSubject.onNext(true);
    else
      adapter->signOut(false);
    scheduler->advanceBy(1900);
    EXPECT_TRUE(events.empty());  // nothing goes out before the wait
    // 1900 plus 200 passes the 2000 delay, after which all steps run within the same advance.
    scheduler->advanceBy(200);
    EXPECT_EQ(events, c.steps);
    EXPECT_EQ(spinner.values, (std::vector<bool>{true, false}));
    // The adapter lets go of its data source only when the sign-out went through; after the failed
    // deletion the screen must keep working.
    EXPECT_EQ(adapter->dataSource() == nullptr, c.steps.back() == "sign out");
  }
}

TEST(DashboardDataConverterTest, CardsKeepTheInputOrderAndTheirRules) {
  ProjectsTasksAndOrdersWithinOrg input;
  input.signedInUser = user("u1");
  input.projects = {project("a"), project("a2")};
  // The second project keeps the name "Project a2" while sharing the id, so the order's expected
  // "Project a" shows which of the two was used.
  input.projects[1].id = "a";  // the same id twice: the first one names the order's project
  auto closed = task("t0", "a", {{"u1", false}});
  closed.closedDate = platform::docdb::Timestamp(3, 0);
  input.allTasks = {closed, task("t1", "a", {{"u1", false}, {"u1", false}, {"u1", false}, {"u1", true}, {"u2", true}}),
                    task("t2", "a", {{"u2", false}})};
  input.allOrders = {order("r1", "a"), order("r2", "x")};
  const auto data = DashboardDataConverterImpl().convert(input);
  ASSERT_EQ(data.projects.size(), 2u);
  // The converter keeps all three tasks, closed and foreign ones included; leaving tasks out
  // happens before it is called. A closed task counts 0 even though u1 has an open job in it.
  ASSERT_EQ(data.tasks.size(), 3u);
  EXPECT_EQ(data.tasks[0].remainingTranslationsCount, 0);
  EXPECT_EQ(data.tasks[1].remainingTranslationsCount, 3);
  EXPECT_EQ(data.tasks[2].remainingTranslationsCount, 0);
  EXPECT_EQ(data.tasks[1].description, data.tasks[1].name);
  EXPECT_EQ(data.orders[0].projectName, "Project a");
  EXPECT_EQ(data.orders[1].projectName, localized("not_available"));
  EXPECT_EQ(data.orders[1].numberOfKeys, 12);
  // Empty input gives an empty dashboard rather than headings or placeholder cards.
  EXPECT_EQ(DashboardDataConverterImpl().convert({}), DashboardData{});
  auto later = data.orders[0];
  // The due date must take part in equality and in the hash, otherwise a card whose date alone
  // changed could pass for the old one.
  later.dueDate = platform::docdb::Timestamp(1'900'000'000, 0);
  EXPECT_NE(later, data.orders[0]);
  EXPECT_NE(std::hash<OrderOverviewViewModel>()(later), std::hash<OrderOverviewViewModel>()(data.orders[0]));
}

TEST(ProjectOverviewViewModelTest, TextsAndMilestonesOfTheCard) {
  auto p = project("a");
  auto milestone = [](std::string id, std::string name, MilestoneDesignation d) {
    ActiveMilestoneViewModel m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.designation = d;
    return m;
  };
  // m0 has no designation and is passed over. m1 is the first current one and wins over m2 despite
  // its blank name; the text then falls back to the placeholder instead of moving on to "Second
  // current".
  p.milestoneInfo = {milestone("m0", "Later", MilestoneDesignation::none), milestone("m1", "   ", MilestoneDesignation::current),
                     milestone("m2", "Second current", MilestoneDesignation::current),
                     milestone("m3", "Beta", MilestoneDesignation::next)};
  const auto card = ProjectOverviewViewModel::of(p);
  EXPECT_EQ(card.currentMilestoneId, "m1");
  EXPECT_EQ(card.currentMilestoneText(), localizedFormat("current_milestone_value", {localized("not_available")}));
  EXPECT_EQ(card.nextMilestoneText(), localizedFormat("next_milestone_value", {std::string("Beta")}));
  EXPECT_EQ(card.availableCountriesText(), localizedFormat("number_of_available_countries", {0}));
  auto other = card;
  // An id that the texts do not show still makes two cards unequal.
  other.nextMilestoneId = "m9";
  EXPECT_NE(other, card);
  EXPECT_TRUE(ProjectOverviewViewModel::of(project("b")).currentMilestoneId.empty());
}

}  // namespace home_adapter_tests
}  // namespace tavrine
