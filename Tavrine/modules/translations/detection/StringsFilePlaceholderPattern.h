/*
 * Pairs each strings-file pattern case with its regex and data type. Detectors reach an entry of
 * kinds through the raw value of its case, so a new case has to be added at the same position in
 * the enum, the coded table and kinds.
 */
#pragma once
// Native placeholders of Apple strings files (%@, %1$@, %lu, %.2f, ...).
// Case-sensitive.

#include "Tavrine/modules/translations/detection/PlaceholderPattern.h"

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
struct CodedEnumTable<StringsFilePlaceholderPattern> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<StringsFilePlaceholderPattern, int>, 7> cases{{
      {StringsFilePlaceholderPattern::orderedString, 0},
      {StringsFilePlaceholderPattern::unorderedString, 1},
      {StringsFilePlaceholderPattern::orderedInteger, 2},
      {StringsFilePlaceholderPattern::unorderedInteger, 3},
      {StringsFilePlaceholderPattern::unorderedFloatWithDecimals, 4},
      {StringsFilePlaceholderPattern::orderedFloatWithDecimals, 5},
      {StringsFilePlaceholderPattern::unorderedFloat, 6},
  }};
};

template <>
struct PlaceholderPatternTraits<StringsFilePlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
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
