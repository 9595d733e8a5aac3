/*
 * Drives the sign-in, sign-up, verification, password, terms and profile screens as real Qt
 * widgets, and checks what a user sees, what a screen reader is told and which onboarding events
 * come out. Account tests build their screens and forms through one fixture, so that an account
 * made through one of them can be used by the next. Control runs from typed text and clicks
 * through the form adapters to the identity service, and comes back later as events, alerts or
 * label changes. Results are therefore polled with the event loop running, not read at once.
 * Verification codes are taken from an outbox, either by a button on the screen or typed as an
 * e-mailed code. Pacing::scale and the scene registrations outlive a single test, so a test that
 * changes either puts it back at its end.
 */
#include <QApplication>
#include <QElapsedTimer>
#include "platform/ui/AccessibleNotices.h"
#include "testsupport/AccessibilityWalk.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/AuthScreensTestSupport.h"
#include "Tavrine/modules/auth/screens/FederatedSignIn.h"
#include "Tavrine/modules/auth/screens/ResetPasswordViewController.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/TermsOfServiceViewController.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/modules/auth/adapters/TermsOfServiceAdapter.h"
#include <QCheckBox>
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/modules/auth/sign_in/NonceProvider.h"
#include "Tavrine/modules/auth/adapters/SignInAdapter.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyEmailAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "platform/identity/IdentityError.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/strings/Strings.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "platform/ui/NavigationController.h"
#include <QProgressBar>
#include <QTabBar>
#include <QToolBar>
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using platform::cloud::RemoteConfigSourceKind;
using platform::cloud::RemoteConfigValue;
using test::saveScreenshot;
using test::waitUntil;

// The value is marked as coming from the remote source, as a delivered flag is; the welcome test
// switches the guest button on and off with it.
RemoteConfigValue fetched(const char* text) { return RemoteConfigValue(text, RemoteConfigSourceKind::remoteValue); }

// Shows a screen at the window's usual size, the way a panel holds it.
QWidget& shown(platform::ui::ViewController& screen, QSize size = QSize(620, 560)) {
  QWidget* v = screen.view();
  v->resize(size);
  v->show();
  // Runs the event loop for 20 ms, so that show and layout events are handled before the caller
  // reads visibility or sends clicks.
  QTest::qWait(20);
  return *v;
}

template <class T>
T* child(platform::ui::ViewController& screen, const char* name) {
  return screen.view()->findChild<T*>(QString::fromLatin1(name));
}

// For tests that need no account services. The set-up runs once for the suite, so a test that
// changes Pacing::scale must restore it for those that follow.
class AuthScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    // Pauses shrink to a hundredth: a wait of 2 s becomes 20 ms. Tests that measure a real length
    // have to set the scale to 1 themselves.
    Pacing::scale = 0.01;
  }
};

// One build and what its welcome screen should show. No version means the "not available" text is
// expected, and a null picture means no screenshot is taken.
struct WelcomeCase {
  BuildConfig config;
  bool appleShown;
  bool badgeShown;
  std::optional<std::string> version;
  const char* picture;
};

// Each row gets its own flags, onboarding state and screen, so that the guest flag set for one
// build can't leak into the next. The production release shows neither Apple nor the badge, the
// App Store build shows Apple alone, and the debug build shows both.
TEST_F(AuthScreens, WelcomeOffersEveryWayInAndReportsEachWish) {
  for (const WelcomeCase& row : {WelcomeCase{BuildConfig::productionRelease, false, false, "0.1.0", "welcome-screen.png"},
                                 WelcomeCase{BuildConfig::productionAppStore, true, false, std::nullopt, nullptr},
                                 WelcomeCase{BuildConfig::devDebug, true, true, std::nullopt,
                                             "welcome-screen-debug-build.png"}}) {
    auto flags = std::make_shared<FeatureFlagProviderImpl>();
    auto onboarding = std::make_shared<OnboardingState>();
    auto screen = std::make_shared<WelcomeViewController>(
        nullptr, flags, row.version, onboarding,
        std::make_shared<WelcomeAdapter>(nullptr, nullptr, nullptr, nullptr, nullptr, flags), row.config);
    // Changes kept here for an account not signed in are said (the first row's), or nothing.
    const std::string kept = row.picture && !row.badgeShown ? "200 changes made on this computer meet newer ones." : "";
    // The text source is in place before shown() first asks for the view. Only the first row has
    // one: the second has no picture and the third has the badge, so their expected text is empty.
    if (!kept.empty()) screen->keptChangesText = [kept] { return kept; };
    std::vector<std::string> wishes;
    auto sub = onboarding->eventStream.asObservable().subscribe(
        [&](const OnboardingEvent& e) { wishes.push_back(e.rawValue()); });
    QWidget& view = shown(*screen);
    // The label may change after the view is shown, so its visibility is waited for before the
    // text is compared.
    ASSERT_TRUE(waitUntil([&] { return screen->keptChangesLabel->isVisible() == !kept.empty(); }));
    EXPECT_EQ(screen->keptChangesLabel->text().toStdString(), kept);
    // The "?" beside the guest's way in says what it tells about.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(screen->signInAnonymouslyInfo)->text(QAccessible::Name).toStdString(),
              "More information about " + platform::strings::localized("title_sign_in_anonymously"));
    EXPECT_TRUE(qobject_cast<NavBarWithLogoView*>(screen->navigationItem().titleView()));
    // The screen's own logo shows (the navigation bar's, hidden with the bar, is another).
    const auto logos = view.findChildren<NavBarWithLogoView*>();
    // Takes the first visible logo of all that the view holds; the next line tests for end()
    // before it dereferences the result.
    auto logo = std::find_if(logos.begin(), logos.end(), [](NavBarWithLogoView* l) { return l->isVisible(); });
    ASSERT_TRUE(logo != logos.end() && (*logo)->titleImage->hasImage());
    EXPECT_EQ(screen->signInWithApple->isVisible(), row.appleShown) << int(row.config);
    EXPECT_EQ(screen->debugIndicator->isVisible(), row.badgeShown) << int(row.config);
    // No flag delivered yet: no guest button.
    EXPECT_FALSE(screen->signInAnonymously->isVisible());
    // A missing version falls back to the localized "not_available" text, so the second and third
    // rows look for that and the first for "0.1.0".
    EXPECT_TRUE(screen->installedVersionLabel->text().contains(
        QString::fromStdString(row.version.value_or(authText("not_available").toStdString()))))
        << screen->installedVersionLabel->text().toStdString();
    // The flag arrives while the screen is already up: the guest button has to appear without the
    // screen being built again.
    flags->write(FeatureFlag::allowAnonymousLogin, fetched("true"));
    ASSERT_TRUE(waitUntil([&] { return screen->signInAnonymously->isVisible(); }));
    // The order of the clicks is the order of the wishes expected below. The Apple button is left
    // out because the first row hides it, and one list has to serve all the rows.
    for (QPushButton* b : {screen->signInWithEmailOrPhone.data(), screen->signUpWithEmailOrPhone.data(),
                           screen->signInAnonymously.data(), screen->signInWithGithub.data()})
      QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(wishes, (std::vector<std::string>{"userWantsToSignIn:email", "userWantsToSignUp:email",
                                                "userWantsToSignIn:anonymous", "userWantsToSignIn:github"}));
    if (row.picture) saveScreenshot(view, row.picture);
    // Withdrawing the flag must hide the button again, which shows that the screen follows the
    // flag and does not just read it once.
    flags->write(FeatureFlag::allowAnonymousLogin, fetched("false"));
    EXPECT_TRUE(waitUntil([&] { return !screen->signInAnonymously->isVisible(); }));
    // Ends the subscription while the vector its callback writes to is still there.
    sub.dispose();
  }
}

// A pause before a request lasts what it says: none runs early (a timer's
// slack grows with its length, so these are as long as the screens'), and a
// context gone before its end cancels its work.
TEST_F(AuthScreens, APauseEndsNoEarlierThanItsLengthAndNotAfterItsContextWent) {
  // Pauses run at full length here; the former scale is kept and put back at the end, because the
  // other tests rely on the short one.
  const double scale = std::exchange(Pacing::scale, 1.0);
  QObject context;
  std::vector<std::chrono::milliseconds> lengths;
  // Five lengths: 2000, 2020, 2040, 2060 and 2080 ms.
  for (int ms = 2000; ms <= 2080; ms += 20) lengths.emplace_back(ms);
  // -1 stands for "not ended yet", so the wait below is over only once all five entries hold a
  // time of 0 or more.
  std::vector<qint64> ended(lengths.size(), -1);
  QElapsedTimer clock;
  clock.start();
  // The index is captured by value, since the loop variable is gone by the time the pause ends;
  // the vector and the clock outlive the wait and are taken by reference.
  for (std::size_t i = 0; i < lengths.size(); ++i)
    afterDelay(&context, lengths[i], [&ended, &clock, i] { ended[i] = clock.elapsed(); });
  bool ranWithoutContext = false;
  auto gone = std::make_unique<QObject>();
  // This pause is shorter than the five others. When they have all ended its own moment has passed
  // too, so a flag that is still false means cancelled, not merely late.
  afterDelay(gone.get(), std::chrono::seconds(1), [&] { ranWithoutContext = true; });
  gone.reset();
  ASSERT_TRUE(waitUntil([&] { return std::all_of(ended.begin(), ended.end(), [](qint64 t) { return t >= 0; }); }));
  // Only the lower bound is checked for each pause: a busy machine may end one late, but 2000 ms
  // must never read as 1999.
  for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_GE(ended[i], lengths[i].count()) << i;
  EXPECT_FALSE(ranWithoutContext);
  Pacing::scale = scale;
}

