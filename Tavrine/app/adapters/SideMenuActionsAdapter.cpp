/*
 * Decides which side menu rows show and rebuilds them whenever their inputs change. Subscriptions
 * to the user, the organization and the memberships write into one state object on the generic
 * scheduler and then ask for a reload. The reload handler adds the feature flag and the debug
 * setting, turns the state into a snapshot with a function that has no side effects, and hands it
 * to the screen's data source. The table of entries at the top fixes the display order, ids,
 * titles and icons for all of this.
 */
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"

#include <cmath>

#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The views point at the string literals of the table below, which live as long as the program. An
// empty title key or icon marks an entry that has no such text of its own.
struct ActionInfo {
  SideMenuAction action;
  std::string_view id;
  std::string_view titleKey;
  std::string_view icon;
};

// In display order. Nothing stores these ids; the switcher's and the support
// conversations' are plain words unlike the others.
constexpr ActionInfo kActions[] = {
    {SideMenuAction::orgSwitcher, "switch", "title_switch_organization", "arrow.left.arrow.right"},
    {SideMenuAction::orgDetails, "EVA2RE21XwNUtuzkLyue", "title_organization", "icon_organization"},
    {SideMenuAction::separator1, "L1si0f3X8JDsNRgTOZOz", "", ""},
    {SideMenuAction::myProfile, "6FTUS6kH8BHKrjXUFZuf", "my_profile", "icon_user_profile"},
    {SideMenuAction::contactUs, "YF1CaO7DmNIfwWAOGtts", "contact_us", "icon_project_action_contact_us"},
    {SideMenuAction::supportThreads, "supportThreads", "support_conversations", "bubble.left"},
    {SideMenuAction::contactUsViaWebsite, "l1XzemhUfmQEyYgEa2kq", "contact_us", "icon_project_action_contact_us"},
    {SideMenuAction::reviewUs, "bj5mPWnkiJFbi5Fq3qV4", "title_review_us", "icon_review_us"},
    {SideMenuAction::signOut, "pmxgDAjPz67uureGnzqa", "sign_out", "icon_sign_out"},
    {SideMenuAction::debugArea, "ovi043nQh3HzYzK4QZzN", "", "icon_debug"},
    {SideMenuAction::addNewProject, "ImIW4vITzpK84sb9iAPs", "", ""},
};

// An action without a table row falls back to the first entry, so a new enumerator needs its own
// row or it would show up as the switcher.
const ActionInfo& infoOf(SideMenuAction action) {
  for (const auto& info : kActions)
    if (info.action == action) return info;
  return kActions[0];
}

SideMenuActionViewModel row(SideMenuAction action) {
  const auto& info = infoOf(action);
  SideMenuActionViewModel vm;
  // The debug entry has no title key, so its title is a fixed text that is not translated.
  vm.actionTitle = action == SideMenuAction::debugArea ? "Debug Area" : platform::strings::localized(info.titleKey);
  vm.actionIconName = std::string(info.icon);
  vm.backingAction = action;
  return vm;
}

}  // namespace

// The upper bound is the last enumerator, supportThreads, with the raw value 10; 11 and -1 both
// give nullopt. An enumerator added after it is refused until this bound moves too.
std::optional<SideMenuAction> sideMenuActionFromRaw(int raw) {
  if (raw < 0 || raw > int(SideMenuAction::supportThreads)) return std::nullopt;
  return static_cast<SideMenuAction>(raw);
}

std::string_view sideMenuActionId(SideMenuAction action) { return infoOf(action).id; }

// Follows the table, not the enum: supportThreads has the highest raw value but comes sixth, right
// after contactUs.
const std::vector<SideMenuAction>& allSideMenuActions() {
  static const std::vector<SideMenuAction> all = [] {
    std::vector<SideMenuAction> v;
    for (const auto& info : kActions) v.push_back(info.action);
    return v;
  }();
  return all;
}

std::optional<HamburgerMenuPurpose> hamburgerMenuPurposeFromRaw(int raw) {
  if (raw == 0) return HamburgerMenuPurpose::homeScreen;
  if (raw == 1) return HamburgerMenuPurpose::accountSetup;
  return std::nullopt;
}

// Hidden entries are skipped, so positions in this list do not match positions in sections.
std::vector<SideMenuItem> SideMenuSnapshot::items() const {
  std::vector<SideMenuItem> out;
  for (const auto& [action, item] : sections)
    if (item) out.push_back(*item);
  return out;
}

