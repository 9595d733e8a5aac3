// The first run through the factory's real window: welcome, sign-up, the
// e-mail verified from the embedded service's outbox, the first organisation
// created and home, sign-out and signing in again straight to home.

#include <QAbstractAnimation>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/modules/organizations/screens/OrgSwitcherViewController.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using test::saveScreenshot;

// Identity calls and record writes on the way: up to twenty seconds.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) QTest::qWait(10);
  return done();
}

// Once the window's transitions (the screens' fades) have ended.
bool settled(QWidget& window) {
  for (auto* animation : window.findChildren<QAbstractAnimation*>())
    if (animation->state() == QAbstractAnimation::Running) return false;
  return true;
}

// The window with its sheets drawn where they stand on it: a sheet is a window of its own.
void saveWithSheets(QWidget& window, const char* name) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (!dir) return;
  QTest::qWait(50);
  QList<QWidget*> shown{&window};
  QRect all(window.mapToGlobal(QPoint(0, 0)), window.size());
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible() || top->parentWidget() != &window) continue;
    shown.append(top);
    all |= QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
  }
  // A sheet may stand out of its window: the picture holds them all.
  const QPoint origin = all.topLeft();
  QPixmap picture(all.size());
  picture.fill(Qt::darkGray);
  QPainter painter(&picture);
  for (QWidget* w : shown) painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
  painter.end();
  QDir().mkpath(dir);
  const QString path = QDir(dir).filePath(name);
  EXPECT_TRUE(picture.save(path));
  test::recordPicturedScreens(shown, path);
}

void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->clear();
  QTest::keyClicks(field, text);
}

