/*
 * Builds the rows of a status picker and turns taps on them into a reported choice. showStatuses
 * refills availableTranslationStatus and announces the marked row as a selection. didSelectRow
 * indexes that same list, so a tap has an effect once rows have been shown, and an index outside
 * the list is ignored. A tap on the marked row sends a deselection before the status is emitted.
 */
#include "Tavrine/modules/keyeditor/adapters/StatusListAdapter.h"

#include <algorithm>

namespace tavrine {

namespace {

CellSelection rowSelection(int row, bool selected) {
  CellSelection s;
  s.indexPath = {0, row};
  s.selected = selected;
  s.selectionStyle = SelectionStyle::programmatic;
  s.shouldScrollToSelection = false;
  return s;
}

}  // namespace

void StatusListAdapter::showStatuses(const std::vector<StatusViewModel>& statuses,
                                     const std::optional<StatusViewModel>& current) {
  std::vector<StatefulTranslationStatus> rows;
  std::optional<int> selectedRow;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const bool selected = current && statuses[i].id == current->id;
    if (selected) selectedRow = static_cast<int>(i);
    rows.push_back({statuses[i].id, statuses[i],
                    UiState{selected, workflow, UserInteractionStatus::interactionEnabled, std::nullopt, true}});
  }
  availableTranslationStatus = std::move(rows);
  // Replayed until the screen listens, so the row is drawn selected from the start.
  if (selectedRow) statusSelectionSubject.onNext(rowSelection(*selectedRow, true));
}

void StatusListAdapter::chooseNoStatus() { statusSelectionCompleteRelay.accept(StatusViewModel::emptyStatus()); }

void StatusListAdapter::didSelectRow(int row) {
  if (row < 0 || row >= numberOfRows()) return;
  // A copy, so a subscriber that refills the rows during the emissions below cannot change the
  // status being reported.
  const StatusViewModel chosen = availableTranslationStatus[static_cast<std::size_t>(row)].translationStatus;
  auto current = std::find_if(availableTranslationStatus.begin(), availableTranslationStatus.end(),
                              [](const StatefulTranslationStatus& s) { return s.state.selected; });
  // The status is emitted in both cases; the deselection just takes the mark off the row first.
  if (current != availableTranslationStatus.end() && current->id == chosen.id) didDeselectRow(row);
  statusSelectionCompleteRelay.accept(chosen);
}

void StatusListAdapter::didDeselectRow(int row) { statusSelectionSubject.onNext(rowSelection(row, false)); }

}  // namespace tavrine
