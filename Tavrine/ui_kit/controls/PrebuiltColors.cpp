/*
 * Keeps the palette as one table of hex strings whose positions are the enum's own values, so
 * turning a colour into text is an index lookup and turning text into a colour is a search for its
 * position.
 */
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"

namespace tavrine {

namespace {
// The order must follow the enum's: blue_6 has the value 38 and reads entry 38, "46A2FF".
constexpr std::array<std::string_view, prebuiltColorCount> kHex = {
    "FFED12", "FFD800", "FFCE00", "FFBA00", "FFA700", "FF9300", "FF7600", "FF6200", "FF5800", "FF3B00", "FF0000",
    "FFC3C3", "FF9595", "FF6A6A", "FF5050", "FF2C65", "FF0047", "FF0089", "FF00BA", "ED00DB", "C900ED", "B500E0",
    "CF8DFF", "A44AFF", "942BFF", "7E00FF", "4E00FF", "7462FF", "6450FF", "9081FF", "B8AFFF", "1500BC", "5200C3",
    "A7B8FF", "6A87FF", "3960FF", "1946FF", "90C7FF", "46A2FF", "1A8CFF", "0075EB", "6FD8FF", "00BAFF", "00A7E5",
    "81F0FF", "41E8FF", "00D6E8", "00B9C9", "43FFE9", "00E2C7", "00FCAE", "00D694", "00F25D", "10D100", "0CA000",
    "C4FF74", "97FF0A", "7DD900", "D4FF45", "BEF700", "EEFF26", "DDF000",
    "C2C2C7", "888888", "666666", "333333",
};
}  // namespace

const std::array<PrebuiltColors, prebuiltColorCount>& allPrebuiltColors() {
  static const auto all = [] {
    std::array<PrebuiltColors, prebuiltColorCount> a{};
    // The cast holds because the enumerators run from 0 to 65 without gaps.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<PrebuiltColors>(i);
    return a;
  }();
  return all;
}

std::string_view rawValue(PrebuiltColors color) { return kHex[static_cast<std::size_t>(color)]; }

std::optional<PrebuiltColors> prebuiltColorFromRaw(std::string_view hex) {
  for (std::size_t i = 0; i < kHex.size(); ++i)
    if (kHex[i] == hex) return static_cast<PrebuiltColors>(i);
  return std::nullopt;
}

}  // namespace tavrine
