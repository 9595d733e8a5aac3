/*
 * Holds the fixed data of the placeholder styles in one constant table and answers lookups by
 * scanning it. The id, key and documentation functions go through rowOf, while reading a raw
 * integer back compares it with the raw value of the rows. Decoding a stored value builds on that
 * lookup and turns a miss into an exception. The returned string views and the span point at
 * static data, so they stay valid for the whole run.
 */
#include "Tavrine/modules/translations/detection/SupportedPlaceholderPattern.h"

#include <array>
#include <stdexcept>

namespace tavrine {
namespace {

struct Row {
  SupportedPlaceholderPattern pattern;
  std::string_view id;
  std::string_view nameKey;
  std::string_view descriptionKey;
  std::string_view documentationUrl;  // empty: none
};

// The last row must stay noPattern, since rowOf falls back to it. A style added to the enum needs
// a row here and an entry in kAll, or it cannot be read back or listed.
constexpr std::array<Row, 6> kRows = {{
    {SupportedPlaceholderPattern::iosStyle, "Kd12eHIu2J7sA1Zt6u82", "title_ios_style", "placeholder_pattern_ios_style",
     "https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/Strings/Articles/"
     "formatSpecifiers.html"},
    {SupportedPlaceholderPattern::androidStyle, "uZ5TGHAW04OVJBqEbCUW", "title_android_style",
     "placeholder_pattern_android_style",
     "https://developer.android.com/guide/topics/resources/string-resource#formatting-strings"},
    {SupportedPlaceholderPattern::tavrineStyle, "i8Sz6RYPIT8f9FJzkJxX", "title_tavrine_style",
     "placeholder_pattern_tavrine_style", "https://help.tavrine.app/placeholders"},
    {SupportedPlaceholderPattern::printfStyle, "FErJboXZAm1RrsvODS5U", "title_printf_style",
     "placeholder_pattern_printf_style", "https://en.wikipedia.org/wiki/Printf_format_string"},
    {SupportedPlaceholderPattern::icuStyle, "zdJ1KHwgmkbNCViSJZiH", "title_icu_style", "placeholder_pattern_icu_style",
     "https://unicode-org.github.io/icu/userguide/format_parse/messages/"},
    {SupportedPlaceholderPattern::noPattern, "tdEiKuIhh4qHLI9nOZ2k", "title_no_placeholder_pattern",
     "placeholder_pattern_none", ""},
}};

constexpr std::array<SupportedPlaceholderPattern, 6> kAll = {
    SupportedPlaceholderPattern::iosStyle,    SupportedPlaceholderPattern::androidStyle,
    SupportedPlaceholderPattern::tavrineStyle, SupportedPlaceholderPattern::printfStyle,
    SupportedPlaceholderPattern::icuStyle,    SupportedPlaceholderPattern::noPattern,
};

const Row& rowOf(SupportedPlaceholderPattern pattern) {
  for (const Row& row : kRows) {
    if (row.pattern == pattern) return row;
  }
  return kRows.back();  // unreachable for a valid case
}

}  // namespace

std::span<const SupportedPlaceholderPattern> allSupportedPlaceholderPatterns() { return kAll; }

// Raw values have gaps (0, 3, 40, 66, 75, 98), so a range check and a cast would not do: 4 matches
// no row and gives nothing.
std::optional<SupportedPlaceholderPattern> supportedPlaceholderPatternFromRaw(int raw) {
  for (const Row& row : kRows) {
    if (toRaw(row.pattern) == raw) return row.pattern;
  }
  return std::nullopt;
}

SupportedPlaceholderPattern decodeSupportedPlaceholderPattern(long long stored) {
  // The range is checked before narrowing to int, because 4294967299 would otherwise wrap to 3 and
  // read as printfStyle. A style with a raw value above 98 needs this bound raised.
  if (stored >= 0 && stored <= 98) {
    if (auto pattern = supportedPlaceholderPatternFromRaw(static_cast<int>(stored))) return *pattern;
  }
  throw std::invalid_argument("unknown placeholder style " + std::to_string(stored));
}

std::string_view id(SupportedPlaceholderPattern pattern) { return rowOf(pattern).id; }
std::string_view nameKey(SupportedPlaceholderPattern pattern) { return rowOf(pattern).nameKey; }
std::string_view descriptionKey(SupportedPlaceholderPattern pattern) { return rowOf(pattern).descriptionKey; }

std::optional<std::string> documentationUrl(SupportedPlaceholderPattern pattern) {
  const Row& row = rowOf(pattern);
  if (row.documentationUrl.empty()) return std::nullopt;
  return std::string(row.documentationUrl);
}

}  // namespace tavrine
