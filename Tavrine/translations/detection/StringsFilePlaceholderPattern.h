/*
 * Defines the seven kinds of the strings-file style with their expressions and data types. The raw
 * value of a kind is its row in the kinds array, so a reordered row would give a kind the wrong
 * expression.
 */
#pragma once
// Native placeholders of Apple strings files (%@, %1$@, %lu, %.2f, ...).
// Case-sensitive.

#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

enum class StringsFilePlaceholderPattern : int {
  orderedString = 0,
  unorderedString = 1,
  orderedInteger = 2,
  unorderedInteger = 3,
  unorderedFloatWithDecimals = 4,
  orderedFloatWithDecimals = 5,
  unorderedFloat = 6,
};

template <>
struct CodedEnumTable<StringsFilePlaceholderPattern> : PrintfLikeCases<StringsFilePlaceholderPattern> {};

template <>
struct PlaceholderPatternTraits<StringsFilePlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
  // Text is written with @ here. The optional l lets %lu and %1$ld through as integers, and the
  // float rows with decimals need digits after the point, as in %.2f.
  static constexpr PlaceholderKind kinds[] = {
      {R"(\%\d+\$@)", T::freeFormText, {}},
      {R"(\%@)", T::freeFormText, {}},
      {R"(\%\d+\$l?(?:i|d|D|u|U))", T::integer, {}},
      {R"(\%l?(?:i|d|D|u|U))", T::integer, {}},
      {R"(\%\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%\d+\$\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%f)", T::floatingPointNumber, {}},
  };
};

}  // namespace tavrine
