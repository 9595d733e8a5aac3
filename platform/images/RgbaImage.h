#pragma once
// A plain bitmap: 8-bit RGBA, straight (not premultiplied) alpha, rows from
// top to bottom without padding.

#include <cstdint>
#include <vector>

namespace platform::images {

using Bytes = std::vector<std::uint8_t>;

struct RgbaImage {
  int width = 0;
  int height = 0;
  Bytes pixels{};  // width * height * 4 bytes
  // Whether the bitmap carries an alpha channel (PNG with alpha or a
  // transparent colour, WebP with alpha, rendered documents); a JPEG never does.
  bool hasAlphaChannel = false;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool operator==(const RgbaImage&) const = default;

  // A width x height image filled with one colour.
  static RgbaImage filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
  // The pixel at (x, y) as 0xRRGGBBAA.
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t rgba);
};

// True when some pixel is not fully opaque.
bool hasTransparentPixels(const RgbaImage& image);

}  // namespace platform::images
