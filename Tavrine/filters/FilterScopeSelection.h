#pragma once
// A method row of a filter editor: the method, whether it is the chosen one,
// what it filters and the words of the subject the row's sentence describes.
// Plain value, no Qt.

#include <string>

#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/shared/coded/FilteringMethod.h"

namespace tavrine {

struct FilterScopeSelectionViewModel {
  FilteringMethod filteringMethod = FilteringMethod::none;
  bool isSelected = false;
  bool shouldShowCellSeparator = false;
  bool allowsSelection = true;
  ApplyFilteringOn applyFilteringOn = ApplyFilteringOn::translationValue;
  std::string filteringSubjectDescriber;
  friend bool operator==(const FilterScopeSelectionViewModel&, const FilterScopeSelectionViewModel&) = default;
};

}  // namespace tavrine
