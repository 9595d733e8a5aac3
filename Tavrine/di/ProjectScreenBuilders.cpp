// The factory's project screens: the project form, the actions menu and the
// language and country pickers they open. Every call builds a new screen and
// adapter; the navigation closures hold the factory and build again each time.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>

#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/MachineTranslationWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/di/ProjectActionScreens.h"
#include "Tavrine/di/SettingsScreenBuilders.h"
#include "Tavrine/di/TaskScreenBuilders.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/FileManager.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/translations/keys/RemoteKeyChanges.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/modules/notification/NotificationTokenProvider.h"
#include "Tavrine/di/AccountWrites.h"
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"
#include "platform/docdb/Database.h"
#include "Tavrine/modules/notification/TokenSyncer.h"
#include "Tavrine/billing/payment/UpdateOrgWithStripeId.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/modules/auth/DeleteUserService.h"
#include "Tavrine/users/UserProvider2.h"
#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Transform.h"
#include "Tavrine/app/Playground.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/translations/statistics/KeyStatistics.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens projectScreensCatalogued{
    {"project-form", &CreateProjectViewController::staticMetaObject},
    {"project-actions", &ProjectActionViewController::staticMetaObject},
    {"language-picker", &LanguageSelectionViewController::staticMetaObject},
    {"country-picker", &CountrySelectionViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

namespace {

// The factory's long-lived tables, shared without ownership.
template <class T>
std::shared_ptr<const T> unowned(const T& table) {
  // The aliasing constructor pairs an empty owner with the table's address: the pointer is not
  // null, yet it has no reference count and never deletes the table. Copies of it do not extend
  // the table's life, so the argument has to be a member of something longer-lived, as
  // languageProvider and legacyCountryProvider are. A temporary bound to `table` would leave the
  // pointer dangling.
  return std::shared_ptr<const T>(std::shared_ptr<const T>(), &table);
}

}  // namespace

// The service is given a closure instead of a token, so a token is asked for when the service runs
// it, not when this method does. The closure owns the token provider, which therefore lives as
// long as the service even though nothing else here keeps it.
std::shared_ptr<DeleteUserService> DIFactory::makeDeleteUserService() const {
  auto idTokens = makeIdTokenProvider();
  return std::make_shared<DeleteUserServiceImpl>(httpClient, networkQueue, networkScheduler,
                                                 [idTokens] { return idTokens->fetchIdToken(); });
}

std::shared_ptr<ImageDropInteraction> DIFactory::makeImageDropInteraction(
    std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter,
    std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier) const {
  return std::make_shared<ImageDropInteraction>(std::move(pdfToUIImageConverter), std::move(fileTypeIdentifier));
}

// Gathers what the project form needs into a Services value, mostly as closures over single
// providers, so the adapter itself is never handed the factory. One image codec serves both PDF
// converters and the URL converter.
std::shared_ptr<CreateProjectAdapter> DIFactory::makeCreateProjectAdapter() {
  auto codec = std::make_shared<platform::images::ImageCodecImpl>();
  CreateProjectAdapter::Services s;
  s.imageDropInteraction = makeImageDropInteraction(std::make_shared<PdfToUIImageConverterImpl>(codec),
                                                    std::make_shared<ImageFileTypeIdentifierImpl>());
  s.urlToUIImageConverter =
      std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
  auto projects = projectProvider();
  s.observeProject = [projects](const std::string& id) { return projects->observeProject(id); };
  s.fileTypeIdentifier = std::make_shared<ImageFileTypeIdentifierImpl>();
  s.textUtils = textUtils;
  s.fileCacher = fileCacher;
  s.urlPathEncoder = makeUrlPathEncoder();
  auto opener = makeExternalLinkOpener();
  s.openLink = [opener](const std::string& url) { opener->open(url); };
  // A plain pointer to a member of the factory: an adapter that outlives the factory would read
  // freed memory here. The project form avoids that by holding the factory in its navigation
  // closures; code that takes an adapter on its own has to keep the factory alive itself.
  s.legacyCountryProvider = &legacyCountryProvider;
  s.textEntryOptionsProvider = makeTextEntryOptionsProvider();
  s.tavrineAnalytics = std::make_shared<TavrineAnalyticsImpl>();
  s.console = [](const std::string& line) {
    // Flushed after each line because standard output is block-buffered when it goes to a pipe or
    // a file, where the line would otherwise appear late or be lost in a crash.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  return std::make_shared<CreateProjectAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                                account.userSettingsProvider, account.entityIdGenerator, s);
}

// The factory has to be owned by a shared_ptr already, or shared_from_this throws. The closures
// hold it strongly, so an open form keeps the factory alive, and with it the country table its
// adapter points into. In return the factory must not store the form strongly, or neither would
// ever be freed.
std::shared_ptr<CreateProjectViewController> DIFactory::makeCreateProjectViewController() {
  auto self = shared_from_this();
  auto settings = userSettingsProvider;
  auto screen = std::make_shared<CreateProjectViewController>(
      genericScheduler, makeCreateProjectAdapter(),
      [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); },
      [self](LanguageSelectionPurpose purpose) { return self->makeLanguageSelectionViewController(purpose); },
      [self](const CountrySelectionConfig& config) { return self->makeCountrySelectionViewController(config); },
      [self]() -> std::shared_ptr<BaseViewController> { return self->members().makeManageMembersViewController(); });
  // A factory without a flag provider leaves the screen's own initial value in place. The country
  // provider below is handed over in either case.
  if (featureFlagProvider) screen->useModuleCountryPicker = featureFlagProvider->observeBool(FeatureFlag::useTerralogue);
  screen->moduleCountryProvider = countryProvider;
  return screen;
}

std::shared_ptr<LanguageSelectionViewController> DIFactory::makeLanguageSelectionViewController(
    LanguageSelectionPurpose purpose) {
  // The language table is shared without ownership, so this pointer does not keep the factory
  // alive. Whoever shows the picker has to hold the factory meanwhile, as the project form does
  // through the closure it opens the picker with.
  auto adapter = std::make_shared<LanguageSelectionAdapter>(unowned(languageProvider),
                                                            std::make_shared<TextHighlighterImpl>(), genericScheduler,
                                                            account.userSettingsProvider, rx::MainScheduler::instance());
  auto vc = std::make_shared<LanguageSelectionViewController>(adapter, genericScheduler);
  vc->languageSelectionPurpose = purpose;
  return vc;
}

std::shared_ptr<CountrySelectionViewController> DIFactory::makeCountrySelectionViewController(
    const CountrySelectionConfig& config) const {
  // The same rule holds here as for the language picker: the table belongs to the factory and has
  // to outlive the adapter. The configuration is put on the adapter before the screen is built
  // over it, so the screen never sees an adapter without one.
  auto adapter = std::make_shared<CountrySelectionAdapter>(unowned(legacyCountryProvider),
                                                           std::make_shared<TextHighlighterImpl>(), genericScheduler,
                                                           rx::MainScheduler::instance());
  adapter->countrySelectionConfig = config;
  return std::make_shared<CountrySelectionViewController>(adapter, genericScheduler);
}

// The integrations provider and the runner are obtained now and kept by the closures, so they live
// as long as the menu's adapter. The project is saved as the selected one through the factory's
// settings, the same ones from which the key list and the export templates read their project when
// a card is chosen.
std::shared_ptr<ProjectActionAdapter> DIFactory::makeProjectActionAdapter() {
  ProjectActionAdapter::Services s;
  s.projectProvider = projectProvider();
  s.keyStatisticsCalculator = std::make_shared<KeyStatisticsCalculatorImpl>(makeTranslatability(), keysIoScheduler);
  auto integrations = git().gitIntegrationProvider();
  s.fetchIntegrations = [integrations](const DbQueryParams& params) {
    return integrations->fetchEntities(params, false);
  };
  auto runner = git().makeGitIntegrationRunner();
  s.runIntegration = [runner](const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                              const UserViewModel& user) { return runner->run(integration, project, user); };
  auto settings = userSettingsProvider;
  s.saveSelectedProject = [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); };
  s.tavrineLogger = tavrineLogger;
  s.tavrineAnalytics = std::make_shared<TavrineAnalyticsImpl>();
  return std::make_shared<ProjectActionAdapter>(genericScheduler, account.permissionResolver, account.userSettingsProvider,
                                                networkScheduler, computationScheduler, s);
}

