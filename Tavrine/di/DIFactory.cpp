/*
 * Builds the program's services and shell screens and ties them together. make() settles the
 * network client and the identity service, runs the constructor, then connects sign-ins, access
 * rules, the in-process backend and the sign-out clean-up to the finished object; shared() keeps
 * one such factory for the process. The make methods for providers return a new object, while the
 * accessors without make keep one, so code that must share state reads the accessors. Screens get
 * closures that come back to the factory when something is opened. At the end the network closes
 * first, then the queues, then the database.
 */
#include "Tavrine/di/DIFactory.h"

#include <algorithm>

#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/shared/CleanUpOnly.h"
#include "Tavrine/di/AccountWrites.h"
#include "Tavrine/modules/auth/provider/DatabaseAccountToken.h"
#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"
#include "Tavrine/app/RemovalNotice.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/ops/Scheduling.h"

#include "platform/ui/BannerPresenter.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"

#include "CountryDatabase/CountryProvider.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/EntityIdGenerator.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/members/HeldChangeRights.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/provider/IdentitySetup.h"
#include "Tavrine/email/EmailServiceImpl.h"
#include "Tavrine/email/SmsServiceImpl.h"
#include "Tavrine/modules/notification/NotificationTokenProvider.h"
#include "Tavrine/modules/notification/TokenSyncer.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/backend/BackendTrust.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/docdb/Database.h"
#include "platform/remote/ServerSettings.h"
#include "platform/backend/InProcessBackendClient.h"
#include "Tavrine/backend/embedded/EmbeddedBackendSetup.h"
#include "Tavrine/backend/embedded/EmbeddedAccessRules.h"
#include "Tavrine/email/team/TeamNotices.h"
#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/prefs/KeychainImpl.h"
#include "Tavrine/di/DesktopKeychain.h"
#include "platform/strings/Strings.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/app/DebugArea.h"
#include "Tavrine/app/DeeplinkErrorViewController.h"
#include "Tavrine/app/Playground.h"
#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainAdapter.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/ProjectAccessWatch.h"
#include "Tavrine/startup/DataFolderStartup.h"
#include "Tavrine/shared/PersonName.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "platform/rx/ops/Time.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/billing/BillingAddressProvider2.h"
#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/key/metadata/TagProvider2.h"
#include "Tavrine/key/metadata/TermProvider2.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/projects/FeatureProvider2.h"
#include "Tavrine/projects/PlatformProvider2.h"
#include "Tavrine/organizations/providers/OrganizationProvider.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/members/MembershipProvider.h"
#include "Tavrine/billing/BillingAddressProvider.h"
#include "Tavrine/screenshots/records/ScreenshotProvider.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/FileManager.h"
#include "Tavrine/storage/ImageCompressor.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/app/AppVersionDbProvider.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/members/invitations/InvitationClaims.h"
#include "platform/rx/ops/Combine.h"
#include "Tavrine/discussions/KeyMessageProvider.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "Tavrine/di/KeyRecordStreams.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/cloud/CrashReporter.h"
#include "platform/cloud/FileRemoteConfigSource.h"
#include "platform/cloud/RemoteConfigImpl.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/images/ImageCodecImpl.h"
#include "Tavrine/email/outbox/InvitationOutbox.h"
#include "platform/prefs/UserDefaultsImpl.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens shellScreensCatalogued{
    {"main-window", &MainViewController::staticMetaObject},
    {"home", &HomeViewController::staticMetaObject},
    {"side-menu", &SideMenuViewController::staticMetaObject},
    {"debug-area", &DebugViewController::staticMetaObject},
    {"deeplink-error", &DeeplinkErrorViewController::staticMetaObject},
    {"playground", &PlaygroundViewController::staticMetaObject},
};

}  // namespace

// Built once, in the auth library.
extern template class AuthenticatorImpl<AuthTypes>;

namespace {

using platform::rx::DispatchQueue;

// The queue behind the scheduler is serial, so work given to one of these schedulers runs one item
// at a time.
platform::rx::SchedulerPtr serialScheduler(const std::string& label) {
  return platform::rx::SerialDispatchQueueScheduler::make(DispatchQueue::serial(label));
}

// Without a source from the caller the values come from the file source. The defaults are set
// before the configuration is returned, so a reader that comes before the first fetch finds them.
std::shared_ptr<platform::cloud::RemoteConfig> configuredRemoteConfig(
    std::shared_ptr<platform::cloud::RemoteConfigSource> source) {
  if (!source) source = std::make_shared<platform::cloud::FileRemoteConfigSource>();
  auto config = std::make_shared<platform::cloud::RemoteConfigImpl>(std::move(source));
  // Zero means no minimum wait between fetches, so one asked for soon after another is not held
  // back.
  config->setMinimumFetchInterval(std::chrono::seconds(0));
  config->setDefaultsFromResource("DefaultRemoteConfig");
  return config;
}

}  // namespace

// The first call builds the factory inside the initialiser of a local static, so callers on
// several threads wait for one build and get the same instance. Nothing that make() runs may call
// shared(): entering that initialiser again on the same thread is undefined behaviour.
std::shared_ptr<DIFactory> DIFactory::shared() {
  // Made once and never released: screens and closures keep reaching it
  // until the process ends.
  static auto* instance = [] {
    // The static is a plain pointer to a shared pointer that is not deleted, so the factory's
    // destructor does not run at exit, when other statics it uses may already be gone.
    auto* factory = new std::shared_ptr<DIFactory>(make(Options{}));
    // Calls carry the token of the account the database sends as, never another's.
    std::weak_ptr<platform::identity::Auth> auth = (*factory)->firebaseAuth;
    std::weak_ptr<platform::docdb::Database> db = (*factory)->firestoreReference->firestoreDb;
    // Both captures are weak, so the supplier keeps neither the account service nor the database
    // alive. The token is worked out when a call needs it, not once here, and so follows a change
    // of account.
    platform::remote::setIdTokenSupplier(
        [auth, db] { return idTokenAsDatabaseAccount(auth.lock(), db.lock()); });
    return factory;
  }();
  return *instance;
}

namespace {

// The program's network client, checking a team server's backend against the team's authority.
std::shared_ptr<platform::http::HttpClient> programHttpClient() {
  return std::make_shared<platform::http::HttpClientImpl>(backendAuthorityFor);
}

}  // namespace

namespace {

// The held changes' window asks the member's present role of each text, and again when the memberships change.
void followHeldChangeRights(const std::shared_ptr<HeldChangesFeed>& feed, const std::shared_ptr<PermissionResolverImpl>& resolver) {
  // The feed's closure holds the resolver weakly and the resolver's subscription below holds the
  // feed weakly. With strong pointers each would keep the other alive.
  std::weak_ptr<PermissionResolverImpl> weak = resolver;
  feed->setRights([weak](const std::string& document, const std::string& valueId) {
    auto resolver = weak.lock();
    // With the resolver gone there is no role to ask about and the answer is true; otherwise the
    // role decides for this document and value.
    return !resolver || mayKeepHeldChange(*resolver, document, valueId);
  });
  // Never ended: the factory lives for the process (a test's feed goes with its store).
  static auto* bag = new platform::rx::DisposeBag;
  // The emitted flag is ignored, since each emission means that the rights may have changed. The
  // refresh concerns a window, so it is moved to the main scheduler first.
  resolver->membershipReady()
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([held = std::weak_ptr<HeldChangesFeed>(feed)](bool) {
        if (auto feed = held.lock()) feed->refreshRights();
      })
      .disposed(*bag);
}

}  // namespace