// Return presses the focused button, not the screen's default one; every
// control of the screen has a name a screen reader can say.
TEST_F(AuthScreens, ReturnOnTheFocusedButtonPressesItAndEveryControlIsNamed) {
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  auto onboarding = std::make_shared<OnboardingState>();
  auto screen = std::make_shared<WelcomeViewController>(
      nullptr, flags, std::optional<std::string>("0.1.0"), onboarding,
      std::make_shared<WelcomeAdapter>(nullptr, nullptr, nullptr, nullptr, nullptr, flags), BuildConfig::productionRelease);
  std::vector<std::string> wishes;
  auto sub = onboarding->eventStream.asObservable().subscribe(
      [&](const OnboardingEvent& e) { wishes.push_back(e.rawValue()); });
  QWidget& view = shown(*screen, QSize(800, 600));
  // Key presses follow the focus, and a widget has the keyboard focus only in an active window, so
  // the test waits for activation before it sets the focus.
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  screen->signInWithEmailOrPhone->setFocus(Qt::TabFocusReason);
  // Each Tab goes to whichever widget has the focus at that moment. Ten steps are the limit, so
  // that a broken tab order fails at the assertion below and does not loop for ever.
  for (int i = 0; i < 10 && QApplication::focusWidget() != screen->signUpWithEmailOrPhone.data(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), screen->signUpWithEmailOrPhone.data()) << "Tab reaches Sign up";
  saveScreenshot(view, "welcome-sign-up-focused.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The whole list is compared: a press of another button, or a second press besides the right
  // one, would show up as a wrong or extra entry.
  EXPECT_EQ(wishes, std::vector<std::string>{"userWantsToSignUp:email"});
  // The names are joined into one string and compared with an empty one, so that a failure prints
  // the controls that lack a name.
  EXPECT_EQ(test::unnamedControls(&view).join("; ").toStdString(), "");
  sub.dispose();
}

// Checks the list of methods and the preselected index together, for builds and requests that
// change either of them.
TEST(SignInSegments, TheMethodControlFollowsTheBuildAndTheRequest) {
  // `selected` is an index into `methods`, not the method itself.
  struct Row {
    BuildConfig config;
    SignUpMethod requested;
    std::vector<SignUpMethod> methods;
    int selected;
  };
  using M = SignUpMethod;
  // The last place depends on the request. A debug build ends with phone, unless the guest sign-in
  // was asked for, which then takes index 5 in its stead. In the production release GitHub moves
  // up to index 2, because Apple is not before it.
  const Row rows[] = {
      {BuildConfig::devDebug, M::email, {M::email, M::google, M::apple, M::github, M::microsoft, M::phone}, 0},
      {BuildConfig::productionRelease, M::github, {M::email, M::google, M::github, M::microsoft}, 2},
      // Apple is left out of the production release: the e-mail segment stands in.
      {BuildConfig::productionRelease, M::apple, {M::email, M::google, M::github, M::microsoft}, 0},
      {BuildConfig::devDebug, M::anonymous, {M::email, M::google, M::apple, M::github, M::microsoft, M::anonymous}, 5},
      {BuildConfig::devDebug, M::phone, {M::email, M::google, M::apple, M::github, M::microsoft, M::phone}, 5},
  };
  for (const Row& row : rows) {
    const auto s = signInSegments(row.config, row.requested);
    std::vector<SignUpMethod> methods;
    // Only the methods are compared; the titles beside them are left unchecked.
    for (const auto& [title, m] : s.segments) methods.push_back(m);
    EXPECT_EQ(methods, row.methods) << toRaw(row.requested);
    EXPECT_EQ(s.selected, row.selected) << toRaw(row.requested);
  }
}

// A notification's name is the common prefix, then the method, then the event, parted by dots. The
// test goes both ways: from method and event to name, and from name back to event.
TEST(SignInNotifications, NamesCarryMethodAndEvent) {
  EXPECT_EQ(SignInNotification::make(SignInEvent::signInSuccess, SignUpMethod::microsoft).rawValue,
            "io.tavrine.notification.microsoft.signInSuccess");
  EXPECT_EQ(SignInNotification::fromRaw("io.tavrine.notification.github.closedSignInWindow").event,
            SignInEvent::closedSignInWindow);
  // A name that can't be read becomes an error event, so a stray notification is never taken for a
  // success.
  EXPECT_EQ(SignInNotification::fromRaw("something else").event, SignInEvent::signInError);
  const auto all = SignInNotification::allCases();
  // The size together with the first and last entries pins the extent and the order of the list;
  // code that adds a method or an event has to change these numbers.
  ASSERT_EQ(all.size(), 28u);
  EXPECT_EQ(all.front().rawValue, "io.tavrine.notification.email.signInError");
  EXPECT_EQ(all.back().rawValue, "io.tavrine.notification.microsoft.closedSignInWindow");
}

// Builds forms and screens over the services of the base fixture. Each factory makes a new object
// on each call, but they share the authenticator and the user stores, so that one screen can act
// on an account another one made.
class AccountScreens : public test::AccountServicesFixture {
 protected:
  // The same scope object is passed for two parameters and holds a copy of `user`. A later change
  // to the caller's view model does not reach the form.
  std::shared_ptr<ProfileAdapter> profileForm(const UserViewModel& user) {
    auto scope = std::make_shared<test::OwnScope>();
    scope->user = user;
    return std::make_shared<ProfileAdapter>(generic, client.networkScheduler, scope, scope, ids, nullptr, users,
                                            authenticator, std::make_shared<PasswordValidatorImpl>());
  }
  std::shared_ptr<SignUpAdapter> signUpForm() {
    return std::make_shared<SignUpAdapter>(generic, client.networkScheduler, ids, authenticator, users,
                                           std::make_shared<PasswordValidatorImpl>());
  }
  // The requested method is set before the form is handed to a screen, so that the screen opens
  // for it: by e-mail unless the test says otherwise.
  std::shared_ptr<SignInAdapter> signInForm(SignUpMethod method = SignUpMethod::email) {
    auto form = std::make_shared<SignInAdapter>(generic, client.networkScheduler, ids, authenticator, users2);
    form->requestedSignInMethod = method;
    return form;
  }
  // Also handed to the sign-in and sign-up screens as the maker of their next step, so a test
  // finds this screen on top of the stack after a phone sign-up.
  std::shared_ptr<VerifyPhoneViewController> verifyPhoneScreen() {
    return std::make_shared<VerifyPhoneViewController>(
        generic,
        std::make_shared<VerifyPhoneAdapter>(authenticator, client.networkScheduler, users, ids,
                                             std::make_shared<PhoneNumberPresenterImpl>()),
        onboarding, outbox);
  }
  std::shared_ptr<ResetPasswordViewController> resetScreen() {
    return std::make_shared<ResetPasswordViewController>(
        generic, std::make_shared<ResetPasswordAdapter>(authenticator, client.networkScheduler, generic), outbox);
  }
  // With a flow given, a provider's sign-in runs through it. The tests that pass none register an
  // auth window scene, which brings the flow instead.
  std::shared_ptr<SignInViewController> signInScreen(std::shared_ptr<SignInAdapter> form,
                                                     std::shared_ptr<FederatedCredentialFlow> flow = nullptr) {
    // The debug build is used so that no method is left out. The two factories capture the
    // fixture, so the screen must not call them after the fixture has gone.
    return std::make_shared<SignInViewController>(
        onboarding, generic, std::move(form), std::move(flow), std::make_shared<NonceProviderImpl>(), nullptr,
        BuildConfig::devDebug, [this] { return verifyPhoneScreen(); }, [this] { return resetScreen(); });
  }
  std::shared_ptr<SignUpViewController> signUpScreen() {
    return std::make_shared<SignUpViewController>(generic, signUpForm(), onboarding, nullptr,
                                                  [this] { return verifyPhoneScreen(); }, nullptr);
  }
  // An account with a password and no session left behind.
  void makeAccount(const std::string& email, const std::string& password) {
    // awaitResult returns only when the callback has come, so the account exists before the
    // sign-out. Waiting for idle then lets the remaining work finish, and the test starts without
    // a session.
    platform::identity::test::awaitResult([&](auto done) { auth->createUser(email, password, done); });
    auth->signOut();
    auth->waitUntilIdle();
  }
  // Waits, with the event loop running, for a session.
  std::optional<UserSession> signedInSession() {
    // Declared before the bag on purpose: the bag is destroyed first and ends the subscription
    // while `latest` can still be written to.
    std::optional<UserSession> latest;
    platform::rx::DisposeBag watch;
    // Sessions are observed on the main scheduler, so `latest` is written in the same event loop
    // in which the wait below reads it.
    authenticator->currentUserSession().asObservable()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([&](const std::optional<UserSession>& s) { latest = s; })
        .disposed(watch);
    // A timeout isn't reported here: the function then returns an empty optional, which is why
    // callers assert the session before they use it.
    eventually([&] { return latest.has_value(); });
    return latest;
  }
  // Gives null when the screen on top is of another type, so callers assert the pointer before
  // going on.
  template <class T>
  static T* top(test::Shown& s) {
    return dynamic_cast<T*>(s.nav->topViewController());
  }
  // Null means that nothing is presented, or that what is presented is not an alert. Tests use
  // both readings: they wait for non-null, and they check that none came.
  static platform::ui::AlertController* alertOn(platform::ui::ViewController& screen) {
    return dynamic_cast<platform::ui::AlertController*>(screen.presentedViewController());
  }
};

// Goes the whole way from an empty form to a verified address: the button's gating, the sign-up
// itself, then a second screen that verifies the address from the message in the outbox.
TEST_F(AccountScreens, SignUpByEmailThenTheOutboxMessageVerifiesTheAddress) {
  auto screen = signUpScreen();
  auto shown = test::showInStack(screen);
  EXPECT_FALSE(screen->signUpButtonMac->isEnabled());
  test::typeInto(screen->firstNameTextField, "Ada");
  test::typeInto(screen->lastNameTextField, "Lovelace");
  test::typeInto(screen->usernameTextField, "  Ada@Example.com ");
  test::typeInto(screen->passwordTextField, "correct horse ");
  EXPECT_EQ(screen->passwordTextField->echoMode(), QLineEdit::Password);
  // Everything but the terms: still disabled.
  QTest::qWait(50);
  // Looked at after a short run of the event loop, so that a button enabled late by mistake would
  // be caught.
  EXPECT_FALSE(screen->signUpButtonMac->isEnabled());
  screen->tosAcceptanceCheckbox->click();
  ASSERT_TRUE(test::waitUntil([&] { return screen->signUpButtonMac->isEnabled(); }));
  EXPECT_EQ(screen->signUpAdapter->emailAddressRelay.value(), "ada@example.com");
  EXPECT_EQ(screen->signUpAdapter->passwordRelay.value(), "correct horse");
  test::saveScreenshot(*shown.widget, "sign-up-screen.png");
  // The terms' check box says the words beside it; each field says what it asks for.
  EXPECT_EQ(test::unnamedControls(shown.widget).join("; ").toStdString(), "");
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(screen->tosAcceptanceCheckbox)->text(QAccessible::Name).isEmpty());
  QTest::mouseClick(screen->signUpButtonMac, Qt::LeftButton);
  // The click only starts the request. The success event marks its end, and only then is a session
  // looked for.
  ASSERT_TRUE(eventually([&] { return sawEvent("signInRequestSucceeded"); }));

  auto session = signedInSession();
  ASSERT_TRUE(session);
  // The screen is given the session's user as a stream of one value. The last argument is the
  // outbox: with it the screen offers a button to open the message, without it a field for the
  // code.
  auto verify = std::make_shared<VerifyEmailViewController>(
      generic, onboarding, authenticator,
      std::make_shared<VerifyEmailAdapter>(authenticator, client.networkScheduler,
                                           platform::rx::Observable<UserViewModel>::just(session->signedInUser),
                                           std::make_shared<PhoneNumberPresenterImpl>(), users),
      nullptr, nullptr, outbox);
  // The workflow is set before the screen is first shown.
  verify->workflow = ViewWorkflow::accountSetup;
  auto shownVerify = test::showInStack(verify);
  ASSERT_TRUE(eventually([&] { return verify->screenPurposeExplanation->isVisible(); }));
  EXPECT_TRUE(verify->screenPurposeExplanation->text().contains("ada@example.com"));
  // The first message leaves two seconds (scaled) after loading.
  ASSERT_TRUE(eventually([&] { return !f.outbox->messages().empty(); }));
  // Without the code field the column still takes its share of the width.
  EXPECT_GT(verify->screenPurposeExplanation->width(), verify->view()->width() / 2);
  // The button and the text share one column, so their widths must be equal.
  EXPECT_EQ(verify->openOutboxButton->width(), verify->screenPurposeExplanation->width());
  test::saveScreenshot(*shownVerify.widget, "verify-email-screen.png");
  // Sending the message must not count as verifying: the event is absent before the button is
  // clicked and has to come after it.
  EXPECT_FALSE(sawEvent("userVerifiedEmailAccount"));
  QTest::mouseClick(verify->openOutboxButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return sawEvent("userVerifiedEmailAccount"); }));
  // Once the address is verified the screen must no longer be set to try again.
  EXPECT_FALSE(verify->shouldKeepTrying);
}

