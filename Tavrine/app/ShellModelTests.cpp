/*
 * Checks the shell's models without opening a window, from feature flags and version status to
 * side menu rows and column widths. Flag values enter as text through
 * FeatureFlagProviderImpl::write and come out as streams, cached values, version view models or
 * menu rows. The scheduler decides when a result can be read: ImmediateScheduler delivers during
 * the call, so the next line may check it, while TestScheduler holds the work until start(). Small
 * fakes and recording lambdas collect what they receive, which lets a test assert that nothing was
 * sent.
 */
#include <stdexcept>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/AppBundleTestSupport.h"
#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/FiveColumnSplit.h"
#include "Tavrine/app/OrganizationElection.h"
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/shared/Constants.h"
#include "platform/cloud/RemoteConfigValue.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/TestScheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::cloud::RemoteConfigSourceKind;
using platform::cloud::RemoteConfigValue;

RemoteConfigValue remote(std::string text) { return RemoteConfigValue(std::move(text), RemoteConfigSourceKind::remoteValue); }

TEST(FeatureFlags, EarlyAndLateReadersShareOneStreamAndSeeTheLastValue) {
  FeatureFlagProviderImpl flags;
  std::vector<bool> early, late;
  auto d1 = flags.observeBool(FeatureFlag::killSwitchOn).subscribe([&](bool v) { early.push_back(v); });
  EXPECT_TRUE(early.empty());  // nothing before the fetch
  EXPECT_FALSE(flags.cachedBool(FeatureFlag::showReviewUsButton, false));
  flags.write(FeatureFlag::killSwitchOn, remote("false"));
  flags.write(FeatureFlag::killSwitchOn, remote("true"));
  auto d2 = flags.observeBool(FeatureFlag::killSwitchOn).subscribe([&](bool v) { late.push_back(v); });
  EXPECT_EQ(early, (std::vector<bool>{false, true}));
  EXPECT_EQ(late, (std::vector<bool>{true}));
  // Two subscribers and two writes share one stream, and the cached read of another flag has
  // opened none.
  EXPECT_EQ(flags.streamCount(), 1u);
  EXPECT_TRUE(flags.cachedBool(FeatureFlag::killSwitchOn, false));
}

TEST(FeatureFlags, ValuesAreReadByTheFlagsType) {
  FeatureFlag number{"n", FeatureFlagParamType::number};
  FeatureFlag text{"s", FeatureFlagParamType::string};
  FeatureFlag json{"j", FeatureFlagParamType::json};
  // For a number, 1 and 0 are Booleans, while 2 gives no value and makes cachedBool below return
  // its default.
  EXPECT_EQ(readFlagBool(number, remote("1")), true);
  EXPECT_EQ(readFlagBool(number, remote("0")), false);
  EXPECT_EQ(readFlagBool(number, remote("2")), std::nullopt);
  // The declared type decides, not the text: "true" in a string flag is no Boolean, in a json flag
  // it is.
  EXPECT_EQ(readFlagBool(text, remote("true")), std::nullopt);
  EXPECT_EQ(readFlagBool(json, remote("true")), true);
  EXPECT_EQ(readFlagBool(json, remote("[1]")), std::nullopt);
  // Text that does not parse ends as monostate rather than an exception.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(readFlagValue(FeatureFlag::minAppVersion, remote("not json"))));
  FeatureFlagProviderImpl flags;
  flags.write(number, remote("2"));
  EXPECT_TRUE(flags.cachedBool(number, true));  // not a Boolean: the default
}

