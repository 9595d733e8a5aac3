#pragma once
// The method rows of the filter panels: a radio row naming a filter method, in the
// sentence of its subject where the method reads as one. GUI thread.

#include <memory>
#include <string>

#include "Tavrine/filters/FilterScopeSelection.h"

namespace tavrine {

class RadioButtonCCell;

// A method row of a filter panel reports the method and what it filters.
class FilteringScopeSelectionDelegate {
 public:
  virtual ~FilteringScopeSelectionDelegate() = default;
  virtual void didSelectFilteringScope(FilteringMethod method, ApplyFilteringOn on) = 0;
};

// The text of a filter method row: the sentence with the subject for the have/is/allow
// methods, else the method's title.
std::string filterScopeText(const FilterScopeSelectionViewModel& model);

// Fills `cell` as the method row of `model`; a tap (while the row allows selection)
// selects it and reports the method to `delegate`.
void configureFilterMethodRow(RadioButtonCCell& cell, const FilterScopeSelectionViewModel& model,
                              std::weak_ptr<FilteringScopeSelectionDelegate> delegate);

}  // namespace tavrine