// With a team server the message is e-mailed: its code, typed on the screen, verifies.
TEST_F(AccountScreens, TheEmailedCodeTypedOnTheScreenVerifiesTheAddress) {
  // The account is made through the sign-up screen first, because the verification below needs the
  // session that comes with it.
  auto form = signUpScreen();
  auto shownForm = test::showInStack(form);
  test::typeInto(form->firstNameTextField, "Ada");
  test::typeInto(form->lastNameTextField, "Lovelace");
  test::typeInto(form->usernameTextField, "ada@example.com");
  test::typeInto(form->passwordTextField, "correct horse");
  form->tosAcceptanceCheckbox->click();
  ASSERT_TRUE(test::waitUntil([&] { return form->signUpButtonMac->isEnabled(); }));
  QTest::mouseClick(form->signUpButtonMac, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return sawEvent("signInRequestSucceeded"); }));
  auto session = signedInSession();
  ASSERT_TRUE(session);
  // Built with a null outbox, unlike the screen in the test before: this is what brings up the
  // code field and hides the outbox button.
  auto verify = std::make_shared<VerifyEmailViewController>(
      generic, onboarding, authenticator,
      std::make_shared<VerifyEmailAdapter>(authenticator, client.networkScheduler,
                                           platform::rx::Observable<UserViewModel>::just(session->signedInUser),
                                           std::make_shared<PhoneNumberPresenterImpl>(), users),
      nullptr, nullptr, nullptr);
  auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), auth);
  // The callback keeps `codes` alive through its own shared pointer, for as long as the screen
  // holds the callback. The typed code is passed to the same identity service that sent the
  // message.
  verify->applyEmailedCode = [codes](const std::string& code, QObject* context,
                                     std::function<void(std::exception_ptr)> done) {
    codes->applyCode(code, context, std::move(done));
  };
  verify->workflow = ViewWorkflow::accountSetup;
  auto shown = test::showInStack(verify);
  // The message has to be there before its code can be read further down; the fixture's outbox
  // receives it even though the screen has none.
  ASSERT_TRUE(eventually([&] { return !f.outbox->messages().empty(); }));
  EXPECT_FALSE(verify->openOutboxButton->isVisible());
  ASSERT_TRUE(verify->emailedCodeField->isVisible());
  // With nothing typed there is no code to send, so the button starts disabled.
  EXPECT_FALSE(verify->enterCodeButton->isEnabled());

  // A wrong code says so and leaves the screen where it is.
  test::typeInto(verify->emailedCodeField, "not-the-code");
  QTest::mouseClick(verify->enterCodeButton, Qt::LeftButton);
  // The answer comes later, so the error is waited for. Only then does the missing event say that
  // the wrong code was refused.
  ASSERT_TRUE(eventually([&] { return verify->errorMessageContainer->isVisible(); }));
  EXPECT_FALSE(sawEvent("userVerifiedEmailAccount"));

  // The code of the message, pasted with white space around it; Return verifies.
  const auto code = f.lastMessage(platform::identity::OutboxMessage::Kind::verifyEmail, "ada@example.com").code;
  // The code is typed with a space on either side, as pasted text often has, and must still be
  // accepted.
  test::typeInto(verify->emailedCodeField, QString::fromStdString(" " + code + " "));
  test::saveScreenshot(*shown.widget, "verify-email-code-screen.png");
  QTest::keyClick(verify->emailedCodeField, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return sawEvent("userVerifiedEmailAccount"); }));
  // The message left by the wrong code has to be gone after the right one.
  EXPECT_FALSE(verify->errorMessageContainer->isVisible());
}

