#pragma once
// What the filter-editor window reads of the activity that asks for it, and
// the activity a filter list sends.

#include <optional>

#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"

namespace tavrine {

struct FilterEditorRequest {
  std::optional<FilterViewModel> filterToEdit;  // none: a new filter
  bool inMemoryFilter = false;
  ViewWorkflow workflow = ViewWorkflow::createEntity;
  // "filterToEdit" was there but was no data or no filter.
  bool unreadableFilter = false;
};

// "inMemoryFilter" is false when missing or no number; "workflow" is createEntity when missing or no case.
FilterEditorRequest filterEditorRequestOf(const UserActivity& activity);
UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow);

}  // namespace tavrine