TEST(AppVersionCheck, StatusOfInstalledLatestAndMinimum) {
  struct Row {
    std::optional<std::string> installed;
    std::string latest, minimum;
    AppUpgradeStatus expected;
  };
  // 2.0.0 lies below both bounds, and the minimum wins. Parts compare as numbers: 2.9.9 is below
  // 2.10.0 because 9 is less than 10, though as text it would sort after it. Two parts or a letter
  // leave the status open, while a fourth part is accepted. With 9.9.9 the latest, 2.0.0, lies
  // below the minimum, 2.1.0; such bounds contradict each other, so even a high installed version
  // gets no verdict.
  const Row rows[] = {
      {"2.0.0", "2.4.0", "2.1.0", AppUpgradeStatus::upgradeRequired},
      {"2.2.0", "2.4.0", "2.1.0", AppUpgradeStatus::upgradeAvailable},
      {"2.4.0", "2.4.0", "2.1.0", AppUpgradeStatus::upToDate},
      {"3.0.0", "2.4.0", "2.1.0", AppUpgradeStatus::upToDate},
      {"2.9.9", "2.10.0", "2.1.0", AppUpgradeStatus::upgradeAvailable},
      {"2.1", "2.4.0", "2.1.0", AppUpgradeStatus::cannotBeDetermined},
      {"2.1.x", "2.4.0", "2.1.0", AppUpgradeStatus::cannotBeDetermined},
      {"2.1.0.5", "2.1.0", "2.1.0", AppUpgradeStatus::upToDate},
      {"9.9.9", "2.0.0", "2.1.0", AppUpgradeStatus::cannotBeDetermined},
      {std::nullopt, "2.4.0", "2.1.0", AppUpgradeStatus::cannotBeDetermined},
      {"99999999.0.0", "1.0.0", "1.0.0", AppUpgradeStatus::cannotBeDetermined},  // beyond 64 bits
  };
  for (const auto& r : rows)
    EXPECT_EQ(upgradeStatus(r.installed, r.latest, r.minimum), r.expected) << r.installed.value_or("none");
}

using test::FixedVersionLoader;

TEST(AppVersionCheck, FlagValuesBecomeViewModelsOrAreDropped) {
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  auto now = platform::rx::ImmediateScheduler::instance();
  AppVersionStatusImpl check(flags, now, now, std::make_shared<FixedVersionLoader>("2.0.0"), nullptr);
  std::vector<AppVersionViewModel> seen;
  auto d = check.upgradeStatus().subscribe([&](const std::optional<AppVersionViewModel>& vm) {
    if (vm) seen.push_back(*vm);
  });
  // Three values that yield no view model: text that is not JSON, an object where a list is
  // expected, and a list without a macOS entry.
  flags->write(FeatureFlag::minAppVersion, remote("not json"));
  flags->write(FeatureFlag::minAppVersion, remote(R"({"id":"macOS"})"));
  flags->write(FeatureFlag::minAppVersion, remote(R"([{"id":"windows","latest":"9.0.0"}])"));
  EXPECT_TRUE(seen.empty());
  flags->write(FeatureFlag::minAppVersion,
               remote(R"([{"id":"other"},{"id":"macOS","minAcceptable":"2.1.0"}])"));  // latest defaults to 1.0.0
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].latest, "1.0.0");
  // The default latest 1.0.0 lies below the minimum 2.1.0, the contradiction that leaves the
  // status open.
  EXPECT_EQ(seen[0].upgradeStatus, AppUpgradeStatus::cannotBeDetermined);
  flags->write(FeatureFlag::minAppVersion, remote(R"([{"id":"macOS","latest":"2.4.0","minAcceptable":"2.1.0"}])"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].installed, "2.0.0");
  EXPECT_EQ(seen[1].upgradeStatus, AppUpgradeStatus::upgradeRequired);
  EXPECT_EQ(seen[1].appStoreLink, downloadsPageUrl());

  AppVersionStatusImpl noVersion(flags, now, now, std::make_shared<FixedVersionLoader>(std::nullopt), nullptr);
  std::optional<AppVersionViewModel> last;
  auto d2 = noVersion.upgradeStatus().subscribe([&](const std::optional<AppVersionViewModel>& vm) { last = vm; });
  ASSERT_TRUE(last);  // the flag's last value at once
  EXPECT_EQ(last->installed, "N/A");
  EXPECT_EQ(last->upgradeStatus, AppUpgradeStatus::cannotBeDetermined);
}

// The snapshot keeps a section for every action and leaves its item empty when there is no row;
// this picks the sections that show.
std::vector<SideMenuAction> rowsOf(const SideMenuSnapshot& s) {
  std::vector<SideMenuAction> out;
  for (const auto& [action, item] : s.sections)
    if (item) out.push_back(action);
  return out;
}

