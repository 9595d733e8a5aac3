// The factory's builders of the onboarding, sign-in and account screens: a
// new screen with a new adapter on every call, over the factory's shared
// services, and the navigation closures the main view controller keeps.

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeAdapter.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/modules/auth/onboarding/TermsOfServiceAdapter.h"
#include "Tavrine/modules/auth/provider/AuthenticatorActions.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/FederatedSignIn.h"
#include "Tavrine/modules/auth/screens/ResetPasswordViewController.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/TermsOfServiceViewController.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/auth/sign_in/NonceProvider.h"
#include "Tavrine/modules/auth/sign_in/SignInAdapter.h"
#include "Tavrine/modules/auth/sign_up/PasswordValidator.h"
#include "Tavrine/modules/auth/sign_up/SignUpAdapter.h"
#include "Tavrine/modules/auth/verification/ResetPasswordAdapter.h"
#include "Tavrine/modules/auth/verification/VerifyEmailAdapter.h"
#include "Tavrine/modules/auth/verification/VerifyPhoneAdapter.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/remote/ServerSettings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens accountScreensCatalogued{
    {"welcome", &WelcomeViewController::staticMetaObject},
    {"sign-in", &SignInViewController::staticMetaObject},
    {"sign-up", &SignUpViewController::staticMetaObject},
    {"verify-phone", &VerifyPhoneViewController::staticMetaObject},
    {"reset-password", &ResetPasswordViewController::staticMetaObject},
    {"verify-email", &VerifyEmailViewController::staticMetaObject},
    {"terms-of-service", &TermsOfServiceViewController::staticMetaObject},
    {"pdf-reader", &PdfReaderViewController::staticMetaObject},
    {"profile", &UpdateUserViewController::staticMetaObject},
    {"federated-sign-in", &FederatedSignInContainer::staticMetaObject},
};

}  // namespace

std::shared_ptr<LocalOutbox> DIFactory::makeLocalOutbox() const {
  // A team server sends its messages; only the embedded service keeps them here.
  if (platform::remote::configuredServer()) return nullptr;
  return std::make_shared<LocalOutbox>(outboxFolder, firebaseAuth);
}

std::shared_ptr<FederatedCredentialFlow> DIFactory::makeFederatedCredentialFlow() const {
  return std::make_shared<BrowserCredentialFlow>(httpClient);
}

std::shared_ptr<WelcomeViewController> DIFactory::makeWelcomeViewController() const {
  return std::make_shared<WelcomeViewController>(genericScheduler, featureFlagProvider,
                                                 makeAppBundleLoader()->shortVersion(), sharedOnboardingState,
                                                 makeWelcomeAdapter(), BuildConfig::current());
}

std::shared_ptr<SignInAdapter> DIFactory::makeSignInAdapter() const {
  return std::make_shared<SignInAdapter>(genericScheduler, networkScheduler, entityIdGenerator, sharedAuthenticator,
                                         userProvider2, std::make_shared<PersonNameParserImpl>());
}

std::shared_ptr<SignInViewController> DIFactory::makeSignInViewController() {
  auto self = shared_from_this();
  auto screen = std::make_shared<SignInViewController>(
      sharedOnboardingState, genericScheduler, makeSignInAdapter(), makeFederatedCredentialFlow(),
      std::make_shared<NonceProviderImpl>(), tavrineLogger, BuildConfig::current(),
      [self] { return self->makeVerifyPhoneViewController(); },
      [self] { return self->makeResetPasswordViewController(); });
  screen->countryCodeSelectionVCFactory = [self] { return self->makeDialingCodeSelectionViewController(); };
  return screen;
}

std::shared_ptr<SignUpAdapter> DIFactory::makeSignUpAdapter() const {
  auto adapter = std::make_shared<SignUpAdapter>(genericScheduler, networkScheduler, entityIdGenerator,
                                                 sharedAuthenticator, userProvider,
                                                 std::make_shared<PasswordValidatorImpl>());
  adapter->signedInResponder = sharedSignedInResponder;
  return adapter;
}

std::shared_ptr<SignUpViewController> DIFactory::makeSignUpViewController() {
  auto self = shared_from_this();
  auto screen = std::make_shared<SignUpViewController>(
      genericScheduler, makeSignUpAdapter(), sharedOnboardingState, makeExternalLinkOpener(),
      [self] { return self->makeVerifyPhoneViewController(); }, tavrineLogger,
      [self] { return self->makePdfReaderViewController(); });
  screen->countryCodeSelectionVCFactory = [self] { return self->makeDialingCodeSelectionViewController(); };
  return screen;
}

std::shared_ptr<VerifyPhoneAdapter> DIFactory::makeVerifyPhoneAdapter() const {
  auto adapter = std::make_shared<VerifyPhoneAdapter>(sharedAuthenticator, networkScheduler, userProvider,
                                                      entityIdGenerator, std::make_shared<PhoneNumberPresenterImpl>());
  adapter->setWorkflow(ViewWorkflow::accountSetup);
  return adapter;
}

