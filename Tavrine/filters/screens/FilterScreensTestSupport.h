/*
 * Sets up the filters list and the filter editor around one project, p1, with fixed records,
 * providers that give constant answers and an applicator built from the real implementations. The
 * fixture's makeList puts a new store behind a list and hands that list makeEditor as its way to
 * get an editor; the editor gets factories for its platforms list and its summary. The id p1 ties
 * records, providers and adapters together, so a change to it has to be made throughout. Reading
 * the store's list and saving the platforms both block the calling thread on a promise until the
 * scheduled work has run.
 */
#pragma once
// What the filter screens' tests share: keys, records and the filters list's
// store of one project, a real applicator, and the filters list offscreen.

#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/translations/keys/KeyTestSupport.h"
#include "Tavrine/filters/screens/FilterCell.h"
#include "Tavrine/scope/SelectionPayload.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PlatformProvider2.h"
#include "Tavrine/settings/adapters/ManageSettingsAdapters.h"
#include "Tavrine/settings/screens/ProjectSettingsScreens.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine::filter_screens_test {

namespace rx = platform::rx;
namespace ui = platform::ui;
using FM = FilteringMethod;
using platform::docdb::Timestamp;

using key_test::makeKey;

// Ids count up per instance and the number is raised before use, so each new generator starts with
// filter-1, then filter-2. A test can therefore name the id it expects.
struct Ids : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "filter-" + std::to_string(++next); }
};

// The applicator gets its own project value with id p1 and English as base language. The language
// comes from the same shared provider that the translatability rules use, so both work from one
// set of languages.
inline std::shared_ptr<FilterApplicator> realApplicator() {
  ProjectViewModel project;
  project.id = "p1";
  project.baseLanguage = LanguageProviderImpl::shared().languageForStoredLocaleId("en");
  return std::make_shared<FilterApplicatorImpl>(
      std::make_shared<EmptyTranslationsGeneratorImpl>(project, "u1"),
      std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(),
                                            std::make_shared<CountryAssociationImpl>()));
}

// An id other than ios, android or web becomes its own display name: "ios" shows as "iOS", while
// "tv" stays "tv".
inline PlatformViewModel platformNamed(const std::string& id) {
  PlatformViewModel p;
  p.id = id;
  p.projectId = "p1";
  // The names people give them, as the sentences show them.
  p.name = id == "ios" ? "iOS" : id == "android" ? "Android" : id == "web" ? "Web" : id;
  return p;
}
inline TagViewModel tagNamed(const std::string& id) {
  TagViewModel t;
  t.id = id;
  t.projectId = "p1";
  t.name = id;
  return t;
}
inline FeatureViewModel featureNamed(const std::string& id) {
  FeatureViewModel f;
  f.id = id;
  f.projectId = "p1";
  f.name = id;
  return f;
}
// The release date is given in whole seconds with a zero fraction, so milestones order by the
// number passed in.
inline MilestoneViewModel milestone(const std::string& id, std::int64_t release, MilestoneDesignation status) {
  MilestoneViewModel m;
  m.id = id;
  m.projectId = "p1";
  m.freeFormName = "Release " + id;
  m.estimatedReleaseDate = Timestamp{release, 0};
  m.releaseStatus = status;
  return m;
}

// m1 is released before m2 (1000 against 2000) and is the current one, m2 the next. Both
// projectKeys and makeEditor use these two values, so a milestone offered in the editor is the
// same record that a key carries.
const MilestoneViewModel m1 = milestone("m1", 1000, MilestoneDesignation::current);
const MilestoneViewModel m2 = milestone("m2", 2000, MilestoneDesignation::next);

// Four keys: ios with tag t1, feature f1 and milestone m1; android with m2; web with t1; one bare key.
inline std::vector<TranslationKeyViewModel> projectKeys() {
  auto ios = makeKey("ios.title");
  ios.setPlatforms({platformNamed("ios")});
  ios.setTags({tagNamed("t1")});
  ios.setFeatures({featureNamed("f1")});
  ios.setMilestones({m1});
  auto android = makeKey("android.title");
  android.setPlatforms({platformNamed("android")});
  android.setMilestones({m2});
  // Despite its title, this key is given no platform here, just the tag it shares with ios.title.
  // A tag criterion on t1 thus has two keys to find, and a platform criterion on web has none.
  auto web = makeKey("web.title");
  web.setTags({tagNamed("t1")});
  return {ios, android, web, makeKey("bare")};
}

// Answers for a signed-in user with one organization, o1, and one project, p1. Each stream emits a
// single value and completes, so subscribers see no later change of user or project. The two maps
// are empty: code that looks the project up there instead of through selectedProject finds
// nothing.
struct Member : UserSettingsProvider {
  std::string userId;
  explicit Member(std::string id) : userId(std::move(id)) {}
  static ProjectViewModel project() {
    ProjectViewModel p;
    p.id = "p1";
    p.organizationId = "o1";
    p.name = "App";
    return p;
  }
  rx::Observable<UserViewModel> signedInUser() const override {
    UserViewModel u;
    u.id = userId;
    return rx::Observable<UserViewModel>::just(u);
  }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    OrganizationViewModel o;
    o.id = "o1";
    return rx::Observable<OrganizationViewModel>::just(o);
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return rx::Observable<ProjectViewModel>::just(project()); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
};

