#pragma once
// The fixed palette that statuses and tags take their colour from: 66 colours, each
// kept as six upper-case hex digits (RRGGBB, no "#").

#include <array>
#include <optional>
#include <string_view>

namespace tavrine {

enum class PrebuiltColors : int {
  yellow_1, yellow_2, yellow_3, yellow_4, yellow_5, yellow_6, yellow_7, yellow_8, yellow_9, yellow_10, yellow_11,
  pink_1, pink_2, pink_3, pink_4, pink_5, pink_6, pink_7, pink_8, pink_9, pink_10, pink_11,
  purple_1, purple_2, purple_3, purple_4, purple_5, purple_6, purple_7, purple_8, purple_9, purple_10, purple_11,
  blue_1, blue_2, blue_3, blue_4, blue_5, blue_6, blue_7, blue_8, blue_9, blue_10, blue_11,
  teal_1, teal_2, teal_3, teal_4, teal_5, teal_6, teal_7, teal_8, teal_9, teal_10, teal_11,
  green_1, green_2, green_3, green_4, green_5, green_6, green_7,
  gray_1, gray_2, gray_3, gray_4,
};

inline constexpr std::size_t prebuiltColorCount = 66;
// In palette order.
const std::array<PrebuiltColors, prebuiltColorCount>& allPrebuiltColors();
std::string_view rawValue(PrebuiltColors color);
// Exact, case-sensitive: "46a2ff" is no palette colour.
std::optional<PrebuiltColors> prebuiltColorFromRaw(std::string_view hex);

}  // namespace tavrine
