#pragma once
// The object graph factory: one per process (DIFactory::shared(), made on
// first use and never released). Its constructor builds the long-lived
// services; record providers and a few services are built on first read and
// kept; every screen and adapter is new on every call. Builders run on the
// GUI thread. The sign-out clean-up runs on the network scheduler, so the lazy
// members are built under a once-flag each and may be read from any thread.
//
// The account domain (user records, the authenticator, the user settings and
// the permission resolver over the memberships) comes in through
// AccountServices when it lands; until then the factory runs without it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/SideMenuActions.h"
#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "platform/rx/Scheduler.h"

namespace platform::cloud {
class RemoteConfig;
class RemoteConfigSource;
class CrashReporter;
}  // namespace platform::cloud
namespace platform::docdb {
class Database;
}
namespace platform::prefs {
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
class AvatarGenerator;
class CountryAssociation;
class EmptyTranslationsGenerator;
class FilterApplicator;
class MergeEmptyTranslations;
class EntityIdGenerator;
class PermissionResolver;
class UserSettingsProvider;
class WelcomeAdapter;
class RemoteFileStorageImpl;
class Translatability;
class UrlPathEncoder;
struct ProjectViewModel;
class ExportTemplateProvider;
class ExternalLinkOpener;
class FeatureFlagProvider;
class FileCacher;
class FilterProvider2;
class FirestoreReference;
class GitIntegrationProvider;
class HomeViewController;
class KeyMessageProvider;
class LanguageProvider;
class LegacyCountryProvider;
class MainAdapter;
class MainViewController;
class MembershipProvider;
class MembershipProvider2;
class MentionProvider;
class OrderProvider;
class PermissionDecoder;
class OrganizationProvider2;
class ApiKeyProvider;
class BillingAddressProvider2;
class RemoteSync;
class SideMenuViewController;
class SignedInResponder;
class TavrineLogger;
class TextUtils;
class TranslationKeyDbProvider;
class UserProvider;
class UserProvider2;
struct UserViewModel;
template <class InputElement, class OutputElement>
class ArrayOfArraysCreator;

// One built-once slot; reading it from several threads builds it once.
template <class T>
class LazyMember {
 public:
  template <class Build>
  const std::shared_ptr<T>& get(Build&& build) const {
    std::call_once(once_, [&] {
      value_ = build();
      built_ = true;
    });
    return value_;
  }
  bool isBuilt() const { return built_; }

 private:
  mutable std::once_flag once_;
  mutable std::shared_ptr<T> value_;
  mutable std::atomic<bool> built_{false};
};

// What the account domain hands the factory: the authenticator's delegate hook,
// the signed-in user's and the selected organisation's streams and the
// memberships, as the side menu reads them.
struct AccountServices {
  std::function<void(std::weak_ptr<UserSignOutDelegate>)> setSignOutDelegate;
  SideMenuSources sideMenuSources;
  // Synchronous reads of the stored selected project and signed-in user's id;
  // none when nothing is stored.
  std::function<std::optional<ProjectViewModel>()> storedSelectedProject;
  std::function<std::optional<std::string>()> storedSignedInUserId;
  std::shared_ptr<PermissionResolver> permissionResolver;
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
    ProgramBundle bundle = ProgramBundle::main();
    AccountServices account;
  };

  // The process's factory, made with default options on first use.
  static std::shared_ptr<DIFactory> shared();
  // A factory of its own (tests, and the first call of shared()).
  static std::shared_ptr<DIFactory> make(Options options);

  ~DIFactory() override;

  // --- long-lived members
  const std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  const std::shared_ptr<platform::rx::DispatchQueue> computationQueue;
  const std::shared_ptr<platform::rx::DispatchQueue> keysIoQueue;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::SchedulerPtr fileCacherIOScheduler;
  const platform::rx::SchedulerPtr computationScheduler;
  const platform::rx::SchedulerPtr keysIoScheduler;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const std::shared_ptr<platform::prefs::UserDefaults> userDefaults;
  const std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<RemoteSync> remoteSync;
  const std::shared_ptr<SignedInResponder> sharedSignedInResponder;
  const std::shared_ptr<SignedInResponder> signedInResponder;
  const std::shared_ptr<FirestoreReference> firestoreReference;
  const std::shared_ptr<FileCacher> fileCacher;
  const std::shared_ptr<TextUtils> textUtils;
  // Both user providers batch their id lists through the one creator (ten a batch).
  const std::shared_ptr<ArrayOfArraysCreator<std::string, UserViewModel>> batchCreator2;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<UserProvider2> userProvider2;
  const LanguageProvider& languageProvider;
  const std::shared_ptr<const PermissionDecoder> permissionDecoder;
  const LegacyCountryProvider& legacyCountryProvider;
  const AccountServices account;
  const ProgramBundle bundle;

