// The factory's builders of the onboarding, sign-in and account screens: a
// new screen with a new adapter on every call, over the wiring's inputs, and
// the navigation closures the main view controller keeps.

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/AccountWrites.h"
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/modules/auth/adapters/TermsOfServiceAdapter.h"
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
#include "Tavrine/modules/auth/adapters/SignInAdapter.h"
#include "Tavrine/modules/auth/sign_up/PasswordValidator.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyEmailAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/remote/ServerSettings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

// Builds the onboarding, sign-in and account screens from one bundle of inputs. The factory fills
// an AccountInputs from its own members and hands it to an AccountWiring, whose make methods build
// an adapter, then the screen over it, new on every call. Screens that lead to other screens get
// closures instead of finished screens, and those closures hold the wiring, so it lives as long as
// whatever can still ask it for a screen. The main view controller receives its closures the same
// way. Whether a team server is configured decides if screens get a local outbox or a closure that
// takes a typed code.
AccountInputs DIFactory::accountInputs() const {
  AccountInputs in;
  // Weak, because the factory itself holds the wiring: a shared pointer here would make the two
  // keep each other alive. It also means this must not run in the factory's constructor, where
  // weak_from_this still yields an empty pointer.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.authenticator = sharedAuthenticator;
  in.identity = firebaseAuth;
  in.outboxFolder = outboxFolder;
  in.httpClient = httpClient;
  in.featureFlagProvider = featureFlagProvider;
  in.onboardingState = sharedOnboardingState;
  in.signedInResponder = sharedSignedInResponder;
  in.userProvider = userProvider;
  in.userProvider2 = userProvider2;
  in.entityIdGenerator = entityIdGenerator;
  in.logger = tavrineLogger;
  in.userSettingsProvider = userSettingsProvider;
  // These two come from the account member, not from the factory's own userSettingsProvider set
  // just above. The profile adapter reads them, while the e-mail verification adapter reads
  // userSettingsProvider, so the two sources must not be swapped.
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  // The factory outlives its wiring: the builders are read through it.
  in.makeAppBundleLoader = [this] { return makeAppBundleLoader(); };
  in.makeWelcomeAdapter = [this] { return makeWelcomeAdapter(); };
  in.makeExternalLinkOpener = [this] { return makeExternalLinkOpener(); };
  // The member wiring is reached when a form asks for a picker, not while these inputs are filled.
  in.dialingCodePicker = [this] { return members().makeDialingCodeSelectionViewController(); };
  in.setUpSideMenu = [this] { return makeSideMenuViewController(HamburgerMenuPurpose::accountSetup); };
  // The database is looked up once, here, so firestoreReference must be set before the wiring is
  // made. Only a weak pointer is captured: a welcome screen that outlives the database does not
  // keep it open, and the text is then simply empty.
  in.keptChangesText = [db = std::weak_ptr<platform::docdb::Database>(firestoreReference->firestoreDb)] {
    auto store = db.lock();
    return store ? keptForOthersText(keptForOtherAccounts(*store)) : std::string();
  };
  return in;
}

// The lambda is the recipe for the wiring: it reads the factory's members as they stand when it
// runs. A member replaced after that does not reach the wiring, which goes on with the value it
// was given.
const AccountWiring& DIFactory::accounts() const {
  return *accounts_.get([this] { return std::make_shared<AccountWiring>(accountInputs()); });
}

