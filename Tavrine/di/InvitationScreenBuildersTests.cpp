// The pending-invitations step built by the factory: the invitee's pending
// membership shown with its organisation and project, a click clearing its
// check mark, and the bottom bar's save answering it.

#include <QLabel>
#include <chrono>
#include <future>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/members/invitations/InvitationClaims.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/rx/MainScheduler.h"
#include "platform/docdb/Database.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;

// A newly signed-up invitee: no organisation of their own, none selected.
TEST(InvitationScreens, AnInviteeAnswersThePendingInvitationsFromTheOnboardingStep) {
  platform::rx::bindMainSchedulerToQt();
  std::shared_ptr<docdb::Database> db;
  auto factory = test::makeBuilderTestFactory("pending-invitations", [&](DIFactory::Options& o) { db = o.db; });
  db->collection("organizations").document("o1").setData({{"name", "Acme"}, {"isDeleted", false}});
  db->collection("projects").document("p1").setData(
      {{"name", "App"}, {"organizationId", "o1"}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
  db->collection("projects").document("p2").setData(
      {{"name", "Site"}, {"organizationId", "o1"}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
  db->collection("users").document("grace").setData(
      {{"id", "grace"}, {"firstName", "Grace"}, {"lastName", "Hopper"}, {"isDeleted", false}});
  auto invite = [&](const std::string& id, const std::string& project, const std::string& role) {
    db->collection("membership").document(id).setData(
        {{"userId", "bob"},
         {"orgId", "o1"},
         {"projectId", project},
         {"role", role},
         {"languages", docdb::Array{docdb::Value("de")}},
         {"invitationStatus", 42},
         {"isDeleted", false},
         {"createdBy", "grace"},
         {"invitation", docdb::Map{{"email", "bob@example.com"}, {"createdBy", "grace"}}},
         {"creationDate", docdb::Timestamp(5, 0)},
         {"modifiedDate", docdb::Timestamp(5, 0)}});
  };
  invite("m1", "p1", std::string(toRaw(TavrineRole::translator)));
  invite("m2", "p2", std::string(toRaw(TavrineRole::developer)));
  auto bob = UserViewModel::initEmpty();
  bob.id = "bob";
  factory->userSettingsProvider->saveSignedInUser(bob);
  factory->userSettingsProvider->saveMemberships({});

  auto screen = factory->organizations().makePendingInvitationViewController();
  auto nav = std::make_shared<platform::ui::NavigationController>(screen);
  platform::ui::Window window(nav);
  window.resize(800, 500);
  window.makeKeyAndVisible();
  auto& adapter = *screen->pendingInvitationAdapter;
  ASSERT_TRUE(test::waitUntil([&] { return adapter.pendingInvites().size() == 2; }));
  auto rowAt = [&](int item) { return dynamic_cast<PendingInviteTCell*>(screen->mainTableView->cellForItem({1, item})); };
  PendingInviteTCell* row = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    row = rowAt(0);
    return row && row->orgName->text() == "Acme" && row->invitedBy->text() == "Invited by Grace Hopper";
  }));
  EXPECT_EQ(row->projectName->text(), "App");
  EXPECT_TRUE(row->roleAndLanguages->text().startsWith(QString::fromStdString(localizedTitle(TavrineRole::translator))))
      << row->roleAndLanguages->text().toStdString();
  EXPECT_TRUE(row->roleAndLanguages->text().contains("German")) << row->roleAndLanguages->text().toStdString();
  EXPECT_FALSE(row->acceptedCheckMark->pixmap().isNull()) << "every invitation starts accepted";
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return save->isVisible() && save->isEnabled(); })) << "Save waits for no organisation";
  QTest::qWait(300);
  test::saveScreenshot(window, "pending-invitations.png");

  // The mouse on the middle of the second row declines it; Space on the
  // focused row takes it back, and again declines it.
  PendingInviteTCell* second = rowAt(1);
  ASSERT_TRUE(second);
  QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return adapter.selectedItemIds() == std::set<std::string>{"m1"} &&
                                           second->acceptedCheckMark->pixmap().isNull(); }));
  second->setFocus();
  QTest::keyClick(second, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return adapter.selectedItemIds().size() == 2; }));
  QTest::keyClick(second, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return adapter.selectedItemIds() == std::set<std::string>{"m1"}; }));
  test::saveScreenshot(window, "pending-invitations-one-declined.png");

  // Return saves, as the bottom bar's Save does: one accepted, one declined.
  QTest::keyClick(second, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return adapter.pendingInvites().empty(); }));
  auto status = [&](const std::string& id) {
    auto read = std::make_shared<std::promise<docdb::Value>>();
    auto answer = read->get_future();
    db->collection("membership").document(id).getDocument([read](const docdb::DocumentSnapshot& d, const docdb::Status&) {
      auto data = d.data();
      read->set_value(data.count("invitationStatus") ? data.at("invitationStatus") : docdb::Value());
    });
    EXPECT_TRUE(test::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  };
  EXPECT_EQ(status("m1"), docdb::Value(76));
  EXPECT_EQ(status("m2"), docdb::Value(80));
  // Once the answers are stored, the invitee lands in the organisation accepted.
  EXPECT_TRUE(test::waitUntil([&] {
    const auto landed = factory->userSettingsProvider->selectedOrganization();
    return landed && landed->id == "o1";
  }));
}