// Fills one table of screen factories, then builds the menu over it. Most entries look up their
// wiring when a card is chosen, so opening the menu builds none of those screens. Storing an entry
// under an action that is already present replaces the earlier one, which makes the order of the
// steps below matter.
std::shared_ptr<ProjectActionViewController> DIFactory::makeProjectActionViewController() {
  auto self = shared_from_this();
  ProjectActionViewController::Factories made;
  made.projectSettings = [self] { return self->makeCreateProjectViewController(); };
  made.screens[ProjectSettingAction::playground] = [self] { return self->makePlaygroundViewController(); };
  auto adapter = makeProjectActionAdapter();
  // The keys after a batch job update the menu's key counts.
  std::weak_ptr<ProjectActionAdapter> menu = adapter;
  // The factory is held strongly, but the menu's adapter weakly: a batch job's screen may outlive
  // the menu, and it should not keep the menu's adapter and its subscriptions alive. Keys that
  // arrive after the menu is gone are dropped.
  made.screens[ProjectSettingAction::batchTranslate] = [self, menu] {
    auto screen = self->machineTranslation().makeBatchTranslateViewController();
    screen->didFinishUpdatingTranslationKeysObserver = [menu](const std::vector<TranslationKeyViewModel>& keys) {
      if (auto a = menu.lock()) a->keysSnapshotSubject.onNext(keys);
    };
    return screen;
  };
  // Keys added or removed by hand in the key list update the counts too, as
  // soon as the project's number of keys is no longer the one last counted.
  setProjectActionScreenFactories(projectActionScreenInputs(), made, [menu](ManageKeysAdapter& list) {
    // Starts from the count of the selected project, which is already on the adapter: the key
    // list's factory sets currentProject before it calls this. The counter sits behind a
    // shared_ptr because std::function needs a copyable closure, and its copies have to share one
    // count.
    auto counted = std::make_shared<std::atomic<std::int64_t>>(list.currentProject.keysCount);
    list.projectKeysObserver = [menu, counted](const std::vector<KeyRef>& keys) {
      const auto now = static_cast<std::int64_t>(keys.size());
      // Exchanging stores the new count and returns the old one in a single step, so two
      // deliveries of the same count on different threads cannot both pass. With 120 counted, a
      // delivery of 120 keys stops here; one of 121 goes on, and a second one of 121 stops. Edits
      // to a key's text leave the number alone and are not reported this way.
      if (counted->exchange(now) == now) return;
      auto a = menu.lock();
      if (!a) return;
      // The list delivers shared handles while the menu's subject takes keys by value, so each one
      // is copied. This comes after both checks because a large project's keys are costly to copy
      // for nobody. The handles are dereferenced unchecked and must not be null.
      std::vector<TranslationKeyViewModel> copies;
      copies.reserve(keys.size());
      for (const auto& key : keys) copies.push_back(*key);
      a->keysSnapshotSubject.onNext(std::move(copies));
    };
  });
  // An import's keys update the menu's key counts too (the home card reads them).
  made.screens[ProjectSettingAction::manageImports] = [self, menu]() -> std::shared_ptr<BaseViewController> {
    // This entry replaces the plain import entry that setProjectActionScreenFactories stored
    // above, adding the observer. Were that call moved below this one, its entry would win and an
    // import would no longer update the menu's counts.
    auto screen = self->imports().makeImportViewController();
    // The result is tested before use because the observer is set through it on the next line; a
    // null screen is passed on as null.
    if (!screen) return nullptr;
    screen->didFinishUpdatingTranslationKeysObserver = [menu](const std::vector<TranslationKeyViewModel>& keys) {
      if (auto a = menu.lock()) a->keysSnapshotSubject.onNext(keys);
    };
    return screen;
  };
  addSettingsScreens(settingsScreenInputs(), made.screens);
  tasks().addTaskScreens(made);
  made.screens[TaskAction::manageApiKeys] = [self] { return self->apiKeys().makeManageApiKeysViewController(); };
  orders().addOrderScreens(made);
  made.screens[TaskAction::manageIntegrations] = [self] { return self->git().makeIntegrationsViewController(); };
  made.screens[ProjectSettingAction::projectMembers] = [self] { return self->members().makeManageMembersViewController(); };
  made.screens[FrequentAction::manageFilters] = [self]() -> std::shared_ptr<BaseViewController> {
    return self->keyList().makeManageFiltersViewController();
  };
  // The table is a local, so every factory has to be in it by now: nothing can be added through
  // `made` once this method has returned.
  return std::make_shared<ProjectActionViewController>(genericScheduler, adapter, made);
}

