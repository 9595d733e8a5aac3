/*
 * Checks the debug area at two levels: the text entries made from plain facts, and the real screen
 * in a window. The facts helper supplies one signed-in user with two projects, and tests change a
 * copy or pass it as the screen's data source. Entries are addressed by index, so a change to
 * their order or number in debugAreaItems has to be followed here. The screen tests need a running
 * QApplication and find buttons by object name.
 */
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/app/DebugArea.h"
#include "Tavrine/members/TavrineRoles.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include <QToolButton>
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// Starts from an empty project, so fields not named here keep the defaults of makeEmpty.
ProjectViewModel project(const std::string& id, const std::string& org, const std::string& name) {
  ProjectViewModel p = ProjectViewModel::makeEmpty();
  p.id = id;
  p.organizationId = org;
  p.name = name;
  return p;
}

MembershipViewModel membership(const std::string& org, const std::string& projectId, TavrineRole role) {
  MembershipViewModel m;
  m.orgId = org;
  m.projectId = projectId;
  m.role = role;
  return m;
}

// Returns a fresh value at each call, so a test may alter its copy freely. requestProof is left
// unset, which is what makes the last entry read "n/a".
DebugAreaFacts facts() {
  DebugAreaFacts f;
  f.signedInUser = UserViewModel::initEmpty();
  f.signedInUser->id = "u1";
  f.signedInUser->firstName = "Ada";
  f.signedInUser->lastName = "King";
  f.selectedOrganization = OrganizationViewModel::initEmpty();
  f.selectedOrganization->id = "o1";
  f.selectedOrganization->name = "Acme";
  f.projects = {project("p1", "o1", "Web"), project("p2", "o1", "Phone")};
  f.memberships = {membership("o1", "p1", TavrineRole::translator), membership("o1", "p2", TavrineRole::viewer)};
  AuthenticatedUserDetails auth;
  auth.uid = "firebase-1";
  auth.idToken = "id-token";
  auth.refreshToken = "refresh-secret";
  f.authentication = auth;
  return f;
}

TEST(DebugArea, EntriesOfTheStoredValues) {
  auto items = debugAreaItems(facts());
  // Five fixed entries plus one for each of the two projects.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0], (DebugAreaViewModel{"signed-in user", "user name: Ada King\nid: u1"}));
  EXPECT_EQ(items[1], (DebugAreaViewModel{"selected organization", "name: Acme\nid: o1"}));
  EXPECT_EQ(items[3].body, "name: Web\nid: p1\nrole: " + localizedTitle(TavrineRole::translator));
  EXPECT_EQ(items[4].body, "name: Phone\nid: p2\nrole: " + localizedTitle(TavrineRole::viewer));
  // The refresh token stays out of the screen and the clipboard.
  EXPECT_EQ(items[5].body, "firebaseAuthId: firebase-1\n\nidToken: id-token\n\nrefreshToken: stored");
  EXPECT_EQ(items[6], (DebugAreaViewModel{"Api Secret", "n/a"}));
}

// Covers the branches that override stored values: a guest's name is hidden although "Ada King" is
// still set, and ownership replaces the role of a project membership.
TEST(DebugArea, GuestsOwnersAndMissingValues) {
  auto f = facts();
  f.signedInUser->isAnonymous = true;
  // The owner entry has an empty project id and comes last, after both project memberships, so the
  // expectations below hold only if ownership is searched for before the project match.
  f.memberships.push_back(membership("o1", "", TavrineRole::owner));
  auto items = debugAreaItems(f);
  EXPECT_EQ(items[0].body, "user name: N/A\nid: u1");
  // An owner of the organisation is the owner of every project of it.
  EXPECT_EQ(items[3].body, "name: Web\nid: p1\nrole: " + localizedTitle(TavrineRole::owner));
  EXPECT_EQ(items[4].body, "name: Phone\nid: p2\nrole: " + localizedTitle(TavrineRole::owner));

  // Nothing stored: no project entries and N/A for what is missing.
  auto empty = debugAreaItems(DebugAreaFacts{});
  // With no projects just the fixed entries remain, so authentication moves from index 5 to index
  // 3.
  ASSERT_EQ(empty.size(), 5u);
  EXPECT_EQ(empty[0].body, "user name: N/A\nid: N/A");
  EXPECT_EQ(empty[3].body, "firebaseAuthId: N/A\n\nidToken: n/a\n\nrefreshToken: n/a");
}

TEST(DebugArea, ScreenCopiesAnEntryAndRefreshesTheSession) {
  platform::rx::bindMainSchedulerToQt();
  int refreshes = 0;
  // The lambda captures refreshes by reference, so the counter must outlive the screen; declaring
  // it first ensures that.
  auto screen = std::make_shared<DebugViewController>(
      nullptr, DebugAreaSources{[] { return facts(); }, [&] { ++refreshes; }});
  platform::ui::Window window(screen);
  window.resize(560, 620);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto copies = window.findChildren<QPushButton*>("copyToClipboardButton");
  ASSERT_EQ(copies.size(), 7);
  // The second copy button belongs to the second entry, the selected organization, as rows are
  // added in entry order.
  copies[1]->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "selected organization\nname: Acme\nid: o1");
  window.findChild<QPushButton*>("refreshIdTokenButton")->click();
  EXPECT_EQ(refreshes, 1);
  // Lets the event loop run for a moment so that pending painting is done before the screenshot.
  QTest::qWait(50);
  test::saveScreenshot(window, "debug-area.png");
}

// Where it is shown (a Debug build), the debug area is a sheet that closes with
// its Close button and with Escape, and leaves the window free afterwards.
TEST(DebugArea, TheSheetClosesWithItsButtonAndWithEscape) {
  platform::rx::bindMainSchedulerToQt();
  auto host = std::make_shared<platform::ui::ViewController>();
  platform::ui::Window window(host);
  window.resize(900, 700);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The same host is used for both passes, so the first sheet must really be gone before the
  // second is presented. The screen and its navigation controller are made anew each time.
  for (const bool withEscape : {false, true}) {
    // The refresh function is left empty; the screen accepts that and checks it only on a click.
    auto screen = std::make_shared<DebugViewController>(nullptr, DebugAreaSources{[] { return facts(); }, {}});
    screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
    auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
    navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
    host->present(navigation, false);
    ASSERT_TRUE(test::waitUntil([&] { return screen->view()->isVisible(); }));
    QToolButton* close = nullptr;
    // Looks through the navigation bars for a visible tool button and keeps the last one found, so
    // the test relies on Close being the one that shows.
    for (auto* bar : navigation->view()->findChildren<platform::ui::NavigationBar*>())
      for (auto* button : bar->findChildren<QToolButton*>())
        if (button->isVisible()) close = button;
    ASSERT_TRUE(close) << "the sheet shows its Close button";
    if (withEscape) {
      // The key goes to a button inside the screen, so Escape has to work from a control in the
      // content as well.
      QTest::keyClick(screen->view()->findChild<QPushButton*>("copyToClipboardButton"), Qt::Key_Escape);
    } else {
      test::saveScreenshot(*navigation->view()->window(), "debug-area-sheet.png");
      QTest::mouseClick(close, Qt::LeftButton);
    }
    // Dismissal may take several turns of the event loop, so the state is polled rather than read
    // at once.
    EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }))
        << (withEscape ? "Escape" : "Close") << " closes the debug area";
  }
}

}  // namespace
}  // namespace tavrine