// The result points into the snapshot, which must live as long as the reference; with a temporary,
// copy it in the same statement, as the guest case does. A missing row throws out_of_range, and a
// row of another kind makes std::get throw.
const SideMenuActionViewModel& rowOf(const SideMenuSnapshot& s, SideMenuAction action) {
  for (const auto& [a, item] : s.sections)
    if (a == action && item) return std::get<SideMenuActionViewModel>(*item);
  throw std::out_of_range("no row");
}

TEST(SideMenu, RowsFollowPurposeRoleFlagAndBuild) {
  using A = SideMenuAction;
  // The base case, an owner with the review row on; the variants below copy it and change the role
  // alone.
  SideMenuState owner;
  owner.signedInUsersRoleForActiveOrg = TavrineRole::owner;
  owner.selectedOrg = {"o1", "Acme"};
  owner.reviewEnabled = true;
  auto snapshot = makeSideMenuSnapshot(owner);
  EXPECT_EQ(snapshot.sections.size(), allSideMenuActions().size());  // every section, also empty ones
  EXPECT_EQ(rowsOf(snapshot), (std::vector<A>{A::orgSwitcher, A::orgDetails, A::separator1, A::myProfile,
                                               A::contactUs, A::supportThreads, A::reviewUs, A::signOut}));
  EXPECT_EQ(std::get<SideMenuActionViewModel>(*snapshot.sections[1].second).additionalInfo, "Acme");

  for (auto role : {TavrineRole::translator, TavrineRole::developer, TavrineRole::viewer}) {
    auto s = owner;
    s.signedInUsersRoleForActiveOrg = role;
    auto rows = rowsOf(makeSideMenuSnapshot(s));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), A::orgDetails), 0);
  }
  auto superUser = owner;
  superUser.signedInUsersRoleForActiveOrg = TavrineRole::superUser;
  EXPECT_EQ(rowsOf(makeSideMenuSnapshot(superUser))[1], A::orgDetails);
  auto noRole = owner;
  noRole.signedInUsersRoleForActiveOrg.reset();
  // Without a role the owner's eight rows drop to seven.
  EXPECT_EQ(rowsOf(makeSideMenuSnapshot(noRole)).size(), 7u);

  // No role and no organisation are set: with the accountSetup purpose just the website contact
  // and sign-out remain.
  SideMenuState setup;
  setup.purpose = HamburgerMenuPurpose::accountSetup;
  EXPECT_EQ(rowsOf(makeSideMenuSnapshot(setup)), (std::vector<A>{A::contactUsViaWebsite, A::signOut}));
  setup.isDebugBuild = true;
  auto debug = makeSideMenuSnapshot(setup);
  EXPECT_EQ(rowsOf(debug).back(), A::debugArea);
  EXPECT_EQ(rowOf(debug, A::debugArea).actionTitle, "Debug Area");

  SideMenuState guest;
  guest.currentUser.isAnonymous = true;
  auto profile = rowOf(makeSideMenuSnapshot(guest), A::myProfile);
  EXPECT_EQ(profile.secondaryActionIconName, "icon_red_circle");

  EXPECT_EQ(sideMenuActionFromRaw(int(A::supportThreads)), A::supportThreads);
  // The number after supportThreads is free; an action added there would break this line.
  EXPECT_EQ(sideMenuActionFromRaw(int(A::supportThreads) + 1), std::nullopt);
  EXPECT_EQ(sideMenuRowHeight(A::myProfile), 39);
  EXPECT_EQ(sideMenuRowHeight(A::separator1), 12);
}

