// The account wiring over inputs of the test's own: the welcome, sign-in,
// sign-up, verification and profile screens it builds, the main screen's
// closures it sets, and what they read of the inputs.

#include <gtest/gtest.h>

#include "Tavrine/app/AppBundleTestSupport.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/ResetPasswordViewController.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "platform/remote/ServerSettings.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace account_builders {

// The embedded service's messages are kept in the folder given, the forms'
// dialing-code pickers are the one given (opened on each ask), a sign-up
// reports to the responder given, and the screens show the version, links
// and onboarding given; the main screen's closures open the wiring's screens,
// which keep it.
TEST(AccountScreenBuilders, AWiringOverGivenInputsKeepsToThem) {
  platform::rx::bindMainSchedulerToQt();
  // With a configured server makeLocalOutbox returns null and every outbox check below would fail,
  // so the test stops here with the reason.
  ASSERT_FALSE(platform::remote::configuredServer()) << "the outbox is the embedded service's";
  // The authenticator, identity service, HTTP client and user providers stay unset. The builders
  // only pass them on, so the screens can be built without them, but a closure that dereferences
  // one must not be called in this test.
  AccountInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  const auto folder = test::makeTempDir("account-inputs-outbox");
  in.outboxFolder = folder;
  auto onboarding = std::make_shared<OnboardingState>();
  in.onboardingState = onboarding;
  auto responder = std::make_shared<SignedInResponderImpl>();
  in.signedInResponder = responder;
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  auto logger = std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>());
  in.logger = logger;
  // Needed although nothing below compares it: building the e-mail verification adapter reads the
  // signed-in user's observable from it.
  in.userSettingsProvider = test::inMemoryAppSettings();
  auto scope = std::make_shared<test::SettingsScope>();
  in.listSettings = scope;
  auto permissions = std::make_shared<test::SettingsPermissions>();
  in.listPermissions = permissions;
  // One counter for each closure input, raised when the wiring calls it. They are declared before
  // the wiring and the screens, so they are destroyed after them and the counting closures never
  // outlive the numbers they write to.
  int bundles = 0, welcomes = 0, openers = 0, pickers = 0, menus = 0;
  in.makeAppBundleLoader =
      test::counting<AppBundleLoader>(bundles, [] { return std::make_shared<test::FixedVersionLoader>("3.1.4"); });
  in.makeWelcomeAdapter = test::counting<WelcomeAdapter>(welcomes);
  auto links = std::make_shared<test::RecordedLinks>();
  in.makeExternalLinkOpener = test::counting<ExternalLinkOpener>(openers, [links] { return links; });
  in.dialingCodePicker = test::counting<DialingCodeSelectionViewController>(pickers);
  in.setUpSideMenu = test::counting<SideMenuViewController>(menus);
  // The inputs are moved away here, which is why folder, onboarding, logger and the others have
  // variables of their own to compare with.
  auto wiring = std::make_shared<AccountWiring>(std::move(in));

  auto outbox = wiring->makeLocalOutbox();
  ASSERT_TRUE(outbox);
  EXPECT_EQ(outbox->folder(), folder);

  auto welcome = wiring->makeWelcomeViewController();
  EXPECT_EQ(welcome->installedVersion, std::optional<std::string>("3.1.4"));
  EXPECT_EQ(welcome->onboardingState, onboarding);
  // One welcome screen asks once for the loader and once for the adapter, and the outbox made
  // before it asks for neither, hence 1 and 1.
  EXPECT_EQ((std::vector<int>{bundles, welcomes}), (std::vector<int>{1, 1}));

  auto signIn = wiring->makeSignInViewController();
  EXPECT_EQ(signIn->onboardingState, onboarding);
  EXPECT_EQ(signIn->tavrineLogger, logger);
  EXPECT_TRUE(signIn->federatedFlow);
  // First ask for a picker: the count goes from 0 to 1. Building the screen alone leaves it at 0,
  // since it only stores the closure.
  signIn->countryCodeSelectionVCFactory();
  ASSERT_TRUE(signIn->resetPasswordVCFactory);
  auto reset = signIn->resetPasswordVCFactory();
  // The outbox is present, so the reset screen took the embedded service's branch.
  ASSERT_TRUE(reset && reset->outbox);
  EXPECT_EQ(reset->outbox->folder(), folder);

  auto signUp = wiring->makeSignUpViewController();
  EXPECT_EQ(signUp->signUpAdapter->signedInResponder, responder);
  // A second screen must bring its own adapter, or what is typed into one form could show up in
  // another. The first adapter is still held by signUp, so the two addresses cannot coincide by
  // reuse.
  EXPECT_NE(signUp->signUpAdapter, wiring->makeSignUpViewController()->signUpAdapter);
  EXPECT_EQ(signUp->externalLinkOpener, links);
  EXPECT_EQ(signUp->tavrineLogger, logger);
  signUp->countryCodeSelectionVCFactory();
  ASSERT_TRUE(signUp->verifyPhoneVCFactory && signUp->termsVCFactory);
  auto phone = signUp->verifyPhoneVCFactory();
  ASSERT_TRUE(phone && phone->outbox);
  EXPECT_EQ(phone->outbox->folder(), folder);
  EXPECT_TRUE(signUp->termsVCFactory());

  auto profile = wiring->makeUpdateUserViewController();
  // The profile must work from listSettings; had the builder passed userSettingsProvider instead,
  // this comparison would fail.
  EXPECT_EQ(profile->updateUserAdapter->userSettingsProvider, scope);
  EXPECT_EQ(profile->updateUserAdapter->permissionResolver, permissions);
  profile->countryCodeSelectionVCFactory();
  // One ask each from the sign-in, sign-up and profile screens. The extra sign-up screen built for
  // the adapter comparison never asked, so it adds nothing.
  EXPECT_EQ(pickers, 3);

  auto verify = wiring->makeVerifyEmailViewController();
  ASSERT_TRUE(verify->outbox);
  EXPECT_EQ(verify->outbox->folder(), folder);

  auto shell = std::make_shared<MainViewController>();
  auto& main = *shell;
  wiring->setAccountScreenFactories(main);
  // Drops the test's own pointer. From here on the wiring lives only through the closures in main
  // and in the screens built above, and the calls below still have to work.
  wiring.reset();
  EXPECT_TRUE(std::dynamic_pointer_cast<WelcomeViewController>(main.welcomeVCFactory())) << "the closures keep the wiring";
  auto pushed = std::dynamic_pointer_cast<SignInViewController>(main.signInVCFactory());
  ASSERT_TRUE(pushed);
  // The style comes from the closure in main, which sets it after the build;
  // makeSignInViewController itself leaves it alone.
  EXPECT_EQ(pushed->presentationStyle, ViewControllerPresentation::viaNavigationStack);
  auto toVerify = std::dynamic_pointer_cast<VerifyEmailViewController>(main.verifyEmailVCFactory());
  ASSERT_TRUE(toVerify);
  EXPECT_EQ(toVerify->workflow, ViewWorkflow::accountSetup);
  EXPECT_TRUE(main.tosVCFactory());
  // Only checked for being set: signing out or opening the profile would dereference the
  // authenticator, which this test does not give.
  EXPECT_TRUE(main.sideMenuActionHandler);
  // This screen was built before the reset, and its closure still reaches the picker input, taking
  // the count from 3 to 4.
  signIn->countryCodeSelectionVCFactory();
  EXPECT_EQ(pickers, 4) << "a screen keeps its wiring";
}

}  // namespace account_builders
}  // namespace tavrine
