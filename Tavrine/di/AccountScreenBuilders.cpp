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
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/MemberWiring.h"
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

const AccountWiring& DIFactory::accounts() const {
  return *accounts_.get([this] { return std::shared_ptr<AccountWiring>(new AccountWiring(*this)); });
}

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

std::shared_ptr<LocalOutbox> AccountWiring::makeLocalOutbox() const {
  // A team server sends its messages; only the embedded service keeps them here.
  if (platform::remote::configuredServer()) return nullptr;
  return std::make_shared<LocalOutbox>(factory_.outboxFolder, factory_.firebaseAuth);
}

std::shared_ptr<FederatedCredentialFlow> AccountWiring::makeFederatedCredentialFlow() const {
  return std::make_shared<BrowserCredentialFlow>(factory_.httpClient);
}

std::shared_ptr<WelcomeViewController> AccountWiring::makeWelcomeViewController() const {
  return std::make_shared<WelcomeViewController>(factory_.genericScheduler, factory_.featureFlagProvider,
                                                 factory_.makeAppBundleLoader()->shortVersion(), factory_.sharedOnboardingState,
                                                 factory_.makeWelcomeAdapter(), BuildConfig::current());
}

std::shared_ptr<SignInAdapter> AccountWiring::makeSignInAdapter() const {
  return std::make_shared<SignInAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.entityIdGenerator, factory_.sharedAuthenticator,
                                         factory_.userProvider2, std::make_shared<PersonNameParserImpl>());
}

std::shared_ptr<SignInViewController> AccountWiring::makeSignInViewController() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto screen = std::make_shared<SignInViewController>(
      factory_.sharedOnboardingState, factory_.genericScheduler, makeSignInAdapter(), makeFederatedCredentialFlow(),
      std::make_shared<NonceProviderImpl>(), factory_.tavrineLogger, BuildConfig::current(),
      [self] { return self->accounts().makeVerifyPhoneViewController(); },
      [self] { return self->accounts().makeResetPasswordViewController(); });
  screen->countryCodeSelectionVCFactory = [self] { return self->members().makeDialingCodeSelectionViewController(); };
  return screen;
}

std::shared_ptr<SignUpAdapter> AccountWiring::makeSignUpAdapter() const {
  auto adapter = std::make_shared<SignUpAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.entityIdGenerator,
                                                 factory_.sharedAuthenticator, factory_.userProvider,
                                                 std::make_shared<PasswordValidatorImpl>());
  adapter->signedInResponder = factory_.sharedSignedInResponder;
  return adapter;
}

std::shared_ptr<SignUpViewController> AccountWiring::makeSignUpViewController() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto screen = std::make_shared<SignUpViewController>(
      factory_.genericScheduler, makeSignUpAdapter(), factory_.sharedOnboardingState, factory_.makeExternalLinkOpener(),
      [self] { return self->accounts().makeVerifyPhoneViewController(); }, factory_.tavrineLogger,
      [self] { return self->accounts().makePdfReaderViewController(); });
  screen->countryCodeSelectionVCFactory = [self] { return self->members().makeDialingCodeSelectionViewController(); };
  return screen;
}

std::shared_ptr<VerifyPhoneAdapter> AccountWiring::makeVerifyPhoneAdapter() const {
  auto adapter = std::make_shared<VerifyPhoneAdapter>(factory_.sharedAuthenticator, factory_.networkScheduler, factory_.userProvider,
                                                      factory_.entityIdGenerator, std::make_shared<PhoneNumberPresenterImpl>());
  adapter->setWorkflow(ViewWorkflow::accountSetup);
  return adapter;
}

std::shared_ptr<VerifyPhoneViewController> AccountWiring::makeVerifyPhoneViewController() const {
  return std::make_shared<VerifyPhoneViewController>(factory_.genericScheduler, makeVerifyPhoneAdapter(), factory_.sharedOnboardingState,
                                                     makeLocalOutbox());
}

std::shared_ptr<ResetPasswordAdapter> AccountWiring::makeResetPasswordAdapter() const {
  return std::make_shared<ResetPasswordAdapter>(factory_.sharedAuthenticator, factory_.networkScheduler, factory_.genericScheduler);
}

std::shared_ptr<ResetPasswordViewController> AccountWiring::makeResetPasswordViewController() const {
  auto vc = std::make_shared<ResetPasswordViewController>(factory_.genericScheduler, makeResetPasswordAdapter(), makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), factory_.firebaseAuth);
    vc->confirmEmailedReset = [codes](const std::string& code, const std::string& newPassword, QObject* context,
                                      std::function<void(std::exception_ptr)> done) {
      codes->confirmPasswordReset(code, newPassword, context, std::move(done));
    };
  }
  return vc;
}

