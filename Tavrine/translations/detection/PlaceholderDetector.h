#pragma once
// Finds the placeholders of one style in a text.

#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/PlaceholderComponents.h"
#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

template <PlaceholderPattern P>
class PlaceholderDetector {
 public:
  using Pattern = P;
  virtual ~PlaceholderDetector() = default;

  // The placeholders of the text, sorted by start, last first, no two
  // overlapping. Never fails; problems go to standard output.
  virtual std::vector<PlaceholderComponents> detectPlaceholders(std::string_view text) const = 0;
};

}  // namespace tavrine
