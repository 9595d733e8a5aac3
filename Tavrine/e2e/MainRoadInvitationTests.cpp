// The invitation in the embedded default: two accounts taking turns on one
// program. The owner makes the organisation and a project, invites a new
// address as translator of German and signs out; the invitee signs up on the
// same program, verifies the address from the outbox, sees the invitation
// (organisation, inviter, role, language), accepts it and lands in the
// owner's organisation with the project.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using e2e::click;
using e2e::describeScreen;
using e2e::eventually;
using e2e::typeInto;
using platform::strings::localized;
namespace fs = std::filesystem;

// Both accounts share one backend, one factory and one window, so the second account finds what
// the first one stored. The raw window pointer is owned here and is deleted in TearDown. Screens
// are looked up again at each use, because signing in, out or on replaces them.
class MainRoadTwoAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first: it binds the main scheduler to Qt's loop and sets the pacing before the program
    // and its window are made.
    e2e::prepareRoad();
    dir = test::makeTempDir("two-accounts");
    auto program = e2e::makeEmbeddedProgram(dir);
    backend = program.backend;
    factory = program.factory;
    factory->accounts().registerAccountScenes();
    window = e2e::openMainWindow(factory);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override {
    // The window goes before the root factory is cleared. The static root factory holds a shared
    // pointer to the DIFactory, so leaving it set would keep this test's program alive after the
    // fixture is gone.
    delete window;
    MainWindow::setRootFactory(nullptr);
  }

  platform::ui::ViewController* center() const { return e2e::centerOf(window); }
  template <class T>
  T* centerIs(int seconds = 30) const {
    // The cast is repeated at each poll since the center may still change. After a timeout the
    // last cast has left null here, so callers check the result before using it.
    T* screen = nullptr;
    eventually([&] { return (screen = dynamic_cast<T*>(center())) != nullptr; }, seconds);
    return screen;
  }
  void shot(const std::string& name) { pictures.take(name, window); }
  e2e::RoadHands hands() {
    // The lambdas ask the fixture when they are called, so the same hands follow the program from
    // screen to screen. They capture this and must not outlive the test.
    return {window, [this]() -> QObject* { return center(); }, [this](const std::string& name) { shot(name); }};
  }
  // The welcome's sign-up button (once per welcome screen placed) until the form shows.
  SignUpViewController* toTheSignUpForm() {
    SignUpViewController* form = nullptr;
    // The second lambda both tests for arrival and stores the form; if the time runs out the form
    // stays null and the caller's check stops the test.
    e2e::throughWelcome([this] { return center(); }, &WelcomeViewController::signUpWithEmailOrPhone,
                        [&] { return (form = dynamic_cast<SignUpViewController*>(center())) != nullptr; });
    return form;
  }
  // The address verified with the message the embedded service left in its outbox.
  void verifyFromTheOutbox(const QString& email, const std::string& picture) {
    auto* verify = centerIs<VerifyEmailViewController>(60);
    ROAD_STEP(verify);
    ROAD_STEP(eventually([&] { return verify->openOutboxButton->isVisible(); }));
    auto outbox = factory->accounts().makeLocalOutbox();
    ROAD_STEP(outbox);
    // Looks for a message to this very address, so the owner's earlier verification message cannot
    // satisfy the wait for the invitee's. The button is clicked only once the message exists.
    ROAD_STEP(eventually([&] {
      return outbox->latest(platform::identity::OutboxMessage::Kind::verifyEmail, email.toStdString()).has_value();
    }));
    shot(picture);
    click(verify->openOutboxButton);
  }

  fs::path dir;
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<DIFactory> factory;
  MainWindow* window = nullptr;
  e2e::StepPictures pictures;
};