// The base class is initialised before in_, so inputs.owner is read while inputs is still whole,
// and only then is the rest moved into the member.
AccountWiring::AccountWiring(AccountInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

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

// Gives null when a team server is configured, so every caller must cope with having no outbox.
// Otherwise each call makes a new object over the same folder: the screens share the stored
// messages, not the outbox object.
std::shared_ptr<LocalOutbox> AccountWiring::makeLocalOutbox() const {
  // A team server sends its messages; only the embedded service keeps them here.
  if (platform::remote::configuredServer()) return nullptr;
  return std::make_shared<LocalOutbox>(in_.outboxFolder, in_.identity);
}

// The flow is made anew for each sign-in screen and for each ask by the registered scene, so none
// of them shares a flow.
std::shared_ptr<FederatedCredentialFlow> AccountWiring::makeFederatedCredentialFlow() const {
  return std::make_shared<BrowserCredentialFlow>(in_.httpClient);
}

// The loader is made only to read the version and is dereferenced at once, so makeAppBundleLoader
// must be set and must not return null. keptChangesText is merely copied to the screen, not called
// here, and may be left unset while building.
std::shared_ptr<WelcomeViewController> AccountWiring::makeWelcomeViewController() const {
  auto screen = std::make_shared<WelcomeViewController>(in_.genericScheduler, in_.featureFlagProvider,
                                                        in_.makeAppBundleLoader()->shortVersion(), in_.onboardingState,
                                                        in_.makeWelcomeAdapter(), BuildConfig::current());
  screen->keptChangesText = in_.keptChangesText;
  return screen;
}

std::shared_ptr<SignInAdapter> AccountWiring::makeSignInAdapter() const {
  return std::make_shared<SignInAdapter>(in_.genericScheduler, in_.networkScheduler, in_.entityIdGenerator, in_.authenticator,
                                         in_.userProvider2, std::make_shared<PersonNameParserImpl>());
}

// The phone and reset screens are passed as closures, so neither is built until the sign-in screen
// asks, and each ask gives a new one. The closures capture self rather than this: the screen may
// outlive every other holder of the wiring, and a bare this would then dangle.
std::shared_ptr<SignInViewController> AccountWiring::makeSignInViewController() const {
  auto self = held();
  auto screen = std::make_shared<SignInViewController>(
      in_.onboardingState, in_.genericScheduler, makeSignInAdapter(), makeFederatedCredentialFlow(),
      std::make_shared<NonceProviderImpl>(), in_.logger, BuildConfig::current(),
      [self] { return self->makeVerifyPhoneViewController(); },
      [self] { return self->makeResetPasswordViewController(); });
  // Goes through the input on each call, so every opening of the picker asks for a picker again
  // instead of reusing one kept here.
  screen->countryCodeSelectionVCFactory = [self] { return self->in_.dialingCodePicker(); };
  return screen;
}

// Takes userProvider, where the sign-in adapter takes userProvider2. The responder is not a
// constructor argument, so an adapter made elsewhere without the assignment below would lack the
// one from the inputs.
std::shared_ptr<SignUpAdapter> AccountWiring::makeSignUpAdapter() const {
  auto adapter = std::make_shared<SignUpAdapter>(in_.genericScheduler, in_.networkScheduler, in_.entityIdGenerator,
                                                 in_.authenticator, in_.userProvider,
                                                 std::make_shared<PasswordValidatorImpl>());
  adapter->signedInResponder = in_.signedInResponder;
  return adapter;
}

// Like the sign-in screen, it receives closures for the screens it leads to: phone verification,
// and the PDF reader for the terms. Both are built on demand and hold the wiring.
std::shared_ptr<SignUpViewController> AccountWiring::makeSignUpViewController() const {
  auto self = held();
  auto screen = std::make_shared<SignUpViewController>(
      in_.genericScheduler, makeSignUpAdapter(), in_.onboardingState, in_.makeExternalLinkOpener(),
      [self] { return self->makeVerifyPhoneViewController(); }, in_.logger,
      [self] { return self->makePdfReaderViewController(); });
  screen->countryCodeSelectionVCFactory = [self] { return self->in_.dialingCodePicker(); };
  return screen;
}

// The workflow is fixed to account setup here, so it applies to every phone screen of this wiring,
// whether reached from sign-in or from sign-up.
std::shared_ptr<VerifyPhoneAdapter> AccountWiring::makeVerifyPhoneAdapter() const {
  auto adapter = std::make_shared<VerifyPhoneAdapter>(in_.authenticator, in_.networkScheduler, in_.userProvider,
                                                      in_.entityIdGenerator, std::make_shared<PhoneNumberPresenterImpl>());
  adapter->setWorkflow(ViewWorkflow::accountSetup);
  return adapter;
}

std::shared_ptr<VerifyPhoneViewController> AccountWiring::makeVerifyPhoneViewController() const {
  return std::make_shared<VerifyPhoneViewController>(in_.genericScheduler, makeVerifyPhoneAdapter(), in_.onboardingState,
                                                     makeLocalOutbox());
}

std::shared_ptr<ResetPasswordAdapter> AccountWiring::makeResetPasswordAdapter() const {
  return std::make_shared<ResetPasswordAdapter>(in_.authenticator, in_.networkScheduler, in_.genericScheduler);
}

// Chooses between two ways to finish a reset. With the embedded service the screen gets an outbox
// and confirmEmailedReset stays as the screen made it; with a team server makeLocalOutbox gives
// null, and the closure set below takes the code the user types.
std::shared_ptr<ResetPasswordViewController> AccountWiring::makeResetPasswordViewController() const {
  auto vc = std::make_shared<ResetPasswordViewController>(in_.genericScheduler, makeResetPasswordAdapter(), makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), in_.identity);
    // The closure holds codes by shared pointer, so the object lives as long as the screen can
    // call it. It is built without the outbox folder, and only its confirmPasswordReset call, over
    // the identity service, is used.
    vc->confirmEmailedReset = [codes](const std::string& code, const std::string& newPassword, QObject* context,
                                      std::function<void(std::exception_ptr)> done) {
      codes->confirmPasswordReset(code, newPassword, context, std::move(done));
    };
  }
  return vc;
}