// The role belongs to the membership whose id matches the selected organisation: with o2 selected
// it is superUser, although o1 comes first as owner.
TEST(SideMenu, AdapterFindsTheRoleOfTheSelectedOrganisation) {
  auto now = platform::rx::ImmediateScheduler::instance();
  SideMenuSources sources;
  sources.signedInUser = platform::rx::Observable<SideMenuUser>::just(SideMenuUser{"u1", "ann@example.com"});
  sources.selectedOrganization = platform::rx::Observable<SideMenuOrganization>::just(SideMenuOrganization{"o2", "B"});
  sources.membershipReady = platform::rx::Observable<bool>::just(true);
  sources.allMembershipInfo = [] {
    return std::vector<SideMenuMembership>{{"o1", TavrineRole::owner}, {"o2", TavrineRole::superUser}};
  };
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  auto adapter = std::make_shared<SideMenuActionsAdapter>(now, now, sources, flags);
  std::vector<SideMenuSnapshot> applied;
  std::vector<std::string> names;
  // Both listeners must be in place before configureBindings, because the immediate scheduler
  // delivers the first values during that call.
  adapter->dataSource = [&](const SideMenuSnapshot& s, bool) { applied.push_back(s); };
  auto d = adapter->signedInUserNameRelay.subscribe([&](const std::string& n) { names.push_back(n); });
  adapter->configureBindings();
  // One snapshot in all, though the user, the organisation and the memberships each deliver a
  // value.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(adapter->state().signedInUsersRoleForActiveOrg, TavrineRole::superUser);
  EXPECT_EQ(rowsOf(applied[0])[1], SideMenuAction::orgDetails);
  EXPECT_EQ(names, (std::vector<std::string>{"ann@example.com"}));
  flags->write(FeatureFlag::showReviewUsButton, remote("true"));
  adapter->reloadViewRelay.accept(false);
  EXPECT_EQ(rowsOf(applied.back()).size(), 8u);  // the review row now
}

// The screen asks for its first rows as its view loads, on its own thread, while the bindings' first
// values are still on their way on the generic scheduler: the rows are worked out there alone, after
// those values, so the screen never shows rows of a state without the role.
TEST(SideMenu, RowsAskedForOnAnotherThreadAreWorkedOutOnTheGenericSchedulerAfterTheBindingsValues) {
  auto generic = platform::rx::TestScheduler::make();
  SideMenuSources sources;
  sources.signedInUser = platform::rx::Observable<SideMenuUser>::just(SideMenuUser{"u1", "ann@example.com"});
  sources.selectedOrganization = platform::rx::Observable<SideMenuOrganization>::just(SideMenuOrganization{"o1", "A"});
  sources.membershipReady = platform::rx::Observable<bool>::just(true);
  sources.allMembershipInfo = [] { return std::vector<SideMenuMembership>{{"o1", TavrineRole::owner}}; };
  auto adapter = std::make_shared<SideMenuActionsAdapter>(generic, generic, sources, std::make_shared<FeatureFlagProviderImpl>());
  std::vector<SideMenuSnapshot> applied;
  adapter->dataSource = [&](const SideMenuSnapshot& s, bool) { applied.push_back(s); };
  adapter->configureBindings();
  adapter->reloadView(false);
  EXPECT_TRUE(applied.empty()) << "rows worked out on the asking thread";
  generic->start();
  ASSERT_FALSE(applied.empty());
  // Each snapshot is checked, not just the last: an early one without the role would make the row
  // appear late on screen.
  for (const auto& snapshot : applied) {
    const auto rows = rowsOf(snapshot);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), SideMenuAction::orgDetails), 1) << "the owner's Organization row";
  }
}

// The election takes its types as template parameters, so a type with id and name will do.
struct Org {
  std::string id, name;
  bool operator==(const Org&) const = default;
};
// Emitting and saving are recorded apart, since the election may announce an organisation without
// storing it. emitNoOrganization leaves an empty Org in emitted, which tells it from no call at
// all.
struct FakeOrgStore {
  std::optional<Org> stored;
  std::vector<std::vector<Org>> savedLists;
  std::vector<Org> emitted, saved;
  std::optional<int> sort;
  std::vector<int> sortEmitted, sortSaved;
  void saveAllOrganizations(const std::vector<Org>& list) { savedLists.push_back(list); }
  std::optional<Org> selectedOrganization() const { return stored; }
  void emitSelectedOrganization(const Org& o) { emitted.push_back(o); }
  void saveSelectedOrganization(const Org& o) { saved.push_back(o); }
  void emitNoOrganization() { emitted.push_back(Org{}); }
  std::optional<int> storedSortAndOrder() const { return sort; }
  void emitSortAndOrder(int v) { sortEmitted.push_back(v); }
  void saveSortAndOrder(int v) { sortSaved.push_back(v); }
};

