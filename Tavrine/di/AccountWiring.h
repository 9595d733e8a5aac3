#pragma once
// The account screens' wiring, one for the factory (DIFactory::accounts()):
// welcome, sign-in, sign-up, the phone and e-mail checks, the password reset,
// the terms, the profile form, the federated sign-in window and the embedded
// identity service's outbox, and the main screen's closures that open them
// (AccountScreenBuilders.cpp). Every call builds a new screen with a new
// adapter, over the inputs the factory fills once (DIFactory::accountInputs()).

#include <filesystem>
#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "platform/rx/Scheduler.h"

namespace platform::http {
class HttpClient;
}
namespace platform::identity {
class Auth;
}

namespace tavrine {

class AppBundleLoader;
class DialingCodeSelectionViewController;
class EntityIdGenerator;
class ExternalLinkOpener;
class FeatureFlagProvider;
class PermissionResolver;
class SideMenuViewController;
class SignedInResponder;
class TavrineLogger;
class UserProvider;
class UserProvider2;
class UserSettingsProvider;
class WelcomeAdapter;
struct AppSettingsTypes;
struct OnboardingState;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class FederatedCredentialFlow;
class LocalOutbox;
class MainViewController;
class PdfReaderViewController;
class ResetPasswordAdapter;
class ResetPasswordViewController;
class SignInAdapter;
class SignInViewController;
class SignUpAdapter;
class SignUpViewController;
class TermsOfServiceViewController;
class UpdateUserViewController;
class VerifyEmailAdapter;
class VerifyEmailViewController;
class VerifyPhoneAdapter;
class VerifyPhoneViewController;
class WelcomeViewController;
struct UserActionResult;
template <class UserActionResult>
class UpdateUserAdapter;

// Everything the account screens are built over.
struct AccountInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<AppAuthenticator> authenticator;
  // The identity client, whose codes the outbox and the code fields apply.
  std::shared_ptr<platform::identity::Auth> identity;
  // Where the embedded identity service leaves its messages.
  std::filesystem::path outboxFolder;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  std::shared_ptr<OnboardingState> onboardingState;
  // The launch-phase responder the sign-up reports to.
  std::shared_ptr<SignedInResponder> signedInResponder;
  std::shared_ptr<UserProvider> userProvider;
  std::shared_ptr<UserProvider2> userProvider2;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<TavrineLogger> logger;
  // The signed-in user the e-mail check follows.
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  // The profile form's scope over the settings and the permissions it checks.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  // New on every call.
  std::function<std::shared_ptr<AppBundleLoader>()> makeAppBundleLoader;
  std::function<std::shared_ptr<WelcomeAdapter>()> makeWelcomeAdapter;
  std::function<std::shared_ptr<ExternalLinkOpener>()> makeExternalLinkOpener;
  // Screens other builders make: the dialing-code picker, and the side menu of
  // the account's set-up steps.
  std::function<std::shared_ptr<DialingCodeSelectionViewController>()> dialingCodePicker;
  std::function<std::shared_ptr<SideMenuViewController>()> setUpSideMenu;
  // What the welcome says waits here for an account not signed in ("" for none).
  std::function<std::string()> keptChangesText;
};

class AccountWiring final : public HeldWiring<AccountWiring> {
 public:
  explicit AccountWiring(AccountInputs inputs);

  // The embedded identity service's messages; none with a team server.
  std::shared_ptr<LocalOutbox> makeLocalOutbox() const;
  std::shared_ptr<FederatedCredentialFlow> makeFederatedCredentialFlow() const;
  std::shared_ptr<WelcomeViewController> makeWelcomeViewController() const;
  std::shared_ptr<SignInAdapter> makeSignInAdapter() const;
  std::shared_ptr<SignInViewController> makeSignInViewController() const;
  std::shared_ptr<SignUpAdapter> makeSignUpAdapter() const;
  std::shared_ptr<SignUpViewController> makeSignUpViewController() const;
  std::shared_ptr<VerifyPhoneAdapter> makeVerifyPhoneAdapter() const;
  std::shared_ptr<VerifyPhoneViewController> makeVerifyPhoneViewController() const;
  std::shared_ptr<ResetPasswordAdapter> makeResetPasswordAdapter() const;
  std::shared_ptr<ResetPasswordViewController> makeResetPasswordViewController() const;
  std::shared_ptr<VerifyEmailAdapter> makeVerifyEmailAdapter() const;
  std::shared_ptr<VerifyEmailViewController> makeVerifyEmailViewController() const;
  std::shared_ptr<PdfReaderViewController> makePdfReaderViewController() const;
  std::shared_ptr<TermsOfServiceViewController> makeTermsOfServiceViewController() const;
  std::shared_ptr<UpdateUserAdapter<UserActionResult>> makeUpdateUserAdapter() const;
  std::shared_ptr<UpdateUserViewController> makeUpdateUserViewController() const;
  // The main view controller's account screens, terms and side-menu account entries.
  void setAccountScreenFactories(MainViewController& main) const;
  // The federated sign-in window's scene; once, before a window asks for it.
  void registerAccountScenes() const;

 private:
  const AccountInputs in_;
};

}  // namespace tavrine