// Does what the constructor cannot, since several steps need a finished object owned by a shared
// pointer. The order matters: the client comes before the identity service built over it, and the
// factory before whatever reads its database, account service or resolver.
std::shared_ptr<DIFactory> DIFactory::make(Options options) {
  // Without a client of the caller's, the program's client also reaches the
  // backend in this process when that is the one it uses.
  std::shared_ptr<platform::backend::InProcessBackendClient> routing;
  std::shared_ptr<platform::http::HttpClient> network;
  if (!options.http) {
    // The plain client is kept in a variable of its own because the in-process backend is started
    // with it below, while the factory's calls go through the routing client wrapped around it.
    network = programHttpClient();
    routing = std::make_shared<platform::backend::InProcessBackendClient>(network);
    options.http = routing;
  }
  // Made here and not left to the constructor's fallback, because the in-process backend must be
  // started with the same instance that the factory signs in with.
  if (!options.identityService) options.identityService = makeIdentityService(options.http);
  // This and the rules flag are copied out before options is moved into the constructor; a read
  // after the move could find the pointer empty.
  auto identity = options.identityService;
  const bool rules = options.embeddedAccessRules;
  // Only the user settings and the last-sync dates hold this queue.
  std::shared_ptr<DIFactory> factory(
      new DIFactory(std::move(options), DispatchQueue::serial("io.tavrine.queue.user_settings")));
  // Set before the rights are followed below, which needs the feed that this call returns.
  factory->heldChanges_ = followSignIns(factory->firebaseAuth, factory->firestoreReference->firestoreDb);
  // The embedded backend refuses what the team server would.
  if (rules) applyAccessRules(*factory->firestoreReference->firestoreDb, factory->firebaseAuth);
  followHeldChangeRights(factory->heldChanges_, factory->permissionResolver);
  // A caller's own client leaves routing null, so no backend is started here for such a factory.
  // Otherwise this comes after the rules above, so they are in place before the backend starts.
  if (routing) startEmbeddedBackend(*routing, identity, factory->firestoreReference->firestoreDb, network, factory->outboxFolder);
  // Every sign-out reaches the clean-up first. The factory lives for the
  // process, so the authenticator holds it weakly, not in a cycle.
  factory->sharedAuthenticator->setDelegate(factory);
  return factory;
}

std::shared_ptr<platform::prefs::Keychain> makeDesktopKeychain(platform::prefs::KeychainImpl::Service service) {
  auto keychain = std::make_shared<platform::prefs::KeychainImpl>(platform::prefs::standardErrorLog(), std::move(service));
  // The banner is user interface, so it is handed to the main scheduler and not shown on whichever
  // thread reports the failure.
  keychain->onNotRemembered = [] {
    platform::rx::MainScheduler::instance()->schedule([] {
      platform::ui::BannerCard card;
      card.title = platform::strings::localized("sign_in_not_remembered_title");
      card.body = platform::strings::localized("sign_in_not_remembered_body");
      card.symbolName = "exclamationmark.triangle";
      platform::ui::BannerPresenter::show(card, 10);
    });
  };
  return keychain;
}

namespace {

// Points at a field inside the root but shares the root's ownership, so whoever holds the result
// keeps the whole root alive. A separate shared pointer to the field would try to delete a part of
// another object.
std::shared_ptr<const TavrineDataReference> usersOf(const std::shared_ptr<FirestoreReference>& root) {
  return std::shared_ptr<const TavrineDataReference>(root, &root->userReference);
}

// The queue is taken by value: the constructor passes a copy here and moves its own into the
// last-sync dates afterwards, so both end up on one serial queue and their work does not overlap.
std::shared_ptr<AppUserSettingsProvider> makeUserSettings(std::shared_ptr<DispatchQueue> queue,
                                                          std::shared_ptr<platform::prefs::UserDefaults> defaults,
                                                          std::shared_ptr<platform::prefs::Keychain> keychain,
                                                          std::shared_ptr<TavrineLogger> logger) {
  return std::make_shared<AppUserSettingsProvider>(std::move(queue), std::move(defaults), std::move(keychain),
                                                   std::move(logger));
}

// Starts following the memberships before it returns, so the resolver is already listening when
// the constructor's later members are built from it.
std::shared_ptr<PermissionResolverImpl> followingMemberships(const std::shared_ptr<AppUserSettingsProvider>& settings,
                                                             platform::rx::SchedulerPtr networkScheduler) {
  auto resolver = std::make_shared<PermissionResolverImpl>(settings->observableMemberships.asObservable(),
                                                           std::move(networkScheduler));
  resolver->observeMemberships();
  return resolver;
}

}  // namespace

// Members are initialised in the order in which the class declares them, whatever the order
// written here, and many initialisers read earlier members. The network scheduler needs
// networkQueue, firebaseAuth needs httpClient and keychain, and account needs the settings, the
// resolver and the id generator. Moving a declaration in the header can leave an initialiser
// reading a member that is not built yet. userSettingsQueue is copied for the settings and then
// moved into remoteSync, so the settings must come first.
DIFactory::DIFactory(Options options, std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue)
    : firestoreReference(std::make_shared<FirestoreReference>(options.db)),
      countryProvider(std::make_shared<countries::CountryProviderImpl>()),
      tavrineRoles(std::make_shared<const TavrineRoles>()),
      permissionDecoder(std::make_shared<PermissionDecoderImpl>(tavrineRoles)),
      languageProvider(LanguageProviderImpl::shared()),
      legacyCountryProvider(LegacyCountryProviderImpl::shared()),
      sharedSignedInResponder(std::make_shared<SignedInResponderImpl>()),
      remoteConfig(configuredRemoteConfig(options.remoteConfigSource)),
      sharedOnboardingState(std::make_shared<OnboardingState>()),
      networkQueue(DispatchQueue::serial("io.tavrine.queue.network")),
      computationQueue(DispatchQueue::concurrent("io.tavrine.queue.computation")),
      keysIoQueue(DispatchQueue::concurrent("io.tavrine.queue.keys_io")),
      fileCacherIOScheduler(serialScheduler("io.tavrine.scheduler.fileCacher")),
      genericScheduler(serialScheduler("io.tavrine.scheduler.generic")),
      computationScheduler(platform::rx::ConcurrentScheduler::make(computationQueue)),
      // Work of the network scheduler and of the network queue runs in one order.
      networkScheduler(platform::rx::SerialDispatchQueueScheduler::make(networkQueue)),
      keysIoScheduler(platform::rx::ConcurrentScheduler::make(keysIoQueue)),
      keysSaved(std::make_shared<const platform::rx::PublishSubject<TranslationKeyViewModel>>()),
      tavrineLogger(std::make_shared<TavrineLogger>(options.crashReporter ? options.crashReporter
                                                                          : platform::cloud::sharedCrashReporter())),
      userDefaults(options.userDefaults ? options.userDefaults
                                        : std::make_shared<platform::prefs::UserDefaultsImpl>()),
      keychain(options.keychain ? options.keychain : makeDesktopKeychain()),
      userSettingsProvider(makeUserSettings(userSettingsQueue, userDefaults, keychain, tavrineLogger)),
      featureFlagProvider(std::make_shared<FeatureFlagProviderImpl>()),
      remoteSync(std::make_shared<RemoteSyncImpl>(std::move(userSettingsQueue), userDefaults, tavrineLogger)),
      httpClient(options.http ? options.http : programHttpClient()),
      firebaseAuth(platform::identity::Auth::make(
          options.identityService ? options.identityService : makeIdentityService(httpClient), keychain)),
      phoneAuthProvider(std::make_shared<platform::identity::PhoneAuthProvider>(firebaseAuth)),
      batchCreator1(std::make_shared<ArrayOfArraysCreator<std::string, ProjectViewModel>>(10)),
      batchCreator2(std::make_shared<ArrayOfArraysCreator<std::string, UserViewModel>>(10)),
      batchCreator3(std::make_shared<ArrayOfArraysCreator<std::string, OrganizationViewModel>>(10)),
      batchCreator4(std::make_shared<ArrayOfArraysCreator<TranslationKeyViewModel, TranslationKeyViewModel>>(10)),
      permissionResolver(followingMemberships(userSettingsProvider, networkScheduler)),
      signedInResponder(std::make_shared<SignedInResponderImpl>()),
      userProvider(std::make_shared<UserProvider>(usersOf(firestoreReference), networkQueue, networkScheduler,
                                                  batchCreator2)),
      userProvider2(std::make_shared<UserProvider2>(networkQueue, networkScheduler, usersOf(firestoreReference),
                                                    remoteSync, batchCreator2)),
      sharedAuthenticator(AppAuthenticatorImpl::make(firebaseAuth, phoneAuthProvider, userProvider, networkScheduler,
                                                     tavrineLogger, sharedOnboardingState, networkQueue,
                                                     userSettingsProvider, sharedSignedInResponder)),
      fileCacher(std::make_shared<FileCacherImpl>(std::make_shared<FileManagerImpl>(), fileCacherIOScheduler,
                                                  tavrineLogger)),
      textUtils(std::make_shared<TextUtilsImpl>()),
      entityIdGenerator(std::make_shared<EntityIdGeneratorImpl>(
          std::shared_ptr<const TavrineDataReference>(firestoreReference, &firestoreReference->projectReference),
          textUtils)),
      account(accountServices(std::move(options.account))),
      bundle(std::move(options.bundle)),
      outboxFolder(options.identityOutbox.empty() ? defaultOutboxFolder() : options.identityOutbox),
      givenStripeCustomerIdProvider(std::move(options.stripeCustomerIdProvider)) {}