TEST(MainAdapterSteps, ElectionKeepsAReachableSelectionElseTakesTheFirstByName) {
  // By name without regard to case the order is a, c, b: a and c tie as alpha and keep their given
  // order.
  const std::vector<Org> orgs{{"b", "beta"}, {"a", "Alpha"}, {"c", "alpha"}};
  FakeOrgStore keep;
  // Found by its id b; the outdated name plays no part.
  keep.stored = Org{"b", "old name"};
  EXPECT_TRUE(electDefaultOrganization(orgs, false, keep));
  EXPECT_EQ(keep.emitted, (std::vector<Org>{{"b", "beta"}}));  // the fresh copy, not stored again
  EXPECT_TRUE(keep.saved.empty());

  FakeOrgStore gone;
  gone.stored = Org{"x", "Gone"};
  EXPECT_TRUE(electDefaultOrganization(orgs, false, gone));
  EXPECT_EQ(gone.saved, (std::vector<Org>{{"a", "Alpha"}}));  // case-insensitive, stable among equals

  FakeOrgStore none;
  EXPECT_FALSE(electDefaultOrganization(std::vector<Org>{}, false, none));
  EXPECT_EQ(none.savedLists.size(), 1u);  // the empty list is stored too
  EXPECT_EQ(none.emitted, std::vector<Org>{Org{}});  // no selection: the empty one, for the forms waiting on one
  FakeOrgStore noneButStored;
  // With a selection still stored, an empty list announces nothing, unlike the case above, so the
  // listeners get no empty organisation.
  noneButStored.stored = Org{"x", "Gone"};
  EXPECT_FALSE(electDefaultOrganization(std::vector<Org>{}, false, noneButStored));
  EXPECT_TRUE(noneButStored.emitted.empty());
  FakeOrgStore again;
  // Passing true skips saving the list, yet an organisation is still elected.
  EXPECT_TRUE(electDefaultOrganization(orgs, true, again));
  EXPECT_TRUE(again.savedLists.empty());

  FakeOrgStore prefs;
  // Nothing is stored, so the default 7 is saved and not emitted; the second call finds 3, emits
  // it and saves nothing.
  publishStoredPreferences(prefs, 7);
  prefs.sort = 3;
  publishStoredPreferences(prefs, 7);
  EXPECT_EQ(prefs.sortSaved, std::vector<int>{7});
  EXPECT_EQ(prefs.sortEmitted, std::vector<int>{3});
}

TEST(AppBundle, ResourcesVersionsAndAMissingPlugin) {
  auto dir = test::makeTempDir("bundle");
  test::writeFile(dir / "notes.txt", "caf\xc3\xa9");
  // The length 6 is given because the text has zero bytes, at which the plain constructor would
  // stop. The literal is split after \xfe, or the a would be read as another hex digit.
  test::writeFile(dir / "wide.txt", std::string("\xff\xfe" "a\0b\0", 6));  // UTF-16 with its mark
  ProgramBundle bundle;
  bundle.resourcesPath = dir;
  bundle.privateFrameworksPath = dir / "no-plugins";
  AppBundleLoaderImpl loader(bundle, nullptr);
  EXPECT_EQ(loader.resourceText("notes", "txt"), "caf\xc3\xa9");
  EXPECT_EQ(loader.resourceText("wide", "txt"), std::nullopt);  // not valid UTF-8
  EXPECT_EQ(loader.resourceText("wide", "txt", "UTF-16"), "ab");
  EXPECT_EQ(loader.resourceData("missing", "txt"), std::nullopt);
  // A name that climbs out of the resources directory gives no path.
  EXPECT_EQ(loader.resourcePath("../notes", "txt"), std::nullopt);
  EXPECT_TRUE(loader.shortVersion().has_value());
  loader.loadVondrelashireBundle();  // nothing there: runs without it
  EXPECT_EQ(AppBundleLoaderImpl::loadedPlugin(), nullptr);
}

// https and mailto are let through; file and javascript are refused, and so is text without a
// scheme.
TEST(ExternalLinks, OnlyWebAndMailAddressesLeaveTheProgram) {
  EXPECT_TRUE(ExternalLinkOpenerImpl::canOpenUrl("https://example.com/downloads"));
  EXPECT_TRUE(ExternalLinkOpenerImpl::canOpenUrl("mailto:help@example.com"));
  EXPECT_FALSE(ExternalLinkOpenerImpl::canOpenUrl("file:///etc/passwd"));
  EXPECT_FALSE(ExternalLinkOpenerImpl::canOpenUrl("javascript:alert(1)"));
  EXPECT_FALSE(ExternalLinkOpenerImpl::canOpenUrl("not a url"));
  EXPECT_EQ(hostWindowOfUIWindow(nullptr), nullptr);
}

