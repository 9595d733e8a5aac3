#pragma once
// Native placeholders of Android string resources (%1$s, %d, %.2f, ...).
// Case-sensitive; %S, %x and %1$f are plain text in this format.

#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/PlaceholderComponents.h"
#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

enum class AndroidStringsXmlPlaceholderPattern : int {
  orderedString = 0,
  unorderedString = 1,
  orderedInteger = 2,
  unorderedInteger = 3,
  unorderedFloatWithDecimals = 4,
  orderedFloatWithDecimals = 5,
  unorderedFloat = 6,
};

template <>
struct CodedEnumTable<AndroidStringsXmlPlaceholderPattern> : PrintfLikeCases<AndroidStringsXmlPlaceholderPattern> {};

template <>
struct PlaceholderPatternTraits<AndroidStringsXmlPlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
  static constexpr PlaceholderKind kinds[] = {
      {R"(\%\d+\$s)", T::freeFormText, {}},
      {R"(\%s)", T::freeFormText, {}},
      {R"(\%\d+\$(?:d|D))", T::integer, {}},
      {R"(\%(?:d|D))", T::integer, {}},
      {R"(\%\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%\d+\$\.\d+f)", T::floatingPointNumber, {}},
      {R"(\%f)", T::floatingPointNumber, {}},
  };
};

// Last first, as the other detectors give them.
std::vector<PlaceholderComponents> detectAndroidStylePlaceholders(std::string_view text);

}  // namespace tavrine