// Runs inside the constructor's initialiser list, so it may read only members built before
// account. It fills in what the caller left empty and keeps what was given: a test that passes its
// own permission resolver still gets the default settings adapter, id generator and menu sources.
AccountServices DIFactory::accountServices(AccountServices given) const {
  if (!given.permissionResolver) given.permissionResolver = permissionResolver;
  if (!given.userSettingsProvider)
    given.userSettingsProvider = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(userSettingsProvider);
  if (!given.entityIdGenerator) given.entityIdGenerator = entityIdGenerator;
  // The menu shows the stored user and organisation at once (a guest without
  // one when nothing is stored), then whatever the settings publish.
  auto& menu = given.sideMenuSources;
  if (!menu.signedInUser) {
    auto presenter = std::make_shared<PhoneNumberPresenterImpl>();
    // An empty user gets an empty label without asking the presenter. The lambda shares ownership
    // of the presenter, which has to last as long as the stream that maps through it.
    auto toMenu = [presenter](const UserViewModel& u) {
      return SideMenuUser{u.id, u.isEmpty() ? std::string() : u.contactLabel(*presenter), u.isAnonymous, u.isKelm};
    };
    // With nothing stored the empty user is used, so startWith has a value to give and the menu
    // need not wait for the settings to publish one.
    auto stored = userSettingsProvider->signedInUser().value_or(UserViewModel::initEmpty());
    menu.signedInUser =
        userSettingsProvider->observableSignedInUser.asObservable().map(toMenu).startWith(toMenu(stored));
  }
  if (!menu.selectedOrganization) {
    auto toMenu = [](const OrganizationViewModel& o) { return SideMenuOrganization{o.id, o.name}; };
    // The same pattern as for the user: with nothing stored the menu begins with the empty
    // organisation's id and name.
    auto stored = userSettingsProvider->selectedOrganization().value_or(OrganizationViewModel::initEmpty());
    menu.selectedOrganization =
        userSettingsProvider->observableSelectedOrganization.asObservable().map(toMenu).startWith(toMenu(stored));
  }
  if (!menu.membershipReady) {
    // Each list taken, also after a sign-out replaced the readiness the menu would have heard.
    menu.membershipReady = permissionResolver->membershipsTaken().startWith(true);
  }
  if (!menu.allMembershipInfo) {
    // Asks the resolver on each call, so the menu gets the present memberships and not those of
    // the time the factory was built. Only the organisation and the role are passed on.
    menu.allMembershipInfo = [resolver = permissionResolver] {
      std::vector<SideMenuMembership> out;
      for (const auto& m : resolver->allMembershipInfo()) out.push_back({m.orgId, m.role});
      return out;
    };
  }
  return given;
}

DIFactory::~DIFactory() = default;

// Meant for the end of the program: the client, the queues and the database are all shut
// afterwards, so the factory's providers can do no more work.
void DIFactory::endBackgroundWork() {
  // No exit waits on the network: the calls still out are cancelled, and their
  // completions have reached the queues before those end.
  httpClient->close();
  // The providers' work runs on these queues and uses the database, so the database is closed only
  // after the queues have ended.
  DispatchQueue::endAll();
  firestoreReference->firestoreDb->close();
}

using provider_parts::arrivalsIn;
using provider_parts::referenceOf;
using provider_parts::signedInUserOf;
using provider_parts::unownedLanguages;

namespace {

// Fits providers whose constructor takes exactly the queue, the scheduler, the reference and the
// sync dates, in this order. A provider that needs more, such as file storage or languages, is
// built by hand in its own make method.
template <class Provider, class Reference>
std::shared_ptr<Provider> newerProvider(const DIFactory& f, const Reference& reference) {
  return std::make_shared<Provider>(f.networkQueue, f.networkScheduler, referenceOf(f.firestoreReference, reference),
                                    f.remoteSync);
}

}  // namespace

namespace provider_parts {

// Returns a function that makes the stream. A listener is registered for each subscription, so two
// subscribers have two registrations, and disposing of one leaves the other running. The database
// is held weakly, so that waiting for arrivals does not keep it alive.
std::function<platform::rx::Observable<bool>()> arrivalsIn(std::weak_ptr<platform::docdb::Database> weak,
                                                           platform::docdb::CollectionReference collection) {
  return [weak, collection] {
    return platform::rx::Observable<bool>::create([weak, collection](platform::rx::AnyObserver<bool> observer) {
      auto db = weak.lock();
      // With the database gone the stream stays silent and does not complete, and there is nothing
      // to undo on disposal.
      if (!db) return platform::rx::Disposable::create([] {});
      auto registration =
          db->addArrivalListener(collection, [observer](const std::vector<std::string>&) { observer.onNext(true); });
      // Disposal is what removes the listener, so the subscriber has to keep its subscription and
      // end it when it no longer wants arrivals.
      return platform::rx::Disposable::create([registration] { registration.remove(); });
    });
  };
}

// The owner is empty, so the pointer is not null but counts no owners, and nothing is deleted
// through it. The provider must outlive the copies. A weak pointer taken from the result would be
// expired from the start, so users must keep the shared pointer itself.
std::shared_ptr<const LanguageProvider> unownedLanguages(const LanguageProvider& languages) {
  return std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &languages);
}

// Without account settings the stream neither emits nor completes, so work that waits for a user
// goes on waiting and does not fail.
platform::rx::Observable<UserViewModel> signedInUserOf(const AccountServices& account) {
  return account.userSettingsProvider ? account.userSettingsProvider->signedInUser()
                                      : platform::rx::Observable<UserViewModel>::never();
}

}  // namespace provider_parts


// Gives a new provider on each call. The relay that tells readers to read again belongs to one
// instance, so code that wants to hear of changes made elsewhere should use
// organizationProvider2(), which keeps one.
std::shared_ptr<OrganizationProvider2> DIFactory::makeOrganizationProvider2() const {
  // New organisations wait for the signed-in user, who becomes their owner.
  auto signedInUser = account.userSettingsProvider ? account.userSettingsProvider->signedInUser()
                                                   : platform::rx::Observable<UserViewModel>::never();
  return std::make_shared<OrganizationProvider2>(
      networkQueue, networkScheduler, referenceOf(firestoreReference, firestoreReference->organizationReference),
      remoteSync, members().membershipProvider2(), batchCreator3, std::move(signedInUser), firestoreReference->batchWriteProvider,
      legacyCountryProvider);
}