// Grants every read and write whatever the type, language, project or organization, so permissions
// hide nothing in these tests.
struct Writer : PermissionResolver {
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// The criteria other than isBlank stay as makeEmpty leaves them. The id is fixed, so repeated
// calls describe the same filter.
inline std::vector<FilterViewModel> prebuiltFilters() {
  FilterViewModel blank = FilterViewModel::makeEmpty();
  blank.id = "03j85xrevGCLE6m5b60W";
  blank.projectId = "p1";
  blank.name = "Blank translations";
  blank.isBlank = MethodBasedFilter{FM::is};
  return {blank};
}

// The project argument is ignored: the filter returned belongs to p1 whichever project is asked
// for.
struct Prebuilt : PrebuiltFilterBuilder {
  rx::Observable<std::vector<FilterViewModel>> buildPrebuiltFilters(const ProjectViewModel&) override {
    return rx::Observable<std::vector<FilterViewModel>>::just(prebuiltFilters());
  }
};

// The creator is ann, the user that makeList and makeEditor sign in, so the filter counts as that
// user's own. Its single criterion asks for platform ios, which among projectKeys is set on
// ios.title alone.
inline FilterViewModel savedFilter(const std::string& id, const std::string& name) {
  FilterViewModel f = FilterViewModel::makeEmpty();
  f.id = id;
  f.projectId = "p1";
  f.name = name;
  f.createdBy = "ann";
  f.platform = IdBasedFilter{FM::doesHave, {"ios"}};
  return f;
}

// One user's client with the provider and adapter of the filters list on top. The client is
// declared before the provider because the provider's initializer takes its queue, scheduler and
// projects.
struct Shared {
  test::Backend backend;
  test::Client client;
  std::shared_ptr<FilterProvider2> filters;
  std::shared_ptr<ManageFiltersAdapter> adapter;
  Shared(test::Backend& b, const std::string& user, ViewWorkflow workflow)
      : client(b.client(user)),
        filters(std::make_shared<FilterProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                  std::make_shared<test::FakeRemoteSync>())) {
    // The adapter gets the client's network scheduler for both of its scheduler arguments. listed
    // relies on this when it reads the adapter's list from that same scheduler.
    adapter = std::make_shared<ManageFiltersAdapter>(client.networkScheduler, client.networkScheduler, filters,
                                                     std::make_shared<Member>(user), std::make_shared<Writer>(),
                                                     std::make_shared<Prebuilt>(), std::make_shared<Ids>());
    adapter->setWorkflow(workflow);
    adapter->dataSource = std::make_shared<ui::DiffableDataSource>();
  }
  // The destructor body runs before the members are destroyed, so the database is still there
  // while the outstanding writes finish.
  ~Shared() { test::waitForPendingWrites(*client.db); }
  // Returns the filter names in the adapter's current order. The read is scheduled where the
  // adapter works instead of touching its list from the test's thread. Don't call this from a
  // serial queue that the scheduler itself runs on, since the wait would block the very work it
  // waits for.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    std::promise<void> done;
    // Capturing the locals by reference holds because the function does not return before the
    // promise is set, which is the closure's last step.
    client.networkScheduler->schedule([&] {
      for (const auto& f : adapter->filteredEntityList) names.push_back(f.name);
      done.set_value();
    });
    done.get_future().wait();
    return names;
  }
};