std::shared_ptr<VerifyEmailAdapter> AccountWiring::makeVerifyEmailAdapter() const {
  return std::make_shared<VerifyEmailAdapter>(factory_.sharedAuthenticator, factory_.networkScheduler,
                                              factory_.userSettingsProvider->observableSignedInUser.asObservable(),
                                              std::make_shared<PhoneNumberPresenterImpl>(), factory_.userProvider);
}

std::shared_ptr<VerifyEmailViewController> AccountWiring::makeVerifyEmailViewController() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto vc = std::make_shared<VerifyEmailViewController>(
      factory_.genericScheduler, factory_.sharedOnboardingState, factory_.sharedAuthenticator, makeVerifyEmailAdapter(), factory_.makeExternalLinkOpener(),
      std::make_shared<SetUpStepShellImpl>(
          factory_.sharedAuthenticator, factory_.makeExternalLinkOpener(),
          [self] { return self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup); }),
      makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), factory_.firebaseAuth);
    vc->applyEmailedCode = [codes](const std::string& code, QObject* context,
                                   std::function<void(std::exception_ptr)> done) {
      codes->applyCode(code, context, std::move(done));
    };
  }
  return vc;
}

std::shared_ptr<PdfReaderViewController> AccountWiring::makePdfReaderViewController() const {
  return std::make_shared<PdfReaderViewController>(factory_.genericScheduler);
}

std::shared_ptr<TermsOfServiceViewController> AccountWiring::makeTermsOfServiceViewController() const {
  return std::make_shared<TermsOfServiceViewController>(
      factory_.genericScheduler,
      std::make_shared<TermsOfServiceAdapter>(factory_.sharedAuthenticator, factory_.userProvider, factory_.sharedOnboardingState, factory_.networkScheduler));
}

std::shared_ptr<ProfileAdapter> AccountWiring::makeUpdateUserAdapter() const {
  return std::make_shared<ProfileAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.account.permissionResolver,
                                          factory_.account.userSettingsProvider, factory_.entityIdGenerator, nullptr, factory_.userProvider,
                                          factory_.sharedAuthenticator, std::make_shared<PasswordValidatorImpl>());
}

std::shared_ptr<UpdateUserViewController> AccountWiring::makeUpdateUserViewController() const {
  auto screen = std::make_shared<UpdateUserViewController>(factory_.genericScheduler, makeUpdateUserAdapter());
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  screen->countryCodeSelectionVCFactory = [self] { return self->members().makeDialingCodeSelectionViewController(); };
  return screen;
}

void AccountWiring::setAccountScreenFactories(MainViewController& main) const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  main.welcomeVCFactory = [self] { return self->accounts().makeWelcomeViewController(); };
  // Sign-in and sign-up are pushed over the welcome screen.
  main.signInVCFactory = [self] {
    auto vc = self->accounts().makeSignInViewController();
    vc->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    return vc;
  };
  main.signUpVCFactory = [self] {
    auto vc = self->accounts().makeSignUpViewController();
    vc->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    return vc;
  };
  main.verifyEmailVCFactory = [self] {
    auto vc = self->accounts().makeVerifyEmailViewController();
    vc->workflow = ViewWorkflow::accountSetup;
    vc->applyWorkflowToAdapters();
    return vc;
  };
  main.tosVCFactory = [self] { return self->accounts().makeTermsOfServiceViewController(); };
  main.sideMenuActionHandler = [self](SideMenuAction action, MainViewController& screen) {
    if (action == SideMenuAction::signOut) {
      signOutInBackground(*self->sharedAuthenticator);
    } else if (action == SideMenuAction::myProfile) {
      const auto session = latestSession(*self->sharedAuthenticator);
      if (!session) return;
      auto profile = self->accounts().makeUpdateUserViewController();
      profile->configure(session->signedInUser);
      profile->presentationStyle = ViewControllerPresentation::viaPageSheet;
      screen.present(std::make_shared<platform::ui::NavigationController>(profile), true);
    }
  };
}

void AccountWiring::registerAccountScenes() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  registerAuthContainerScene(factory_.genericScheduler, [self] { return self->accounts().makeFederatedCredentialFlow(); });
}

}  // namespace tavrine