// The collaborators of makeOrganizationProvider2, the same instances.
std::shared_ptr<OrganizationProvider> DIFactory::makeOrganizationProvider() const {
  return std::make_shared<OrganizationProvider>(
      networkQueue, networkScheduler, referenceOf(firestoreReference, firestoreReference->organizationReference),
      members().membershipProvider2(), batchCreator3, signedInUserOf(account), firestoreReference->batchWriteProvider,
      legacyCountryProvider);
}
// The lambda is the recipe for the first read; later reads give the instance already built. The
// result is a reference to what the factory keeps, so it must not be held beyond the factory's
// life without copying the shared pointer.
const std::shared_ptr<OrganizationProvider>& DIFactory::organizationProvider() const {
  return organizationProvider_.get([this] { return makeOrganizationProvider(); });
}


std::shared_ptr<ThreadProvider> DIFactory::makeThreadProvider() const {
  return std::make_shared<ThreadProvider>(networkQueue, referenceOf(firestoreReference, firestoreReference->threadReference));
}
const std::shared_ptr<ThreadProvider>& DIFactory::threadProvider() const {
  return threadProvider_.get([this] { return makeThreadProvider(); });
}
// Starts from the thread reference, as the thread provider does. It gets a storage object of its
// own but the factory's one file cache.
const std::shared_ptr<MessageProvider>& DIFactory::messageProvider() const {
  return messageProvider_.get([this] {
    return std::make_shared<MessageProvider>(networkQueue, referenceOf(firestoreReference, firestoreReference->threadReference),
                                             makeRemoteFileStorage(), fileCacher, networkScheduler);
  });
}

// Needs the batch writer as well as the sync dates, so newerProvider does not fit. The key
// providers take the kept instance from translationKeyDbProvider(), and their writes go through
// that one object.
std::shared_ptr<TranslationKeyDbProvider> DIFactory::makeTranslationKeyDbProvider() const {
  return std::make_shared<TranslationKeyDbProvider>(
      networkQueue, referenceOf(firestoreReference, firestoreReference->projectReference),
      firestoreReference->batchWriteProvider, remoteSync);
}

const std::shared_ptr<OrganizationProvider2>& DIFactory::organizationProvider2() const {
  return organizationProvider2_.get([this] { return makeOrganizationProvider2(); });
}
std::shared_ptr<MentionProvider> DIFactory::makeMentionProvider() const {
  return newerProvider<MentionProvider>(*this, firestoreReference->projectReference);
}
const std::shared_ptr<MentionProvider>& DIFactory::mentionProvider() const {
  return mentionProvider_.get([this] { return makeMentionProvider(); });
}
const std::shared_ptr<KeyMessageProvider>& DIFactory::keyMessageProvider() const {
  return keyMessageProvider_.get(
      [this] {
        auto provider = std::make_shared<KeyMessageProvider>(
            networkQueue, networkScheduler, referenceOf(firestoreReference, firestoreReference->projectReference),
            remoteSync, fileCacher, makeRemoteFileStorage());
        // An open discussion shows what the other members write to it.
        std::weak_ptr<platform::docdb::Database> db = firestoreReference->firestoreDb;
        // The second pair of brackets matters: arrivalsIn returns a function that makes the
        // stream, and the stream itself is wanted here. Only the weak pointer is captured, so the
        // provider does not own the database through this closure.
        provider->othersWrites = [db](const platform::docdb::CollectionReference& messages) {
          return arrivalsIn(db, messages)();
        };
        return provider;
      });
}
std::shared_ptr<FilterProvider2> DIFactory::makeFilterProvider2() const {
  return newerProvider<FilterProvider2>(*this, firestoreReference->projectReference);
}
const std::shared_ptr<FilterProvider2>& DIFactory::filterProvider2() const {
  return filterProvider2_.get([this] { return makeFilterProvider2(); });
}
std::shared_ptr<ExportTemplateProvider> DIFactory::makeExportTemplateProvider() const {
  return std::make_shared<ExportTemplateProvider>(networkQueue, networkScheduler,
                                                  referenceOf(firestoreReference, firestoreReference->projectReference),
                                                  remoteSync, languageProvider);
}
const std::shared_ptr<ExportTemplateProvider>& DIFactory::exportTemplateProvider() const {
  return exportTemplateProvider_.get([this] { return makeExportTemplateProvider(); });
}
// Addresses are reached from the organisation reference, unlike filters, mentions and export
// templates, which start from the project reference.
std::shared_ptr<BillingAddressProvider2> DIFactory::makeBillingAddressProvider2() const {
  return newerProvider<BillingAddressProvider2>(*this, firestoreReference->organizationReference);
}
const std::shared_ptr<BillingAddressProvider2>& DIFactory::billingAddressProvider2() const {
  return billingAddressProvider2_.get([this] { return makeBillingAddressProvider2(); });
}
const std::shared_ptr<TranslationKeyDbProvider>& DIFactory::translationKeyDbProvider() const {
  return translationKeyDbProvider_.get([this] { return makeTranslationKeyDbProvider(); });
}

// Built by hand because it takes the reference before the scheduler and a logger in place of the
// sync dates.
std::shared_ptr<NotificationTokenProvider> DIFactory::makeNotificationTokenProvider() const {
  return std::make_shared<NotificationTokenProvider>(
      networkQueue, referenceOf(firestoreReference, firestoreReference->notificationTokenReference), networkScheduler,
      tavrineLogger);
}
const std::shared_ptr<NotificationTokenProvider>& DIFactory::notificationTokenProvider() const {
  return notificationTokenProvider_.get([this] { return makeNotificationTokenProvider(); });
}

namespace {

// The country table lives for the process; the pointer owns nothing.
std::shared_ptr<const LegacyCountryProvider> unownedCountries(const LegacyCountryProvider& countries) {
  return std::shared_ptr<const LegacyCountryProvider>(std::shared_ptr<void>(), &countries);
}

}  // namespace