// One screen goes through a refused password and then an accepted one. On the way the test follows
// the focus, the accessibility events and the number of sign-ins.
TEST_F(AccountScreens, SignInShowsWhatWentWrongThenSignsIn) {
  makeAccount("grace@example.com", "flowmatic 59");
  auto screen = signInScreen(signInForm());
  auto shown = test::showInStack(screen);
  // What a screen reader hears, through the gate the bus is behind.
  test::AccessibleEventLog told;
  platform::ui::guardSecretText();
  EXPECT_TRUE(screen->emailSignInFields->isVisible());
  EXPECT_FALSE(screen->federatedSignInFields->isVisible());
  EXPECT_FALSE(screen->signInButtonMac->isEnabled());
  // The e-mail field has the focus from the start: what is typed at once is not lost.
  shown.widget->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shown.widget));
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == screen->usernameTextField; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
  // The keys go to whatever has the focus, not to the field by name. The text found in the e-mail
  // field next proves that the first characters typed land there.
  QTest::keyClicks(QApplication::focusWidget(), "grace");
  EXPECT_EQ(screen->usernameTextField->text(), "grace");
  test::saveScreenshot(*shown.widget, "sign-in-screen-focused.png");
  EXPECT_EQ(test::unnamedControls(shown.widget).join("; ").toStdString(), "");
  screen->usernameTextField->clear();
  test::typeInto(screen->usernameTextField, " grace@example.com ");
  test::typeInto(screen->passwordTextField, "wrong one");
  ASSERT_TRUE(test::waitUntil([&] { return screen->signInButtonMac->isEnabled(); }));
  // The spaces typed around the address don't reach the form's value.
  EXPECT_EQ(screen->signInAdapter->emailAddressRelay.value(), "grace@example.com");
  QTest::mouseClick(screen->signInButtonMac, Qt::LeftButton);
  // The label appearing is the end of the refused request; the checks on the event and on the
  // focus make sense only after it.
  ASSERT_TRUE(eventually([&] { return screen->errorLabelContainer->isVisible(); }));
  EXPECT_FALSE(screen->errorLabelContainer->text().isEmpty());
  EXPECT_FALSE(sawEvent("signInRequestSucceeded"));
  // The focus is back in the password field with the wrong one selected: typing replaces it.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == screen->passwordTextField.data(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
  EXPECT_EQ(screen->passwordTextField->selectedText(), "wrong one");
  test::saveScreenshot(*shown.widget, "sign-in-screen-error.png");
  // The next edit hides the error.
  QTest::keyClicks(QApplication::focusWidget(), "flowmatic 59");
  // The typed text has replaced the selection. Without the selection the field would now hold the
  // wrong password followed by the right one.
  EXPECT_EQ(screen->passwordTextField->text(), "flowmatic 59");
  EXPECT_FALSE(screen->errorLabelContainer->isVisible());
  // No password, nor any part of it, reached the bus: the field's text events carry masks.
  int masks = 0;
  // Looks through the inserted, removed and updated text events of every widget, since a password
  // could also leak through another control than its own field.
  for (QAccessible::Event type : {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated})
    for (const auto& t : told.others(type)) {
      EXPECT_FALSE(t.text.contains("wrong one") || t.text.contains("flowmatic"))
          << t.text.toStdString() << " on " << (t.alive ? t.alive->metaObject()->className() : "?") << " "
          << (t.alive ? t.alive->objectName().toStdString() : "") << " role " << int(t.role);
      if (t.object == screen->passwordTextField.data()) {
        // A mask is as long as the text it hides: an event for nine characters has to read as nine
        // asterisks.
        EXPECT_EQ(t.text, QString(t.text.size(), '*')) << t.text.toStdString();
        // Counted so that the test can't pass merely because the password field sent no events at
        // all.
        ++masks;
      }
    }
  EXPECT_GE(masks, 2) << "each typed character is still told, as a mask";
  // The wrong password was heard as an alert.
  EXPECT_EQ(told.noticesShown().filter(QString::number(int(QAccessible::AlertMessage)) + " ").size(), 1)
      << told.noticesShown().join(" | ").toStdString();
  // The keypad's Enter, as Return does.
  QTest::keyClick(screen->passwordTextField, Qt::Key_Enter, Qt::KeypadModifier);
  // Enter on the keypad is another key code than Return, so it is pressed here with its own
  // modifier to prove that it submits too.
  ASSERT_TRUE(eventually([&] { return sawEvent("signInRequestSucceeded"); }));
  // Return went to the field alone: the screen's own Return did not sign in again.
  QTest::qWait(Pacing::ms(std::chrono::seconds(4)) + 100);
  // The wait before this outlasts the scaled pause of a second request: at a scale of 0.01, 4 s
  // are 40 ms, plus 100 ms of slack. One event, not two, shows that a single key press signs in
  // once.
  EXPECT_EQ(std::count(events.begin(), events.end(), "signInRequestSucceeded"), 1);
}

