#pragma once
// The object graph factory: one per process (DIFactory::shared(), made on
// first use and never released). Its constructor builds the long-lived
// services; record providers and a few services are built on first read and
// kept; every screen and adapter is new on every call. Builders run on the
// GUI thread. The sign-out clean-up runs on the network scheduler, so the lazy
// members are built under a once-flag each and may be read from any thread.
//
// The account domain is built here too: the user settings, the identity
// client and the authenticator (whose sign-out reaches cleanUpAfterSignOut),
// the onboarding state and the permission resolver over the memberships.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/CleanUpOnly.h"
#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/translations/keys/RefusedKeySave.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"

namespace platform::cloud {
class RemoteConfig;
class RemoteConfigSource;
class CrashReporter;
}  // namespace platform::cloud
namespace platform::docdb {
class Database;
}
namespace platform::filestore {
class FileStore;
}
namespace platform::http {
class HttpClient;
}
namespace platform::identity {
class Auth;
class IdentityService;
class PhoneAuthProvider;
}  // namespace platform::identity
namespace platform::prefs {
class Keychain;
class UserDefaults;
}
namespace platform::rx {
class DispatchQueue;
}
namespace platform::ui {
class ViewController;
}

namespace tavrine {

class AppVersionStatus;
namespace countries {
class CountryProvider;
}
class EmailService;
class SmsService;
class NotificationTokenProvider;
class TagProvider2;
class StatusProvider2;
class TermProvider2;
class PlatformProvider2;
class FeatureProvider2;
class ScreenshotProvider2;
class BaseViewController;
class ManageMilestonesAdapter;
class TranslationKeyProvider;
class TranslationKeyProvider2;
class ProjectProvider;
class OrganizationProvider;
class MessageProvider;
class ThreadProvider;
class ScreenshotProvider;
class BillingAddressProvider;
class AppVersionDbProvider;
class HeldChangesFeed;
class DummyProvider;
class TextEntryOptionsProvider;
class DeleteUserService;
class ImageDropInteraction;
class PdfToUIImageConverter;
class ImageFileTypeIdentifier;
class TokenSyncer;
class TavrineRoles;
class PermissionResolverImpl;
struct OrganizationViewModel;
struct TranslationKeyViewModel;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class AvatarGenerator;
class CountryAssociation;
class EmptyTranslationsGenerator;
class FilterApplicator;
class MergeEmptyTranslations;
class EntityIdGenerator;
class PermissionResolver;
class UserSettingsProvider;
class WelcomeAdapter;
class IdTokenProvider;
class StripeCustomerIdProvider;
class RemoteFileStorageImpl;
class Translatability;
class UrlPathEncoder;
struct ProjectViewModel;
class ExportTemplateProvider;
class CreateFilterViewController;
class AuxiliaryWindow;
class KeyListWiring;
struct KeyListInputs;
class ImportWiring;
struct ImportInputs;
class GitWiring;
struct GitInputs;
class MemberWiring;
struct MemberInputs;
class KeyEditorWiring;
struct KeyEditorInputs;
class KeyPageWiring;
struct KeyPageInputs;
class MachineTranslationWiring;
struct MachineTranslationInputs;
class ExportWiring;
struct ExportInputs;
class AccountWiring;
struct AccountInputs;
class OrganizationWiring;
struct OrganizationInputs;
class ApiKeyWiring;
struct ApiKeyInputs;
class WizardStepWiring;
struct WizardStepInputs;
struct SettingsScreenInputs;
struct MilestoneScreenInputs;
struct SupportInputs;
struct ProjectActionScreenInputs;
struct BillingScreenInputs;
class OrderWiring;
struct OrderInputs;
class TaskWiring;
struct TaskInputs;
struct FilterViewModel;
class ExternalLinkOpener;
class FeatureFlagProvider;
class FileCacher;
class FilterProvider2;
class FirestoreReference;
class MilestoneProvider;
struct BackendCall;
class HomeViewController;
class CreateProjectAdapter;
class CreateProjectViewController;
class LanguageSelectionViewController;
class CountrySelectionViewController;
class ProjectActionAdapter;
class ProjectActionViewController;
class HomeAdapter;
struct CountrySelectionConfig;
enum class LanguageSelectionPurpose;
class KeyMessageProvider;
class LanguageProvider;
class LegacyCountryProvider;
class MainAdapter;
struct MainAdapterOnboarding;
class MainViewController;
class MentionProvider;
class PermissionDecoder;
class OrganizationProvider2;
class BillingAddressProvider2;
class RemoteSync;
class SideMenuViewController;
class DebugViewController;
class DeeplinkErrorViewController;
class DeeplinkManagerImpl;
class CloudMessaging;
class NotificationHandlerImpl;
class PlaygroundAdapter;
class PlaygroundViewController;
class SignedInResponder;
class TavrineLogger;
class TextUtils;
class TranslationKeyDbProvider;
class UserProvider;
class UserProvider2;
struct UserViewModel;
template <class InputElement, class OutputElement>
class ArrayOfArraysCreator;
struct ProjectMemberViewModel;

// The account services as the shell's and the lists' adapters read them. The
// factory fills every entry from its own members; tests may set their own.
struct AccountServices {
  SideMenuSources sideMenuSources;
  std::shared_ptr<PermissionResolver> permissionResolver;
  // The lists' scope over userSettingsProvider.
  std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
};

class DIFactory final : public UserSignOutDelegate, public std::enable_shared_from_this<DIFactory> {
 public:
  struct Options {
    std::shared_ptr<platform::docdb::Database> db;  // none: the process's database
    std::shared_ptr<platform::cloud::RemoteConfigSource> remoteConfigSource;  // none: the config folder's file
    std::shared_ptr<platform::prefs::UserDefaults> userDefaults;              // none: the user's defaults file
    std::shared_ptr<platform::cloud::CrashReporter> crashReporter;            // none: the shared reporter
    std::shared_ptr<platform::prefs::Keychain> keychain;                       // none: the desktop's secret service
    std::shared_ptr<platform::http::HttpClient> http;                          // none: a client of its own
    // None: the team server's when the settings name one, else the embedded one.
    std::shared_ptr<platform::identity::IdentityService> identityService;
    ProgramBundle bundle = ProgramBundle::main();
    AccountServices account;
    // Where the embedded identity service leaves its messages; empty: its default folder.
    std::filesystem::path identityOutbox;
    // None: the backend's payment customers.
    std::shared_ptr<StripeCustomerIdProvider> stripeCustomerIdProvider;
    // The embedded backend refuses what the team server would; builder tests
    // over records written by hand, as nobody, leave it open.
    bool embeddedAccessRules = true;
  };