std::shared_ptr<TagProvider2> DIFactory::makeTagProvider2() const {
  return newerProvider<TagProvider2>(*this, firestoreReference->projectReference);
}
std::shared_ptr<DummyProvider> DIFactory::makeDummyProvider() const {
  return newerProvider<DummyProvider>(*this, firestoreReference->versionReference);
}
std::shared_ptr<StatusProvider2> DIFactory::makeStatusProvider2() const {
  return newerProvider<StatusProvider2>(*this, firestoreReference->projectReference);
}
// Terms start from the organisation reference, while tags and statuses start from the project one,
// so a change of project alone does not change where terms are read.
std::shared_ptr<TermProvider2> DIFactory::makeTermProvider2() const {
  return std::make_shared<TermProvider2>(networkQueue, networkScheduler,
                                         referenceOf(firestoreReference, firestoreReference->organizationReference),
                                         remoteSync, unownedLanguages(languageProvider));
}
// Takes the country table through a pointer without an owner, since the factory holds the table by
// reference and has no shared pointer to pass on.
std::shared_ptr<FeatureProvider2> DIFactory::makeFeatureProvider2() const {
  return std::make_shared<FeatureProvider2>(networkQueue, networkScheduler,
                                            referenceOf(firestoreReference, firestoreReference->projectReference),
                                            remoteSync, unownedCountries(legacyCountryProvider));
}
const std::shared_ptr<TagProvider2>& DIFactory::tagProvider2() const {
  return tagProvider2_.get([this] { return makeTagProvider2(); });
}
const std::shared_ptr<StatusProvider2>& DIFactory::statusProvider2() const {
  return statusProvider2_.get([this] { return makeStatusProvider2(); });
}
const std::shared_ptr<TermProvider2>& DIFactory::termProvider2() const {
  return termProvider2_.get([this] { return makeTermProvider2(); });
}
// The storage object is made for this provider alone, but the file cacher beside it is the
// factory's, so platforms, screenshots and messages share one cache.
const std::shared_ptr<PlatformProvider2>& DIFactory::platformProvider2() const {
  return platformProvider2_.get([this] {
    return std::make_shared<PlatformProvider2>(networkQueue, networkScheduler,
                                               referenceOf(firestoreReference, firestoreReference->projectReference),
                                               remoteSync, makeRemoteFileStorage(), fileCacher);
  });
}
const std::shared_ptr<FeatureProvider2>& DIFactory::featureProvider2() const {
  return featureProvider2_.get([this] { return makeFeatureProvider2(); });
}
const std::shared_ptr<ScreenshotProvider2>& DIFactory::screenshotProvider2() const {
  return screenshotProvider2_.get([this] {
    return std::make_shared<ScreenshotProvider2>(networkQueue, networkScheduler,
                                                 referenceOf(firestoreReference, firestoreReference->projectReference),
                                                 remoteSync, makeRemoteFileStorage(), fileCacher);
  });
}
const std::shared_ptr<MilestoneProvider>& DIFactory::milestoneProvider() const {
  return milestoneProvider_.get([this] {
    // The relay replays only selections made in this run: start with the stored
    // one, or key loads that join milestones would wait for a selection.
    auto stored = userSettingsProvider->selectedProject().value_or(ProjectViewModel::makeEmpty());
    // With account settings the stream gives the stored project first and each later selection
    // after it. Without them it gives the stored project once and completes. On a first start the
    // stored project is the empty one, so there is a first value either way.
    auto selected = account.userSettingsProvider ? account.userSettingsProvider->selectedProject().startWith(stored)
                                                 : platform::rx::Observable<ProjectViewModel>::just(stored);
    return std::make_shared<MilestoneProvider>(networkQueue, networkScheduler,
                                               referenceOf(firestoreReference, firestoreReference->projectReference),
                                               remoteSync, std::move(selected));
  });
}

namespace {

// Gathers what both key providers need, so that the older and the newer one work over the same
// kept collaborators. Reading the accessors builds those not built yet, so the first use of a key
// provider can build many others. None of them may read a key provider while it is being built, or
// the build would call itself.
TranslationKeyProvider2::Dependencies keyProviderDependencies(const DIFactory& f) {
  TranslationKeyProvider2::Dependencies d;
  d.networkQueue = f.networkQueue;
  d.networkScheduler = f.networkScheduler;
  d.reference = referenceOf(f.firestoreReference, f.firestoreReference->projectReference);
  d.remoteSync = f.remoteSync;
  d.languageProvider = unownedLanguages(f.languageProvider);
  // Keys are joined with their statuses, platforms, tags, features, terms and milestones. The kept
  // instances are passed, the same ones that other callers of the accessors get, not copies with a
  // state of their own.
  d.foreignRecords =
      std::make_shared<ProviderKeyRecordStreams>(f.statusProvider2(), f.platformProvider2(), f.tagProvider2(),
                                                 f.featureProvider2(), f.termProvider2(), f.milestoneProvider());
  d.translationKeyDbProvider = f.translationKeyDbProvider();
  d.batchWriteProvider = f.firestoreReference->batchWriteProvider;
  // Key reading has a concurrent queue of its own, so work put there does not line up behind calls
  // on the serial network queue.
  d.keysIoQueue = f.keysIoQueue;
  d.keysIoScheduler = f.keysIoScheduler;
  d.screenshotProvider = f.screenshotProvider2();
  d.remoteFileStorage = f.makeRemoteFileStorage();
  d.fileCacher = f.fileCacher;
  d.logger = f.tavrineLogger;
  // These three streams belong to the factory, not to one provider, so a listener hears of keys
  // from both key providers in one place. makeMainViewController listens to the refusals.
  d.keysImported = f.keysImported;
  d.keysSaved = f.keysSaved;
  d.savesRefused = f.keySavesRefused;
  // Without a database the folder stays unset. With one it lies in that database's cache folder,
  // so databases with separate cache folders, such as mine and theirs, do not read each other's
  // first rows.
  if (const auto& db = f.firestoreReference->firestoreDb) d.firstRowsFolder = db->cacheFolder() / "key-list-first-rows";
  return d;
}

}  // namespace

// Each call gathers the collaborators again but finds the same kept ones. Two providers made this
// way therefore differ in their own state and storage object, not in where they read and write.
std::shared_ptr<TranslationKeyProvider> DIFactory::makeTranslationKeyProvider() const {
  return std::make_shared<TranslationKeyProvider>(keyProviderDependencies(*this));
}
std::shared_ptr<TranslationKeyProvider2> DIFactory::makeTranslationKeyProvider2() const {
  return std::make_shared<TranslationKeyProvider2>(keyProviderDependencies(*this));
}
const std::shared_ptr<TranslationKeyProvider>& DIFactory::translationKeyProvider() const {
  return translationKeyProvider_.get([this] { return makeTranslationKeyProvider(); });
}
// This kept instance is the one to share, for example for saving a key that an open list should
// show; a provider from the make method has its own state.
const std::shared_ptr<TranslationKeyProvider2>& DIFactory::translationKeyProvider2() const {
  return translationKeyProvider2_.get([this] { return makeTranslationKeyProvider2(); });
}


// This provider is on the older base but reads memberships from membershipProvider2. The clean-up
// table below cleans it under its own accessor, projectProvider, so the kept instance is the one
// that sign-out reaches.
std::shared_ptr<ProjectProvider> DIFactory::makeProjectProvider() const {
  return std::make_shared<ProjectProvider>(networkQueue, referenceOf(firestoreReference, firestoreReference->projectReference),
                                           members().membershipProvider2(), unownedLanguages(languageProvider),
                                           makeRemoteFileStorage(), legacyCountryProvider, 10, fileCacher,
                                           networkScheduler);
}
const std::shared_ptr<ProjectProvider>& DIFactory::projectProvider() const {
  return projectProvider_.get([this] { return makeProjectProvider(); });
}


namespace {

// The providers on the older base that a sign-out cleans, in their fixed
// order: the one table the clean-up walks. Reading one not built yet builds
// it, with nothing to clean; the key provider forgets what it kept for the
// account, the user provider its look-up by the account's id as well.
struct SignOutCleanUp {
  // Goes into the log that lastSignOutCleanUp returns; it has no effect on what is cleaned.
  const char* name;
  // A plain function pointer, so that the table can be a compile-time constant. It can capture
  // nothing, hence the factory comes in as its argument.
  void (*clean)(const DIFactory&);
};

TAVRINE_CLEAN_UP_READS_BEGIN
template <auto accessor>
constexpr SignOutCleanUp cleaned(const char* name) {
  // The accessor is a template argument and not a capture, so the lambda converts to the function
  // pointer. For &DIFactory::projectProvider it calls d.projectProvider()->signOutCleanUp().
  return {name, [](const DIFactory& d) { (d.*accessor)()->signOutCleanUp(); }};
}
// For providers kept by the member wiring: the accessor is applied to d.members() and not to the
// factory.
template <auto accessor>
constexpr SignOutCleanUp cleanedMember(const char* name) {
  return {name, [](const DIFactory& d) { (d.members().*accessor)()->signOutCleanUp(); }};
}

// A row's place is its turn, from the project members to the notification tokens. userProvider is
// a field and its method has another name, so its row is written out by hand. A provider on the
// older base that keeps something of the account needs a row here, or it would still hold it at
// the next sign-in.
constexpr SignOutCleanUp kSignOutCleanUps[] = {
    cleanedMember<&MemberWiring::projectMemberProvider>("projectMemberProvider"),
    cleanedMember<&MemberWiring::orgMemberProvider>("orgMemberProvider"),
    cleaned<&DIFactory::projectProvider>("projectProvider"),
    cleaned<&DIFactory::organizationProvider>("organizationProvider"),
    cleaned<&DIFactory::translationKeyProvider>("translationKeyProvider"),
    cleanedMember<&MemberWiring::membershipProvider>("membershipProvider"),
    cleaned<&DIFactory::translationKeyDbProvider>("translationKeyDbProvider"),
    cleaned<&DIFactory::screenshotProvider>("screenshotProvider"),
    {"userProvider", [](const DIFactory& d) { d.userProvider->cleanUpAfterSignOut(); }},
    cleaned<&DIFactory::messageProvider>("messageProvider"),
    cleaned<&DIFactory::threadProvider>("threadProvider"),
    cleaned<&DIFactory::billingAddressProvider>("billingAddressProvider"),
    cleaned<&DIFactory::appVersionProvider>("appVersionProvider"),
    cleaned<&DIFactory::notificationTokenProvider>("notificationTokenProvider"),
};
TAVRINE_CLEAN_UP_READS_END

}  // namespace