// A notice at the main window's foot comes and goes while the member types or reads: the
// screen stays where it is, so that what is typed lands in the field the keyboard was in.
TEST_F(AccountScreens, ANoticeComingAndGoingAtTheWindowsFootMovesNothingOfTheScreen) {
  // The account stays signed in, unlike one from makeAccount(), because the verification screen
  // among the rows works on the present user.
  const auto account =
      platform::identity::test::awaitResult([&](auto done) { auth->createUser("ada@example.com", "analytical", done); });
  // Filled in by hand with the uid and address of the real account, so that the verification
  // screen's text and its requests are about the same user.
  UserViewModel ada;
  ada.id = account.user->uid();
  ada.firstName = "Ada";
  ada.email = "ada@example.com";
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  auto signIn = signInScreen(signInForm());
  auto welcome = std::make_shared<WelcomeViewController>(
      nullptr, flags, std::optional<std::string>("0.1.0"), onboarding,
      std::make_shared<WelcomeAdapter>(nullptr, nullptr, nullptr, nullptr, nullptr, flags), BuildConfig::productionRelease);
  auto verify = std::make_shared<VerifyEmailViewController>(
      generic, onboarding, authenticator,
      std::make_shared<VerifyEmailAdapter>(authenticator, client.networkScheduler,
                                           platform::rx::Observable<UserViewModel>::just(ada),
                                           std::make_shared<PhoneNumberPresenterImpl>(), users),
      nullptr, nullptr, outbox);
  verify->workflow = ViewWorkflow::accountSetup;
  // The widgets are fetched through a function and not stored, because the rows are built before a
  // window has loaded the screens' views.
  struct Row {
    std::shared_ptr<platform::ui::ViewController> screen;
    std::function<std::vector<QWidget*>()> watched;  // what must not move
    const char* picture;
  };
  const Row rows[] = {
      {signIn, [&] { return std::vector<QWidget*>{signIn->usernameTextField, signIn->passwordTextField}; },
       "sign-in-with-foot-notice.png"},
      {welcome, [&] { return std::vector<QWidget*>{welcome->welcomeToTavrineLabel, welcome->signInWithEmailOrPhone}; },
       "welcome-with-foot-notice.png"},
      {verify, [&] { return std::vector<QWidget*>{verify->screenPurposeExplanation, verify->openOutboxButton}; },
       "verify-email-with-foot-notice.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    // Each row has a window of its own, which goes at the end of the round, so no notice or layout
    // is carried over to the next screen.
    platform::ui::Window window(std::make_shared<platform::ui::NavigationController>(row.screen));
    window.resize(800, 600);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A widget that is not there yet counts as not ready, so the null test comes before the
    // visibility.
    ASSERT_TRUE(test::waitUntil([&] {
      const auto watched = row.watched();
      return std::all_of(watched.begin(), watched.end(), [](QWidget* w) { return w && w->isVisible(); });
    }));
    if (row.screen == verify) {
      // This screen changes its own text after loading. The first places are read only once that
      // has settled, or its own relayout would be blamed on the notice.
      ASSERT_TRUE(eventually([&] { return verify->screenPurposeExplanation->text().contains("ada@example.com"); }));
      QTest::qWait(100);
    }
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    // Gives the top left corner of each watched widget in window coordinates, so a shift of any
    // parent shows as well. Sizes are not compared.
    auto places = [&] {
      std::vector<std::pair<int, int>> at;
      for (QWidget* w : row.watched()) at.emplace_back(w->mapTo(&window, QPoint(0, 0)).x(), w->mapTo(&window, QPoint(0, 0)).y());
      return at;
    };
    const auto before = places();
    platform::ui::BannerCard card;
    card.title = "Saved";
    card.body = "Your changes reached the team server.";
    // Held by a QPointer, which turns null when the notice is deleted, so the wait below can't
    // touch a widget that has gone.
    QPointer<QWidget> notice = platform::ui::BannerPresenter::show(card, 60, &window);
    ASSERT_TRUE(test::waitUntil([&] { return notice && notice->isVisible(); }));
    // The relayout the notice asked for is a posted event: run it before reading the places.
    QApplication::sendPostedEvents();
    // What the notice posted has been delivered by now, so the places read next are those after
    // its arrival.
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << "as it comes";
    test::saveScreenshot(window, row.picture);
    // Deleting the card stands in for its leaving, without waiting for its time to run out.
    delete notice.data();
    // Its row goes after it, and the panel takes back the room.
    ASSERT_TRUE(test::waitUntil([&] { return !window.findChild<QToolBar*>(QStringLiteral("bannerRow")); }));
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    // Compared with the same first reading as before: the screen must neither shift when the room
    // is given back nor keep an earlier shift.
    EXPECT_EQ(places(), before) << "as it goes";
  }
}

// Under the palette a dark desktop theme hands the program, and under the usual light one.
struct SignInUnderAPalette : AccountScreens, ::testing::WithParamInterface<bool> {
  // A member, so the palette is in force as soon as the fixture is built and before the test body
  // makes its first widget. A true parameter picks the dark one.
  test::ApplicationPalette palette{GetParam() ? test::darkDesktopPalette() : QApplication::palette()};
};

// How many of the pixels drawn in `text` reach `ratio` against the colour at `behind` (a point of its window).
int textPixelsStandingOut(QWidget* text, QPoint behind, double ratio) {
  // The whole window is drawn, not just the label, because the label's background may belong to a
  // widget behind it. The text's rectangle is mapped to window coordinates to match.
  QWidget* top = text->window();
  const QImage image = top->grab().toImage();
  // The background is sampled from the picture and not taken from the palette: a tinted box has a
  // blended colour that no palette entry gives.
  return test::pixelsStandingOut(image, QRect(text->mapTo(top, QPoint()), text->size()), test::pixelAt(image, behind), ratio);
}

// Runs once for each palette and measures drawn pixels, so a colour fixed in the code for one
// theme fails in the other.
TEST_P(SignInUnderAPalette, TheNoticesTakeThePalettesColoursAndStayReadable) {
  const bool dark = GetParam();
  makeAccount("grace@example.com", "flowmatic 59");
  auto screen = signInScreen(signInForm());
  auto shown = test::showInStack(screen);
  test::typeInto(screen->usernameTextField, "grace@example.com");
  test::typeInto(screen->passwordTextField, "wrong one");
  ASSERT_TRUE(test::waitUntil([&] { return screen->signInButtonMac->isEnabled(); }));
  QTest::mouseClick(screen->signInButtonMac, Qt::LeftButton, {}, screen->signInButtonMac->rect().center());
  ASSERT_TRUE(eventually([&] { return screen->errorLabelContainer->isVisible(); }));
  QTest::qWait(50);
  // The error's box: its text on the box's own colour, tinted over the window.
  QWidget* box = screen->errorLabelContainer;
  // Three pixels in from the box's corner: inside the box, but clear of its text, so the sample is
  // the pure background.
  const QPoint insideTheBox = box->mapTo(shown.widget, QPoint(3, 3));
  // More than 20 pixels must reach the ratio of 4.5. Not all can, as the rectangle also takes in
  // the background and the soft edges of the letters.
  EXPECT_GT(textPixelsStandingOut(screen->errorLabelContainer->label(), insideTheBox, 4.5), 20);
  const QColor boxColor = test::pixelAt(shown.widget->grab().toImage(), insideTheBox);
  // Both sides are true or false together: the box must be dark under the dark palette and light
  // under the light one.
  EXPECT_EQ(boxColor.lightnessF() < 0.5, dark) << boxColor.name().toStdString();

  // The notice that the desktop's keyring keeps no sign-in: a card in the palette's colours.
  platform::ui::BannerCard card;
  card.title = platform::strings::localized("sign_in_not_remembered_title");
  card.body = platform::strings::localized("sign_in_not_remembered_body");
  card.symbolName = "exclamationmark.triangle";
  QWidget* notice = platform::ui::BannerPresenter::show(card, 10, shown.widget);
  ASSERT_TRUE(notice);
  QTest::qWait(400);  // past its arrival
  auto* body = notice->findChild<QLabel*>("bannerBody");
  ASSERT_TRUE(body);
  // The middle of the card's upper edge, four pixels down, is used as a spot of plain background.
  const QPoint insideTheCard = notice->mapTo(shown.widget, QPoint(notice->width() / 2, 4));
  const QColor cardColor = test::pixelAt(shown.widget->grab().toImage(), insideTheCard);
  // The card, unlike the tinted error box, has to match the palette's Base colour exactly.
  EXPECT_EQ(cardColor.name(), QApplication::palette().color(QPalette::Base).name());
  EXPECT_GT(textPixelsStandingOut(body, insideTheCard, 4.5), 20);
  test::saveScreenshot(*shown.widget, dark ? "sign-in-notices-dark.png" : "sign-in-notices-light.png");
  delete notice;
}

// Bool() yields false and true, and the function below names the two runs "Light" and "Dark" in
// the test output.
INSTANTIATE_TEST_SUITE_P(Palettes, SignInUnderAPalette, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST_F(AccountScreens, ALockedOutSignInSaysHowLongToWait) {
  makeAccount("grace@example.com", "flowmatic 59");
  auto screen = signInScreen(signInForm());
  auto shown = test::showInStack(screen);
  test::typeInto(screen->usernameTextField, "grace@example.com");
  test::typeInto(screen->passwordTextField, "wrong one");
  // Accepts any number of seconds, since the length of the wait depends on when the attempt is
  // made.
  const QRegularExpression wait("Try again in \\d+ seconds\\.");
  QString shownText;
  // The free failures, then the wait.
  for (int i = 0; i < 8 && !wait.match(shownText).hasMatch(); ++i) {
    // Each round needs an enabled button. The loop runs at most eight times and stops as soon as a
    // message matches; the text starts out empty, so the first attempt is always made.
    ASSERT_TRUE(test::waitUntil([&] { return screen->signInButtonMac->isEnabled(); }));
    QTest::mouseClick(screen->signInButtonMac, Qt::LeftButton, {}, screen->signInButtonMac->rect().center());
    ASSERT_TRUE(eventually([&] { return screen->errorLabelContainer->isVisible(); }));
    shownText = screen->errorLabelContainer->text();
    // An edit hides the old error. The next round's wait then sees a new answer and not the one
    // already read, and the form is ready for another click.
    test::typeInto(screen->passwordTextField, "wrong one");
  }
  EXPECT_TRUE(wait.match(shownText).hasMatch()) << shownText.toStdString();
  // The last retyping hid the message, so one more refused attempt brings it back for the picture.
  QTest::mouseClick(screen->signInButtonMac, Qt::LeftButton, {}, screen->signInButtonMac->rect().center());
  ASSERT_TRUE(eventually([&] { return screen->errorLabelContainer->isVisible(); }));
  test::saveScreenshot(*shown.widget, "sign-in-screen-locked-out.png");
}

// Goes from the sign-in screen to the reset screen and back to the identity service, which decides
// at the end which password counts.
TEST_F(AccountScreens, AForgottenPasswordIsResetFromTheOutboxMessage) {
  makeAccount("ada@example.com", "first password 1");
  auto screen = signInScreen(signInForm());
  auto shown = test::showInStack(screen);
  test::typeInto(screen->usernameTextField, "ada@example.com");
  QTest::mouseClick(screen->resetPasswordButton, Qt::LeftButton);
  auto* reset = top<ResetPasswordViewController>(shown);
  ASSERT_TRUE(reset);
  // The address typed for signing in is carried over, so the user need not type it again and the
  // submit button becomes enabled by itself.
  ASSERT_TRUE(test::waitUntil([&] { return reset->emailTextField->text() == "ada@example.com"; }));
  ASSERT_TRUE(test::waitUntil([&] { return reset->submitButton->isEnabled(); }));
  QTest::mouseClick(reset->submitButton, Qt::LeftButton);
  // The address is locked while the request is out and free again once the notice is there, so it
  // can't change under a running request.
  EXPECT_FALSE(reset->emailTextField->isEnabled());
  ASSERT_TRUE(eventually([&] { return reset->notificationContainer->isVisible(); }));
  EXPECT_TRUE(reset->emailTextField->isEnabled());
  QTest::mouseClick(reset->openOutboxButton, Qt::LeftButton);
  // The outbox button opens the message and brings up the fields for the new password at once, so
  // no wait is needed.
  ASSERT_TRUE(reset->newPasswordFields->isVisible());
  test::typeInto(reset->newPasswordTextField, "second password 2");
  test::typeInto(reset->confirmNewPasswordTextField, "second password 3");
  QTest::mouseClick(reset->setNewPasswordButton, Qt::LeftButton);
  // The two entries differ in their last digit, 2 against 3. This is seen on the screen itself and
  // shown without waiting for a request.
  EXPECT_TRUE(reset->errorMessageContainer->isVisible());
  test::typeInto(reset->confirmNewPasswordTextField, "second password 2");
  QTest::mouseClick(reset->setNewPasswordButton, Qt::LeftButton);
  // The fields going away is the sign that the new password was taken.
  ASSERT_TRUE(eventually([&] { return !reset->newPasswordFields->isVisible(); }));
  EXPECT_FALSE(reset->errorMessageContainer->isVisible()) << reset->errorMessageContainer->text().toStdString();
  test::saveScreenshot(*shown.widget, "reset-password-screen.png");
  // The screen's word is not enough: the old password must now be refused and the new one accepted
  // by the service.
  auto error = platform::identity::test::awaitError(
      [&](auto done) { auth->signIn("ada@example.com", "first password 1", done); });
  EXPECT_TRUE(error);
  platform::identity::test::awaitResult([&](auto done) { auth->signIn("ada@example.com", "second password 2", done); });
}

// With a team server the message is e-mailed: its code is typed with the new password.
TEST_F(AccountScreens, AForgottenPasswordIsResetWithTheEmailedCode) {
  makeAccount("ada@example.com", "first password 1");
  // A null outbox selects the way through the e-mailed code: no outbox button, and a code field
  // beside the new password.
  auto reset = std::make_shared<ResetPasswordViewController>(
      generic, std::make_shared<ResetPasswordAdapter>(authenticator, client.networkScheduler, generic), nullptr);
  auto codes = std::make_shared<LocalOutbox>(std::filesystem::path(), auth);
  // The callback owns a share of `codes`, so the object lives for as long as the screen may call
  // it.
  reset->confirmEmailedReset = [codes](const std::string& code, const std::string& password, QObject* context,
                                       std::function<void(std::exception_ptr)> done) {
    codes->confirmPasswordReset(code, password, context, std::move(done));
  };
  auto shown = test::showInStack(reset);
  EXPECT_FALSE(reset->newPasswordFields->isVisible());
  test::typeInto(reset->emailTextField, "ada@example.com");
  ASSERT_TRUE(test::waitUntil([&] { return reset->submitButton->isEnabled(); }));
  QTest::mouseClick(reset->submitButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return reset->notificationContainer->isVisible(); }));
  EXPECT_FALSE(reset->openOutboxButton->isVisible());
  // The code and password fields come up together with the notice, as there is no button here to
  // bring them up.
  ASSERT_TRUE(reset->newPasswordFields->isVisible());
  ASSERT_TRUE(reset->emailedCodeField->isVisible());

  // No code, then a wrong one: each says so and changes nothing.
  test::typeInto(reset->newPasswordTextField, "second password 2");
  test::typeInto(reset->confirmNewPasswordTextField, "second password 2");
  QTest::mouseClick(reset->setNewPasswordButton, Qt::LeftButton);
  // A missing code is noticed before any request is made, so the error is there straight after the
  // click.
  EXPECT_TRUE(reset->errorMessageContainer->isVisible());
  test::typeInto(reset->emailedCodeField, "not-the-code");
  QTest::mouseClick(reset->setNewPasswordButton, Qt::LeftButton);
  // The button being enabled again marks the end of the attempt with the wrong code. The error and
  // the open fields are checked after it, so that the user can try once more.
  ASSERT_TRUE(eventually([&] { return reset->setNewPasswordButton->isEnabled(); }));
  EXPECT_TRUE(reset->errorMessageContainer->isVisible());
  EXPECT_TRUE(reset->newPasswordFields->isVisible());

  // The e-mail's code, pasted with white space around it; Return sets the password.
  const auto code = f.lastMessage(platform::identity::OutboxMessage::Kind::passwordReset, "ada@example.com").code;
  // The spaces around the code must be dropped on the way, or the right code would be refused like
  // the wrong one.
  test::typeInto(reset->emailedCodeField, QString::fromStdString(" " + code + " "));
  test::saveScreenshot(*shown.widget, "reset-password-emailed-code.png");
  // Return is pressed in the last password field, not in the code field, and must set the password
  // from there.
  QTest::keyClick(reset->confirmNewPasswordTextField, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return !reset->newPasswordFields->isVisible(); }))
      << "code \"" << code << "\", button " << (reset->setNewPasswordButton->isEnabled() ? "on" : "off")
      << ", error: " << (reset->errorMessageContainer->isVisible() ? reset->errorMessageContainer->text().toStdString() : "none");
  EXPECT_FALSE(reset->errorMessageContainer->isVisible()) << reset->errorMessageContainer->text().toStdString();
  // Return went to the field alone: the screen's default button (the address's
  // submit) sent no second message (the used code's own is removed, a second
  // would stay), and the fields stay put away.
  QTest::qWait(Pacing::ms(std::chrono::seconds(6)) + 100);
  // The wait before this covers the scaled pause ahead of a second message. Each comparison in the
  // loop below adds 0 or 1, so the sum is the number of reset messages left.
  std::size_t resets = 0;
  for (const auto& message : f.outbox->messages())
    resets += message.kind == platform::identity::OutboxMessage::Kind::passwordReset;
  EXPECT_EQ(resets, 0u);
  EXPECT_FALSE(reset->newPasswordFields->isVisible());
  // As in the outbox test, the service is asked directly: the old password fails and the new one
  // signs in.
  EXPECT_TRUE(platform::identity::test::awaitError(
      [&](auto done) { auth->signIn("ada@example.com", "first password 1", done); }));
  platform::identity::test::awaitResult([&](auto done) { auth->signIn("ada@example.com", "second password 2", done); });
}