// Connects the home adapter to storage, settings, tokens, payment and sign-in through closures.
// Those written here capture the individual providers and not the factory, so they add no strong
// reference from the adapter back to it. Anything that may be gone when a closure runs is captured
// weakly, and each such closure has an answer for that case.
std::shared_ptr<HomeAdapter> DIFactory::makeHomeAdapter() {
  HomeAdapter::Services s;
  auto projects = projectProvider();
  s.observeProjects = [projects](const std::string& userId, const std::string& orgId) {
    return projects->observeProjects(userId, orgId);
  };
  s.saveProject = [projects](const ProjectViewModel& project) { return projects->save(project); };
  s.deleteProject = [projects](const ProjectViewModel& project) { return projects->deleteRecord(project); };
  auto settings = userSettingsProvider;
  s.saveAllProjectsUnder = [settings](const std::string& orgId, const std::vector<ProjectViewModel>& list) {
    settings->saveAllProjectsUnder(orgId, list);
  };
  s.saveKeyCountsPerProject = [settings](const std::string& orgId, const std::map<std::string, std::int64_t>& counts) {
    settings->saveKeyCountsPerProject(orgId, counts);
  };
  s.saveSelectedOrganization = [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); };
  // Emptied on the file cache's own scheduler, off the screen's thread.
  auto cleaner = std::make_shared<ClearTempCacheImpl>(fileCacher, std::make_shared<FileManagerImpl>(), tavrineLogger, madeAt);
  auto io = fileCacherIOScheduler;
  // The scheduled work takes its own copy of the cleaner, so a pass already queued can finish
  // after the home adapter is gone. The caller gets control back before the cache is emptied.
  s.clearTempCache = [cleaner, io] { io->schedule([cleaner] { cleaner->emptyCache(); }); };
  s.saveSelectedProject = [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); };
  s.permissionsChanged = [settings] { return settings->observableDidPermissionsChangeRelay.asObservable(); };
  // `this->` is required: inside its own initialiser the name `tasks` already means the new
  // variable and hides the method. The same goes for `orders` further down.
  auto tasks = this->tasks().taskProvider();
  s.tasksOfOrganization = [tasks](const std::string& orgId) {
    DbQueryParams params;
    params.orgId = orgId;
    return tasks->entityStream(params);
  };
  // A task card's remaining count follows the project's keys as colleagues, imports and this
  // program's own saves change them.
  std::weak_ptr<TranslationKeyProvider2> keys = translationKeyProvider2();
  auto database = firestoreReference;
  auto network = networkScheduler;
  // Builds one stream per project out of three causes to read the keys again: changes from the
  // server, an import and a refused save. With the key provider gone the stream completes at once
  // without a value, so no count is made up from an empty list.
  s.keysOfProject = [keys, database, network](const ProjectViewModel& project) {
    auto provider = keys.lock();
    if (!provider) return rx::Observable<std::vector<TranslationKeyViewModel>>::empty();
    const std::string projectId = project.id, orgId = project.organizationId;
    // The provider reports imports for whichever project they were made in, so other projects' ids
    // are filtered out. Imports and refusals arrive as different types; both are mapped to a bare
    // `true` because merge needs one element type and only the moment matters.
    auto imported = provider->keysImported()
                        .filter([projectId](const std::string& p) { return p == projectId; })
                        .map([](const std::string&) { return true; });
    // A save the team server refused is rolled back in the store: the counts that took it
    // in from the saves made here are worked out again from the keys as stored.
    auto refused = provider->savesRefused()
                       .filter([projectId](const RefusedKeySave& refused) { return refused.projectId == projectId; })
                       .map([](const RefusedKeySave&) { return true; });
    return keysReloadedOnRemoteChanges(
        database, projectId,
        [keys, projectId, orgId] {
          // Locked again because this closure runs later, at each reading, when the provider may
          // have gone since the stream was built. Capturing the provider from the outer scope
          // instead would keep it alive for as long as somebody is subscribed.
          auto provider = keys.lock();
          return provider ? provider->keysWithAttributes(projectId, orgId)
                          : rx::Observable<std::vector<TranslationKeyViewModel>>::empty();
        },
        remoteKeyChangesQuietTime, network, rx::merge(std::move(imported), std::move(refused)));
  };
  s.keysSavedHere = [keys] {
    auto provider = keys.lock();
    // Without a provider this stream stays silent and open, where the one above completes: no save
    // can come any more, but a completion could end whatever the subscriber has combined it with.
    return provider ? provider->keysSaved() : rx::Observable<TranslationKeyViewModel>::never();
  };
  auto orders = this->orders().orderProvider();
  s.ordersOfOrganization = [orders](const std::string& orgId) {
    DbQueryParams params;
    params.orgId = orgId;
    params.resultsModification = DbQueryResultsModification::allowOnlyInProgressOrders;
    return orders->entityStream(params);
  };
  auto tokens = makeTokenSyncer();
  s.syncTokens = [tokens] {
    return tokens->syncTokens().map([](const NotificationTokenViewModel&) { return true; });
  };
  // Every newly applied organisation gets its payment customer, kept in its record and the settings.
  auto orgs = organizationProvider2();
  // The customer updater gets two ways to store the organisation, the provider's record and the
  // selected organisation in the settings, so that both can carry the new payment customer.
  auto customers = std::make_shared<UpdateOrgWithStripeIdImpl>(
      makeStripeCustomerIdProvider(), networkScheduler,
      [orgs](const OrganizationViewModel& org) { return orgs->save(org); },
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); });
  s.workAfterOrgChange = [customers](const OrganizationViewModel& org) {
    return customers->obtainStripeIdAndSaveItToOrgIfNecessary(org, std::nullopt, true, nullptr, true)
        .map([](const UpdateOrgWithStripeId::Result& result) { return result.first; });
  };
  // Sign-out: this installation's push token leaves the user's record, then the local state goes.
  // The removal is the sign-out's own write: the notice after the switch counts
  // only the user's changes, as the question before it did.
  std::weak_ptr<platform::docdb::Database> tokenStore = firestoreReference ? firestoreReference->firestoreDb : nullptr;
  // Measures how many pending writes the token's removal adds, so they can be told apart from the
  // user's. The database is held weakly throughout; without one nothing is noted, and the removal
  // still runs.
  s.removeDeviceToken = [tokens, tokenStore](const UserViewModel& user) {
    auto db = tokenStore.lock();
    // Taken before the removal is called, since the removal may queue its write at once and would
    // then already be in this number.
    const size_t before = db ? db->pendingWriteCount() : 0;
    return tokens->removeCurrentTokenOfUser(user.id).map([tokenStore, before](bool removed) {
      if (auto db = tokenStore.lock()) {
        const size_t after = db->pendingWriteCount();
        // With 3 writes pending before and 4 after, 1 is noted as the sign-out's own. If the queue
        // drained meanwhile, say from 3 to 2, the result is 0: the counts are unsigned, and a bare
        // subtraction would wrap round to a huge number. A removal that fails with an error never
        // gets here, because map runs for values only.
        noteSignOutWrites(*db, after > before ? after - before : 0);
      }
      return removed;
    });
  };
  auto resolver = permissionResolver;
  // The permission resolver belongs to the factory and outlives the sign-out, so clearing the
  // settings alone would leave its membership readiness from the former user in place for the next
  // one.
  s.resetLocalState = [settings, resolver] {
    settings->clearAllSettings();
    resolver->resetMembershipReadiness();
  };
  auto authenticator = sharedAuthenticator;
  s.signOut = [authenticator] { return authenticator->signOut(); };
  std::weak_ptr<platform::docdb::Database> store = firestoreReference ? firestoreReference->firestoreDb : nullptr;
  // Counted anew at each call, so the answer is the state at the moment of asking. A database that
  // is gone or was never opened counts as nothing pending.
  s.pendingChanges = [store]() -> std::size_t {
    auto db = store.lock();
    return db ? db->pendingWriteCount() : 0;
  };
  s.heldChanges = [store]() -> std::size_t {
    auto db = store.lock();
    return db ? db->heldWriteConflicts().size() : 0;
  };
  // Account deletion: the backend's removal of the account, then the user's record anonymised.
  auto deletion = makeDeleteUserService();
  s.deleteUser = [deletion](const UserViewModel& user) { return deletion->deleteUser(user); };
  auto users = userProvider2;
  s.anonymiseUser = [users](const UserViewModel& user) {
    return users->deleteUser(user).map([](const UserViewModel&) { return true; });
  };
  auto logger = tavrineLogger;
  s.logError = [logger](const std::exception_ptr& error, const std::string& message) {
    // The place is given as fixed text because the error arises in the adapter, not in this
    // closure. Without a logger the error is dropped.
    if (logger) logger->logError(message, error, "modules/home/HomeAdapter", "configureBindings()", 0);
  };
  auto adapter = std::make_shared<HomeAdapter>(genericScheduler, networkScheduler, account.userSettingsProvider,
                                               account.permissionResolver, s);
  adapter->signedInResponder = signedInResponder;
  return adapter;
}