// The authenticator calls this as its delegate, set in make(). The steps run without the lock,
// since they call into other objects and may take long; the lock covers only the exchange of the
// log.
void DIFactory::cleanUpAfterSignOut() {
  std::vector<std::string> log;
  for (const auto& step : kSignOutCleanUps) {
    step.clean(*this);
    // Added after the step has returned, so the log lists finished steps in the order in which
    // they ran.
    log.emplace_back(step.name);
  }
  platform::MutexLock lock(signOutLogMutex_);
  // The log is replaced as a whole, so a reader gets the list of one sign-out and not a mixture of
  // two.
  signOutLog_ = std::move(log);
}

std::vector<std::string> DIFactory::lastSignOutCleanUp() const {
  // The lock is held while the copy is made, since a sign-out may replace the log on another
  // thread. The list is empty until the first clean-up has ended.
  platform::MutexLock lock(signOutLogMutex_);
  return signOutLog_;
}

std::shared_ptr<CountryAssociation> DIFactory::makeCountryAssociation() const {
  return std::make_shared<CountryAssociationImpl>();
}

std::shared_ptr<AvatarGenerator> DIFactory::makeAvatarGenerator() const {
  return std::make_shared<AvatarGeneratorImpl>(textUtils);
}

std::shared_ptr<UrlPathEncoder> DIFactory::makeUrlPathEncoder() const {
  return std::make_shared<UrlPathEncoderImpl>(textUtils);
}

std::shared_ptr<Translatability> DIFactory::makeTranslatability() const {
  return std::make_shared<TranslatabilityImpl>(legacyCountryProvider, languageProvider, makeCountryAssociation());
}

std::shared_ptr<platform::filestore::FileStore> DIFactory::makeFileStore() const {
  // On a team the files live on its server, where the other members and the
  // backend (a Git delivery's archive) read them.
  if (auto server = platform::remote::configuredServer()) {
    // The closure fetches the token when the store asks for it, not now, so a token renewed in the
    // meantime is used. It holds the account service weakly and passes null once that has gone.
    std::weak_ptr<platform::identity::Auth> auth = firebaseAuth;
    return std::make_shared<platform::filestore::RemoteFileStore>(
        *server, [auth] { return platform::identity::idTokenFor(auth.lock()); });
  }
  return std::make_shared<platform::filestore::FileStoreImpl>();
}

// Gives a new storage object over a new file store, but with the factory's file cache, queue and
// scheduler. A provider that keeps one stays with the kind of store chosen at that moment.
std::shared_ptr<RemoteFileStorageImpl> DIFactory::makeRemoteFileStorage() const {
  return std::make_shared<RemoteFileStorageImpl>(
      makeFileStore(), makeUrlPathEncoder(),
      std::make_shared<ImageCompressorImpl>(std::make_shared<platform::images::ImageCodecImpl>(), 2048, 256),
      fileCacher, networkQueue, networkScheduler, tavrineLogger);
}

std::shared_ptr<EmptyTranslationsGenerator> DIFactory::makeEmptyTranslationsGenerator() const {
  // A snapshot: a generator made before the user or the project changes keeps the earlier ones.
  auto project = userSettingsProvider->selectedProject();
  auto user = userSettingsProvider->signedInUser();
  // Without a stored project a default one is used, and without a user an empty id, so a generator
  // can be made before anyone has signed in.
  return std::make_shared<EmptyTranslationsGeneratorImpl>(project.value_or(ProjectViewModel{}),
                                                          user ? user->id : std::string());
}

// Carries a snapshot from the generator, so an applicator kept across a change of project or user
// still works with the earlier ones. Make a new one after such a change.
std::shared_ptr<FilterApplicator> DIFactory::makeFilterApplicator() const {
  return std::make_shared<FilterApplicatorImpl>(makeEmptyTranslationsGenerator(), makeTranslatability());
}

// The generator is again a snapshot, while the permission resolver is the account's own object,
// which the caller of make() may have supplied.
std::shared_ptr<MergeEmptyTranslations> DIFactory::makeMergeEmptyTranslations() const {
  return std::make_shared<MergeEmptyTranslationsImpl>(makeEmptyTranslationsGenerator(),
                                                      std::make_shared<TranslationSorterImpl>(),
                                                      account.permissionResolver);
}

// Without a mail or text service set up, invitations and task notices wait in
// the outbox folder (InvitationOutbox.h), as the embedded identity service's
// messages do; on a team server they go through the team's backend.
std::shared_ptr<EmailService> DIFactory::makeEmailService() const {
  // Needed in both cases: returned as it is without a team server, and handed to the team's
  // service with one.
  auto local = makeLocalEmailService();
  if (!platform::remote::configuredServer()) return local;
  return std::make_shared<TeamEmailService>(std::move(local),
                                            teamNoticeRoute(makeBackendCall(), firestoreReference->firestoreDb));
}

// Decides for each kind of message. With both invitation templates set up and the task template
// missing, the two flags are false and true and the outbox is told to keep task notices only. With
// nothing missing the mail service is returned without the outbox around it.
std::shared_ptr<EmailService> DIFactory::makeLocalEmailService() const {
  const auto settings = EmailSettings::fromBuildConfig(BuildConfig::current());
  auto service = std::make_shared<EmailServiceImpl>(networkQueue, networkScheduler, tavrineLogger, httpClient, settings);
  // One invitation template without its settings is enough to keep invitations of both kinds, as
  // the flag does not tell new users from registered ones.
  const bool keepInvitations = !settings.missing("emailInviteNewUserTemplateId").empty() ||
                               !settings.missing("emailInviteRegisteredUserTemplateId").empty();
  const bool keepTaskNotices = !settings.missing("emailTaskTemplateId").empty();
  if (!keepInvitations && !keepTaskNotices) return service;
  // The messages kept in the outbox need an address for the program. Without a download page in
  // the mail settings the website address of the text message settings is used, which can itself
  // be empty.
  const std::string download = settings.downloadPageAddress.empty()
                                   ? SmsSettings::fromBuildConfig(BuildConfig::current()).websiteAddress
                                   : settings.downloadPageAddress;
  return std::make_shared<OutboxEmailService>(std::move(service), outboxFolder, download, keepInvitations,
                                              keepTaskNotices);
}

// Follows makeEmailService: the local service alone, or inside the team's service when a server is
// configured.
std::shared_ptr<SmsService> DIFactory::makeSmsService() const {
  auto local = makeLocalSmsService();
  if (!platform::remote::configuredServer()) return local;
  return std::make_shared<TeamSmsService>(std::move(local),
                                          teamNoticeRoute(makeBackendCall(), firestoreReference->firestoreDb));
}

