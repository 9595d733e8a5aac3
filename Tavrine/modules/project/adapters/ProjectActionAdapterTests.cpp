/*
 * Exercises the actions menu with in-memory fakes for settings, permissions, analytics, logging
 * and statistics, but with a real ProjectProvider over a test backend. The fixture's make() wires
 * an adapter to those fakes with immediate schedulers, so menu effects can be checked right after
 * a relay fires. Work that goes through the provider may finish later and is awaited with
 * waitForValues() or eventually(). Each test drives the adapter through its subjects and relays
 * and then inspects what the fakes recorded.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/translations/statistics/KeyStatistics.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/cloud/CrashReporter.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace project_action_adapter_tests {
namespace actions {

namespace rx = platform::rx;
namespace ui = platform::ui;
using test::Events;

// The name "Atlas" and organization "o1" are expected literally in the tests below. The default
// editableText type gives a menu that starts with manageTranslations.
ProjectViewModel project(const std::string& id, ProjectKeyType type = ProjectKeyType::editableText) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = id;
  p.name = "Atlas";
  p.organizationId = "o1";
  p.keyType = type;
  return p;
}

// Both relays replay their current value to a new subscriber, so configureBindings() receives a
// project and user pair at once. The streams the adapter does not subscribe to never emit.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<ProjectViewModel> selected{project("p1")};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return rx::Observable<OrganizationViewModel>::never();
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// The flags are read on every call, so a test can change a permission between two steps of the
// same adapter. Entity type and project are ignored for writing, which makes write a single switch
// for all rights to change things.
struct Resolver : PermissionResolver {
  bool write = true, apiKeys = true, git = true;
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType type, const KnownLanguage&, const ProjectViewModel&) const override {
    if (type == EntityType::apiKey) return apiKeys;
    if (type == EntityType::gitIntegration) return git;
    return true;
  }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

struct Analytics : TavrineAnalytics {
  // logEvent() is const in the base class, so the recording members have to be mutable.
  mutable std::mutex m;
  mutable std::vector<std::pair<AnalyticsEvent, std::optional<platform::cloud::AnalyticsParameters>>> events;
  void logEvent(AnalyticsEvent e, const std::optional<platform::cloud::AnalyticsParameters>& p) const override {
    std::lock_guard lock(m);
    events.emplace_back(e, p);
  }
};

struct Logger : TavrineLogger {
  Logger() : TavrineLogger(std::make_shared<platform::cloud::CrashReporterRecorder>()) {}
  mutable std::vector<std::string> contexts;
  void logEvent(LogEvent, const std::exception_ptr&, std::string_view context, std::string_view, std::string_view,
                int) const override {
    // Keeps only the context text, which is enough to tell which failure was reported.
    contexts.emplace_back(context);
  }
};

// Returns preset totals regardless of the keys, so tests can send an empty snapshot. The call
// counter shows whether a snapshot got as far as the calculation.
struct Statistics : KeyStatisticsCalculator {
  std::int64_t total = 0, blank = 0;
  int calls = 0;
  rx::Observable<KeyStatisticsViewModel> calculate(const std::vector<TranslationKeyViewModel>&,
                                                   const ProjectViewModel& p) override {
    ++calls;
    // The given project is passed through in the result, since the adapter takes the id for its
    // fetch from there.
    return rx::Observable<KeyStatisticsViewModel>::just({p, total, blank});
  }
};

GitIntegrationViewModel integration(const std::string& id, bool active) {
  GitIntegrationViewModel i;
  i.id = id;
  i.isActive = active;
  return i;
}

std::shared_ptr<const LanguageProvider> languages() {
  // A function-local static, so all fixtures share one immutable language table.
  static const auto table = std::make_shared<const FixedLanguageProvider>(std::map<std::string, KnownLanguage>{
      {"en", LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English)}});
  return table;
}

class ProjectActionAdapterTest : public ::testing::Test {
 protected:
  ProjectActionAdapterTest()
      : client(backend.client("alice")),
        projects(std::make_shared<ProjectProvider>(
            client.networkQueue, client.projects,
            std::make_shared<MembershipProvider2>(client.networkQueue, client.networkScheduler, client.topLevel("membership"),
                                                  std::make_shared<test::FakeRemoteSync>(), languages(),
                                                  std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>())),
            languages(), files.remote, LegacyCountryProviderImpl::shared(), 10, files.cacher, client.networkScheduler)) {}

  // Builds a new adapter on the fixture's shared fakes. The closures capture this, so an adapter
  // must not be used after its fixture is gone.
  std::shared_ptr<ProjectActionAdapter> make() {
    ProjectActionAdapter::Services s;
    s.projectProvider = projects;
    s.keyStatisticsCalculator = statistics;
    s.fetchIntegrations = [this](const DbQueryParams& params) {
      // Records the parameters of every fetch. The returned relay stays open, so a test can push
      // another list into a fetch that is already running.
      fetches.push_back(params);
      return integrations.asObservable();
    };
    s.runIntegration = [this](const GitIntegrationViewModel& i, const ProjectViewModel&, const UserViewModel&) {
      // The id is recorded when the run is requested, before it finishes, so ran shows the
      // starting order. An id without an entry in runs succeeds at once with a default response.
      ran.push_back(i.id);
      auto it = runs.find(i.id);
      if (it != runs.end()) return it->second;
      return rx::Single<GitubCreatePRResponse>::just(GitubCreatePRResponse{});
    };
    s.saveSelectedProject = [this](const ProjectViewModel& p) {
      std::lock_guard lock(m);
      selectedSaves.push_back(p);
      // Feeds the saved project back as the selected one, so the adapter's currentProject()
      // follows a save.
      settings->selected.accept(p);
    };
    s.tavrineLogger = logger;
    s.tavrineAnalytics = analytics;
    // One immediate scheduler stands in for the generic, network and computation schedulers.
    auto a = std::make_shared<ProjectActionAdapter>(now, resolver, settings, now, now, s);
    return a;
  }
  // Returns titles for cards but ids for separators, so one helper serves both kinds of section.
  std::vector<std::string> ids(const ui::DiffableSnapshot& snapshot, ProjectActionGroup group) {
    std::vector<std::string> out;
    for (const auto& item : snapshot.itemIdentifiers(ui::AnyHashable(group))) {
      if (const auto* card = item.as<UserActionViewModel>()) out.push_back(card->actionTitle);
      if (const auto* sep = item.as<EmptyViewModel>()) out.push_back(sep->id);
    }
    return out;
  }
  size_t selectedSaveCount() {
    // The save callback appends under the same mutex, so the count is read under it as well.
    std::lock_guard lock(m);
    return selectedSaves.size();
  }

  // Runs each callback inline on the calling thread, which is why most expectations need no
  // waiting.
  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
  std::shared_ptr<Logger> logger = std::make_shared<Logger>();
  std::shared_ptr<Statistics> statistics = std::make_shared<Statistics>();
  // Starts with an empty list, so a trigger before any accept() fetches but has nothing to run.
  rx::BehaviorRelay<std::vector<GitIntegrationViewModel>> integrations{{}};
  std::map<std::string, rx::Single<GitubCreatePRResponse>> runs;
  std::vector<DbQueryParams> fetches;
  std::vector<std::string> ran;
  std::mutex m;
  std::vector<ProjectViewModel> selectedSaves;
  // Members are initialized in declaration order. backend must come before client, and files and
  // client before projects, because each is used to construct the later ones.
  test::Backend backend;
  testing::TestRemoteStorage files;
  test::Client client;
  std::shared_ptr<ProjectProvider> projects;
};

TEST_F(ProjectActionAdapterTest, ActionsFollowTheKindOfKeysAndThePermissions) {
  using platform::strings::localized;
  // Pairs a key type and three permission flags with the exact lists expected. The comparison
  // covers order too, since rows are selected by position.
  struct Case {
    ProjectKeyType type;
    bool write, apiKeys, git;
    std::vector<ProjectSettingAction> settingActions;
    std::vector<TaskAction> taskActions;
  };
  using S = ProjectSettingAction;
  using T = TaskAction;
  const std::vector<S> allSettings{S::manageProjectViewModel, S::projectMembers, S::manageImports, S::manageExports,
                                   S::batchTranslate};
  const std::vector<S> readSettings{S::manageProjectViewModel, S::projectMembers, S::manageExports};
  // The second case grants every permission but still loses imports, batch translation and
  // ordering, so the key type alone can remove them. The third does it through missing write
  // access, and the last two also take away one read permission each.
  for (const Case& c :
       {Case{ProjectKeyType::editableText, true, true, true, allSettings,
             {T::manageTasks, T::orderTranslations, T::manageApiKeys, T::manageIntegrations}},
        Case{ProjectKeyType::localizableAssets, true, true, true, readSettings,
             {T::manageTasks, T::manageApiKeys, T::manageIntegrations}},
        Case{ProjectKeyType::editableText, false, true, false, readSettings, {T::manageTasks, T::manageApiKeys}},
        Case{ProjectKeyType::editableText, true, false, true, allSettings,
             {T::manageTasks, T::orderTranslations, T::manageIntegrations}}}) {
    resolver->write = c.write;
    resolver->apiKeys = c.apiKeys;
    resolver->git = c.git;
    auto adapter = make();
    // Called directly, without configureBindings(), so the test covers the filtering apart from
    // the subscriptions.
    adapter->refreshAvailableActions(project("p1", c.type));
    EXPECT_EQ(adapter->availableSettingActions(), c.settingActions);
    EXPECT_EQ(adapter->availableTaskActions(), c.taskActions);
    const auto frequent = adapter->availableFrequentActions();
    // Nine frequent actions have texts, and exactly one of the two content screens is left out for
    // each project type, which leaves eight.
    ASSERT_EQ(frequent.size(), 8u);
    EXPECT_EQ(frequent.front(), c.type == ProjectKeyType::editableText ? FrequentAction::manageTranslations
                                                                        : FrequentAction::manageLocalizableContent);
    EXPECT_EQ(frequent.back(), FrequentAction::manageTerms);
  }
  // The cards carry their catalogue texts; the separators sit between the groups.
  auto adapter = make();
  // Without this call the lists would be empty, and the second separator would be missing from the
  // snapshot.
  adapter->refreshAvailableActions(project("p1"));
  const auto snapshot = adapter->makeSnapshot();
  EXPECT_EQ(ids(snapshot, ProjectActionGroup::frequentActions).front(), localized("manage_translations_action"));
  EXPECT_EQ(ids(snapshot, ProjectActionGroup::separator0), std::vector<std::string>{"separator0"});
  EXPECT_EQ(ids(snapshot, ProjectActionGroup::separator1), std::vector<std::string>{"separator1"});
  EXPECT_EQ(actionCard(TaskAction::manageIntegrations).actionBody, "");
  // The API keys card tells of API keys, not of tasks.
  EXPECT_EQ(actionCard(TaskAction::manageApiKeys).actionBody, localized("manage_api_keys_description"));
  // Also catches two different keys that resolve to the same text.
  EXPECT_NE(actionCard(TaskAction::manageApiKeys).actionBody, actionCard(TaskAction::manageTasks).actionBody);
}

TEST_F(ProjectActionAdapterTest, MenuFollowsTheSelectedProjectAndDeliversAPendingDestinationOnce) {
  auto adapter = make();
  auto source = std::make_shared<ui::DiffableDataSource>();
  adapter->setDataSource(source);
  // The recorders subscribe before configureBindings(), because these outputs do not replay and
  // the first values are sent during that call.
  Events<std::string> names(adapter->projectNameSubject.asObservable());
  Events<ProjectActionDestination> destinations(adapter->pendingDestinationRelay.asObservable());
  Events<ActionWithDescription> actions(adapter->actionRelay.asObservable());
  TaskViewModel task;
  task.id = "t1";
  // Set before the bindings start, so the very first project and user pair delivers it.
  adapter->setPendingDestination(ProjectActionDestination{task});
  adapter->configureBindings();
  // Exactly one name, although two relays replay a value: combineLatest() emits nothing until the
  // second source has delivered.
  EXPECT_EQ(names.values(), std::vector<std::string>{"Atlas"});
  ASSERT_EQ(destinations.values().size(), 1u);
  EXPECT_EQ(destinations.values()[0].openTranslationsForTask.id, "t1");
  EXPECT_EQ(source->snapshot().numberOfSections(), 5);

  auto renamed = project("p2");
  renamed.name = "Borealis";
  // A second pair goes through the same handler. The title changes, but the destination was
  // already taken, so its count stays at one.
  settings->selected.accept(renamed);
  EXPECT_EQ(names.values().back(), "Borealis");
  EXPECT_EQ(destinations.values().size(), 1u);

  adapter->didSelectItem({1, 0});   // a separator
  adapter->didSelectItem({0, 40});  // past the list
  EXPECT_TRUE(actions.values().empty());
  // Section 2 holds the settings actions, and its row 0 is project settings.
  adapter->didSelectItem({2, 0});
  ASSERT_EQ(actions.values().size(), 1u);
  EXPECT_EQ(std::get<ProjectSettingAction>(actions.values()[0]), ProjectSettingAction::manageProjectViewModel);
}

TEST_F(ProjectActionAdapterTest, GitRunsOnlyActiveIntegrationsOneAfterAnother) {
  auto adapter = make();
  adapter->configureBindings();
  // The list is still empty here, so the fetch yields an empty result and no success event may be
  // logged.
  adapter->shouldRunIntegrationSubject.onNext(true);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(analytics->events.empty());
  ASSERT_EQ(fetches.size(), 1u);
  // The parameters come from the selected project, so both ids match the ones project() fills in.
  EXPECT_EQ(fetches[0].orgId, "o1");
  EXPECT_EQ(fetches[0].projectId, "p1");

  // The first run is abandoned by a second trigger: only the second one's results count.
  rx::PublishSubject<GitubCreatePRResponse> slow;
  runs.insert_or_assign("a", rx::Single<GitubCreatePRResponse>(slow.asObservable()));
  // Reaches the first trigger's fetch, which is still open. "off" is filtered out, "a" starts and
  // waits on slow, and "b" must not start before "a" completes.
  integrations.accept({integration("a", true), integration("off", false), integration("b", true)});
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  // Without its entry, "a" succeeds at once when the second trigger runs it again.
  runs.erase("a");
  adapter->shouldRunIntegrationSubject.onNext(true);
  // The abandoned run finishes late. If it were still subscribed, "b" would start once more and a
  // second success event would follow.
  slow.onNext(GitubCreatePRResponse{});
  slow.onCompleted();
  // The first "a" belongs to the abandoned run, and the remaining "a" and "b" to the second
  // trigger.
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a", "b"}));
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].first, AnalyticsEvent::gitIntegrationSuccess);
  // Two responses, from "a" and "b"; neither the inactive integration nor the abandoned run adds
  // to the count.
  EXPECT_EQ(std::get<std::int64_t>(analytics->events[0].second->at("count")), 2);
}

TEST_F(ProjectActionAdapterTest, AFailedGitRunIsLoggedAndEndsTheRuns) {
  auto adapter = make();
  // "a" succeeds first and "b" fails, which shows that one finished run does not lead to a success
  // event when a later one fails.
  runs.insert_or_assign("b", rx::Single<GitubCreatePRResponse>::error(std::make_exception_ptr(std::runtime_error("push refused"))));
  integrations.accept({integration("a", true), integration("b", true)});
  adapter->configureBindings();
  adapter->shouldRunIntegrationSubject.onNext(true);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(analytics->events.empty());
  EXPECT_EQ(logger->contexts, std::vector<std::string>{"On-demand git integration failed to run after translations change."});
  // The error has ended the trigger subscription, so ran still holds just the two earlier ids.
  adapter->shouldRunIntegrationSubject.onNext(true);
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(ProjectActionAdapterTest, KeyCountsAreWrittenOnlyWhenChangedAndAllowed) {
  auto stored = project("p1");
  stored.keysCount = 3;
  stored.blankCount = 1;
  // The project has to exist in the provider, because the adapter fetches the stored record before
  // it compares counts.
  Events<ProjectViewModel> write(projects->save(stored).asObservable());
  ASSERT_TRUE(write.waitForValues(1));
  settings->selected.accept(stored);
  auto adapter = make();
  adapter->configureBindings();

  // Calculated 3 and 1 against stored 3 and 1: the records are equal and nothing is written.
  statistics->total = 3;  // as stored
  statistics->blank = 1;
  adapter->keysSnapshotSubject.onNext({});
  resolver->write = false;
  // Now 5 differs from the stored 3, so the missing write permission is the only thing that holds
  // the update back.
  statistics->total = 5;
  adapter->keysSnapshotSubject.onNext({});
  Events<std::optional<ProjectViewModel>> unchanged(projects->fetchProject("p1").asObservable());
  ASSERT_TRUE(unchanged.waitForValues(1));
  EXPECT_EQ(unchanged.values()[0]->keysCount, 3);
  EXPECT_EQ(selectedSaveCount(), 0u);
  // Both snapshots were calculated; what stopped them came later, in the comparison and in the
  // permission check.
  EXPECT_EQ(statistics->calls, 2);

  resolver->write = true;
  adapter->keysSnapshotSubject.onNext({});
  // The write goes through the provider, so the test waits for the save callback before it reads
  // selectedSaves.
  ASSERT_TRUE(test::eventually([&] { return selectedSaveCount() == 1; }));
  EXPECT_EQ(selectedSaves[0].keysCount, 5);
  Events<std::optional<ProjectViewModel>> counted(projects->fetchProject("p1").asObservable());
  ASSERT_TRUE(counted.waitForValues(1));
  // Read back from the provider, to show that the count was stored and not merely passed to the
  // callback.
  EXPECT_EQ(counted.values()[0]->keysCount, 5);

  // No project yet: the snapshot is ignored.
  settings->selected.accept(ProjectViewModel::makeEmpty());
  adapter->keysSnapshotSubject.onNext({});
  // Still the three calls from before: an empty project id stops the snapshot ahead of the
  // calculation.
  EXPECT_EQ(statistics->calls, 3);
}

TEST_F(ProjectActionAdapterTest, SettingsEditorSavesAndDeletesThroughTheProvider) {
  auto adapter = make();
  adapter->configureBindings();
  Events<LoadingMessage> loading(adapter->loadingIndicator.asObservable());
  Events<rx::Unit> dismissals(adapter->autoDismissViewRelay.asObservable());
  Events<std::exception_ptr> errors(adapter->errorAlerts.asObservable());
  // Wraps a project the way the settings editor sends it: one entity in data, with the mode
  // deciding what happens to it.
  auto payload = [](const ProjectViewModel& p, TransactionMode mode) {
    EntityPayload e;
    e.data = {ui::AnyHashable(p)};
    e.entityType = EntityType::project;
    e.transactionMode = mode;
    return e;
  };
  auto edited = project("p1");
  edited.name = "Atlas 2";
  // update matches neither branch of the handler, so no save, delete or progress event follows.
  adapter->entityModificationSubject.onNext(payload(edited, TransactionMode::update));  // ignored
  EntityPayload other;
  // The entity is a string, so the cast to a project gives null even though the mode asks for a
  // save.
  other.data = {ui::AnyHashable(std::string("not a project"))};
  other.transactionMode = TransactionMode::createOrUpdate;
  adapter->entityModificationSubject.onNext(other);  // ignored
  adapter->entityModificationSubject.onNext(payload(edited, TransactionMode::createOrUpdate));
  // The handler saves the selection before it sends hide, so once hide has arrived the save count
  // can be read without waiting.
  ASSERT_TRUE(loading.waitForValues(1));
  EXPECT_EQ(loading.values(), std::vector<LoadingMessage>{LoadingMessage::hide});  // no icon: no progress shown
  ASSERT_EQ(selectedSaveCount(), 1u);
  EXPECT_EQ(selectedSaves[0].name, "Atlas 2");

  adapter->entityModificationSubject.onNext(payload(edited.markedDeleted("u1"), TransactionMode::delete_));
  // The dismissal is sent after hide, so waiting for it also covers the second loading value. The
  // project has no icon path, hence two hides and no loading so far.
  ASSERT_TRUE(dismissals.waitForValues(1));
  EXPECT_EQ(loading.values().size(), 2u);
  Events<std::optional<ProjectViewModel>> gone(projects->fetchProject("p1").asObservable());
  ASSERT_TRUE(gone.waitForValues(1));
  // The fetch does emit, but with an empty optional, which shows that the record is gone.
  EXPECT_FALSE(gone.values()[0]);

  // A save whose icon cannot be stored shows progress, hides it, and shows the error.
  files.makeUnreachable();
  auto withIcon = project("p3");
  withIcon.iconRelativePath = "projects/p3/project_icon_new.png";
  auto image = std::make_shared<platform::images::RgbaImage>();
  image->width = image->height = 1;
  // One pixel with four channel bytes matches the width and height of 1.
  image->pixels = {1, 2, 3, 255};
  // The in-memory image makes the save show progress and gives the provider something to store,
  // which fails while the files are unreachable.
  withIcon.temporaryIconReference = ImageWrapper{image};
  adapter->entityModificationSubject.onNext(payload(withIcon, TransactionMode::createOrUpdate));
  // The error is sent after hide, so all loading values are present once it arrives.
  ASSERT_TRUE(test::eventually([&] { return !errors.values().empty(); }));
  const auto tail = loading.values();
  // Two hides from the earlier save and delete, then loading and hide from the failed save.
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[2], LoadingMessage::loading);
  EXPECT_EQ(tail[3], LoadingMessage::hide);
  // Still the one save from the start: a failed save must not change the selected project.
  EXPECT_EQ(selectedSaveCount(), 1u);
}

}  // namespace actions
}  // namespace project_action_adapter_tests
}  // namespace tavrine
