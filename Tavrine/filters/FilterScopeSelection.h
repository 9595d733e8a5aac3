#pragma once
// A method row of a filter editor: the method, whether it is the chosen one,
// what it filters and the words of the subject the row's sentence describes.
// Plain value, no Qt.

#include <string>

#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/HashCombine.h"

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

// A method row is a list item of the filter panels.
template <>
struct std::hash<tavrine::FilterScopeSelectionViewModel> {
  std::size_t operator()(const tavrine::FilterScopeSelectionViewModel& m) const {
    std::size_t seed = 0;
    tavrine::hashCombine(seed, m.filteringMethod);
    tavrine::hashCombine(seed, m.isSelected);
    tavrine::hashCombine(seed, m.shouldShowCellSeparator);
    tavrine::hashCombine(seed, m.allowsSelection);
    tavrine::hashCombine(seed, m.applyFilteringOn);
    tavrine::hashCombine(seed, m.filteringSubjectDescriber);
    return seed;
  }
};