// The point is in the widget's own coordinates: a widget of 100 by 40 is clicked at (49, 19). For
// a null widget the assertion records a fatal failure and returns from this helper alone, so the
// calling test goes on unless it checks for that.
inline void clickMiddle(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Member order matters: backend comes first because platformClient is made from it, and store
// comes last so that it is destroyed first, with its wait for pending writes done while the
// backend still exists.
struct FilterWindows : ::testing::Test {
  test::Backend backend;
  // The project's platforms, Android and iOS, stored once asked for.
  test::Client platformClient = backend.client("ann-platforms");
  testing::TestRemoteStorage storage;
  std::shared_ptr<PlatformProvider2> platformProvider;
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  // The first call creates the provider and stores both platforms; later calls in the same test
  // return that provider without saving again.
  std::shared_ptr<PlatformProvider2> platforms() {
    if (platformProvider) return platformProvider;
    platformProvider = std::make_shared<PlatformProvider2>(platformClient.networkQueue, platformClient.networkScheduler,
                                                           platformClient.projects,
                                                           std::make_shared<test::FakeRemoteSync>(), storage.remote,
                                                           storage.cacher);
    for (const char* name : {"android", "ios"}) {
      auto platform = platformNamed(name);
      std::promise<void> saved;
      // Success and error both fulfil the promise, so a failed save ends the wait instead of
      // hanging the test. The wait blocks this thread, so the result has to arrive inside
      // subscribe or on another thread.
      platformProvider->save(platform).subscribe([&](const PlatformViewModel&) { saved.set_value(); },
                                                 [&](std::exception_ptr) { saved.set_value(); });
      saved.get_future().wait();
    }
    return platformProvider;
  }
  std::unique_ptr<Shared> store;  // the filters list's store, refilled per list

  // Runs after the members are initialized and before the test body, so the main scheduler is in
  // place by the time makeEditor and makeList ask for it.
  void SetUp() override { installQtMainScheduler(); }

  // Each call gives a new editor with its own adapter and id generator. The platforms list factory
  // captures the fixture, so an editor must not be used after its test has ended.
  std::shared_ptr<CreateFilterViewController> makeEditor() {
    const auto main = rx::MainScheduler::instance();
    CreateFilterAdapter::Dependencies d;
    d.serialScheduler = main;
    // Work on the immediate scheduler runs at once on the calling thread, so filter computation
    // adds no thread hop of its own.
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    d.translationKeys = [](const ProjectViewModel&) { return rx::Observable<std::vector<TranslationKeyViewModel>>::just(projectKeys()); };
    d.idGenerator = std::make_shared<Ids>();
    auto adapter = std::make_shared<CreateFilterAdapter>(std::move(d));
    // Project, user and milestones are set straight on the adapter before a controller sees it.
    // The project id has to match the p1 of the records.
    adapter->currentProject.id = "p1";
    adapter->signedInUserId = "ann";
    adapter->allMilestonesInProject = {m1, m2};
    CreateFilterViewController::Factories f;
    // The project's platforms list, in filter mode.
    f.criterionList = [this](EntityType type, const std::vector<std::string>& ids, FM method,
                             std::function<void(const EntityPayload&)> report) -> std::shared_ptr<BaseViewController> {
      // Platforms are the one criterion with a list here; for another type the editor gets a null
      // screen.
      if (type != EntityType::platform) return nullptr;
      auto list = std::make_shared<ManagePlatformsAdapter>(generic, platformClient.networkScheduler, platforms(),
                                                           std::make_shared<Member>("ann"), std::make_shared<Writer>());
      auto screen = makeManagePlatformsScreen(generic, list, [] { return nullptr; });
      // The screen is put into filter mode before it is handed over, with the ids already chosen,
      // the current method and the wording for both methods. The chosen platforms come back
      // through report.
      screen->openForFilterCreation({ids.begin(), ids.end()}, method,
                                    {FM::doesHave, "Has platform", FM::doesNotHave, "Has no platform"}, std::move(report));
      return screen;
    };
    f.filterSummary = [main] {
      return std::make_shared<FilterSummaryViewController>(
          std::make_shared<FilterSummaryAdapter>(main, std::make_shared<TextHighlighterImpl>()), main);
    };
    return std::make_shared<CreateFilterViewController>(adapter, main, std::move(f));
  }
  // The new store is built before the old one is released, and releasing the old one waits for its
  // pending writes. Afterwards store refers to the latest list, so read its names through
  // store->listed() before making another.
  std::shared_ptr<ManageFiltersViewController> makeList(ViewWorkflow workflow) {
    store = std::make_unique<Shared>(backend, "ann", workflow);
    auto list = std::make_shared<ManageFiltersViewController>(store->adapter, rx::MainScheduler::instance(),
                                                              [this] { return makeEditor(); });
    return list;
  }
  // The label holds HTML, so comparing its raw text would include the markup: "<b>2</b> keys"
  // comes back as "2 keys".
  static std::string scopeText(CreateFilterViewController& editor) {
    return QTextDocumentFragment::fromHtml(editor.keysInScopeView->text()).toPlainText().toStdString();
  }
  // A pushed screen fades in: a picture taken meanwhile shows its texts and buttons greyed.
  static void saveSettled(QWidget& window, const char* name) {
    // The search covers descendants at any depth but not the window itself, and hidden widgets
    // don't hold it up. A timeout is a non-fatal failure, so the picture is still saved and shows
    // what had not settled.
    EXPECT_TRUE(test::waitUntil([&] {
      for (auto* w : window.findChildren<QWidget*>())
        if (w->isVisible() && w->graphicsEffect()) return false;
      return true;
    }));
    test::saveScreenshot(window, name);
  }
  // Scrolling comes first so that the row is in view when its cell is looked up. The result can go
  // straight to clickMiddle, which reports a null.
  static QWidget* rowOf(ui::CollectionView& view, ui::IndexPath path) {
    view.scrollToItem(path);
    return view.cellForItem(path);
  }
};

// For sorting tests: the fraction is zero, so the seconds alone decide the order by creation date,
// 10 before 20.
inline TranslationKeyViewModel keyCreatedAt(const std::string& id, std::int64_t seconds) {
  auto key = makeKey(id, id);
  key.creationDate = Timestamp{seconds, 0};
  return key;
}

// Wraps one value the way a list reports a selection. The entity type is not derived from T, so
// the caller must pass a matching pair, such as platformNamed("ios") with EntityType::platform.
template <class T>
inline EntityPayload payloadOf(T value, EntityType type) {
  EntityPayload p;
  p.data = {platform::ui::AnyHashable(std::move(value))};
  p.entityType = type;
  return p;
}

}  // namespace tavrine::filter_screens_test
