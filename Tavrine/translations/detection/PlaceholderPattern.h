#pragma once
// What every placeholder pattern enumeration provides. A pattern enum has raw
// values 0..n-1 in declaration order (a CodedEnumTable with all cases) and
// specialises PlaceholderPatternTraits with one PlaceholderKind per case,
// indexed by raw value. The order of the
// kinds is the order in which the detectors try them; when two kinds match the
// same range, the later one wins.

#include <cstddef>
#include <span>
#include <string_view>

#include "Tavrine/translations/detection/PlaceholderDataType.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// How a detector reads the parts of a matched placeholder.
enum class PlaceholderStyleRules {
  tavrine,  // the bracketed own style: position, decimals, label, data-type text
  native,   // strings-file, printf, Android: position and decimals only
  icu,      // MessageFormat arguments: label from the argument name
};

struct PlaceholderKind {
  std::string_view regex;
  PlaceholderDataType dataType = PlaceholderDataType::freeFormText;
  // Finds the data-type part inside a match; empty for styles without one.
  std::string_view dataTypeRegex;
};

template <class Pattern>
struct PlaceholderPatternTraits;  // specialised beside each pattern enum

// The case table of the native printf-like pattern enums (strings files,
// printf, Android), which share their seven cases and raw values: a pattern
// enum with these cases derives its CodedEnumTable from this one.
template <class Pattern>
struct PrintfLikeCases {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<Pattern, int>, 7> cases{{
      {Pattern::orderedString, 0},
      {Pattern::unorderedString, 1},
      {Pattern::orderedInteger, 2},
      {Pattern::unorderedInteger, 3},
      {Pattern::unorderedFloatWithDecimals, 4},
      {Pattern::orderedFloatWithDecimals, 5},
      {Pattern::unorderedFloat, 6},
  }};
};

template <class Pattern>
concept PlaceholderPattern = CodedEnum<Pattern> && requires {
  { PlaceholderPatternTraits<Pattern>::rules } -> std::convertible_to<PlaceholderStyleRules>;
  { std::span<const PlaceholderKind>(PlaceholderPatternTraits<Pattern>::kinds) };
};

template <PlaceholderPattern Pattern>
constexpr std::span<const PlaceholderKind> placeholderKinds() {
  return PlaceholderPatternTraits<Pattern>::kinds;
}

template <PlaceholderPattern Pattern>
constexpr std::string_view regex(Pattern pattern) {
  return placeholderKinds<Pattern>()[static_cast<std::size_t>(pattern)].regex;
}

template <PlaceholderPattern Pattern>
constexpr PlaceholderDataType dataType(Pattern pattern) {
  return placeholderKinds<Pattern>()[static_cast<std::size_t>(pattern)].dataType;
}

}  // namespace tavrine
