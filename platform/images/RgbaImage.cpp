/*
 * Fills, reads and writes bitmaps through one layout: pixel (x, y) starts at byte (y * width + x)
 * * 4, in the order R, G, B, A.
 */
#include "platform/images/RgbaImage.h"

#include <cstddef>

namespace platform::images {

RgbaImage RgbaImage::filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  // An opaque fill counts as having no alpha channel.
  image.hasAlphaChannel = a != 255;
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = a;
  }
  return image;
}

// x and y must lie inside the image, as they index pixels directly. At width 4, pixel (1, 2)
// starts at byte 36.
std::uint32_t RgbaImage::pixel(int x, int y) const {
  const auto* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Leaves hasAlphaChannel as it was, even when the new alpha is below 255.
void RgbaImage::setPixel(int x, int y, std::uint32_t rgba) {
  auto* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = rgba >> 24;
  p[1] = (rgba >> 16) & 0xff;
  p[2] = (rgba >> 8) & 0xff;
  p[3] = rgba & 0xff;
}

bool hasTransparentPixels(const RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return true;
  }
  return false;
}

}  // namespace platform::images
