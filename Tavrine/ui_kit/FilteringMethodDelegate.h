#pragma once
// Requests of the two-choice radio control of filter-composing lists.

#include "Tavrine/shared/coded/FilteringMethod.h"

namespace tavrine {

class FilteringMethodDelegate {
 public:
  virtual ~FilteringMethodDelegate() = default;
  virtual void didSelectFilteringMethod(FilteringMethod method) = 0;
  virtual void didClearFilteringMethod() = 0;
};

}  // namespace tavrine