// Subscribable state is taken from userSettingsProvider while the adapter is being built, so that
// input must be set even if the screen is never shown.
std::shared_ptr<VerifyEmailAdapter> AccountWiring::makeVerifyEmailAdapter() const {
  return std::make_shared<VerifyEmailAdapter>(in_.authenticator, in_.networkScheduler,
                                              in_.userSettingsProvider->observableSignedInUser.asObservable(),
                                              std::make_shared<PhoneNumberPresenterImpl>(), in_.userProvider);
}

// Makes the same choice as the password reset screen: an outbox with the embedded service, the
// applyEmailedCode closure with a team server. The link opener is asked for twice, once for the
// screen and once for its set-up shell, while the side menu is built only when the shell asks for
// it.
std::shared_ptr<VerifyEmailViewController> AccountWiring::makeVerifyEmailViewController() const {
  auto self = held();
  auto vc = std::make_shared<VerifyEmailViewController>(
      in_.genericScheduler, in_.onboardingState, in_.authenticator, makeVerifyEmailAdapter(), in_.makeExternalLinkOpener(),
      std::make_shared<SetUpStepShellImpl>(
          in_.authenticator, in_.makeExternalLinkOpener(),
          [self] { return self->in_.setUpSideMenu(); }),
      makeLocalOutbox());
  if (!vc->outbox) {
    // The team server e-mails the message: the user types its code here.
    auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), in_.identity);
    // As with the reset, codes serves only to pass the typed code to the identity service and is
    // kept alive by this closure.
    vc->applyEmailedCode = [codes](const std::string& code, QObject* context,
                                   std::function<void(std::exception_ptr)> done) {
      codes->applyCode(code, context, std::move(done));
    };
  }
  return vc;
}

std::shared_ptr<PdfReaderViewController> AccountWiring::makePdfReaderViewController() const {
  return std::make_shared<PdfReaderViewController>(in_.genericScheduler);
}

std::shared_ptr<TermsOfServiceViewController> AccountWiring::makeTermsOfServiceViewController() const {
  return std::make_shared<TermsOfServiceViewController>(
      in_.genericScheduler,
      std::make_shared<TermsOfServiceAdapter>(in_.authenticator, in_.userProvider, in_.onboardingState, in_.networkScheduler));
}

// Works from listSettings and listPermissions, the account's own pair, rather than from the
// userSettingsProvider the e-mail verification adapter observes.
std::shared_ptr<ProfileAdapter> AccountWiring::makeUpdateUserAdapter() const {
  return std::make_shared<ProfileAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                          in_.listSettings, in_.entityIdGenerator, nullptr, in_.userProvider,
                                          in_.authenticator, std::make_shared<PasswordValidatorImpl>());
}

std::shared_ptr<UpdateUserViewController> AccountWiring::makeUpdateUserViewController() const {
  auto screen = std::make_shared<UpdateUserViewController>(in_.genericScheduler, makeUpdateUserAdapter());
  auto self = held();
  screen->countryCodeSelectionVCFactory = [self] { return self->in_.dialingCodePicker(); };
  return screen;
}

// Stores closures in the main view controller, building no screen yet. Each closure holds the
// wiring, so main keeps it alive until the closures are replaced or main is gone.
void AccountWiring::setAccountScreenFactories(MainViewController& main) const {
  auto self = held();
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
    // Set before the next call, which would otherwise run with the workflow the screen was
    // constructed with.
    vc->workflow = ViewWorkflow::accountSetup;
    vc->applyWorkflowToAdapters();
    return vc;
  };
  main.tosVCFactory = [self] { return self->makeTermsOfServiceViewController(); };
  // Handles signing out and the profile; for any other action, such as orgSwitcher, this closure
  // does nothing.
  main.sideMenuActionHandler = [self](SideMenuAction action, MainViewController& screen) {
    if (action == SideMenuAction::signOut) {
      signOutInBackground(*self->in_.authenticator);
    } else if (action == SideMenuAction::myProfile) {
      // The session is read at the moment of the click, not when the closure is set, so the
      // profile shows the user signed in now. Without a session nothing opens.
      const auto session = latestSession(*self->in_.authenticator);
      if (!session) return;
      auto profile = self->makeUpdateUserViewController();
      // The screen is filled with the user before it is wrapped and presented, and its style is
      // set on the profile itself, not on the navigation controller around it.
      profile->configure(session->signedInUser);
      profile->presentationStyle = ViewControllerPresentation::viaPageSheet;
      screen.present(std::make_shared<platform::ui::NavigationController>(profile), true);
    }
  };
}

// The registered closure holds the wiring for as long as the registration keeps it, and makes a
// new credential flow on each call.
void AccountWiring::registerAccountScenes() const {
  auto self = held();
  registerAuthContainerScene(in_.genericScheduler, [self] { return self->makeFederatedCredentialFlow(); });
}

}  // namespace tavrine
