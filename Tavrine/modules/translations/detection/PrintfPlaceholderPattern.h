/*
 * Pairs each printf pattern case with the regex and data type that detectors use to recognise it.
 * The raw value of a case is its index into kinds, so the enum, the coded table and kinds must
 * keep the same order and length.
 */
#pragma once
// Native printf placeholders (%s, %1$s, %d, %.2f, ...), also used for gettext
// PO files. Case-sensitive.

#include "Tavrine/modules/translations/detection/PlaceholderPattern.h"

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
struct CodedEnumTable<PrintfPlaceholderPattern> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<PrintfPlaceholderPattern, int>, 7> cases{{
      {PrintfPlaceholderPattern::orderedString, 0},
      {PrintfPlaceholderPattern::unorderedString, 1},
      {PrintfPlaceholderPattern::orderedInteger, 2},
      {PrintfPlaceholderPattern::unorderedInteger, 3},
      {PrintfPlaceholderPattern::unorderedFloatWithDecimals, 4},
      {PrintfPlaceholderPattern::orderedFloatWithDecimals, 5},
      {PrintfPlaceholderPattern::unorderedFloat, 6},
  }};
};

template <>
struct PlaceholderPatternTraits<PrintfPlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
  // Ordered forms need digits and a dollar sign right after the percent sign, while the unordered
  // decimal form needs the dot there: %.2f matches entry 4 and %1$.2f entry 5. Integers take at
  // most one l, so %ld matches entry 3.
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
