/*
 * Defines the seven printf kinds and, for each, its expression and data type. The raw value of a
 * kind is its row in the kinds array, so both must keep the same order.
 */
#pragma once
// Native printf placeholders (%s, %1$s, %d, %.2f, ...), also used for gettext
// PO files. Case-sensitive.

#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

enum class PrintfPlaceholderPattern : int {
  orderedString = 0,
  unorderedString = 1,
  orderedInteger = 2,
  unorderedInteger = 3,
  unorderedFloatWithDecimals = 4,
  orderedFloatWithDecimals = 5,
  unorderedFloat = 6,
};

template <>
struct CodedEnumTable<PrintfPlaceholderPattern> : PrintfLikeCases<PrintfPlaceholderPattern> {};

template <>
struct PlaceholderPatternTraits<PrintfPlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
  // Unordered rows want the type right after the percent sign, so %1$s matches the first row and
  // not also the second. The last field, the data-type expression, stays empty in this style.
  static constexpr PlaceholderKind kinds[] = {
      {R"(\%\d+\$s)", T::freeFormText, {}},
      {R"(\%s)", T::freeFormText, {}},
      {R"(\%\d+\$l?(?:i|d|u|I|D|U))", T::integer, {}},
      {R"(\%l?(?:i|d|u|I|D|U))", T::integer, {}},
      {R"(\%\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%\d+\$\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%f)", T::floatingPointNumber, {}},
  };
};

}  // namespace tavrine
