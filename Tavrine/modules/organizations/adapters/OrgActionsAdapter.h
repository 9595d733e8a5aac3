#pragma once
// The logic of the organisation actions screen: the tiles of the selected
// organisation's actions (API keys, settings, billing address, for every
// user), the title, and the sync that re-reads the organisation from the
// server. The selected organisation is read once, when the bindings are set
// up. Threads: the organisation arrives and is kept on networkScheduler;
// tiles are rebuilt on genericScheduler. Create with std::make_shared.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/shared/coded/OrgSettingAction.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class OrganizationProvider2;

class OrgActionsAdapter : public std::enable_shared_from_this<OrgActionsAdapter> {
 public:
  // The screen's data source: the tiles of the one section, and whether to animate.
  using DataSource = std::function<void(const std::vector<UserActionViewModel>& tiles, bool animated)>;

  OrgActionsAdapter(platform::rx::SchedulerPtr genericScheduler,
                    platform::rx::Observable<OrganizationViewModel> selectedOrganization,
                    std::function<void(const OrganizationViewModel&)> saveSelectedOrganization,
                    platform::rx::SchedulerPtr networkScheduler, std::shared_ptr<OrganizationProvider2> orgProvider);

  void configureBindings();
  void applySnapshot(bool animated);
  // Re-reads the current organisation from the server; a failed read changes nothing.
  void syncOrganization();
  // A tile of the one section was chosen; other sections and indexes are ignored.
  void didSelectItem(int section, int item);
  void setDataSource(DataSource dataSource);

  OrganizationViewModel currentOrg() const;
  std::vector<OrgSettingAction> availableSettingActions() const;
  static UserActionViewModel tile(OrgSettingAction action);
  // Tiles in a row of the given width: tiles of `tileSize` points with 15
  // points between them, at least one.
  static int tilesPerRow(double availableWidth, double tileSize);
  static constexpr double tileSpacing = 15;

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::Observable<OrganizationViewModel> selectedOrganization;
  const std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<OrganizationProvider2> orgProvider;

  const platform::rx::PublishRelay<OrgSettingAction> actionRelay;
  const platform::rx::PublishSubject<std::string> orgNameSubject;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  platform::rx::DisposeBag disposeBag;

 private:
  void take(const OrganizationViewModel& organization, bool andStore);

  mutable platform::Mutex mutex_;
  OrganizationViewModel currentOrg_ GUARDED_BY(mutex_) = OrganizationViewModel::initEmpty();
  std::vector<OrgSettingAction> actions_ GUARDED_BY(mutex_);
  DataSource dataSource_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