  // --- lazy record providers (built on first read, kept for the process)
  const std::shared_ptr<MembershipProvider>& membershipProvider() const;
  const std::shared_ptr<MembershipProvider2>& membershipProvider2() const;
  const std::shared_ptr<OrganizationProvider2>& organizationProvider2() const;
  const std::shared_ptr<MentionProvider>& mentionProvider() const;
  const std::shared_ptr<KeyMessageProvider>& keyMessageProvider() const;
  const std::shared_ptr<FilterProvider2>& filterProvider2() const;
  const std::shared_ptr<ExportTemplateProvider>& exportTemplateProvider() const;
  const std::shared_ptr<GitIntegrationProvider>& gitIntegrationProvider() const;
  const std::shared_ptr<OrderProvider>& orderProvider() const;
  const std::shared_ptr<ApiKeyProvider>& apiKeyProvider() const;
  const std::shared_ptr<BillingAddressProvider2>& billingAddressProvider2() const;
  const std::shared_ptr<TranslationKeyDbProvider>& translationKeyDbProvider() const;

  // --- builders: a new object on every call
  std::shared_ptr<MembershipProvider2> makeMembershipProvider2() const;
  std::shared_ptr<OrganizationProvider2> makeOrganizationProvider2() const;
  std::shared_ptr<TranslationKeyDbProvider> makeTranslationKeyDbProvider() const;
  std::shared_ptr<CountryAssociation> makeCountryAssociation() const;
  std::shared_ptr<AvatarGenerator> makeAvatarGenerator() const;
  std::shared_ptr<UrlPathEncoder> makeUrlPathEncoder() const;
  std::shared_ptr<Translatability> makeTranslatability() const;
  // Images at most 2048 across and about 256 KB.
  std::shared_ptr<RemoteFileStorageImpl> makeRemoteFileStorage() const;
  // Keeps the selected project and signed-in user stored when it is made;
  // not to be called on the user-settings queue.
  std::shared_ptr<EmptyTranslationsGenerator> makeEmptyTranslationsGenerator() const;
  std::shared_ptr<FilterApplicator> makeFilterApplicator() const;
  std::shared_ptr<MergeEmptyTranslations> makeMergeEmptyTranslations() const;
  std::shared_ptr<AppBundleLoader> makeAppBundleLoader() const;
  std::shared_ptr<AppVersionStatus> makeAppVersionStatus() const;
  std::shared_ptr<ExternalLinkOpener> makeExternalLinkOpener() const;
  std::shared_ptr<MainAdapter> makeMainAdapter();
  std::shared_ptr<SideMenuActionsAdapter> makeSideMenuActionsAdapter() const;
  std::shared_ptr<WelcomeAdapter> makeWelcomeAdapter() const;

  // --- screens
  std::shared_ptr<MainViewController> makeMainViewController();
  std::shared_ptr<HomeViewController> makeHomeViewController();
  std::shared_ptr<SideMenuViewController> makeSideMenuViewController(HamburgerMenuPurpose purpose);

  // Empties the caches and listeners of the providers on the older base, in
  // their fixed order; the newer providers keep their state.
  void cleanUpAfterSignOut() override;
  // The members the clean-up visits, in its order (those built so far and to come).
  static const std::vector<std::string>& signOutCleanUpOrder();

 private:
  DIFactory(Options options, std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue);
  void wireAccount();

  LazyMember<MembershipProvider> membershipProvider_;
  LazyMember<MembershipProvider2> membershipProvider2_;
  LazyMember<OrganizationProvider2> organizationProvider2_;
  LazyMember<MentionProvider> mentionProvider_;
  LazyMember<KeyMessageProvider> keyMessageProvider_;
  LazyMember<FilterProvider2> filterProvider2_;
  LazyMember<ExportTemplateProvider> exportTemplateProvider_;
  LazyMember<GitIntegrationProvider> gitIntegrationProvider_;
  LazyMember<OrderProvider> orderProvider_;
  LazyMember<ApiKeyProvider> apiKeyProvider_;
  LazyMember<BillingAddressProvider2> billingAddressProvider2_;
  LazyMember<TranslationKeyDbProvider> translationKeyDbProvider_;

 public:
  // For tests: whether a lazy member has been built.
  bool isTranslationKeyDbProviderBuilt() const { return translationKeyDbProvider_.isBuilt(); }
  bool isMembershipProvider2Built() const { return membershipProvider2_.isBuilt(); }
};

}  // namespace tavrine
