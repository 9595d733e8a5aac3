/*
 * Drives HomeAdapter from its inputs to its outputs: fake settings, a fake permission resolver and
 * recording services go in, and the applied snapshot, the relays and the recorded calls are read
 * back. The fixture hands the adapter one TestScheduler for both of its schedulers, so a test
 * moves the debounce and the hand-overs between schedulers along with advanceBy. Recorders have to
 * be attached before configureBindings, because the relays do not replay what they sent earlier.
 * The last test needs no adapter and checks a project card alone.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/home/HomeAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {
namespace {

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

// The organisation is fixed to "o1", the one Settings starts with, so these projects belong to the
// organisation the adapter loads first.
ProjectViewModel project(const std::string& id) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = id;
  p.name = "Project " + id;
  p.organizationId = "o1";
  return p;
}

// Both relays hold a current value, so a subscriber gets organisation "o1" and user "u1" at once,
// and a test can replace either with accept. The streams that never emit are ones the adapter does
// not subscribe to.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<OrganizationViewModel> selectedOrg{org("o1")};
  // The qualified name is needed: inside the struct, plain user means this member and not the
  // helper function.
  rx::BehaviorRelay<UserViewModel> user{tavrine::user("u1")};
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

struct Resolver : PermissionResolver {
  bool mayCreate = true;
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  // Writing is granted for projects only, and only in an organisation with an id. The flag is read
  // at each call, so what counts is its value when the adapter asks.
  bool canWriteInOrg(EntityType type, const std::string& orgId) const override {
    return mayCreate && type == EntityType::project && !orgId.empty();
  }
};

// Collects what a stream emits for as long as the object lives. The callback keeps the address of
// this object, so a Recorded has to stay where it was built and must not be copied or moved.
template <class T>
struct Recorded {
  explicit Recorded(const rx::Observable<T>& stream)
      : subscription(stream.subscribe([this](const T& v) { values.push_back(v); })) {}
  ~Recorded() { subscription.dispose(); }
  // Has to stay declared ahead of subscription: members are initialised in declaration order, and
  // a stream that emits during subscribe already pushes into this vector.
  std::vector<T> values;
  rx::Disposable subscription;
};

class HomeAdapterTest : public ::testing::Test {
 protected:
  // Services not set here stay empty functions, and the adapter does without them: tasks and
  // orders, for example, then come as one empty list each.
  std::shared_ptr<HomeAdapter> make() {
    HomeAdapter::Services s;
    s.observeProjects = [this](const std::string& userId, const std::string& orgId) {
      loads.push_back(userId + "/" + orgId);
      return projects.asObservable();
    };
    s.saveProject = [this](const ProjectViewModel& p) {
      saved.push_back(p.id);
      // saveResult is looked at when a save arrives, so a test can make later saves fail on an
      // adapter that is already bound.
      return saveResult ? *saveResult : rx::Single<ProjectViewModel>::just(p);
    };
    s.deleteProject = [this](const ProjectViewModel& p) {
      deleted.push_back(p.id);
      return rx::Single<ProjectViewModel>::just(p);
    };
    s.saveAllProjectsUnder = [this](const std::string& orgId, const std::vector<ProjectViewModel>& list) {
      stored[orgId] = list.size();
    };
    auto a = std::make_shared<HomeAdapter>(scheduler, scheduler, settings, resolver, s);
    a->setDataSource(source);
    return a;
  }
  // The applied snapshot's items of a section; -1 before any snapshot.
  int itemCount(HomeSection section) {
    const auto snapshot = source->snapshot();
    if (!snapshot.indexOfSection(ui::AnyHashable(section))) return -1;
    return snapshot.numberOfItems(ui::AnyHashable(section));
  }

  std::shared_ptr<rx::TestScheduler> scheduler = rx::TestScheduler::make();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<ui::DiffableDataSource> source = std::make_shared<ui::DiffableDataSource>();
  // Handed out for whichever organisation is loaded. Being a publish subject, it keeps nothing: a
  // list sent while no load is subscribed is lost.
  rx::PublishSubject<std::vector<ProjectViewModel>> projects;
  std::optional<rx::Single<ProjectViewModel>> saveResult;
  std::vector<std::string> loads, saved, deleted;
  std::map<std::string, size_t> stored;
};

TEST_F(HomeAdapterTest, WithoutProjectsTheNewProjectCardFollowsThePermission) {
  // Both rounds share the fixture, so the second adapter draws into the source the first one
  // filled. The recorder is declared after the adapter and therefore goes first at the end of a
  // round.
  for (bool mayCreate : {true, false}) {
    resolver->mayCreate = mayCreate;
    auto adapter = make();
    Recorded<bool> create(adapter->createNewProjectRelay.asObservable());
    adapter->configureBindings();
    scheduler->start();
    projects.onNext({});
    // 600 passes the 500 ms for which the adapter debounces reload requests; with less, no new
    // snapshot would be applied yet.
    scheduler->advanceBy(600);
    EXPECT_EQ(stored["o1"], 0u);
    ASSERT_EQ(itemCount(HomeSection::noProjectsAvailable), 1);
    EXPECT_EQ(itemCount(HomeSection::yourProjectsTitle), 0);
    const auto items = adapter->items(HomeSection::noProjectsAvailable);
    const auto* card = items.front().as<CreateProjectViewModel>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->createNewProjectImageName, mayCreate ? "icon_take_off" : "icon_not_permitted");
    EXPECT_EQ(card->shouldShowLetsGo, mayCreate);
    EXPECT_EQ(adapter->shouldHighlightItem({0, 0}), mayCreate);
    // The tap is reported in both rounds: the permission decides the card's contents and its
    // highlight, not whether the relay fires.
    adapter->didSelectItem({0, 0});
    EXPECT_EQ(create.values.size(), 1u);
  }
}

TEST_F(HomeAdapterTest, ProjectCardsFollowTheListAndOpenTheirProject) {
  auto adapter = make();
  Recorded<bool> spinner(adapter->loadingSpinner.asObservable());
  Recorded<ProjectViewModel> opened(adapter->selectedProjectRelay.asObservable());
  adapter->configureBindings();
  scheduler->start();
  auto a = project("a");
  // Comes back below as unverifiedTranslationCount of the first card.
  a.blankCount = 4;
  projects.onNext({a, project("b")});
  projects.onNext({a, project("b"), project("c")});  // within the debounce: one snapshot
  EXPECT_EQ(itemCount(HomeSection::projects), -1);
  scheduler->advanceBy(600);
  EXPECT_EQ(itemCount(HomeSection::projects), 3);
  EXPECT_EQ(itemCount(HomeSection::yourProjectsTitle), 1);
  EXPECT_EQ(itemCount(HomeSection::noProjectsAvailable), 0);
  EXPECT_EQ(adapter->availableProjects()[0].unverifiedTranslationCount, 4);
  // The membership event raises the spinner before anything has loaded, and storing the first data
  // lowers it.
  EXPECT_EQ(spinner.values.front(), true);
  EXPECT_EQ(spinner.values.back(), false);

  // Paths are {section, item}: section 1 is the title, which does not react, and section 2 holds
  // the projects, so {2, 1} is the second card, "b".
  EXPECT_FALSE(adapter->shouldHighlightItem({1, 0}));
  EXPECT_TRUE(adapter->shouldHighlightItem({2, 1}));
  adapter->didSelectItem({2, 1});
  adapter->didSelectItem({2, 7});  // beyond the list
  adapter->didSelectItem({1, 0});  // the header
  ASSERT_EQ(opened.values.size(), 1u);
  EXPECT_EQ(opened.values[0].id, "b");
}

TEST_F(HomeAdapterTest, OrganisationComingBackAfterAnEmptyOneIsNotLoadedAgain) {
  auto adapter = make();
  adapter->configureBindings();
  scheduler->start();
  const auto first = settings->selectedOrg.value();
  const auto signedIn = settings->user.value();
  // The adapter sees o1/u1, then a pair without an organisation id, then o1/u1 twice more. The
  // empty pair is filtered out and leaves the remembered one alone, so the later two equal it and
  // start no load.
  settings->selectedOrg.accept(org(""));
  settings->selectedOrg.accept(first);
  settings->user.accept(signedIn);
  scheduler->advanceBy(1);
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
  // The adapter reads only the first element of data, so one project per payload is enough.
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
  // Of the two writes only the save gives a result; a deletion that succeeds is silent.
  ASSERT_EQ(results.values.size(), 1u);
  EXPECT_EQ(std::get<ProjectViewModel>(results.values[0]).id, "n");

  // A failed save shows up in two places, as the second result for the form's opener and as one
  // error alert. That it arrives at all also shows that the listener goes on after the earlier
  // writes.
  saveResult = rx::Single<ProjectViewModel>::error(std::make_exception_ptr(std::runtime_error("offline")));
  adapter->entityModificationSubject.onNext(payload(project("x"), TransactionMode::createOrUpdate));
  scheduler->advanceBy(10);
  ASSERT_EQ(results.values.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(results.values[1]));
  EXPECT_EQ(errors.values.size(), 1u);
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
  // m0 has no designation and is passed over. m1 wins over m2 because the first milestone marked
  // current is taken, and its name of blanks counts as no name, which gives the not_available
  // text.
  p.milestoneInfo = {milestone("m0", "Later", MilestoneDesignation::none), milestone("m1", "   ", MilestoneDesignation::current),
                     milestone("m2", "Second current", MilestoneDesignation::current),
                     milestone("m3", "Beta", MilestoneDesignation::next)};
  const auto card = ProjectOverviewViewModel::of(p);
  EXPECT_EQ(card.currentMilestoneId, "m1");
  EXPECT_EQ(card.currentMilestoneText(), localizedFormat("current_milestone_value", {localized("not_available")}));
  EXPECT_EQ(card.nextMilestoneText(), localizedFormat("next_milestone_value", {std::string("Beta")}));
  EXPECT_EQ(card.availableCountriesText(), localizedFormat("number_of_available_countries", {0}));
  auto other = card;
  // Cards go into the snapshot as AnyHashable values, so a changed milestone has to make two cards
  // unequal.
  other.nextMilestoneId = "m9";
  EXPECT_NE(other, card);
  EXPECT_TRUE(ProjectOverviewViewModel::of(project("b")).currentMilestoneId.empty());
}

}  // namespace
}  // namespace tavrine