std::shared_ptr<SmsService> DIFactory::makeLocalSmsService() const {
  const auto settings = SmsSettings::fromBuildConfig(BuildConfig::current());
  // All or nothing, unlike the mail settings: a single missing value puts the whole service on the
  // outbox folder.
  if (!settings.missing().empty()) return std::make_shared<OutboxSmsService>(outboxFolder, settings.websiteAddress);
  return std::make_shared<SmsServiceImpl>(networkQueue, networkScheduler, httpClient, settings);
}

// Takes the kept token provider, the one in the clean-up table. With a new provider here, sign-out
// would not reach what it had kept.
std::shared_ptr<TokenSyncer> DIFactory::makeTokenSyncer() const {
  return std::make_shared<TokenSyncerImpl>(
      std::make_shared<UserSettingsNotificationSource<AppUserSettingsProvider>>(userSettingsProvider), networkScheduler,
      notificationTokenProvider());
}

std::shared_ptr<AppBundleLoader> DIFactory::makeAppBundleLoader() const {
  return std::make_shared<AppBundleLoaderImpl>(bundle, tavrineLogger);
}

std::shared_ptr<AppVersionStatus> DIFactory::makeAppVersionStatus() const {
  return std::make_shared<AppVersionStatusImpl>(featureFlagProvider, genericScheduler, networkScheduler,
                                                makeAppBundleLoader(), tavrineLogger);
}

std::shared_ptr<ExternalLinkOpener> DIFactory::makeExternalLinkOpener() const {
  return std::make_shared<ExternalLinkOpenerImpl>();
}

// Connects the start-up adapter to the factory through closures, so providers are looked up when a
// closure is called and not while the adapter is built. Closures that capture self keep the
// factory alive for as long as the adapter holds them; those that capture settings keep only the
// settings provider.
MainAdapterOnboarding DIFactory::makeMainAdapterOnboarding() {
  MainAdapterOnboarding o;
  auto self = shared_from_this();
  auto settings = userSettingsProvider;
  o.onboardingState = sharedOnboardingState;
  o.currentUserSession = sharedAuthenticator->currentUserSession().asObservable();
  o.acceptedMemberships = [self](const std::string& userId) {
    return self->members().membershipProvider2()->getAcceptedMembershipsAndListenForUpdates(userId);
  };
  // Invitations to the account's verified address that wait under a record an
  // inviter made for it are linked to the account first, and those made later
  // as they come (the invitee may be on a first-run screen meanwhile), so that
  // the pending memberships followed bring them.
  o.pendingMemberships = [self](const std::string& userId) {
    // The kept provider serves both the stream and the signal below. A signal on another
    // instance's relay would not reach this stream.
    auto memberships = self->members().membershipProvider2();
    auto pending = [memberships, userId] { return memberships->getPendingMembershipsAndListenForUpdates(userId); };
    auto user = self->firebaseAuth ? self->firebaseAuth->currentUser() : nullptr;
    // An address that is not verified counts as none. Invitations made for it are then not linked,
    // and only pending memberships already under the account's id are followed.
    const auto email = user && user->isEmailVerified() ? user->email() : std::nullopt;
    if (!email) return pending();
    std::weak_ptr<MembershipProvider2> weakMemberships = memberships;
    // pending goes in as a function, so the called code decides when to begin following. The last
    // lambda signals the membership relay, so that readers of the memberships read them again.
    return pendingMembershipsWithInvitationsTo(self->firestoreReference->membershipReference.mainCollection(), *email,
                                               userId, self->networkScheduler, pending, [weakMemberships] {
                                                 if (auto provider = weakMemberships.lock())
                                                   provider->didModifyCollectionRelay.accept(true);
                                               });
  };
  o.accessibleOrganizations = [self](const std::string& userId) {
    return self->organizationProvider2()->entityStreamUserId(userId);
  };
  // Answers with one value. A cached accepted membership in organisation O1 gives true without a
  // server read; an empty cache gives false first, and then the server's list decides.
  o.holdsAMembership = [self](const std::string& userId) {
    auto memberships = self->members().membershipProvider2();
    DbQueryParams params;
    params.userId = userId;
    // Leaves out invitations still waiting, so a user who was invited but has not accepted holds
    // no membership here.
    params.resultsModification = DbQueryResultsModification::allowOnlyAcceptedInvitations;
    auto any = [](const std::vector<MembershipViewModel>& found) {
      // A deleted record does not count, nor does one without an organisation. A list with one of
      // each and nothing else gives false.
      return std::any_of(found.begin(), found.end(),
                         [](const MembershipViewModel& m) { return !m.isDeleted && !m.orgId.empty(); });
    };
    // The cache first: an invitation accepted a moment ago is there before the server has it.
    return memberships->fetchEntities(params, false).take(1).map(any).flatMap([memberships, params, any](bool cached) {
      // A cached false may only mean that the cache is behind, so the server is asked before the
      // answer is no. take(1) ends the read after its first list, as later changes are not wanted
      // here.
      return cached ? platform::rx::Observable<bool>::just(true)
                    : memberships->fetchEntities(params, true).take(1).map(any);
    });
  };
  // Signals both lists, because the organisations a user can reach depend on the memberships; one
  // signal alone would leave the other list as it was.
  o.readMembershipsAgain = [self] {
    self->members().membershipProvider2()->didModifyCollectionRelay.accept(true);
    self->organizationProvider2()->didModifyCollectionRelay.accept(true);
  };
  o.saveMemberships = [settings](const std::vector<MembershipViewModel>& m) { settings->saveMemberships(m); };
  o.saveSignedInUser = [settings](const UserViewModel& user) { settings->saveSignedInUser(user); };
  o.signedInUser = [settings] { return settings->signedInUser(); };
  o.saveAllOrganizations = [settings](const std::vector<OrganizationViewModel>& all) {
    settings->saveAllOrganizations(all);
  };
  o.selectedOrganization = [settings] { return settings->selectedOrganization(); };
  // Publishes the organisation to those who follow the selection but does not store it;
  // saveSelectedOrganization below is the call that stores.
  o.emitSelectedOrganization = [settings](const OrganizationViewModel& org) {
    settings->observableSelectedOrganization.onNext(org);
  };
  o.saveSelectedOrganization = [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); };
  o.saveCloudMessagingToken = [settings](const std::string& token) { settings->saveCloudMessagingToken(token); };
  std::weak_ptr<DIFactory> weak = self;
  // Held weakly, unlike the closures above that capture self: with the factory gone the call does
  // nothing. The messaging object is looked up when the adapter asks to be its delegate.
  o.becomeMessagingDelegate = [weak](std::weak_ptr<CloudMessagingDelegate> delegate) {
    if (auto factory = weak.lock()) factory->cloudMessaging()->setDelegate(std::move(delegate));
  };
  o.publishStoredPreferences = [settings] {
    publishStoredOrDefaultSortAndOrder(*settings);
    // Without a stored project (a first start) the forms that wait for the
    // selected one are told there is none.
    settings->observableSelectedProject.onNext(settings->selectedProject().value_or(ProjectViewModel::makeEmpty()));
  };
  return o;
}

// Not const, because the onboarding closures take shared_from_this() of a factory they may change.
// The factory must already be owned by a shared pointer, as it is when it comes from make().
std::shared_ptr<MainAdapter> DIFactory::makeMainAdapter() {
  return std::make_shared<MainAdapter>(genericScheduler, networkScheduler, remoteConfig, featureFlagProvider,
                                       makeAppBundleLoader(), tavrineLogger, makeAppVersionStatus(),
                                       sharedSignedInResponder, makeMainAdapterOnboarding());
}

