#pragma once
// The placeholder styles a project or an import/export file can use. Stored
// everywhere (export templates among them) as the raw value, one integer;
// decodeRaw refuses any other integer. identity() is the fixed 20-character id.

#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedPlaceholderPattern : int {
  iosStyle = 98,
  androidStyle = 66,
  tavrineStyle = 75,
  printfStyle = 3,
  icuStyle = 40,
  noPattern = 0,
};

template <>
struct CodedEnumTable<SupportedPlaceholderPattern> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedPlaceholderPattern, int>, 6> cases{{
      {SupportedPlaceholderPattern::iosStyle, 98, "Kd12eHIu2J7sA1Zt6u82"},
      {SupportedPlaceholderPattern::androidStyle, 66, "uZ5TGHAW04OVJBqEbCUW"},
      {SupportedPlaceholderPattern::tavrineStyle, 75, "i8Sz6RYPIT8f9FJzkJxX"},
      {SupportedPlaceholderPattern::printfStyle, 3, "FErJboXZAm1RrsvODS5U"},
      {SupportedPlaceholderPattern::icuStyle, 40, "zdJ1KHwgmkbNCViSJZiH"},
      {SupportedPlaceholderPattern::noPattern, 0, "tdEiKuIhh4qHLI9nOZ2k"},
  }};
};

// Keys of the title and the description in the main string table.
std::string_view nameKey(SupportedPlaceholderPattern pattern);
std::string_view descriptionKey(SupportedPlaceholderPattern pattern);
// The localized title and description, as the option lists show them.
std::string name(SupportedPlaceholderPattern pattern);
std::string description(SupportedPlaceholderPattern pattern);
// The documentation page of the style; none for noPattern.
std::optional<std::string> documentationUrl(SupportedPlaceholderPattern pattern);

}  // namespace tavrine
