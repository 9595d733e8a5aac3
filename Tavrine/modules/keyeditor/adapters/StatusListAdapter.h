#pragma once
// The value status picker's rows: the project's statuses with the value's
// current one marked. Choosing a row (the current one too) or choosing no
// status emits on statusSelectionCompleteRelay; the screen delivers it.
// Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class StatusListAdapter {
 public:
  StatusListAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler)
      : genericScheduler(std::move(genericScheduler)), networkScheduler(std::move(networkScheduler)) {}

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::PublishRelay<StatusViewModel> statusSelectionCompleteRelay;
  const platform::rx::ReplaySubject<CellSelection> statusSelectionSubject{1};
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  std::vector<StatefulTranslationStatus> availableTranslationStatus;

  void showStatuses(const std::vector<StatusViewModel>& statuses, const std::optional<StatusViewModel>& current);
  // The empty status: the value loses its status.
  void chooseNoStatus();
  int numberOfRows() const { return static_cast<int>(availableTranslationStatus.size()); }
  static std::string reuseIdentifier(platform::ui::IndexPath) { return "StatusTableCell"; }
  void didSelectRow(int row);
  void didDeselectRow(int row);
};

}  // namespace tavrine
