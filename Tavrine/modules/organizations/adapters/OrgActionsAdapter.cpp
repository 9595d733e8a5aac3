/*
 * Turns the selected organisation into four action tiles and passes the chosen action on. The
 * organisation, its actions and the data source share one mutex, which is released before a relay
 * or callback is called. The first selection and a server re-read both end in take, which
 * announces the name and asks for a reload; applySnapshot then builds the tiles. Set the data
 * source before configureBindings, since setting it starts no reload, and call syncOrganization
 * once an organisation has arrived.
 */
#include "Tavrine/modules/organizations/adapters/OrgActionsAdapter.h"

#include <algorithm>
#include <cmath>

#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

OrgActionsAdapter::OrgActionsAdapter(rx::SchedulerPtr generic, rx::Observable<OrganizationViewModel> selected,
                                     std::function<void(const OrganizationViewModel&)> save, rx::SchedulerPtr network,
                                     std::shared_ptr<OrganizationProvider2> provider)
    : genericScheduler(std::move(generic)),
      selectedOrganization(std::move(selected)),
      saveSelectedOrganization(std::move(save)),
      networkScheduler(std::move(network)),
      orgProvider(std::move(provider)) {}

// The raw action value becomes the tile's id. The billing address case leaves the switch for the
// last return, so the function also has a result after the switch.
UserActionViewModel OrgActionsAdapter::tile(OrgSettingAction action) {
  switch (action) {
    case OrgSettingAction::manageApiKeys:
      return {std::string(toRaw(action)), platform::strings::localized("title_api_keys"), "",
              "icon_project_action_api_keys"};
    case OrgSettingAction::orgSettings:
      return {std::string(toRaw(action)), platform::strings::localized("settings"), "", "icon_org_settings"};
    case OrgSettingAction::manageMembers:
      return {std::string(toRaw(action)), platform::strings::localized("title_members"), "",
              "icon_project_action_invite_member"};
    case OrgSettingAction::manageOrgAddress:
      break;
  }
  return {std::string(toRaw(action)), platform::strings::localized("title_billing_address"), "", "icon_action_billing"};
}

// Each tile is counted with one gap: tiles of 125 points step by 140, so 500 points give
// floor(3.57) = 3. The early return keeps a zero step out of the division.
int OrgActionsAdapter::tilesPerRow(double availableWidth, double tileSize) {
  const double step = std::floor(tileSize + tileSpacing);
  if (step <= 0 || availableWidth <= 0) return 1;
  return std::max(1, static_cast<int>(std::floor(availableWidth / step)));
}

void OrgActionsAdapter::take(const OrganizationViewModel& organization, bool andStore) {
  {
    platform::MutexLock lock(mutex_);
    currentOrg_ = organization;
    // The order matters: didSelectItem uses the tile's index to look up the action in this list.
    actions_ = {OrgSettingAction::manageApiKeys, OrgSettingAction::orgSettings, OrgSettingAction::manageOrgAddress,
                OrgSettingAction::manageMembers};
  }
  // Sent after the lock is released: with an immediate scheduler applySnapshot runs inside accept
  // and takes mutex_ itself.
  orgNameSubject.onNext(organization.name);
  if (andStore && saveSelectedOrganization) saveSelectedOrganization(organization);
  reloadDataRelay.accept(false);
}

void OrgActionsAdapter::configureBindings() {
  std::weak_ptr<OrgActionsAdapter> weak = weak_from_this();
  // Subscribed before the organisation, because a publish relay does not replay and the first
  // reload would be lost. The weak pointer keeps the adapter's own bag from holding the adapter
  // alive.
  disposeBag.insert(reloadDataRelay.asObservable().observeOn(genericScheduler).subscribe([weak](bool animated) {
    if (auto self = weak.lock()) self->applySnapshot(animated);
  }));
  // Only the first value: later changes of the selection do not reach an open screen.
  disposeBag.insert(selectedOrganization.observeOn(networkScheduler).take(1).subscribe(
      [weak](const OrganizationViewModel& organization) {
        if (auto self = weak.lock()) self->take(organization, false);
      }));
}

void OrgActionsAdapter::applySnapshot(bool animated) {
  std::vector<UserActionViewModel> tiles;
  DataSource sink;
  {
    platform::MutexLock lock(mutex_);
    for (auto action : actions_) tiles.push_back(tile(action));
    // Copied so that the sink runs without the lock and may call back into the adapter.
    sink = dataSource_;
  }
  if (sink) sink(tiles, animated);
}

void OrgActionsAdapter::syncOrganization() {
  DbQueryParams params;
  params.batchOfOrgIds = {currentOrg().id};
  params.resultsModification = DbQueryResultsModification::doNotModify;
  std::weak_ptr<OrgActionsAdapter> weak = weak_from_this();
  disposeBag.insert(orgProvider->fetchEntities(params, true)
                     .observeOn(networkScheduler)
                     .subscribe(
                         [weak](const std::vector<OrganizationViewModel>& list) {
                           auto self = weak.lock();
                           // An empty result keeps the current organisation. A found one is stored
                           // too, as the saved selection may now be older.
                           if (self && !list.empty()) self->take(list.front(), true);
                         },
                         [](std::exception_ptr) {}));
}

void OrgActionsAdapter::didSelectItem(int section, int item) {
  if (section != 0 || item < 0) return;
  std::optional<OrgSettingAction> chosen;
  {
    platform::MutexLock lock(mutex_);
    if (static_cast<std::size_t>(item) < actions_.size()) chosen = actions_[static_cast<std::size_t>(item)];
  }
  if (chosen) actionRelay.accept(*chosen);
}

void OrgActionsAdapter::setDataSource(DataSource dataSource) {
  platform::MutexLock lock(mutex_);
  dataSource_ = std::move(dataSource);
}

OrganizationViewModel OrgActionsAdapter::currentOrg() const {
  platform::MutexLock lock(mutex_);
  return currentOrg_;
}

std::vector<OrgSettingAction> OrgActionsAdapter::availableSettingActions() const {
  platform::MutexLock lock(mutex_);
  return actions_;
}

}  // namespace tavrine
