#pragma once
// How a file format writes plurals and placeholders. Stored and coded as its
// raw value; each handling has a fixed id, a display name, a localized
// explanation, a documentation page and the placeholder styles that fit it.
// Importers tell json and icu apart; every other style means one plain
// value per key and language.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedPluralHandling { iosStrings, iosStringsDict, xcodeStringCatalog, android, json, icu, po, none };

template <>
struct CodedEnumTable<SupportedPluralHandling> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedPluralHandling, std::int64_t>, 8> cases{{
      {SupportedPluralHandling::iosStrings, 76, "3vq2KdanFJVQaUHHaIXC"},
      {SupportedPluralHandling::iosStringsDict, 48, "1syh96LDOuG3GKfHLfIK"},
      {SupportedPluralHandling::xcodeStringCatalog, 81, "3EFNSAQ6GHaXZptByOoX"},
      {SupportedPluralHandling::android, 6, "ILutUxAFa7hxchFbijF3"},
      {SupportedPluralHandling::json, 15, "MWrM08e9QzY8XspqpkE2"},
      {SupportedPluralHandling::icu, 29, "8Eo669RLt220duyTVWTN"},
      {SupportedPluralHandling::po, 52, "JVHXbYNtgvCLeIE6ELEx"},
      {SupportedPluralHandling::none, 0, "1wlsUU6FxYtT5izQrOmZ"},
  }};
};

// "iOS Strings" and the like; for none the localized "common_none" with a capital first letter.
std::string name(SupportedPluralHandling handling);
std::string description(SupportedPluralHandling handling);
std::optional<std::string> documentationUrl(SupportedPluralHandling handling);
std::vector<SupportedPlaceholderPattern> placeholderPatterns(SupportedPluralHandling handling);

}  // namespace tavrine