// Invitations waiting under a record an inviter made for the address: the
// pending ones come to the account that proves it; answered ones, and those to
// other addresses, stay as they are.
TEST(InvitationScreens, PendingInvitationsToTheAccountsAddressAreLinkedToItsRecord) {
  platform::rx::bindMainSchedulerToQt();
  std::shared_ptr<docdb::Database> db;
  auto factory = test::makeBuilderTestFactory("invitation-claims", [&](DIFactory::Options& o) { db = o.db; });
  auto invite = [&](const std::string& id, const std::string& email, int status) {
    db->collection("membership").document(id).setData({{"userId", "placeholder"},
                                                       {"orgId", "o1"},
                                                       {"projectId", "p1"},
                                                       {"invitationStatus", status},
                                                       {"isDeleted", false},
                                                       {"invitation", docdb::Map{{"email", email}}}});
  };
  invite("pending", "jean@example.com", 42);
  invite("answered", "jean@example.com", 80);
  invite("someone-else", "ada@example.com", 42);
  std::vector<int> linked;
  // The account's address as it was typed at sign-up, the invitation's lower-cased.
  claimInvitationsAddressedTo(db->collection("membership"), "Jean@Example.com", "jean")
      .subscribe([&](int n) { linked.push_back(n); });
  ASSERT_TRUE(test::waitUntil([&] { return !linked.empty(); }));
  EXPECT_EQ(linked, std::vector<int>{1});
  auto userOf = [&](const std::string& id) {
    auto read = std::make_shared<std::promise<std::string>>();
    auto answer = read->get_future();
    db->collection("membership").document(id).getDocument([read](const docdb::DocumentSnapshot& d, const docdb::Status&) {
      auto data = d.data();
      read->set_value(data.count("userId") ? data.at("userId").stringValue() : std::string());
    });
    EXPECT_TRUE(test::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  };
  EXPECT_EQ(userOf("pending"), "jean");
  EXPECT_EQ(userOf("answered"), "placeholder");
  EXPECT_EQ(userOf("someone-else"), "placeholder");

  // Followed: one made afterwards (the invitee on a first-run screen) is linked as it comes; none once disposed.
  auto following = followInvitationsAddressedTo(db->collection("membership"), "jean@example.com", "jean",
                                                platform::rx::MainScheduler::instance())
                       .subscribe([](int) {});
  invite("later", "jean@example.com", 42);
  EXPECT_TRUE(test::waitUntil([&] { return userOf("later") == "jean"; }));
  following.dispose();
  invite("after", "jean@example.com", 42);
  QTest::qWait(100);
  EXPECT_EQ(userOf("after"), "placeholder");
}

// One linked as it comes is this program's own write, which no listener of
// other clients' writes hears: the pending memberships followed are read
// again and bring it, with no restart and no other write to wake them.
TEST(InvitationScreens, AnInvitationLinkedAsItComesReachesThePendingMembershipsFollowed) {
  platform::rx::bindMainSchedulerToQt();
  std::shared_ptr<docdb::Database> db;
  auto factory = test::makeBuilderTestFactory("invitation-followed", [&](DIFactory::Options& o) { db = o.db; });
  auto memberships = factory->members().membershipProvider2();
  std::vector<std::string> shown;
  bool heard = false;
  auto following =
      pendingMembershipsWithInvitationsTo(
          db->collection("membership"), "jean@example.com", "jean", platform::rx::MainScheduler::instance(),
          [memberships] { return memberships->getPendingMembershipsAndListenForUpdates("jean"); },
          [memberships] { memberships->didModifyCollectionRelay.accept(true); })
          .observeOn(platform::rx::MainScheduler::instance())
          .subscribe([&](const std::vector<MembershipViewModel>& pending) {
            heard = true;
            shown.clear();
            for (const auto& m : pending) shown.push_back(m.id);
          });
  ASSERT_TRUE(test::waitUntil([&] { return heard; })) << "none pending yet";
  EXPECT_TRUE(shown.empty());
  // Its read of the server done (one asked after it answers after it): nothing but a new read brings more.
  DbQueryParams params;
  params.userId = "jean";
  bool read = false;
  auto reading = memberships->fetchEntities(params, true).take(1).observeOn(platform::rx::MainScheduler::instance())
                     .subscribe([&](const std::vector<MembershipViewModel>&) { read = true; });
  ASSERT_TRUE(test::waitUntil([&] { return read; }));
  db->collection("membership").document("later").setData(
      {{"userId", "placeholder"},
       {"orgId", "o1"},
       {"projectId", "p1"},
       {"role", std::string(toRaw(TavrineRole::translator))},
       {"languages", docdb::Array{docdb::Value("de")}},
       {"invitationStatus", 42},
       {"isDeleted", false},
       {"invitation", docdb::Map{{"email", "jean@example.com"}, {"createdBy", "grace"}}},
       {"creationDate", docdb::Timestamp(5, 0)},
       {"modifiedDate", docdb::Timestamp(5, 0)}});
  EXPECT_TRUE(test::waitUntil([&] { return shown == std::vector<std::string>{"later"}; }))
      << "the invitation linked reaches the list";
  following.dispose();
  reading.dispose();
}

}  // namespace
}  // namespace tavrine