// Each action gets a section even when its row is hidden, which keeps the section order the same
// in every state. During account setup in a build that is not a debug build, just
// contactUsViaWebsite and signOut carry an item.
SideMenuSnapshot makeSideMenuSnapshot(const SideMenuState& s) {
  const bool home = s.purpose == HamburgerMenuPurpose::homeScreen;
  SideMenuSnapshot snapshot;
  for (SideMenuAction action : allSideMenuActions()) {
    std::optional<SideMenuItem> item;
    switch (action) {
      case SideMenuAction::orgSwitcher:
      case SideMenuAction::contactUs:
      case SideMenuAction::supportThreads:
        if (home) item = row(action);
        break;
      case SideMenuAction::orgDetails:
        // An empty role equals neither value, so the row stays hidden while no membership is known
        // for the organization.
        if (home && (s.signedInUsersRoleForActiveOrg == TavrineRole::owner ||
                     s.signedInUsersRoleForActiveOrg == TavrineRole::superUser)) {
          auto vm = row(action);
          vm.additionalInfo = s.selectedOrg.name;
          item = vm;
        }
        break;
      case SideMenuAction::separator1:
        if (home) item = SideMenuSeparator{};
        break;
      case SideMenuAction::myProfile:
        if (home) {
          auto vm = row(action);
          if (s.currentUser.isAnonymous) vm.secondaryActionIconName = "icon_red_circle";
          item = vm;
        }
        break;
      case SideMenuAction::contactUsViaWebsite:
        if (!home) item = row(action);
        break;
      case SideMenuAction::reviewUs:
        if (home && s.reviewEnabled) item = row(action);
        break;
      case SideMenuAction::signOut:
        item = row(action);
        break;
      case SideMenuAction::debugArea:
        if (s.isDebugBuild) item = row(action);
        break;
      // The section exists but stays empty for every state.
      case SideMenuAction::addNewProject:
        break;
    }
    snapshot.sections.emplace_back(action, std::move(item));
  }
  return snapshot;
}

int sideMenuRowHeight(SideMenuAction action) {
  double points = action == SideMenuAction::separator1 ? 15 : 50;
  return int(std::lround(macIdiomScale(points)));
}

SideMenuActionsAdapter::SideMenuActionsAdapter(platform::rx::SchedulerPtr genericScheduler,
                                               platform::rx::SchedulerPtr networkScheduler, SideMenuSources sources,
                                               std::shared_ptr<FeatureFlagProvider> featureFlagProvider)
    : genericScheduler(std::move(genericScheduler)),
      networkScheduler(std::move(networkScheduler)),
      sources_(std::move(sources)),
      featureFlagProvider_(std::move(featureFlagProvider)) {}

void SideMenuActionsAdapter::configureBindings() {
  std::weak_ptr<SideMenuActionsAdapter> weak = weak_from_this();
  // Copied once, before anything can trigger a reload; a purpose changed after this call does not
  // reach the rows.
  state_.purpose = hamburgerMenuPurpose;
  // Subscribed ahead of the sources, because the relay keeps no past values and a source may
  // deliver as soon as it is subscribed to.
  reloadViewRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animate) {
        if (auto self = weak.lock()) self->applyRows(animate);
      })
      .disposed(*disposeBag);

  // With a source missing, reloads still work but build the rows from the state's default user,
  // organization and role.
  if (!sources_.signedInUser || !sources_.selectedOrganization || !sources_.membershipReady) return;
  // Account setup follows the user alone: waiting for an organization or memberships here could
  // hold the menu back, and none of its rows use them.
  if (hamburgerMenuPurpose == HamburgerMenuPurpose::accountSetup) {
    sources_.signedInUser->observeOn(genericScheduler)
        .subscribe([weak](const SideMenuUser& user) {
          auto self = weak.lock();
          if (!self) return;
          self->state_.currentUser = user;
          self->signedInUserNameRelay.accept(user.isAnonymous ? platform::strings::localized("title_guest")
                                                              : user.contactLabel);
          self->reloadViewRelay.accept(false);
        })
        .disposed(*disposeBag);
    return;
  }
  // Nothing arrives until all three streams have sent a value. After that a change in one of them
  // runs the handler with the latest of the others. The ready flag's value is not looked at; its
  // arrival is the signal to read the memberships again.
  platform::rx::combineLatest(*sources_.signedInUser, *sources_.selectedOrganization, *sources_.membershipReady)
      .observeOn(genericScheduler)
      .subscribe([weak](const std::tuple<SideMenuUser, SideMenuOrganization, bool>& values) {
        auto self = weak.lock();
        if (!self) return;
        const auto& [user, org, ready] = values;
        (void)ready;
        self->state_.currentUser = user;
        self->state_.selectedOrg = org;
        self->signedInUserNameRelay.accept(user.contactLabel);
        self->isSignedInUserKelmRelay.accept(user.isKelm);
        // Starts empty for each update, so the role held in the previous organization cannot carry
        // over when the new one has no matching membership. The first match wins.
        std::optional<TavrineRole> role;
        if (self->sources_.allMembershipInfo) {
          for (const auto& m : self->sources_.allMembershipInfo()) {
            if (m.organizationId == org.id) {
              role = m.role;
              break;
            }
          }
        }
        self->state_.signedInUsersRoleForActiveOrg = role;
        // Sent last, since the rows are built from the state written above.
        self->reloadViewRelay.accept(false);
      })
      .disposed(*disposeBag);
}

void SideMenuActionsAdapter::applyRows(bool animate) {
  // Both settings are read at each reload, so a changed flag shows from the next reload on;
  // without a provider the review row stays hidden.
  state_.reviewEnabled = featureFlagProvider_ && featureFlagProvider_->cachedBool(FeatureFlag::showReviewUsButton, false);
  state_.isDebugBuild = sources_.isDebugBuild && sources_.isDebugBuild();
  auto snapshot = makeSideMenuSnapshot(state_);
  // The function is copied out of the slot before the call, so replacing it meanwhile does not
  // disturb a call under way.
  if (auto apply = dataSource.get()) apply(snapshot, animate);
}

}  // namespace tavrine