TEST(AccountRoad, FirstRunSignsUpVerifiesSignsOutAndSignsInAgain) {
  platform::rx::bindMainSchedulerToQt();
  Pacing::scale = 0.01;
  QApplication::setQuitOnLastWindowClosed(false);
  const auto dir = test::makeTempDir("account-road");
  auto options = test::builderTestOptions(dir);
  options.identityOutbox = dir / "identity" / "outbox";
  auto factory = DIFactory::make(options);
  factory->accounts().registerAccountScenes();

  MainWindow::setRootFactory([factory] { return factory->makeMainViewController(); });
  auto* window = MainWindow::open(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto& model = window->mainViewController()->layout()->model();
  auto center = [&] { return model.topViewController(panels::Panel::center()); };

  // Without a session the welcome screen shows.
  ASSERT_TRUE(eventually([&] { return dynamic_cast<WelcomeViewController*>(center()) != nullptr; }));
  auto* welcome = dynamic_cast<WelcomeViewController*>(center());
  saveScreenshot(*window, "account-road-welcome.png");

  QTest::mouseClick(welcome->signUpWithEmailOrPhone, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return dynamic_cast<SignUpViewController*>(center()) != nullptr; }));
  auto* signUp = dynamic_cast<SignUpViewController*>(center());
  typeInto(signUp->firstNameTextField, "Ada");
  typeInto(signUp->lastNameTextField, "Lovelace");
  typeInto(signUp->usernameTextField, "ada@example.com");
  typeInto(signUp->passwordTextField, "analytical engine 1");
  signUp->tosAcceptanceCheckbox->click();
  ASSERT_TRUE(eventually([&] { return signUp->signUpButtonMac->isEnabled(); }));
  // The picture once the screen has faded in.
  ASSERT_TRUE(eventually([&] { return signUp->view()->graphicsEffect() == nullptr; }));
  saveScreenshot(*window, "account-road-sign-up.png");
  QTest::mouseClick(signUp->signUpButtonMac, Qt::LeftButton);

  // The unverified address leads to its verification, which the outbox's message completes.
  ASSERT_TRUE(eventually([&] { return dynamic_cast<VerifyEmailViewController*>(center()) != nullptr; }));
  auto* verify = dynamic_cast<VerifyEmailViewController*>(center());
  ASSERT_TRUE(eventually([&] { return verify->openOutboxButton->isVisible(); }));
  saveScreenshot(*window, "account-road-verify-email.png");
  // The screen sends the message a moment after it opens.
  auto outbox = factory->accounts().makeLocalOutbox();
  ASSERT_TRUE(outbox);
  ASSERT_TRUE(eventually(
      [&] { return outbox->latest(platform::identity::OutboxMessage::Kind::verifyEmail, "ada@example.com").has_value(); }));
  QTest::mouseClick(verify->openOutboxButton, Qt::LeftButton);

  // Without an organisation the first one is named and saved; home follows.
  ASSERT_TRUE(eventually([&] { return dynamic_cast<CreateOrgViewController*>(center()) != nullptr; }));
  auto* createOrg = dynamic_cast<CreateOrgViewController*>(center());
  EXPECT_EQ(createOrg->workflow, ViewWorkflow::accountSetup);
  auto nameField = [&]() -> QLineEdit* {
    auto* cell = dynamic_cast<EntityNameCCell*>(createOrg->mainCollectionView->cellForItem(
        {static_cast<int>(CreateOrgSection::orgNameTextField), 0}));
    return cell ? cell->entityName->field.data() : nullptr;
  };
  ASSERT_TRUE(eventually([&] { return nameField() != nullptr; }));
  typeInto(nameField(), "Analytical Engines");
  QPushButton* saveOrg = createOrg->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(eventually([&] { return saveOrg->isEnabled(); }));
  saveScreenshot(*window, "account-road-create-organization.png");
  QTest::mouseClick(saveOrg, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return dynamic_cast<HomeViewController*>(center()) != nullptr; }));
  const auto selected = factory->userSettingsProvider->selectedOrganization();
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->name, "Analytical Engines");
  saveScreenshot(*window, "account-road-home.png");

  // From the side menu: the switcher lists the new organisation; its actions open in the centre.
  auto* main = window->mainViewController();
  main->sideMenuActionHandler(SideMenuAction::orgSwitcher, *main);
  OrgSwitcherViewController* switcher = nullptr;
  ASSERT_TRUE(eventually([&] {
    auto* sheet = dynamic_cast<platform::ui::NavigationController*>(main->presentedViewController());
    switcher = sheet ? dynamic_cast<OrgSwitcherViewController*>(sheet->topViewController()) : nullptr;
    return switcher && switcher->mainView->numberOfItems(0) == 1;
  }));
  ASSERT_TRUE(eventually([&] { return switcher->view()->window()->isVisible() && settled(*switcher->view()->window()); }));
  saveWithSheets(*window, "account-road-org-switcher.png");
  QTest::mouseClick(switcher->macStyleBottomBar->cancelButton, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return main->presentedViewController() == nullptr; }));
  main->sideMenuActionHandler(SideMenuAction::orgDetails, *main);
  ASSERT_TRUE(eventually([&] {
    auto* actions = dynamic_cast<OrgActionsViewController*>(center());
    return actions && actions->title() == "Analytical Engines";
  }));
  saveScreenshot(*window, "account-road-org-actions.png");

  // Signing out returns to the welcome screen; the account signs in again.
  platform::rx::DisposeBag signOut;
  factory->sharedAuthenticator->signOut().subscribe([](bool) {}, [](std::exception_ptr) {}).disposed(signOut);
  ASSERT_TRUE(eventually([&] { return dynamic_cast<WelcomeViewController*>(center()) != nullptr; }));
  welcome = dynamic_cast<WelcomeViewController*>(center());
  QTest::mouseClick(welcome->signInWithEmailOrPhone, Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return dynamic_cast<SignInViewController*>(center()) != nullptr; }));
  auto* signIn = dynamic_cast<SignInViewController*>(center());
  EXPECT_TRUE(signIn->emailSignInFields->isVisible());
  typeInto(signIn->usernameTextField, "ada@example.com");
  typeInto(signIn->passwordTextField, "analytical engine 1");
  ASSERT_TRUE(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
  // The picture once the screen has faded in and the one before it has gone.
  ASSERT_TRUE(eventually([&] { return settled(*window); }));
  saveScreenshot(*window, "account-road-sign-in.png");
  QTest::mouseClick(signIn->signInButtonMac, Qt::LeftButton);
  // The organisation is the account's now: home again, without the form.
  ASSERT_TRUE(eventually([&] { return dynamic_cast<HomeViewController*>(center()) != nullptr; }));

  delete window;
  MainWindow::setRootFactory(nullptr);
}

}  // namespace
}  // namespace tavrine