// The home screen's cards open the project form and the actions of a project;
// the form's projects are written by the home adapter, which reports the save.
void DIFactory::setProjectScreenFactories(HomeViewController& home) {
  // The home screen owns the adapter, and its closures hold the factory strongly, so an open home
  // screen keeps the factory alive. The closures know the adapter only weakly, and so do the forms
  // they open.
  auto adapter = makeHomeAdapter();
  home.homeAdapter = adapter;
  auto self = shared_from_this();
  std::weak_ptr<HomeAdapter> weak = adapter;
  home.createProjectVCFactory = [self, weak]() -> std::shared_ptr<platform::ui::ViewController> {
    auto form = self->makeCreateProjectViewController();
    form->createProjectAdapter->createsANewProject = true;
    // An account with no projects gets the initial workflow and one with a single project or more
    // gets the ordinary one. If the home adapter is gone, the test stops before reading the list
    // and the ordinary workflow is chosen.
    auto home = weak.lock();
    // The first project goes on to its members once stored.
    form->workflow = home && home->availableProjects().empty() ? ViewWorkflow::initialProjectCreation
                                                                : ViewWorkflow::createEntity;
    // Has to follow the choice of workflow, or the form's adapters would be given the one it was
    // built with.
    form->applyWorkflowToAdapters();
    if (!home) return form;
    // A new project makes a round trip: the form hands its payload to the home adapter here, the
    // adapter writes it and announces the result, and the subscription below passes that result
    // back to the form. A form returned just above, with no home adapter, has neither half.
    form->entityModificationObserver = [weak](const EntityPayload& payload) {
      if (auto a = weak.lock()) a->entityModificationSubject.onNext(payload);
    };
    // The subscription lives in the form's own dispose bag. A strong capture would make the form
    // own itself through it, and a closed form would never be freed.
    std::weak_ptr<CreateProjectViewController> screen = form;
    // The answer comes on the network thread. The form is taken on the GUI thread only:
    // closed meanwhile, the form this answer held would otherwise be destroyed there.
    home->didFinishCreatingNewProject.asObservable()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([screen](const ProjectWriteResult& result) {
          auto s = screen.lock();
          if (!s) return;
          // A failed save is sent as an ordinary value holding the exception, not through onError.
          // An error would end the subject, and the form could not then receive the answer to a
          // second attempt.
          if (const auto* p = std::get_if<ProjectViewModel>(&result))
            s->didFinishSavingNewlyCreatedProjectToDbSubject.onNext(*p);
          else
            s->didFinishSavingNewlyCreatedProjectToDbSubject.onNext(std::get<std::exception_ptr>(result));
        })
        .disposed(form->disposeBag);
    return form;
  };
  auto settings = userSettingsProvider;
  home.saveSelectedProject = [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); };
  home.projectActionVCFactory = [self, settings](const ProjectViewModel& project, const std::optional<TaskViewModel>& task)
      -> std::shared_ptr<platform::ui::ViewController> {
    // Saved before the menu is built, because the menu and the screens behind its cards take their
    // project from the settings. In the other order they could open on the project selected
    // before.
    settings->saveSelectedProject(project);
    auto menu = self->makeProjectActionViewController();
    // Given to the adapter before the menu is returned, so the destination is already waiting when
    // the menu is shown. Without a task the menu simply opens on its cards.
    if (task) menu->projectActionAdapter->setPendingDestination(ProjectActionDestination{*task});
    return menu;
  };
  setHomeSideMenuFactories(home);
}

}  // namespace tavrine
