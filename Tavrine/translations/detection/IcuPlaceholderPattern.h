/*
 * Ties four ICU argument forms to the expressions that find them and to their data types, in the
 * shape that the PlaceholderPattern concept asks for.
 */
#pragma once
// ICU MessageFormat arguments ({name}, {count, number}, {d, date, short}, ...).
// Case-sensitive. Dates and times carry free-form text; numbers carry integer
// whatever their skeleton.

#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

// The raw value is also the index into kinds, so a new case takes the same position in the enum,
// in cases and in kinds.
enum class IcuPlaceholderPattern : int {
  unorderedString = 0,
  labeledUnorderedNumber = 1,
  labeledUnorderedDate = 2,
  labeledUnorderedTime = 3,
};

template <>
struct CodedEnumTable<IcuPlaceholderPattern> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<IcuPlaceholderPattern, int>, 4> cases{{
      {IcuPlaceholderPattern::unorderedString, 0},
      {IcuPlaceholderPattern::labeledUnorderedNumber, 1},
      {IcuPlaceholderPattern::labeledUnorderedDate, 2},
      {IcuPlaceholderPattern::labeledUnorderedTime, 3},
  }};
};

template <>
struct PlaceholderPatternTraits<IcuPlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::icu;
  // [[:graph:]]+ takes commas and braces too, so {count,number} fits the first kind as well as the
  // number kind; with a space after the comma only the number kind fits.
  static constexpr PlaceholderKind kinds[] = {
      {R"(\{\s*[[:graph:]]+\s*\})", T::freeFormText, {}},
      {R"(\{\s*[[:graph:]]+\s*,(?:\s*number\s*|\s*number\s*,\s*::.+)\})", T::integer, {}},
      {R"(\{\s*[[:graph:]]+\s*,(?:\s*date\s*|\s*date\s*,\s*(?:short|medium|long|full|::.+))\})", T::freeFormText, {}},
      {R"(\{\s*[[:graph:]]+\s*,(?:\s*time\s*|\s*time\s*,\s*(?:short|medium|long|full|::.+))\})", T::freeFormText, {}},
  };
};

}  // namespace tavrine