// Follows a phone number from the dialing code picker through the form and the code message to the
// stored user.
TEST_F(AccountScreens, SignUpWithAPhoneCodeFromTheOutbox) {
  auto screen = signUpScreen();
  auto shown = test::showInStack(screen);
  // Index 1 is the phone: the e-mail field gives way to the number view, while the name fields are
  // still used.
  screen->signUpMethodsSegmentedControl->setCurrentIndex(1);
  EXPECT_FALSE(screen->usernameTextField->isVisible());
  EXPECT_TRUE(screen->phoneNumberView->isVisible());
  test::typeInto(screen->firstNameTextField, "Alan");
  test::typeInto(screen->lastNameTextField, "Turing");
  // The dialing code comes from the picker, the user's own region first.
  auto region = generic;
  // The factory is set before the number view is clicked, because the click is what asks for the
  // picker. It captures a copy of the shared pointer and not the fixture.
  screen->countryCodeSelectionVCFactory = [region] {
    auto codes = std::make_shared<DialingCodeSelectionAdapter>(std::make_shared<TextHighlighterImpl>(), region,
                                                               platform::rx::MainScheduler::instance(), "GB");
    return std::make_shared<DialingCodeSelectionViewController>(codes, region);
  };
  QTest::mouseClick(screen->phoneNumberView->clickInterceptor, Qt::LeftButton);
  DialingCodeSelectionViewController* picker = nullptr;
  // The picker comes inside a navigation controller, so two casts are needed. The condition also
  // assigns `picker`, which is valid only once the wait has succeeded.
  ASSERT_TRUE(eventually([&] {
    auto* sheet = dynamic_cast<platform::ui::NavigationController*>(screen->presentedViewController());
    return sheet && (picker = dynamic_cast<DialingCodeSelectionViewController*>(sheet->topViewController()));
  }));
  DialingCodeCell* own = nullptr;
  ASSERT_TRUE(eventually([&] {
    // The cells appear after the table has loaded, so the search is repeated. The first cell for
    // "GB" is kept, even if the region is listed again further down.
    for (auto* cell : picker->views.table->findChildren<DialingCodeCell*>())
      if (cell->countryCodeSelectionInfo && cell->countryCodeSelectionInfo->alpha2Code == "GB" && !own) own = cell;
    return own != nullptr;
  }));
  QTest::mouseClick(own->contentView, Qt::LeftButton);
  // Choosing a cell must close the sheet by itself and leave the dialing code in the form.
  ASSERT_TRUE(eventually([&] { return screen->presentedViewController() == nullptr; }));
  EXPECT_EQ(screen->phoneNumberView->dialingCode(), "+44");
  // Only the national number is typed; "+44" is already there from the picker.
  test::typeInto(screen->phoneNumberView->numberField(), "7911123456");
  screen->tosAcceptanceCheckbox->click();
  ASSERT_TRUE(test::waitUntil([&] { return screen->signUpButtonMac->isEnabled(); }));
  QTest::mouseClick(screen->signUpButtonMac, Qt::LeftButton);
  auto* verify = top<VerifyPhoneViewController>(shown);
  ASSERT_TRUE(verify);
  // No code has been typed yet, so there is nothing to submit.
  EXPECT_FALSE(verify->submitButton->isEnabled());
  ASSERT_TRUE(eventually([&] { return verify->screenPurposeExplanation->isVisible(); }));
  test::saveScreenshot(*shown.widget, "verify-phone-screen.png");
  QTest::mouseClick(verify->openOutboxButton, Qt::LeftButton);
  // Opening the outbox fills in the code. The message is looked up by the joined number, "+44" and
  // "7911123456" without a gap.
  EXPECT_EQ(verify->verificationCodeTextField->text().toStdString(),
            f.lastMessage(platform::identity::OutboxMessage::Kind::phoneCode, "+447911123456").code);
  QTest::mouseClick(verify->submitButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return sawEvent("signInRequestSucceeded"); }));
  auto session = signedInSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->signedInUser.firstName, "Alan");
  // The stored number keeps its two parts, with "|~|" between them, so that the dialing code can
  // be told from the rest. It is not the form the message was addressed to.
  EXPECT_EQ(session->signedInUser.phoneNumber, "+44|~|7911123456");
}