std::shared_ptr<SideMenuActionsAdapter> DIFactory::makeSideMenuActionsAdapter() const {
  // A copy, so filling in the build check does not change account. A check supplied by the caller
  // is kept.
  auto sources = account.sideMenuSources;
  if (!sources.isDebugBuild) sources.isDebugBuild = [] { return BuildConfig::current().isDebug(); };
  return std::make_shared<SideMenuActionsAdapter>(genericScheduler, networkScheduler, std::move(sources),
                                                  featureFlagProvider);
}

std::shared_ptr<WelcomeAdapter> DIFactory::makeWelcomeAdapter() const {
  return std::make_shared<WelcomeAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                          account.userSettingsProvider, account.entityIdGenerator,
                                          featureFlagProvider);
}

// Hands the window closures and not screens: home, side menu and debug screens are built when the
// window asks, new on each call. The account and organisation wirings add their own factories to
// the same window.
std::shared_ptr<MainViewController> DIFactory::makeMainViewController() {
  auto self = shared_from_this();
  auto vc = std::make_shared<MainViewController>(genericScheduler, makeMainAdapter());
  vc->homeVCFactory = [self] { return self->makeHomeViewController(); };
  vc->sideMenuVCFactory = [self] { return self->makeSideMenuViewController(HamburgerMenuPurpose::homeScreen); };
  vc->debugVCFactory = [self] { return self->makeDebugViewController(); };
  vc->takeUserToThisScreen = sharedOnboardingState->takeUserToThisScreenSubject.asObservable();
  auto onboarding = sharedOnboardingState;
  vc->sendAppFinishedLaunching = [onboarding] { onboarding->eventStream.onNext(OnboardingEvent::appFinishedLaunching()); };
  accounts().setAccountScreenFactories(*vc);
  organizations().setOrganizationScreenFactories(*vc);
  vc->pendingInvitationVCFactory = [self] { return self->organizations().makePendingInvitationViewController(); };
  // A member another member removed from the open project hears why it closed, and keeps what they typed.
  std::weak_ptr<DIFactory> weak = self;
  auto settings = userSettingsProvider;
  auto network = networkScheduler;
  auto db = firestoreReference ? firestoreReference->firestoreDb : nullptr;
  // Reduces the session to a user id, empty when signed out, and runs one watch at a time. The ids
  // empty, u1, u1, empty start three watches: distinctUntilChanged drops the second u1, so a
  // session renewed for the same user does not restart the watch, and flatMapLatest ends the
  // earlier watch when the id changes.
  vc->projectAccessLost =
      sharedAuthenticator->currentUserSession()
          .asObservable()
          .map([](const std::optional<UserSession>& session) { return session ? session->signedInUser.id : std::string(); })
          .distinctUntilChanged()
          .flatMapLatest([weak, settings, network, db](const std::string& userId) {
            // With the factory gone no new watch starts; never() emits nothing and does not end
            // the stream.
            if (!weak.lock()) return platform::rx::Observable<ProjectTakenAway>::never();
            return projectsTakenAway(
                userId, db, [settings] { return settings->observableMemberships.asObservable(); },
                [settings] { return settings->observableSelectedProject.asObservable(); }, network);
          });
  // A key's save the team server refused: what and why, with the text to copy.
  vc->windowNotices = keySavesRefused->asObservable().map([settings](const RefusedKeySave& refused) {
    // Only the selected project's name is at hand. A refusal in project P1 while P1 is selected
    // gives one entry under projects/P1; for any other project the map stays empty.
    std::map<std::string, std::string> names;
    if (auto project = settings->selectedProject(); project && project->id == refused.projectId)
      names["projects/" + project->id] = project->name;
    // The stream has no window, so it emits a function that takes one. The refusal and the names
    // are copied in, and a later change of project does not alter what is announced.
    return std::function<void(QWidget&)>(
        [refused, names](QWidget& window) { announceRefusedKeySave(refused, names, &window); });
  });
  // The changes that met newer ones and wait, and their window again.
  std::weak_ptr<HeldChangesFeed> held = heldChanges_;
  // Read on each call, so the window gets the present count and whether the changes are shown.
  // With the feed gone the values of a default HeldChangesWaiting are returned.
  vc->heldChanges = [held]() -> std::pair<std::size_t, bool> {
    auto feed = held.lock();
    const auto waiting = feed ? feed->waiting() : HeldChangesWaiting{};
    return {waiting.rows, waiting.shown};
  };
  vc->showHeldChanges = [held] {
    if (auto feed = held.lock()) feed->showAgain();
  };
  vc->typedTextIn = [](QWidget& root) {
    std::vector<TypedText> typed;
    // Searches the whole tree below root, so editors in nested panes are found too. Text typed for
    // the key title in the language de is labelled with the key name in curly quotes followed by
    // (de).
    for (auto* presenter : root.findChildren<KeyEditorPresenter*>())
      for (const auto& value : presenter->typedText())
        typed.push_back({"\u201c" + value.keyName + "\u201d (" + value.language + ")", value.text});
    return typed;
  };
  return vc;
}

std::shared_ptr<DebugViewController> DIFactory::makeDebugViewController() {
  DebugAreaSources sources;
  auto settings = userSettingsProvider;
  auto secrets = std::make_shared<BackendCommunicationSecretGeneratorImpl>();
  // The facts are collected each time they are asked for, so an open debug screen can show a
  // change of user or organisation without being built again.
  sources.readFacts = [settings, secrets] {
    DebugAreaFacts facts;
    facts.signedInUser = settings->signedInUser();
    facts.selectedOrganization = settings->selectedOrganization();
    // Projects are stored under an organisation, so none are read without one. An organisation
    // with no stored list gives an empty list.
    if (facts.selectedOrganization)
      facts.projects = settings->allProjectsUnder(facts.selectedOrganization->id).value_or(std::vector<ProjectViewModel>{});
    facts.memberships = settings->memberships();
    facts.authentication = settings->authenticatedUserDetails();
    facts.requestProof = secrets->requestProof(BuildConfig::current());
    return facts;
  };
  auto authenticator = sharedAuthenticator;
  // The refresh binds the authentication state to the session again; no token is requested
  // directly here.
  sources.refreshIdToken = [authenticator] { authenticator->bindAuthStateToSession(); };
  return std::make_shared<DebugViewController>(genericScheduler, std::move(sources));
}

// The project screens' factories are set before the controller is returned, so the home screen can
// open them from the moment it is shown.
std::shared_ptr<HomeViewController> DIFactory::makeHomeViewController() {
  auto vc = std::make_shared<HomeViewController>(genericScheduler, featureFlagProvider, makeExternalLinkOpener());
  setProjectScreenFactories(*vc);
  return vc;
}

std::shared_ptr<SideMenuViewController> DIFactory::makeSideMenuViewController(HamburgerMenuPurpose purpose) const {
  auto adapter = makeSideMenuActionsAdapter();
  // Set before the controller receives the adapter, so the menu is built for the right place from
  // the start.
  adapter->hamburgerMenuPurpose = purpose;
  auto vc = std::make_shared<SideMenuViewController>(genericScheduler, adapter, makeAppVersionStatus(),
                                                     makeExternalLinkOpener());
  vc->installedVersion = makeAppBundleLoader()->shortVersion();
  return vc;
}

std::shared_ptr<DeeplinkErrorViewController> DIFactory::makeDeeplinkErrorViewController() const {
  return std::make_shared<DeeplinkErrorViewController>(genericScheduler);
}

std::shared_ptr<PlaygroundAdapter> DIFactory::makePlaygroundAdapter() {
  return std::make_shared<PlaygroundAdapter>(genericScheduler);
}

// Each playground gets an adapter of its own, so two of them share only the scheduler.
std::shared_ptr<PlaygroundViewController> DIFactory::makePlaygroundViewController() {
  return std::make_shared<PlaygroundViewController>(genericScheduler, makePlaygroundAdapter());
}

}  // namespace tavrine
