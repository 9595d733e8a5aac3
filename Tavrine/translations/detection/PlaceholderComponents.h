#pragma once
// One placeholder found in a text, as the placeholder detectors fill it.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/translations/detection/IntRange.h"
#include "Tavrine/translations/detection/PlaceholderDataType.h"
#include "Tavrine/translations/detection/TextRange.h"
#include "Tavrine/translations/detection/Utf16Range.h"

namespace tavrine {

struct PlaceholderComponents {
  std::string placeholderText;  // the matched text
  std::string regex;            // the expression of the kind that matched
  PlaceholderDataType dataType = PlaceholderDataType::freeFormText;
  TextRange range;     // UTF-8 byte offsets in the searched text
  IntRange intRange;   // character offsets
  Utf16Range nsRange;  // UTF-16 location and length
  int order = -1;          // position number, -1 when none
  int decimalPlaces = -1;  // decimals, -1 when none
  std::string label;
  std::string originalDataTypeText;

  bool operator==(const PlaceholderComponents&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PlaceholderComponents> {
  std::size_t operator()(const tavrine::PlaceholderComponents& p) const noexcept;
};