// Answers only when told to.
class HeldFlow final : public FederatedCredentialFlow {
 public:
  // Records the method and keeps the callback instead of answering, so the test chooses when and
  // how the flow ends. A second start replaces the callback of the first.
  void start(SignUpMethod method, std::optional<std::string>, Done done) override {
    started.push_back(method);
    pending = std::move(done);
  }
  // Only counts. The held callback is not called, so whatever the screen shows after a cancel
  // comes from the window and not from this flow.
  void cancel(SignUpMethod) override { ++cancelled; }
  std::vector<SignUpMethod> started;
  Done pending;
  int cancelled = 0;
};

TEST_F(AccountScreens, FederatedButtonsSayWhenAProviderIsNotSetUp) {
  // No settings name a client id here: the browser is never asked.
  auto screen = signInScreen(signInForm(SignUpMethod::google), std::make_shared<BrowserCredentialFlow>(nullptr));
  // Showing the screen is enough: opened for one provider, it starts that provider's flow without
  // a click.
  auto shown = test::showInStack(screen);
  ASSERT_TRUE(eventually([&] { return alertOn(*screen) != nullptr; }));
  EXPECT_TRUE(screen->signInWithGoogleButton->isVisible());  // progress is off again
  // Only the button of the requested provider is shown, and the container with the e-mail sign-in
  // button is hidden as well.
  EXPECT_FALSE(screen->signInWithGithubButton->isVisible());
  EXPECT_FALSE(screen->signInButtonContainer->isVisible());
  const auto message = alertOn(*screen)->message().value_or("");
  EXPECT_NE(message.find("Google"), std::string::npos) << message;
  EXPECT_NE(message.find("not set up"), std::string::npos) << message;
  test::saveScreenshot(*shown.widget, "sign-in-provider-not-set-up.png");
}

TEST_F(AccountScreens, TheAuthWindowReportsItsOutcomeToTheSignInScreen) {
  // Shared by the test and the scene's factory, so the test can see the starts and answer them
  // while the window owns the flow.
  auto flow = std::make_shared<HeldFlow>();
  // The auth window is closed during the test, and closing a window must not end the application.
  QApplication::setQuitOnLastWindowClosed(false);
  // The scene is registered before the screen is shown, because the screen asks for the window as
  // soon as it opens.
  registerAuthContainerScene(generic, [flow] { return flow; });
  auto form = signInForm(SignUpMethod::github);
  auto screen = signInScreen(form, nullptr);
  auto shown = test::showInStack(screen);
  // Opened for GitHub: the window starts the flow by itself.
  ASSERT_TRUE(eventually([&] { return !flow->started.empty(); }));
  EXPECT_EQ(flow->started.front(), SignUpMethod::github);
  EXPECT_FALSE(screen->signInWithGithubButton->isVisible());
  EXPECT_TRUE(screen->federatedSignInActivity->isVisible());
  // The auth window has become the key window, which is how the test gets hold of it.
  auto* window = dynamic_cast<AuxiliaryWindow*>(platform::ui::Window::keyWindow());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->title(), "Sign in with Github");
  EXPECT_GE(window->minimumWidth(), 616);
  test::saveScreenshot(*window, "auth-window.png");
  // The user closes the window first: cancelled, nothing more.
  window->close();
  // The window's closing reaches the screen later, so the alert is waited for. After it the
  // provider's button is back and the flow was cancelled exactly once.
  ASSERT_TRUE(eventually([&] { return alertOn(*screen) != nullptr; }));
  EXPECT_TRUE(screen->signInWithGithubButton->isVisible());
  EXPECT_EQ(flow->cancelled, 1);
  // A second start observes the names once.
  const auto names = screen->observedNotificationNames();
  // The first alert is dismissed before the second start; otherwise the wait further down would
  // find the old one and prove nothing.
  screen->dismiss(false);
  QTest::qWait(20);
  QTest::mouseClick(screen->signInWithGithubButton, Qt::LeftButton);
  // Equal lists mean that the second start did not register the same names again, which would
  // report a single outcome twice.
  EXPECT_EQ(screen->observedNotificationNames(), names);
  ASSERT_TRUE(eventually([&] { return flow->started.size() == 2; }));
  // This time the provider answers without a credential.
  flow->pending(std::nullopt, nullptr);
  // Neither a credential nor an error was given. The screen must not stay silent then, but show
  // the message for an unexpected error.
  ASSERT_TRUE(eventually([&] { return alertOn(*screen) != nullptr; }));
  EXPECT_EQ(alertOn(*screen)->message().value_or(""),
            errorMessage(std::make_exception_ptr(TavrineError::unexpectedErrorDuringSignin())));
  // The registrations live outside the test, and the factory holds the flow; removing them keeps
  // both from later tests.
  SceneRouter::unregisterAll();
}

// The sign-in screen's stack goes while the auth window is open (the screen
// lives on elsewhere): the window's outcome reaches none of its widgets and
// brings no view or alert back.
TEST_F(AccountScreens, AnAuthWindowsOutcomeReachesNoSignInScreenWhoseViewWent) {
  auto flow = std::make_shared<HeldFlow>();
  QApplication::setQuitOnLastWindowClosed(false);
  registerAuthContainerScene(generic, [flow] { return flow; });
  auto screen = signInScreen(signInForm(SignUpMethod::github), nullptr);
  {
    // The stack lives only in this block. At its end the view goes, while `screen` is still held
    // by the test.
    auto shown = test::showInStack(screen);
    ASSERT_TRUE(eventually([&] { return !flow->started.empty(); }));
  }
  // The precondition of the test: without it the checks below would be about a screen that still
  // has its view.
  ASSERT_FALSE(screen->isViewLoaded());
  // A QPointer, because the window may go by itself once the outcome has arrived; it is looked at
  // again before it is closed.
  QPointer<QWidget> window = dynamic_cast<AuxiliaryWindow*>(platform::ui::Window::keyWindow());
  ASSERT_TRUE(window);
  flow->pending(std::nullopt, nullptr);
  // Gives an outcome delivered late the time to do damage before the test looks.
  QTest::qWait(50);
  // Had the handler touched the view, the view would have been loaded anew, and this would be
  // true.
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_EQ(alertOn(*screen), nullptr);
  if (window) window->close();
  SceneRouter::unregisterAll();
}

// A guest has no name or password to give, so the tick for the terms is the only thing that
// enables the button.
TEST_F(AccountScreens, AGuestScreenAsksOnlyForTheTerms) {
  auto screen = signInScreen(signInForm(SignUpMethod::anonymous));
  auto shown = test::showInStack(screen);
  EXPECT_TRUE(screen->tosContainer->isVisible());
  EXPECT_FALSE(screen->emailSignInFields->isVisible());
  EXPECT_FALSE(screen->federatedSignInFields->isVisible());
  EXPECT_FALSE(screen->signInMethodSegmentedControl->isVisible());
  EXPECT_EQ(screen->signInButtonMac->text(), authText("title_sign_in_anonymously"));
  EXPECT_EQ(screen->signInAdapter->signinMethodRelay.value(), SignUpMethod::anonymous);
  EXPECT_FALSE(screen->signInButtonMac->isEnabled());
  screen->tosAcceptanceCheckbox->click();
  ASSERT_TRUE(test::waitUntil([&] { return screen->signInButtonMac->isEnabled(); }));
  test::saveScreenshot(*shown.widget, "sign-in-guest.png");
  QTest::mouseClick(screen->signInButtonMac, Qt::LeftButton);
  auto session = signedInSession();
  ASSERT_TRUE(session);
  // The session must belong to a guest account; having just any session would not be enough.
  EXPECT_TRUE(session->signedInUser.isAnonymous);
}

