// A first start's sign-in through the real main window, by a guest and by an
// e-mail account, on a desktop whose keyring keeps the sign-in and on one whose
// keyring is locked and refuses it (the user cancelled its unlock prompt): the
// sign-in must reach the next screen either way, its progress gone.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/User.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/KeychainImpl.h"
#include "platform/ui/ProgressHUD.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace first_sign_in {

using e2e::click;
using e2e::eventually;
using e2e::typeInto;

enum class Keyring { keeps, lockedAndRefused };
enum class Method { guest, email };

struct Case {
  Keyring keyring;
  Method method;
  const char* name;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("analytical engine 1843");

class FirstSignIn : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    e2e::prepareRoad();
    dir = test::makeTempDir("first-sign-in");
    std::shared_ptr<platform::prefs::Keychain> keychain;
    if (GetParam().keyring == Keyring::lockedAndRefused) keychain = lockedKeyring();
    auto program = e2e::makeEmbeddedProgram(dir, keychain);
    identityService = program.identityService;
    factory = program.factory;
    factory->accounts().registerAccountScenes();
    screens = std::make_unique<e2e::ScreensTaken>(*factory);
    window = e2e::openMainWindow(factory);
  }

  void TearDown() override {
    delete window;
    MainWindow::setRootFactory(nullptr);
  }

  // The desktop's keychain over a Secret Service whose default collection is
  // locked: every store is refused as the service refuses it once its unlock
  // prompt is cancelled.
  std::shared_ptr<platform::prefs::Keychain> lockedKeyring() {
    platform::prefs::KeychainImpl::Service service;
    service.reachable = [](std::string*) { return true; };
    service.store = [this](const std::string&, const std::string&, const std::string&, std::string* why) {
      ++refusedStores;
      *why = "Cannot create an item in a locked collection";
      return false;
    };
    service.read = [](const std::string&, std::string*) {
      return platform::prefs::Keychain::ReadResult{platform::prefs::Keychain::Status::notFound, {}};
    };
    service.remove = [](const std::string&, std::string*) { return platform::prefs::Keychain::Status::notFound; };
    auto log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      logged.push_back(line);
    };
    auto keychain = std::make_shared<platform::prefs::KeychainImpl>(log, service);
    keychain->onNotRemembered = [this] { ++toldNotRemembered; };
    return keychain;
  }

  // An e-mail account made earlier, on another computer: this program is signed out.
  void anAccountExists() {
    auto elsewhere = platform::identity::Auth::make(identityService, std::make_shared<platform::prefs::InMemoryKeychain>());
    auto made = std::make_shared<e2e::Reply<bool>>();
    elsewhere->createUser(kEmail.toStdString(), kPassword.toStdString(),
                          [made](std::optional<platform::identity::AuthResult> result, std::exception_ptr) {
                            made->set(result.has_value());
                          });
    ASSERT_TRUE(eventually([&] { return made->has_value(); }));
    ASSERT_TRUE(made->value());
  }

  platform::ui::ViewController* center() const { return e2e::centerOf(window); }
  void shot(const std::string& name) { pictures.take(std::string(GetParam().name) + "-" + name); }

  // Tab from the focused control until `target` has the focus.
  static bool tabTo(QWidget* target) {
    for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target->window(), Qt::Key_Tab);
      QTest::qWait(20);
    }
    return QApplication::focusWidget() == target;
  }

  std::filesystem::path dir;
  std::shared_ptr<platform::identity::EmbeddedIdentityService> identityService;
  std::shared_ptr<DIFactory> factory;
  std::unique_ptr<e2e::ScreensTaken> screens;
  MainWindow* window = nullptr;
  e2e::StepPictures pictures;
  std::atomic<int> refusedStores{0}, toldNotRemembered{0};
  std::mutex logMutex;
  std::vector<std::string> logged;
};

