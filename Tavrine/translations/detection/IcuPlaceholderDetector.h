#pragma once
// The detector of ICU MessageFormat arguments: labels are the argument names,
// with "d" as the data-type text of numbers and "s" of everything else.
// Stateless; safe for concurrent use.

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/IcuPlaceholderPattern.h"

namespace tavrine {

class IcuPlaceholderDetector : public BasePlaceholderDetector<IcuPlaceholderPattern> {};

}  // namespace tavrine
