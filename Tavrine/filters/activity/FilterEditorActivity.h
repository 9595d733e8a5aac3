#pragma once
// What the activities that ask for the filter-editor window carry, and the
// one-time filters such a window makes for the filter lists of other windows.

#include <optional>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

// What the filter-editor window reads of the activity that asks for it.
struct FilterEditorRequest {
  std::optional<FilterViewModel> filterToEdit;  // none: a new filter
  bool inMemoryFilter = false;
  ViewWorkflow workflow = ViewWorkflow::createEntity;
  // "filterToEdit" was there but was no data or no filter.
  bool unreadableFilter = false;
};

// "inMemoryFilter" is false when missing or no number; "workflow" is createEntity when missing or no case.
FilterEditorRequest filterEditorRequestOf(const UserActivity& activity);
// What a filter list sends for its filter editor: the filter as JSON when there is one.
UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow);
// A one-time filter made in a filter-editor window, for the filter lists of
// other windows (a stored one reaches them through the filter provider). GUI thread.
const platform::rx::PublishRelay<EntityPayload>& inMemoryFilterCreated();

}  // namespace tavrine
