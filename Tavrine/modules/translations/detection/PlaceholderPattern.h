#pragma once
// What every placeholder pattern enumeration provides. A pattern enum has raw
// values 0..n-1 in declaration order and specialises PlaceholderPatternTraits
// with one PlaceholderKind per case, indexed by raw value. The order of the
// kinds is the order in which the detectors try them; when two kinds match the
// same range, the later one wins.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "Tavrine/modules/translations/detection/PlaceholderDataType.h"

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

template <class Pattern>
concept PlaceholderPattern = requires {
  { PlaceholderPatternTraits<Pattern>::rules } -> std::convertible_to<PlaceholderStyleRules>;
  { std::span<const PlaceholderKind>(PlaceholderPatternTraits<Pattern>::kinds) };
};

template <PlaceholderPattern Pattern>
constexpr std::span<const PlaceholderKind> placeholderKinds() {
  return PlaceholderPatternTraits<Pattern>::kinds;
}

template <PlaceholderPattern Pattern>
constexpr int toRaw(Pattern pattern) {
  return static_cast<int>(pattern);
}

template <PlaceholderPattern Pattern>
constexpr std::optional<Pattern> patternFromRaw(int raw) {
  if (raw < 0 || static_cast<std::size_t>(raw) >= placeholderKinds<Pattern>().size()) return std::nullopt;
  return static_cast<Pattern>(raw);
}

// Every case in raw-value order.
template <PlaceholderPattern Pattern>
constexpr auto allCases() {
  constexpr std::size_t n = std::size(PlaceholderPatternTraits<Pattern>::kinds);
  std::array<Pattern, n> cases{};
  for (std::size_t i = 0; i < n; ++i) cases[i] = static_cast<Pattern>(i);
  return cases;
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