  // The process's factory, made with default options on first use; the team
  // server's calls carry its signed-in user's ID token.
  static std::shared_ptr<DIFactory> shared();
  // A factory of its own (tests, and the first call of shared()).
  static std::shared_ptr<DIFactory> make(Options options);

  ~DIFactory() override;

  // At the program's exit, once its windows are gone: from here on no
  // background work reaches the factory's objects or the process's statics.
  // The HTTP calls still out are cancelled (none is waited for), every queue
  // takes no more work and finishes what is due, then the store
  // closes (its listeners end; writes not yet sent stay held for the next start).
  void endBackgroundWork();

  // --- long-lived members, in the order they are made
  const std::shared_ptr<FirestoreReference> firestoreReference;
  const std::shared_ptr<countries::CountryProvider> countryProvider;
  const std::shared_ptr<const TavrineRoles> tavrineRoles;
  const std::shared_ptr<const PermissionDecoder> permissionDecoder;
  const LanguageProvider& languageProvider;
  const LegacyCountryProvider& legacyCountryProvider;
  const std::shared_ptr<SignedInResponder> sharedSignedInResponder;
  const std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig;
  const std::shared_ptr<OnboardingState> sharedOnboardingState;
  const std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  const std::shared_ptr<platform::rx::DispatchQueue> computationQueue;
  const std::shared_ptr<platform::rx::DispatchQueue> keysIoQueue;
  const platform::rx::SchedulerPtr fileCacherIOScheduler;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr computationScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::SchedulerPtr keysIoScheduler;
  // The projects this program's key imports wrote to, shared by its key providers.
  const std::shared_ptr<const platform::rx::PublishSubject<std::string>> keysImported =
      std::make_shared<const platform::rx::PublishSubject<std::string>>();
  // The keys this program's key providers saved one at a time.
  const std::shared_ptr<const platform::rx::PublishSubject<TranslationKeyViewModel>> keysSaved;
  // The key saves the team server refused, shared by its key providers.
  const std::shared_ptr<const platform::rx::PublishSubject<RefusedKeySave>> keySavesRefused =
      std::make_shared<const platform::rx::PublishSubject<RefusedKeySave>>();
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const std::shared_ptr<platform::prefs::UserDefaults> userDefaults;
  const std::shared_ptr<platform::prefs::Keychain> keychain;
  const std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<RemoteSync> remoteSync;
  const std::shared_ptr<platform::http::HttpClient> httpClient;
  const std::shared_ptr<platform::identity::Auth> firebaseAuth;
  const std::shared_ptr<platform::identity::PhoneAuthProvider> phoneAuthProvider;
  const std::shared_ptr<ArrayOfArraysCreator<std::string, ProjectViewModel>> batchCreator1;
  // Both user providers batch their id lists through this one (ten a batch).
  const std::shared_ptr<ArrayOfArraysCreator<std::string, UserViewModel>> batchCreator2;
  const std::shared_ptr<ArrayOfArraysCreator<std::string, OrganizationViewModel>> batchCreator3;
  const std::shared_ptr<ArrayOfArraysCreator<TranslationKeyViewModel, TranslationKeyViewModel>> batchCreator4;
  // Follows the memberships the user settings publish from construction on.
  const std::shared_ptr<PermissionResolverImpl> permissionResolver;
  const std::shared_ptr<SignedInResponder> signedInResponder;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<UserProvider2> userProvider2;
  // Follows the identity client's auth state; its sign-out delegate is the factory.
  const std::shared_ptr<AppAuthenticator> sharedAuthenticator;
  const std::shared_ptr<FileCacher> fileCacher;
  const std::shared_ptr<TextUtils> textUtils;
  const std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  const AccountServices account;
  const ProgramBundle bundle;
  const std::filesystem::path outboxFolder;
  const std::shared_ptr<StripeCustomerIdProvider> givenStripeCustomerIdProvider;
  // When the factory was made: the temporary files this run writes from then on stay until it ends.
  const std::filesystem::file_time_type madeAt = std::filesystem::file_time_type::clock::now();

