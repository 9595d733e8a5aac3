/*
 * Checks the actions adapter against real organisation and membership providers that run on a test
 * backend. Screen builds them and records what the adapter sends to its data source and its save
 * callback. Reloads run at once on an immediate scheduler, but organisations arrive through the
 * client's network scheduler, so the tests wait for a result before they compare it.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/organizations/adapters/OrgActionsAdapter.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace org_actions_adapter_tests {

namespace rx = platform::rx;
using test::Events;

// Fields other than the id and the name keep their initEmpty values.
OrganizationViewModel organization(const std::string& id, const std::string& name) {
  auto o = OrganizationViewModel::initEmpty();
  o.id = id;
  o.name = name;
  return o;
}

struct Screen {
  // The callbacks capture this, so a Screen has to stay where it was built; its std::mutex already
  // rules out copies and moves. The language provider is wrapped in a shared_ptr without an owner,
  // so releasing it never deletes the shared instance.
  explicit Screen(test::Backend& backend)
      : client(backend.client("alice")),
        memberships(std::make_shared<MembershipProvider2>(
            client.networkQueue, client.networkScheduler, client.topLevel("membership"),
            std::make_shared<test::FakeRemoteSync>(),
            std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
            std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()))),
        organizations(std::make_shared<OrganizationProvider2>(
            client.networkQueue, client.networkScheduler, client.organizations,
            std::make_shared<test::FakeRemoteSync>(), memberships, nullptr, rx::Observable<UserViewModel>::never(),
            std::make_shared<BatchWriteProviderImpl>(client.db), LegacyCountryProviderImpl::shared())),
        selected(std::make_shared<rx::BehaviorSubject<OrganizationViewModel>>(organization("o1", "Acme"))),
        adapter(std::make_shared<OrgActionsAdapter>(
            rx::ImmediateScheduler::instance(), selected->asObservable(),
            [this](const OrganizationViewModel& o) {
              std::lock_guard lock(mutex);
              stored.push_back(o);
            },
            client.networkScheduler, organizations)) {
    adapter->setDataSource([this](const std::vector<UserActionViewModel>& t, bool) {
      std::lock_guard lock(mutex);
      tiles = t;
    });
  }
  // Returns a copy made under the lock, because the data source may be writing tiles from the
  // scheduler's thread while the test reads.
  std::vector<UserActionViewModel> shownTiles() {
    std::lock_guard lock(mutex);
    return tiles;
  }
  std::vector<OrganizationViewModel> storedOrganizations() {
    std::lock_guard lock(mutex);
    return stored;
  }

  test::Client client;
  std::shared_ptr<MembershipProvider2> memberships;
  std::shared_ptr<OrganizationProvider2> organizations;
  std::shared_ptr<rx::BehaviorSubject<OrganizationViewModel>> selected;
  std::mutex mutex;
  std::vector<UserActionViewModel> tiles;
  std::vector<OrganizationViewModel> stored;
  // Declared last, so it is built after the mutex and vectors its callbacks write to, and its
  // reference is dropped before they are destroyed.
  std::shared_ptr<OrgActionsAdapter> adapter;
};

TEST(OrgActionsAdapterTest, FourTilesForTheFirstSelectedOrganisationAndTheChosenAction) {
  test::Backend backend;
  Screen screen(backend);
  // Both recorders subscribe before configureBindings, since the subject and the relay do not
  // replay what was sent earlier.
  Events<std::string> names(screen.adapter->orgNameSubject.asObservable());
  Events<OrgSettingAction> chosen(screen.adapter->actionRelay.asObservable());
  screen.adapter->configureBindings();
  ASSERT_TRUE(test::eventually([&] { return screen.shownTiles().size() == 4; }));
  const auto tiles = screen.shownTiles();
  EXPECT_EQ(tiles[0].id, "m1Ec6MR3GMYg28y5Jq0B");
  EXPECT_EQ(tiles[0].actionTitle, platform::strings::localized("title_api_keys"));
  EXPECT_EQ(tiles[1].actionIcon, std::optional<std::string>("icon_org_settings"));
  EXPECT_EQ(tiles[2].id, "QPSTB1U17WSZ686KEn2O");
  EXPECT_TRUE(tiles[2].actionBody.empty());
  EXPECT_EQ(tiles[3].actionTitle, platform::strings::localized("title_members"));
  ASSERT_TRUE(names.waitForValues(1));
  EXPECT_EQ(names.values().front(), "Acme");

  // A later selection does not reach the open screen.
  screen.selected->onNext(organization("o2", "Other"));
  // The subject has moved on to o2, but the adapter took one value and keeps o1.
  EXPECT_EQ(screen.adapter->currentOrg().id, "o1");

  // Item 1 is the second tile, the settings. The next two calls miss: there is no section 1, and
  // item 4 is one past the last of four tiles. The whole list is compared below, so an action
  // recorded for either would fail the test.
  screen.adapter->didSelectItem(0, 1);
  screen.adapter->didSelectItem(1, 0);
  screen.adapter->didSelectItem(0, 4);
  ASSERT_TRUE(chosen.waitForValues(1));
  EXPECT_EQ(chosen.values(), std::vector<OrgSettingAction>{OrgSettingAction::orgSettings});
}

TEST(OrgActionsAdapterTest, SyncReadsTheOrganisationAgainAndStoresIt) {
  test::Backend backend;
  Screen screen(backend);
  // The stored document gets a name that differs from the "Acme" in the selection, so the new name
  // can come only from the re-read. Waiting for pending writes puts the change in place before the
  // fetch.
  screen.client.db->collection("organizations").document("o1").setData({{"name", "Acme Renamed"}});
  test::waitForPendingWrites(*screen.client.db);
  screen.adapter->configureBindings();
  // syncOrganization queries by the current organisation's id, so the first selection has to be in
  // before it is called.
  ASSERT_TRUE(test::eventually([&] { return screen.adapter->currentOrg().id == "o1"; }));
  screen.adapter->syncOrganization();
  // take sets the current organisation before it calls the save callback, so once something is
  // stored currentOrg already has the new name.
  ASSERT_TRUE(test::eventually([&] { return !screen.storedOrganizations().empty(); }));
  EXPECT_EQ(screen.storedOrganizations().front().name, "Acme Renamed");
  EXPECT_EQ(screen.adapter->currentOrg().name, "Acme Renamed");
}

TEST(OrgActionsAdapterTest, TilesPerRow) {
  EXPECT_EQ(OrgActionsAdapter::tilesPerRow(500, 96), 4);  // 500 / 111
  // 125 + 15 = 140, and 500 / 140 = 3.57 is rounded down to 3.
  EXPECT_EQ(OrgActionsAdapter::tilesPerRow(500, 125), 3);
  // 50 / 140 rounds down to 0 and is raised to 1; a width of 0 returns 1 before the division.
  EXPECT_EQ(OrgActionsAdapter::tilesPerRow(50, 125), 1);
  EXPECT_EQ(OrgActionsAdapter::tilesPerRow(0, 125), 1);
}

}  // namespace org_actions_adapter_tests
}  // namespace tavrine