TEST_P(FirstSignIn, ReachesTheNextScreenWithItsProgressGone) {
  const Case c = GetParam();
  if (c.method == Method::email) {
    ASSERT_NO_FATAL_FAILURE(anAccountExists());
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  SignInViewController* signIn = nullptr;
  ROAD_STEP(e2e::throughWelcome(
      [this] { return center(); },
      c.method == Method::guest ? &WelcomeViewController::signInAnonymously : &WelcomeViewController::signInWithEmailOrPhone,
      [&] { return (signIn = dynamic_cast<SignInViewController*>(center())) != nullptr; }));
  const std::size_t before = screens->names().size();
  test::AccessibleEventLog told;

  if (c.method == Method::guest) {
    // The terms ticked with the mouse, then Tab to the button and Return, as a keyboard user goes on.
    ROAD_STEP(eventually([&] { return signIn->tosAcceptanceCheckbox->isVisible(); }));
    click(signIn->tosAcceptanceCheckbox);
    ROAD_STEP(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
    ROAD_STEP(tabTo(signIn->signInButtonMac));
    EXPECT_EQ(told.lastFocusSpoken(),
              QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(signIn->signInButtonMac->text()));
    shot("sign-in");
    QTest::keyClick(signIn->signInButtonMac, Qt::Key_Return);
  } else {
    typeInto(signIn->usernameTextField, kEmail);
    typeInto(signIn->passwordTextField, kPassword);
    ROAD_STEP(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
    shot("sign-in");
    QTest::keyClick(signIn->passwordTextField, Qt::Key_Return);
  }
  ROAD_STEP(platform::ui::ProgressHUD::shared().isShowing());  // "Signing in…"

  // A guest has no organisation yet; a new e-mail account's address is not verified yet.
  const auto arrived = [&] {
    return c.method == Method::guest ? dynamic_cast<CreateOrgViewController*>(center()) != nullptr
                                     : dynamic_cast<VerifyEmailViewController*>(center()) != nullptr;
  };
  ROAD_STEP(eventually(arrived, 60));
  ROAD_STEP(eventually([] { return !platform::ui::ProgressHUD::shared().isShowing(); }));
  shot("next-screen");
  // A screen reader hears the new screen's first control, not the sign-in's button.
  QWidget* shown = center()->view();
  // The objects told about earlier may be gone with the sign-in screen: only compared, never read.
  ROAD_STEP(eventually([&] {
    const auto last = told.lastFocus();
    QWidget* focus = QApplication::focusWidget();
    return last && focus && last->object == focus && shown->isAncestorOf(focus) && !last->name.trimmed().isEmpty();
  }, 5)) << told.lastFocusSpoken().toStdString();
  EXPECT_EQ(screens->since(before),
            std::vector<std::string>{c.method == Method::guest ? "createOrganization" : "verifyEmail"});
  auto user = factory->firebaseAuth->currentUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->isAnonymous(), c.method == Method::guest);
  // The signed-in user is kept in the settings, as after any sign-in.
  ROAD_STEP(eventually([&] { return factory->userSettingsProvider->signedInUser().has_value(); }));
  EXPECT_EQ(factory->userSettingsProvider->signedInUser()->isAnonymous, c.method == Method::guest);

  if (c.keyring == Keyring::lockedAndRefused) {
    // The keyring was asked once, refused, and the user is told the sign-in lasts for this run.
    EXPECT_EQ(refusedStores.load(), 1);
    EXPECT_EQ(toldNotRemembered.load(), 1);
    std::lock_guard<std::mutex> lock(logMutex);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("Cannot create an item in a locked collection"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Keyrings, FirstSignIn,
                         ::testing::Values(Case{Keyring::lockedAndRefused, Method::guest, "RefusedGuest"},
                                           Case{Keyring::lockedAndRefused, Method::email, "RefusedEmail"},
                                           Case{Keyring::keeps, Method::guest, "KeptGuest"},
                                           Case{Keyring::keeps, Method::email, "KeptEmail"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace first_sign_in
}  // namespace tavrine
