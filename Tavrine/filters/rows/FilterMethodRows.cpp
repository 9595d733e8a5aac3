/*
 * Words one radio row for a filter method and wires its tap. configureFilterMethodRow takes the
 * label from filterScopeText, then gives the cell a callback that passes the method and its target
 * to a weakly held delegate.
 */
#include "Tavrine/filters/rows/FilterMethodRows.h"

#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"

namespace tavrine {

std::string filterScopeText(const FilterScopeSelectionViewModel& model) {
  switch (model.filteringMethod) {
    case FilteringMethod::doesHave:
    case FilteringMethod::doesNotHave:
    case FilteringMethod::is:
    case FilteringMethod::isNot:
    case FilteringMethod::allows:
    case FilteringMethod::doesNotAllow: return filter_words::phrase(model.filteringSubjectDescriber, model.filteringMethod);
    default: return localizedTitle(model.filteringMethod);
  }
}

void configureFilterMethodRow(RadioButtonCCell& cell, const FilterScopeSelectionViewModel& model,
                              std::weak_ptr<FilteringScopeSelectionDelegate> delegate) {
  // The callback copies the method and its target out of the model, so it does not depend on the
  // model's lifetime. Once the delegate is gone, lock() yields null and a tap reports nothing.
  cell.configureTappable(filterScopeText(model), model.isSelected, model.shouldShowCellSeparator, model.allowsSelection,
                         [method = model.filteringMethod, on = model.applyFilteringOn, delegate = std::move(delegate)] {
                           if (auto d = delegate.lock()) d->didSelectFilteringScope(method, on);
                         });
}

}  // namespace tavrine