TEST_F(AccountScreens, TheTermsShowAsAPdfAndTheirAcceptanceIsRecorded) {
  auto guest = signInForm(SignUpMethod::anonymous);
  // The adapter is driven without a screen here, so the test itself calls bindForm() before it
  // asks for the sign-in.
  guest->bindForm();
  guest->signInAnonymously();
  auto session = signedInSession();
  ASSERT_TRUE(session);
  auto screen = std::make_shared<TermsOfServiceViewController>(
      generic, std::make_shared<TermsOfServiceAdapter>(authenticator, users, onboarding, client.networkScheduler));
  auto shown = test::showInStack(screen, QSize(620, 640));
  EXPECT_GE(screen->documentView->pageCount(), 1);
  EXPECT_FALSE(screen->errorLabel->isVisible());
  // The terms can be read at once, but can't be accepted before the box is ticked.
  EXPECT_FALSE(screen->acceptButton->isEnabled());
  // What a screen reader meets by keys: the document first, by its name; the tick; the terms link,
  // heard as a link by its text.
  EXPECT_EQ(test::unnamedControls(screen->view()).join("; ").toStdString(), "");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(screen->documentView)->text(QAccessible::Name).toStdString(),
            platform::strings::localized("terms_of_service"));
  shown.widget->activateWindow();
  // A fixed starting point for the walk by keys: document, check box, link, button.
  screen->documentView->setFocus(Qt::OtherFocusReason);
  test::AccessibleEventLog told;
  QTest::keyClick(screen->documentView, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), screen->tosAcceptanceCheckbox.data());
  QTest::keyClick(screen->tosAcceptanceCheckbox, Qt::Key_Space);
  EXPECT_TRUE(screen->acceptButton->isEnabled());
  // Forgets what was said about the tick, so that the last focus told can only come from the next
  // Tab.
  told.clear();
  QTest::keyClick(screen->tosAcceptanceCheckbox, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), screen->termsAndConditionsLabel.data());
  // The log writes the role as a number and then the spoken text, so the expected string is put
  // together in the same way.
  EXPECT_EQ(told.lastFocusSpoken(),
            QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(screen->termsAndConditionsLabel->links().front().text));
  test::saveScreenshot(*shown.widget, "terms-of-service-screen.png");
  QTest::keyClick(screen->termsAndConditionsLabel, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), screen->acceptButton.data());
  QTest::mouseClick(screen->acceptButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return sawEvent("userAcceptedTermsOfService"); }));
  // The record is read back from the user store: the event alone does not show that the date was
  // saved.
  auto record = test::await(users2->fetchUser(session->firebaseUser->uid()));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->tosAcceptDate.has_value());
}

TEST_F(AccountScreens, TheTermsLinkOfTheSignUpOpensTheTermsThatShipWithTheProgram) {
  // The last argument makes the reader for the terms. The reader comes with no document of its
  // own, so it shows the one the program ships with.
  auto screen = std::make_shared<SignUpViewController>(
      generic, signUpForm(), onboarding, nullptr, [this] { return verifyPhoneScreen(); }, nullptr,
      [this] { return std::make_shared<PdfReaderViewController>(generic); });
  auto shown = test::showInStack(screen);
  // The pointer goes over the sentence until it is on the link, and clicks there.
  QLabel* sentence = screen->termsAndConditionsLabel;
  // linkHovered gives the target when the pointer comes onto a link and an empty string when it
  // leaves, so a last value that isn't empty means the pointer is on the link now.
  QSignalSpy hovered(sentence, &QLabel::linkHovered);
  std::optional<QPoint> link;
  // Tries points 4 pixels apart in both directions, starting at (2, 2), and stops at the first one
  // on a link. This way the test needs no knowledge of where the translated sentence breaks.
  for (int y = 2; y < sentence->height() && !link; y += 4) {
    for (int x = 2; x < sentence->width() && !link; x += 4) {
      QTest::mouseMove(sentence, QPoint(x, y));
      if (!hovered.isEmpty() && !hovered.last().at(0).toString().isEmpty()) link = QPoint(x, y);
    }
  }
  ASSERT_TRUE(link) << "no link in " << sentence->text().toStdString();
  QTest::mouseClick(sentence, Qt::LeftButton, {}, *link);
  ASSERT_TRUE(eventually([&] { return top<PdfReaderViewController>(shown) != nullptr; }));
  auto* reader = top<PdfReaderViewController>(shown);
  // One page or more proves that the document was found and read, not merely that the reader was
  // opened.
  EXPECT_GE(reader->documentView->pageCount(), 1);
  EXPECT_FALSE(reader->errorLabel->isVisible());
  // Its bar shows the logo in place of the title.
  auto* logo = qobject_cast<NavBarWithLogoView*>(reader->navigationItem().titleView());
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->isVisible());
  EXPECT_TRUE(logo->titleImage->hasImage());
  test::saveScreenshot(*shown.widget, "terms-reader.png");
}

TEST(TermsReader, ABrokenDocumentSaysItCannotBeShown) {
  // The bytes begin like a PDF but hold no document, so the loading itself has to fail and not
  // just a check of the first characters.
  auto reader = std::make_shared<PdfReaderViewController>(nullptr, QByteArray("%PDF-1.4 nothing here"));
  reader->view()->resize(400, 300);
  // The view is never shown, so isVisible() would be false in any case; isVisibleTo() asks whether
  // the label would show together with its parent.
  EXPECT_TRUE(reader->errorLabel->isVisibleTo(reader->view()));
  EXPECT_EQ(reader->documentView->pageCount(), 0);
}

// An account with an e-mail and a password is made through the form alone, then its profile is
// changed, and the deletion is asked for twice.
TEST_F(AccountScreens, TheProfileShowsTheSegmentsOfTheSignInMethodAndSavesNames) {
  auto form = signUpForm();
  // Binding comes before the values and the request, as no screen is there to do it. The values
  // are put straight into the relays, in place of typing.
  form->bindForm();
  form->firstNameRelay.accept("Ada");
  form->lastNameRelay.accept("Lovelace");
  form->emailAddressRelay.accept("ada@example.com");
  form->passwordRelay.accept("correct horse");
  form->tosAcceptanceRelay.accept(true);
  form->signUpWithEmail();
  auto session = signedInSession();
  ASSERT_TRUE(session);
  auto profile = std::make_shared<UpdateUserViewController>(generic, profileForm(session->signedInUser));
  profile->configure(session->signedInUser);
  bool deleted = false;
  // Takes whatever answer the screen gives, so `deleted` stays false both when nothing is reported
  // and when a "no" is.
  profile->deleteUserAccountObserver = [&](bool yes) { deleted = yes; };
  auto shown = test::showInStack(profile);
  // Signed up by e-mail, this account has three segments, the password last at index 2.
  ASSERT_EQ(profile->profileSegment->count(), 3);
  EXPECT_EQ(profile->profileSegment->tabText(2), authText("title_password"));
  ASSERT_TRUE(eventually([&] { return profile->currentEmailTextField->text() == "ada@example.com"; }));
  EXPECT_TRUE(profile->firstNameTextField->isVisible());
  EXPECT_FALSE(profile->newPasswordTextField->isVisible());
  test::typeInto(profile->firstNameTextField, "Augusta");
  // The save button is waited for after the edit, as the form has to take in the changed name
  // first.
  ASSERT_TRUE(eventually([&] { return profile->saveButton->isEnabled(); }));
  QTest::mouseClick(profile->saveButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return profile->notificationContainer->isVisible(); }));
  EXPECT_EQ(profile->notificationContainer->text(), authText("first_and_last_name_change_was_success"));
  EXPECT_FALSE(profile->deleteMyAccountButton->isVisible());
  // Asked again until the store has the new name, since the notice on the screen alone doesn't
  // prove that the record was written.
  ASSERT_TRUE(eventually([&] { return test::await(users2->fetchUser(session->firebaseUser->uid()))->firstName == "Augusta"; }));
  // Changing the segment swaps the fields: the names go and the password fields come, still hidden
  // behind dots.
  profile->profileSegment->setCurrentIndex(2);
  EXPECT_FALSE(profile->firstNameTextField->isVisible());
  EXPECT_TRUE(profile->newPasswordTextField->isVisible());
  EXPECT_EQ(profile->newPasswordTextField->echoMode(), QLineEdit::Password);
  test::saveScreenshot(*shown.widget, "profile-screen.png");
  // Deleting asks first; cancelling changes nothing.
  profile->confirmAccountDeletion();
  // Asserted before use, as alertOn() gives null when no question was put.
  auto* alert = alertOn(*profile);
  ASSERT_TRUE(alert);
  alert->tapAction(platform::strings::localized("common_cancel"));
  EXPECT_FALSE(deleted);
  profile->confirmAccountDeletion();
  // The question is put anew after the cancel. Only the action with the delete title may report a
  // yes.
  alertOn(*profile)->tapAction(platform::strings::localized("common_delete"));
  EXPECT_TRUE(deleted);
}

// Only a view model stands for the guest, with no account behind it, since the test reads the
// layout and sends no request.
TEST_F(AccountScreens, AGuestsProfileOnlyLinksAnEmail) {
  UserViewModel guest;
  guest.id = "guestRecord";
  guest.isAnonymous = true;
  auto profile = std::make_shared<UpdateUserViewController>(generic, profileForm(guest));
  profile->configure(guest);
  auto shown = test::showInStack(profile);
  // A guest has nothing to choose between, so the segments are hidden and the save button speaks
  // of linking an e-mail instead.
  EXPECT_FALSE(profile->profileSegment->isVisible());
  EXPECT_EQ(profile->saveButton->text(), authText("title_link_email"));
  EXPECT_TRUE(profile->newEmailTextField->isVisible());
  // A guest has no password yet, so the present one isn't asked for.
  EXPECT_FALSE(profile->currentPasswordTextField->isVisible());
  EXPECT_EQ(profile->explanation->text(), authText("how_to_link_email_account_with_anonymous_account_instructions"));
}

}  // namespace
}  // namespace tavrine