  // --- lazy record providers (built on first read, kept for the process)
  const std::shared_ptr<OrganizationProvider2>& organizationProvider2() const;
  const std::shared_ptr<MentionProvider>& mentionProvider() const;
  const std::shared_ptr<KeyMessageProvider>& keyMessageProvider() const;
  const std::shared_ptr<FilterProvider2>& filterProvider2() const;
  const std::shared_ptr<ExportTemplateProvider>& exportTemplateProvider() const;
  const std::shared_ptr<BillingAddressProvider2>& billingAddressProvider2() const;
  const std::shared_ptr<TranslationKeyDbProvider>& translationKeyDbProvider() const;
  const std::shared_ptr<NotificationTokenProvider>& notificationTokenProvider() const;
  const std::shared_ptr<TagProvider2>& tagProvider2() const;
  const std::shared_ptr<StatusProvider2>& statusProvider2() const;
  const std::shared_ptr<TermProvider2>& termProvider2() const;
  const std::shared_ptr<PlatformProvider2>& platformProvider2() const;
  const std::shared_ptr<FeatureProvider2>& featureProvider2() const;
  const std::shared_ptr<ScreenshotProvider2>& screenshotProvider2() const;
  const std::shared_ptr<MilestoneProvider>& milestoneProvider() const;
  // Both read the shared status, platform, tag, feature, term, screenshot and
  // key-document providers; each has its own remote file storage.
  const std::shared_ptr<TranslationKeyProvider>& translationKeyProvider() const;
  const std::shared_ptr<TranslationKeyProvider2>& translationKeyProvider2() const;
  // Projects and organisations. Of each provider pair new code reads the
  // second generation (`OrganizationProvider2`, `UserProvider2`,
  // `BillingAddressProvider2`, `ScreenshotProvider2`); the first
  // (`OrganizationProvider`, `BillingAddressProvider`, `ScreenshotProvider`)
  // is read by the sign-out clean-up only, and `userProvider` also by the
  // authenticator and the account screens. The members' pairs are in
  // MemberWiring.h.
  const std::shared_ptr<ProjectProvider>& projectProvider() const;
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<OrganizationProvider>& organizationProvider() const;
  const std::shared_ptr<MessageProvider>& messageProvider() const;
  const std::shared_ptr<ThreadProvider>& threadProvider() const;
  std::shared_ptr<OrganizationProvider> makeOrganizationProvider() const;
  std::shared_ptr<ThreadProvider> makeThreadProvider() const;
  // Read by nothing but the sign-out clean-up (ListenerProviderBuilders.cpp);
  // the screenshots' accessor builds its provider itself.
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<ScreenshotProvider>& screenshotProvider() const;
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<BillingAddressProvider>& billingAddressProvider() const;
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<AppVersionDbProvider>& appVersionProvider() const;
  std::shared_ptr<BillingAddressProvider> makeBillingAddressProvider() const;
  std::shared_ptr<AppVersionDbProvider> makeAppVersionDbProvider() const;

