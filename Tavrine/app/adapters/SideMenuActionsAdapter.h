#pragma once
// The side menu's entries, the rows shown for them and the adapter that
// decides which rows show and reports the entry tapped. The adapter's state is
// written on the generic scheduler only; its outputs are relays. No Qt.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/shared/coded/TavrineRole.h"
#include "Tavrine/ui_kit/HamburgerMenuPurpose.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

class FeatureFlagProvider;

enum class SideMenuAction {
  orgSwitcher,
  orgDetails,
  separator1,
  myProfile,
  contactUs,
  contactUsViaWebsite,
  reviewUs,
  signOut,
  debugArea,
  addNewProject,
  supportThreads,  // the support conversations, listed after contactUs
};
std::optional<SideMenuAction> sideMenuActionFromRaw(int raw);
std::string_view sideMenuActionId(SideMenuAction action);
const std::vector<SideMenuAction>& allSideMenuActions();

std::optional<HamburgerMenuPurpose> hamburgerMenuPurposeFromRaw(int raw);

struct SideMenuActionViewModel {
  std::string actionTitle;
  std::string actionIconName;
  std::optional<std::string> secondaryActionIconName;
  std::string additionalInfo;
  SideMenuAction backingAction = SideMenuAction::signOut;
  friend bool operator==(const SideMenuActionViewModel&, const SideMenuActionViewModel&) = default;
};

// The separator row's item: where its line sits.
struct SideMenuSeparator {
  friend bool operator==(const SideMenuSeparator&, const SideMenuSeparator&) = default;
};
using SideMenuItem = std::variant<SideMenuActionViewModel, SideMenuSeparator>;

// One section per entry, in the entries' order, each with at most one item.
struct SideMenuSnapshot {
  std::vector<std::pair<SideMenuAction, std::optional<SideMenuItem>>> sections;
  std::vector<SideMenuItem> items() const;
};

// The signed-in user as the menu needs it.
struct SideMenuUser {
  std::string id;
  std::string contactLabel;
  bool isAnonymous = false;
  bool isKelm = false;
  friend bool operator==(const SideMenuUser&, const SideMenuUser&) = default;
};
struct SideMenuOrganization {
  std::string id;
  std::string name;
  friend bool operator==(const SideMenuOrganization&, const SideMenuOrganization&) = default;
};
struct SideMenuMembership {
  std::string organizationId;
  TavrineRole role = TavrineRole::viewer;
};

// What the rows are built from at snapshot time.
struct SideMenuState {
  HamburgerMenuPurpose purpose = HamburgerMenuPurpose::homeScreen;
  SideMenuUser currentUser;
  SideMenuOrganization selectedOrg;
  std::optional<TavrineRole> signedInUsersRoleForActiveOrg = TavrineRole::viewer;
  bool reviewEnabled = false;
  bool isDebugBuild = false;
};
SideMenuSnapshot makeSideMenuSnapshot(const SideMenuState& state);

// Row heights: 50 and 15 points scaled for the desktop idiom.
int sideMenuRowHeight(SideMenuAction action);

// Where the adapter's inputs come from; the factory wires the user settings
// and the permission resolver in.
struct SideMenuSources {
  std::optional<platform::rx::Observable<SideMenuUser>> signedInUser;
  std::optional<platform::rx::Observable<SideMenuOrganization>> selectedOrganization;
  // Fires when the memberships of the signed-in user are ready.
  std::optional<platform::rx::Observable<bool>> membershipReady;
  std::function<std::vector<SideMenuMembership>()> allMembershipInfo;
  std::function<bool()> isDebugBuild;
};

class SideMenuActionsAdapter : public std::enable_shared_from_this<SideMenuActionsAdapter> {
 public:
  SideMenuActionsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         SideMenuSources sources, std::shared_ptr<FeatureFlagProvider> featureFlagProvider);

  // Once, after the purpose is set.
  void configureBindings();
  // The rows worked out again, on the generic scheduler: the bindings keep the state there, so
  // rows worked out on the caller's thread could read it half written, or reach the screen after
  // newer ones and stand in their place.
  void reloadView(bool animate) { reloadViewRelay.accept(animate); }
  // The side menu screen applies snapshots through this; empty drops them.
  platform::ui::LockedSlot<std::function<void(const SideMenuSnapshot&, bool animate)>> dataSource;

  HamburgerMenuPurpose hamburgerMenuPurpose = HamburgerMenuPurpose::homeScreen;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  platform::rx::PublishRelay<SideMenuAction> actionRelay;
  platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::PublishRelay<std::string> signedInUserNameRelay;
  platform::rx::PublishRelay<bool> isSignedInUserKelmRelay;
  std::shared_ptr<platform::rx::DisposeBag> disposeBag = std::make_shared<platform::rx::DisposeBag>();

  SideMenuState state() const { return state_; }

 private:
  // On the generic scheduler alone.
  void applyRows(bool animate);
  SideMenuSources sources_;
  std::shared_ptr<FeatureFlagProvider> featureFlagProvider_;
  SideMenuState state_;
};

}  // namespace tavrine
