/*
 * Reads a region's flag from the system's image folder and cuts images to rounded outlines. A code
 * is checked and lowercased into a file name, and the file's bytes go to the image codec. Styling
 * only picks a radius; the clipping then scales the alpha of corner pixels by how much of each
 * lies inside.
 */
#include "platform/flags/FlagImages.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images/ImageCodecImpl.h"

namespace platform::flags {

namespace {

constexpr const char* kPackageFolder = "/usr/share/iso-flags-png-320x240";

// How much of the pixel (x, y) lies inside the rounded rectangle, sampled 4 x 4.
double coverage(int x, int y, double width, double height, double radius) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875.
      const double px = x + (sx + 0.5) / 4;
      const double py = y + (sy + 0.5) / 4;
      // The nearest point of the inner rectangle that the corner arcs are centred on; a sample
      // counts when it is within `radius` of it. With radius 30, pixel (0, 0) has its closest
      // sample about 41 away, so its coverage is 0.
      const double cx = std::clamp(px, radius, width - radius);
      const double cy = std::clamp(py, radius, height - radius);
      const double dx = px - cx;
      const double dy = py - cy;
      if (dx * dx + dy * dy <= radius * radius) ++inside;
    }
  }
  return inside / 16.0;
}

}  // namespace

std::optional<images::RgbaImage> flagImage(std::string_view code) {
  // Letters only, so the code cannot bring a slash or dot into the path.
  if (code.size() != 2 || !std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      })) {
    return std::nullopt;
  }
  std::string name;
  for (const char c : code) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // Appended, not concatenated: GCC 12 at -O2 takes `string(a) + "/" + b` for
  // an out-of-bounds copy (a false -Warray-bounds) once more headers precede it.
  std::string path(kPackageFolder);
  path.append("/").append(name).append(".png");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const images::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  return images::ImageCodecImpl().decode(bytes);
}

images::RgbaImage styledImage(const images::RgbaImage& image, FlagStyle style) {
  // A 320 x 240 image has a shorter side of 240, so roundedRect cuts with radius 30.
  const double shorter = std::min(image.width, image.height);
  switch (style) {
    case FlagStyle::roundedRect: return clippedToRoundedRect(image, shorter / 8);
    case FlagStyle::circle: return clippedToRoundedRect(image, shorter / 2);
    case FlagStyle::plain:
    case FlagStyle::square: return image;
  }
  return image;
}

images::RgbaImage clippedToRoundedRect(const images::RgbaImage& image, double radius) {
  images::RgbaImage out = image;
  if (image.isEmpty()) return out;
  // At most half the shorter side, which also keeps the lower bound of each clamp in coverage()
  // from passing the upper.
  radius = std::clamp(radius, 0.0, std::min(image.width, image.height) / 2.0);
  if (radius <= 0) return out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Only the corner squares can lie outside.
      const bool nearX = x < radius || x >= image.width - radius;
      const bool nearY = y < radius || y >= image.height - radius;
      if (!nearX || !nearY) continue;
      const double c = coverage(x, y, image.width, image.height, radius);
      if (c >= 1) continue;
      auto& alpha = out.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
      // Scales the alpha already there: 200 with 8 of 16 samples inside becomes 100.
      alpha = static_cast<std::uint8_t>(std::lround(alpha * c));
      out.hasAlphaChannel = true;
    }
  }
  return out;
}

}  // namespace platform::flags