  // --- builders: a new object on every call
  std::shared_ptr<MentionProvider> makeMentionProvider() const;
  std::shared_ptr<FilterProvider2> makeFilterProvider2() const;
  std::shared_ptr<ExportTemplateProvider> makeExportTemplateProvider() const;
  std::shared_ptr<BillingAddressProvider2> makeBillingAddressProvider2() const;
  std::shared_ptr<ProjectProvider> makeProjectProvider() const;
  std::shared_ptr<OrganizationProvider2> makeOrganizationProvider2() const;
  std::shared_ptr<TranslationKeyDbProvider> makeTranslationKeyDbProvider() const;
  std::shared_ptr<NotificationTokenProvider> makeNotificationTokenProvider() const;
  std::shared_ptr<TagProvider2> makeTagProvider2() const;
  std::shared_ptr<StatusProvider2> makeStatusProvider2() const;
  // The placeholder record's provider, for adapters that keep no records of their own.
  std::shared_ptr<DummyProvider> makeDummyProvider() const;
  std::shared_ptr<TermProvider2> makeTermProvider2() const;
  // Also the feature-management adapter's own.
  std::shared_ptr<FeatureProvider2> makeFeatureProvider2() const;
  std::shared_ptr<TranslationKeyProvider> makeTranslationKeyProvider() const;
  std::shared_ptr<TranslationKeyProvider2> makeTranslationKeyProvider2() const;
  std::shared_ptr<CountryAssociation> makeCountryAssociation() const;
  std::shared_ptr<AvatarGenerator> makeAvatarGenerator() const;
  std::shared_ptr<UrlPathEncoder> makeUrlPathEncoder() const;
  std::shared_ptr<Translatability> makeTranslatability() const;
  // The forms' text-entry options over the built-in country table.
  std::shared_ptr<TextEntryOptionsProvider> makeTextEntryOptionsProvider() const;
  // The account's removal at the backend, with the signed-in user's ID token.
  std::shared_ptr<DeleteUserService> makeDeleteUserService() const;
  std::shared_ptr<ImageDropInteraction> makeImageDropInteraction(
      std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter,
      std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier) const;
  // Images at most 2048 across and about 256 KB.
  std::shared_ptr<RemoteFileStorageImpl> makeRemoteFileStorage() const;
  // The team server's file store when the settings name one, else this machine's.
  std::shared_ptr<platform::filestore::FileStore> makeFileStore() const;
  // Keeps the selected project and signed-in user stored when it is made;
  // not to be called on the user-settings queue.
  std::shared_ptr<EmptyTranslationsGenerator> makeEmptyTranslationsGenerator() const;
  std::shared_ptr<FilterApplicator> makeFilterApplicator() const;
  std::shared_ptr<MergeEmptyTranslations> makeMergeEmptyTranslations() const;
  // The operator's accounts come from the build configuration's settings.
  std::shared_ptr<EmailService> makeEmailService() const;
  std::shared_ptr<SmsService> makeSmsService() const;
  // This machine's own: the services the settings set up, else the outbox folder.
  std::shared_ptr<EmailService> makeLocalEmailService() const;
  std::shared_ptr<SmsService> makeLocalSmsService() const;
  std::shared_ptr<TokenSyncer> makeTokenSyncer() const;
  std::shared_ptr<AppBundleLoader> makeAppBundleLoader() const;
  std::shared_ptr<AppVersionStatus> makeAppVersionStatus() const;
  std::shared_ptr<ExternalLinkOpener> makeExternalLinkOpener() const;
  // --- backend services (IntegrationBuilders.cpp): each call a new service
  // over the shared HTTP client, network queue and scheduler, with the
  // signed-in user's ID token.
  BackendCall makeBackendCall() const;
  // The keys-in-scope, filter-editor and web page windows (AuxiliarySceneBuilders.cpp).
  void registerAuxiliaryScenes();
  // Saves a filter, or marks a deleted one deleted, in the project's filters.
  void storeFilter(const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) const;
  // The key list of a keys-in-scope window: exactly those keys, shown only.
  std::shared_ptr<BaseViewController> makeKeysInScopeScreen(const std::vector<std::string>& keyIds) const;
  // --- the subsystems' wirings, each made on first use over what the matching
  // `...Inputs()` fills (valid while this factory lives); a test may build one
  // over inputs of its own.
  KeyListInputs keyListInputs() const;
  const KeyListWiring& keyList() const;
  ImportInputs importInputs() const;
  const ImportWiring& imports() const;
  GitInputs gitInputs() const;
  const GitWiring& git() const;
  MemberInputs memberInputs() const;
  const MemberWiring& members() const;
  KeyEditorInputs keyEditorInputs() const;
  const KeyEditorWiring& keyEditor() const;
  KeyPageInputs keyPageInputs() const;
  const KeyPageWiring& keyPages() const;
  MachineTranslationInputs machineTranslationInputs() const;
  const MachineTranslationWiring& machineTranslation() const;
  ExportInputs exportInputs() const;
  const ExportWiring& exports() const;
  AccountInputs accountInputs() const;
  const AccountWiring& accounts() const;
  OrganizationInputs organizationInputs() const;
  const OrganizationWiring& organizations() const;
  ApiKeyInputs apiKeyInputs() const;
  const ApiKeyWiring& apiKeys() const;
  WizardStepInputs wizardStepInputs() const;
  // What the settings lists and the milestones list are built over (SettingsScreenBuilders.h, TaskScreenBuilders.h).
  SettingsScreenInputs settingsScreenInputs() const;
  MilestoneScreenInputs milestoneScreenInputs() const;
  SupportInputs supportInputs() const;
  ProjectActionScreenInputs projectActionScreenInputs() const;
  BillingScreenInputs billingScreenInputs() const;
  const WizardStepWiring& wizardSteps() const;
  OrderInputs orderInputs() const;
  const OrderWiring& orders() const;
  TaskInputs taskInputs() const;
  const TaskWiring& tasks() const;
  // Opens the discussion a mention notification points to; one for the process.
  const std::shared_ptr<DeeplinkManagerImpl>& deeplinkManager() const;
  // This installation's messaging client, one for the process, made when the
  // first main adapter asks for it: it follows the account that signs in and
  // shows the mention notices sent to the installation through the app's
  // notification centre.
  const std::shared_ptr<CloudMessaging>& cloudMessaging() const;
  // The push handler: a mention notification it checks opens through deeplinkManager().
  std::shared_ptr<NotificationHandlerImpl> makeNotificationHandler() const;
  std::shared_ptr<MainAdapter> makeMainAdapter();
  // The main adapter's onboarding inputs: the authenticator's session, the
  // memberships and organisations of a user, and the user settings.
  MainAdapterOnboarding makeMainAdapterOnboarding();
  std::shared_ptr<SideMenuActionsAdapter> makeSideMenuActionsAdapter() const;
  std::shared_ptr<WelcomeAdapter> makeWelcomeAdapter() const;