std::shared_ptr<VerifyPhoneViewController> DIFactory::makeVerifyPhoneViewController() const {
  return std::make_shared<VerifyPhoneViewController>(genericScheduler, makeVerifyPhoneAdapter(), sharedOnboardingState,
                                                     makeLocalOutbox());
}

std::shared_ptr<ResetPasswordAdapter> DIFactory::makeResetPasswordAdapter() const {
  return std::make_shared<ResetPasswordAdapter>(sharedAuthenticator, networkScheduler, genericScheduler);
}

std::shared_ptr<ResetPasswordViewController> DIFactory::makeResetPasswordViewController() const {
  auto vc = std::make_shared<ResetPasswordViewController>(genericScheduler, makeResetPasswordAdapter(), makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), firebaseAuth);
    vc->confirmEmailedReset = [codes](const std::string& code, const std::string& newPassword, QObject* context,
                                      std::function<void(std::exception_ptr)> done) {
      codes->confirmPasswordReset(code, newPassword, context, std::move(done));
    };
  }
  return vc;
}

std::shared_ptr<VerifyEmailAdapter> DIFactory::makeVerifyEmailAdapter() const {
  return std::make_shared<VerifyEmailAdapter>(sharedAuthenticator, networkScheduler,
                                              userSettingsProvider->observableSignedInUser.asObservable(),
                                              std::make_shared<PhoneNumberPresenterImpl>(), userProvider);
}

std::shared_ptr<VerifyEmailViewController> DIFactory::makeVerifyEmailViewController() {
  auto self = shared_from_this();
  auto vc = std::make_shared<VerifyEmailViewController>(
      genericScheduler, sharedOnboardingState, sharedAuthenticator, makeVerifyEmailAdapter(), makeExternalLinkOpener(),
      std::make_shared<SetUpStepShellImpl>(
          sharedAuthenticator, makeExternalLinkOpener(),
          [self] { return self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup); }),
      makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), firebaseAuth);
    vc->applyEmailedCode = [codes](const std::string& code, QObject* context,
                                   std::function<void(std::exception_ptr)> done) {
      codes->applyCode(code, context, std::move(done));
    };
  }
  return vc;
}

std::shared_ptr<PdfReaderViewController> DIFactory::makePdfReaderViewController() const {
  return std::make_shared<PdfReaderViewController>(genericScheduler);
}

std::shared_ptr<TermsOfServiceViewController> DIFactory::makeTermsOfServiceViewController() const {
  return std::make_shared<TermsOfServiceViewController>(
      genericScheduler,
      std::make_shared<TermsOfServiceAdapter>(sharedAuthenticator, userProvider, sharedOnboardingState, networkScheduler));
}

std::shared_ptr<ProfileAdapter> DIFactory::makeUpdateUserAdapter() const {
  return std::make_shared<ProfileAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                          account.userSettingsProvider, entityIdGenerator, nullptr, userProvider,
                                          sharedAuthenticator, std::make_shared<PasswordValidatorImpl>());
}

std::shared_ptr<UpdateUserViewController> DIFactory::makeUpdateUserViewController() const {
  auto screen = std::make_shared<UpdateUserViewController>(genericScheduler, makeUpdateUserAdapter());
  auto self = shared_from_this();
  screen->countryCodeSelectionVCFactory = [self] { return self->makeDialingCodeSelectionViewController(); };
  return screen;
}

void DIFactory::setAccountScreenFactories(MainViewController& main) {
  auto self = shared_from_this();
  main.welcomeVCFactory = [self] { return self->makeWelcomeViewController(); };
  // Sign-in and sign-up are pushed over the welcome screen.
  main.signInVCFactory = [self] {
    auto vc = self->makeSignInViewController();
    vc->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    return vc;
  };
  main.signUpVCFactory = [self] {
    auto vc = self->makeSignUpViewController();
    vc->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    return vc;
  };
  main.verifyEmailVCFactory = [self] {
    auto vc = self->makeVerifyEmailViewController();
    vc->workflow = ViewWorkflow::accountSetup;
    vc->applyWorkflowToAdapters();
    return vc;
  };
  main.tosVCFactory = [self] { return self->makeTermsOfServiceViewController(); };
  main.sideMenuActionHandler = [self](SideMenuAction action, MainViewController& screen) {
    if (action == SideMenuAction::signOut) {
      signOutInBackground(*self->sharedAuthenticator);
    } else if (action == SideMenuAction::myProfile) {
      const auto session = latestSession(*self->sharedAuthenticator);
      if (!session) return;
      auto profile = self->makeUpdateUserViewController();
      profile->configure(session->signedInUser);
      profile->presentationStyle = ViewControllerPresentation::viaPageSheet;
      screen.present(std::make_shared<platform::ui::NavigationController>(profile), true);
    }
  };
}

void DIFactory::registerAccountScenes() {
  auto self = shared_from_this();
  registerAuthContainerScene(genericScheduler, [self] { return self->makeFederatedCredentialFlow(); });
}

}  // namespace tavrine
