#pragma once
// What a generated avatar is drawn from: one colour index per cell, row by
// row from the top-left, the three colours, the picture size and cell edge.

#include <array>
#include <cstdint>
#include <vector>

namespace tavrine {

struct RgbaColor {
  double red = 0, green = 0, blue = 0, alpha = 1;  // 0 ... 1
  friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

struct TavrineAvatarSeed {
  std::vector<std::uint8_t> map;       // 0, 1 or 2 per cell
  std::array<RgbaColor, 3> colors{};   // for indices 0, 1, 2
  double width = 48, height = 48;      // points
  double scale = 8;                    // edge of one cell in points
};

}  // namespace tavrine