  // --- screens
  std::shared_ptr<MainViewController> makeMainViewController();
  std::shared_ptr<HomeViewController> makeHomeViewController();
  std::shared_ptr<SideMenuViewController> makeSideMenuViewController(HamburgerMenuPurpose purpose) const;
  std::shared_ptr<DebugViewController> makeDebugViewController();
  std::shared_ptr<DeeplinkErrorViewController> makeDeeplinkErrorViewController() const;

  // --- the backend token and payment customers (OrganizationScreenBuilders.cpp)
  // The current session's ID token for the backend's requests.
  std::shared_ptr<const IdTokenProvider> makeIdTokenProvider() const;
  std::shared_ptr<StripeCustomerIdProvider> makeStripeCustomerIdProvider() const;
  std::shared_ptr<PlaygroundAdapter> makePlaygroundAdapter();
  std::shared_ptr<PlaygroundViewController> makePlaygroundViewController();
  // The project form, the actions menu and their pickers.
  std::shared_ptr<CreateProjectAdapter> makeCreateProjectAdapter();
  std::shared_ptr<CreateProjectViewController> makeCreateProjectViewController();
  std::shared_ptr<LanguageSelectionViewController> makeLanguageSelectionViewController(LanguageSelectionPurpose purpose);
  std::shared_ptr<CountrySelectionViewController> makeCountrySelectionViewController(
      const CountrySelectionConfig& config) const;
  std::shared_ptr<ProjectActionAdapter> makeProjectActionAdapter();
  std::shared_ptr<ProjectActionViewController> makeProjectActionViewController();
  std::shared_ptr<HomeAdapter> makeHomeAdapter();
  // The home screen's adapter and the project screens its cards open.
  void setProjectScreenFactories(HomeViewController& home);
  // The screens the home screen's side-menu entries open.
  void setHomeSideMenuFactories(HomeViewController& home);
  // --- the project's members as the task screens read them (TaskBuilders.cpp)
  // The project's accepted and invited members; with reloadUsersOnChange the users are read again after user writes.
  platform::rx::Observable<std::vector<ProjectMemberViewModel>> observeProjectMembers(const std::string& orgId,
                                                                                      const std::string& projectId,
                                                                                      bool reloadUsersOnChange) const;
  // --- the milestone list's adapter (ListAdapterBuilders.cpp): new on every call
  std::shared_ptr<ManageMilestonesAdapter> makeManageMilestonesAdapter() const;