// The organisation's id is noted while the owner is signed in and compared at the end with the one
// selected for the invitee. Equal ids show that the invitee joined that organisation rather than
// one with the same name.
TEST_F(MainRoadTwoAccounts, AnInviteeSignsUpOnTheSameProgramAndJoinsTheOrganisation) {
  const QString owner = "grace@example.com", invitee = "jean@example.com";
  // --- The owner: an account, the organisation, a project with German.
  auto* form = toTheSignUpForm();
  ROAD_STEP(form);
  ASSERT_NO_FATAL_FAILURE(e2e::signUpWith(*form, "Grace", "Hopper", owner, "compiler at sea 1952", nullptr));
  ASSERT_NO_FATAL_FAILURE(verifyFromTheOutbox(owner, "owner-verify-email"));
  auto* createOrg = centerIs<CreateOrgViewController>();
  ROAD_STEP(createOrg);
  QLineEdit* orgName = nullptr;
  // Until the list has built the cell the cast gives null, orgName stays null and the wait goes
  // on.
  ROAD_STEP(eventually([&] {
    auto* cell = dynamic_cast<EntityNameCCell*>(
        createOrg->mainCollectionView->cellForItem({static_cast<int>(CreateOrgSection::orgNameTextField), 0}));
    orgName = cell ? cell->entityName->field.data() : nullptr;
    return orgName != nullptr;
  }));
  typeInto(orgName, "Harvard Computation Lab");
  // Return is pressed only after the button is enabled, which shows that the form has taken the
  // typed name.
  ROAD_STEP(eventually([&] { return createOrg->macStyleBottomBar->primaryButton->isEnabled(); }));
  QTest::keyClick(orgName, Qt::Key_Return);
  auto* home = centerIs<HomeViewController>();
  ROAD_STEP(home);
  // Read only once home is shown, because value() throws while no organisation is selected.
  const std::string organizationId = factory->userSettingsProvider->selectedOrganization().value().id;
  // Ends on home again, also when the first project leads through the members screen, so the home
  // view can be searched for the new card next.
  ASSERT_NO_FATAL_FAILURE(e2e::createProject(hands(), home->view(), "Flow-Matic", {"German (de)"}, "owner-project"));
  QWidget* card = nullptr;
  ROAD_STEP(eventually([&] { return (card = e2e::widgetShowing("Flow-Matic", home->view())) != nullptr; }, 30));
  click(card);
  // The entry is visible once the project is open; the invitation below starts from the members
  // entry on this screen.
  ROAD_STEP(eventually([&] { return hands().showing("Manage translations") != nullptr; }));

  // The invitation, kept in the outbox: no mail service is set up here.
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(hands(), "Jean Bartik", invitee, TavrineRole::translator, {"German"},
                                             "owner-invites"));
  auto outbox = factory->accounts().makeLocalOutbox();
  ROAD_STEP(eventually([&] {
    return outbox->latest(platform::identity::OutboxMessage::Kind::invitation, invitee.toStdString()).has_value();
  }, 30));
  const std::string message =
      outbox->latest(platform::identity::OutboxMessage::Kind::invitation, invitee.toStdString())->text;
  EXPECT_NE(message.find("has invited you to Tavrine."), std::string::npos) << message;
  EXPECT_NE(message.find("with this e-mail address"), std::string::npos) << message;
  // Two spaces in a row would be left where a name put into the sentence came out empty.
  EXPECT_EQ(message.find("  "), std::string::npos) << message;

  // --- The owner signs out from the side menu of home.
  ROAD_STEP(eventually([&] {
    if (dynamic_cast<HomeViewController*>(center())) return true;
    click(e2e::buttonWithText(QString::fromStdString(localized("go_back")), window));
    return eventually([&] { return dynamic_cast<HomeViewController*>(center()) != nullptr; }, 3);
  }));
  QAbstractButton* confirm = nullptr;
  // Looks by object name and without a root, because the confirmation may stand in a window of its
  // own. The button found is kept in confirm for the click after the wait.
  const auto confirmationShown = [&] {
    auto found = e2e::visibleWidgets<QAbstractButton>(
        nullptr, [](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
    confirm = found.empty() ? nullptr : found.front();
    return confirm != nullptr;
  };
  // The confirmation is looked for before the menu entry, so the entry is not clicked again once
  // its question is up.
  ROAD_STEP(eventually([&] {
    if (confirmationShown()) return true;
    if (QWidget* signOut = hands().showing(QString::fromStdString(localized("sign_out")))) click(signOut);
    return eventually(confirmationShown, 3);
  }));
  click(confirm);

  // --- The invitee, on the same program: signs up with the mouse, verifies the address.
  form = toTheSignUpForm();
  ROAD_STEP(form);
  ASSERT_NO_FATAL_FAILURE(
      e2e::signUpByMouse(*form, "Jean", "Bartik", invitee, "eniac programmer 1946", hands(), "invitee-sign-up"));
  ASSERT_NO_FATAL_FAILURE(verifyFromTheOutbox(invitee, "invitee-verify-email"));

  // The invitation shown, answered with the bottom bar's Save.
  auto* pending = centerIs<PendingInvitationViewController>(60);
  ROAD_STEP(pending) << "the invitation waits for the invitee";
  // Returns only when the inviter's name has arrived too, so the comparisons below do not race
  // with its loading.
  const auto shown = e2e::shownInvitation(*pending, "Harvard Computation Lab");
  ROAD_STEP(shown);
  EXPECT_EQ(shown->project, "Flow-Matic");
  EXPECT_EQ(shown->invitedBy, "Invited by Grace Hopper");
  EXPECT_TRUE(shown->roleAndLanguages.startsWith(QString::fromStdString(localizedTitle(TavrineRole::translator))))
      << shown->roleAndLanguages.toStdString();
  EXPECT_TRUE(shown->roleAndLanguages.contains("German")) << shown->roleAndLanguages.toStdString();
  QPushButton* accept = pending->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return accept->isVisible() && accept->isEnabled(); }, 30)) << "Save is enabled";
  shot("invitee-pending-invitation");
  // Starts listening before the click, so that a screen chosen right after the acceptance is
  // recorded as well.
  const e2e::ScreensTaken screens(*factory);
  click(accept);

  // Home, in the owner's organisation, with the project.
  home = centerIs<HomeViewController>(60);
  ROAD_STEP(home);
  // Read after home has arrived. Another screen taken on the way, such as one for creating an
  // organisation, would stand in this list and fail the comparison.
  for (const auto& taken : screens.names()) EXPECT_EQ(taken, "home") << "the accepted organisation's home, nothing between";
  ROAD_STEP(eventually([&] { return e2e::widgetShowing("Flow-Matic", home->view()) != nullptr; }, 30));
  ROAD_STEP(eventually([&] {
    const auto landed = factory->userSettingsProvider->selectedOrganization();
    return landed && landed->id == organizationId;
  })) << "the invitee is in the owner's organisation";
  shot("invitee-home");
}

}  // namespace
}  // namespace tavrine
