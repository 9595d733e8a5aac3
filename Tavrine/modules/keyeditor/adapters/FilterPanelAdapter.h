#pragma once
// What the adapters of the key editor's filter panels share: the relays their
// screen binds (sections to clear, selections to show or to restore once the
// rows are there, the date to ask for and to show, reloads and automatic
// applies), the schedulers and services the member rows come from, the one
// lock of the form, and the date row.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// The members of a project, again whenever they change: the member provider's stream.
using ProjectMembersStream = std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(
    const std::string& projectId, const std::string& organizationId)>;

// A panel's date as its row shows it ("" for none).
std::string filterDateText(const std::optional<platform::docdb::Timestamp>& date);
// The row that shows the date and opens the date picker.
DropdownViewModel filterDateRow(const std::optional<platform::docdb::Timestamp>& date);

// A row of a panel: its section and its place in it.
template <class Section>
struct FilterPanelIndexPath {
  Section section = Section{};
  int item = 0;
  friend bool operator==(const FilterPanelIndexPath&, const FilterPanelIndexPath&) = default;
};

// The section of a raw value, none outside the panel's `count` sections.
template <class Section, int count>
std::optional<Section> filterPanelSection(int raw) {
  if (raw < 0 || raw >= count) return std::nullopt;
  return static_cast<Section>(raw);
}

template <class Section, class IndexPath>
class FilterPanelAdapter {
 public:
  // Out, to the screen.
  const platform::rx::PublishRelay<std::vector<Section>> clearSectionsRelay;
  const platform::rx::PublishRelay<std::pair<IndexPath, bool>> cellSelectionRelay;
  const platform::rx::PublishRelay<bool> autoApplyFilter;
  const platform::rx::PublishRelay<std::pair<IndexPath, std::string>> updateSelectedDateRelay;
  const platform::rx::PublishRelay<std::optional<platform::docdb::Timestamp>> didIndicateToSelectDate;
  const platform::rx::PublishRelay<bool> reloadMainView;
  const platform::rx::PublishRelay<IndexPath> restoreInitialSelections;

 protected:
  FilterPanelAdapter(platform::rx::SchedulerPtr genericSerialScheduler, platform::rx::SchedulerPtr networkScheduler,
                     std::shared_ptr<const UserSettingsProvider> userSettingsProvider, ProjectMembersStream projectMembers)
      : genericSerialScheduler_(std::move(genericSerialScheduler)),
        networkScheduler_(std::move(networkScheduler)),
        userSettingsProvider_(std::move(userSettingsProvider)),
        projectMembersStream_(std::move(projectMembers)) {}

  platform::rx::SchedulerPtr genericSerialScheduler_;
  platform::rx::SchedulerPtr networkScheduler_;
  std::shared_ptr<const UserSettingsProvider> userSettingsProvider_;
  ProjectMembersStream projectMembersStream_;
  // Guards the form of the panel and its rows. Recursive (a holder calls back into
  // itself): clang 14's lock analysis cannot express one, so what it guards stays unchecked.
  mutable std::recursive_mutex mutex_;
};

}  // namespace tavrine