  // Empties the caches and listeners of the providers on the older base, in
  // their fixed order; the newer providers keep their state.
  void cleanUpAfterSignOut() override;
  // The members the last clean-up cleaned, in the order it cleaned them.
  std::vector<std::string> lastSignOutCleanUp() const;

 private:
  DIFactory(Options options, std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue);
  AccountServices accountServices(AccountServices given) const;

  LazyMember<OrganizationProvider2> organizationProvider2_;
  LazyMember<MentionProvider> mentionProvider_;
  LazyMember<DeeplinkManagerImpl> deeplinkManager_;
  LazyMember<CloudMessaging> cloudMessaging_;
  LazyMember<KeyMessageProvider> keyMessageProvider_;
  LazyMember<FilterProvider2> filterProvider2_;
  LazyMember<ExportTemplateProvider> exportTemplateProvider_;
  LazyMember<BillingAddressProvider2> billingAddressProvider2_;
  LazyMember<TranslationKeyDbProvider> translationKeyDbProvider_;
  LazyMember<NotificationTokenProvider> notificationTokenProvider_;
  LazyMember<TagProvider2> tagProvider2_;
  LazyMember<StatusProvider2> statusProvider2_;
  LazyMember<TermProvider2> termProvider2_;
  LazyMember<PlatformProvider2> platformProvider2_;
  LazyMember<FeatureProvider2> featureProvider2_;
  LazyMember<ScreenshotProvider2> screenshotProvider2_;
  LazyMember<MilestoneProvider> milestoneProvider_;
  LazyMember<TranslationKeyProvider> translationKeyProvider_;
  LazyMember<TranslationKeyProvider2> translationKeyProvider2_;
  LazyMember<ProjectProvider> projectProvider_;
  LazyMember<OrganizationProvider> organizationProvider_;
  LazyMember<MessageProvider> messageProvider_;
  LazyMember<ThreadProvider> threadProvider_;
  LazyMember<ScreenshotProvider> screenshotProvider_;
  LazyMember<BillingAddressProvider> billingAddressProvider_;
  LazyMember<AppVersionDbProvider> appVersionProvider_;
  LazyMember<KeyListWiring> keyList_;
  LazyMember<ImportWiring> imports_;
  LazyMember<GitWiring> git_;
  LazyMember<MemberWiring> members_;
  LazyMember<KeyEditorWiring> keyEditor_;
  LazyMember<KeyPageWiring> keyPages_;
  LazyMember<MachineTranslationWiring> machineTranslation_;
  LazyMember<ExportWiring> exports_;
  LazyMember<AccountWiring> accounts_;
  LazyMember<OrganizationWiring> organizations_;
  LazyMember<ApiKeyWiring> apiKeys_;
  LazyMember<WizardStepWiring> wizardSteps_;
  LazyMember<OrderWiring> orders_;
  LazyMember<TaskWiring> tasks_;
  mutable platform::Mutex signOutLogMutex_;
  std::vector<std::string> signOutLog_ GUARDED_BY(signOutLogMutex_);
  // The store's changes that met newer ones, into their window; set once by make().
  std::shared_ptr<HeldChangesFeed> heldChanges_;

 public:
  // For tests: whether a lazy member has been built.
  bool isTranslationKeyDbProviderBuilt() const { return translationKeyDbProvider_.isBuilt(); }
};

}  // namespace tavrine