// Before load() the split records requests; the columns take them over during it.
TEST(FiveColumnSplit, RequestsWaitForLoadingThenOnlyTheShownColumnsAppear) {
  FiveColumnSplit split;
  split.setStackWidth(1000);
  split.show(SplitViewColumn::inspector, "first");
  split.show(SplitViewColumn::inspector, "details");  // replaces the earlier request
  split.setWidthFraction(SplitViewColumn::navigation, 1.7);
  EXPECT_FALSE(split.column(SplitViewColumn::inspector).screen);
  split.load();
  // A stored width does not show a column: navigation has one but no screen, so it stays hidden,
  // while mainScreen shows without a request.
  EXPECT_TRUE(split.column(SplitViewColumn::navigation).hidden);
  EXPECT_FALSE(split.column(SplitViewColumn::mainScreen).hidden);
  EXPECT_FALSE(split.column(SplitViewColumn::inspector).hidden);
  EXPECT_EQ(split.column(SplitViewColumn::inspector).screen, "details");
  EXPECT_EQ(split.stackOrder()[3], SplitViewColumn::inspector);
  // 1.7 of 1000 would be 1700 and is cut to the stack's 1000, while the saved fraction stays 1.7.
  // In the same way -0.2 ends at 0.
  EXPECT_EQ(split.column(SplitViewColumn::navigation).currentWidth, 1000);
  EXPECT_EQ(split.savedWidthFractions().at(SplitViewColumn::navigation), 1.7);
  split.setWidthFraction(SplitViewColumn::navigation, -0.2);
  EXPECT_EQ(split.column(SplitViewColumn::navigation).currentWidth, 0);
  split.setWidthFraction(SplitViewColumn::mainScreen, 0.5);  // no width of its own
  EXPECT_FALSE(split.column(SplitViewColumn::mainScreen).currentWidth);
  EXPECT_FALSE(splitViewColumnFromRaw(5));
  EXPECT_EQ(splitViewColumnFromRaw(4), SplitViewColumn::inspectorDetail);
}

TEST(FiveColumnSplit, SeparatorDragsStopAtTheLimitsWithTheirCursors) {
  FiveColumnSplit split;
  split.load();
  split.setMinimumWidth(SplitViewColumn::navigation, 200);
  split.setMaximumWidth(SplitViewColumn::navigation, 260);
  using S = FiveColumnSplit::Separator;
  split.drag(S::navigation, GesturePhase::began, 0);
  // The cursor shows the way still open: at the upper limit 260 it points left, at the lower limit
  // 200 right, and between limits both ways.
  EXPECT_EQ(split.drag(S::navigation, GesturePhase::changed, 40), SplitCursor::resizeLeft);
  EXPECT_EQ(split.column(SplitViewColumn::navigation).currentWidth, 260);
  EXPECT_EQ(split.drag(S::navigation, GesturePhase::changed, -80), SplitCursor::resizeRight);
  EXPECT_EQ(split.column(SplitViewColumn::navigation).currentWidth, 200);
  // Cancelling keeps the width reached, 200, and does not go back to the one before the drag.
  EXPECT_EQ(split.drag(S::navigation, GesturePhase::cancelled, 0), SplitCursor::arrow);
  EXPECT_EQ(split.column(SplitViewColumn::navigation).currentWidth, 200);
  // The inspector sits on the right: dragging left widens it.
  split.drag(S::inspector, GesturePhase::began, 0);
  EXPECT_EQ(split.drag(S::inspector, GesturePhase::changed, -30), SplitCursor::resizeLeftRight);
  EXPECT_EQ(split.drag(S::inspector, GesturePhase::ended, -30), SplitCursor::arrow);
  EXPECT_EQ(split.column(SplitViewColumn::inspector).currentWidth, 280);
  EXPECT_EQ(FiveColumnSplit::hover(GesturePhase::changed), SplitCursor::resizeLeftRight);
  EXPECT_EQ(FiveColumnSplit::hover(GesturePhase::ended), SplitCursor::arrow);
}

}  // namespace
}  // namespace tavrine
