// The pending-invitations step built by the factory: the invitee's pending
// membership shown with its organisation and project, a click clearing its
// check mark, and the bottom bar's save answering it.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/members/adapter/PendingInvitationAdapter.h"
#include "Tavrine/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/docdb/Database.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;

TEST(InvitationScreens, AnInviteeAnswersThePendingInvitationsFromTheOnboardingStep) {
  platform::rx::bindMainSchedulerToQt();
  std::shared_ptr<docdb::Database> db;
  auto factory = test::makeBuilderTestFactory("pending-invitations", [&](DIFactory::Options& o) { db = o.db; });
  db->collection("organizations").document("o1").setData({{"name", "Acme"}, {"isDeleted", false}});
  db->collection("projects").document("p1").setData(
      {{"name", "App"}, {"organizationId", "o1"}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
  db->collection("membership").document("m1").setData({{"userId", "bob"},
                                                        {"orgId", "o1"},
                                                        {"projectId", "p1"},
                                                        {"role", "translator"},
                                                        {"invitationStatus", 42},
                                                        {"isDeleted", false},
                                                        {"creationDate", docdb::Timestamp(5, 0)},
                                                        {"modifiedDate", docdb::Timestamp(5, 0)}});
  auto bob = UserViewModel::initEmpty();
  bob.id = "bob";
  factory->userSettingsProvider->saveSignedInUser(bob);
  factory->userSettingsProvider->saveMemberships({});
  factory->userSettingsProvider->saveSelectedOrganization(OrganizationViewModel::initEmpty());

  auto screen = factory->makePendingInvitationViewController();
  auto nav = std::make_shared<platform::ui::NavigationController>(screen);
  platform::ui::Window window(nav);
  window.resize(800, 500);
  window.makeKeyAndVisible();
  auto& adapter = *screen->pendingInvitationAdapter;
  ASSERT_TRUE(test::waitUntil([&] { return adapter.pendingInvites().size() == 1; }));
  PendingInviteTCell* row = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    row = dynamic_cast<PendingInviteTCell*>(screen->mainTableView->cellForItem({1, 0}));
    return row && row->orgName->text() == "Acme";
  }));
  EXPECT_EQ(row->projectName->text(), "App");
  EXPECT_FALSE(row->acceptedCheckMark->pixmap().isNull()) << "every invitation starts accepted";
  EXPECT_TRUE(screen->macStyleBottomBar->primaryButton->isVisible());
  QTest::qWait(300);
  test::saveScreenshot(window, "pending-invitations.png");

  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return adapter.selectedItemIds().empty() && row->acceptedCheckMark->pixmap().isNull(); }));
  screen->macStyleBottomBar->primaryButton->click();
  // Declined: the membership no longer waits for an answer.
  ASSERT_TRUE(test::waitUntil([&] { return adapter.pendingInvites().empty(); }));
}

}  // namespace
}  // namespace tavrine
