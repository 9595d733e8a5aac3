#include "Tavrine/shared/AvatarGenerator.h"

#include <cmath>

#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

namespace {

double channel(std::int64_t h, std::int64_t p) { return static_cast<double>((h % p) % 256) / 255.0; }

std::uint8_t byte(double component) {
  if (component <= 0) return 0;
  if (component >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(component * 255.0));
}

}  // namespace

AvatarGeneratorImpl::AvatarGeneratorImpl(std::shared_ptr<const TextUtils> textUtils) : textUtils_(std::move(textUtils)) {}

std::array<RgbaColor, 3> AvatarGeneratorImpl::colors(std::int64_t h) {
  return {RgbaColor{channel(h, 1511), channel(h, 6529), channel(h, 8009), 1},
          RgbaColor{channel(h, 2053), channel(h, 9277), channel(h, 3673), 1},
          RgbaColor{channel(h, 4363), channel(h, 1171), channel(h, 7621), 1}};
}

std::vector<std::uint8_t> AvatarGeneratorImpl::cellMap(std::int64_t h, int cell, int size) {
  const int perRow = size / cell;
  const int count = perRow * perRow;
  std::vector<std::uint8_t> map(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::int64_t v = (i + 23) * TextUtilsImpl::primeAt(static_cast<std::size_t>(i)) + h;
    const std::int64_t a = (v % 4441) % 149, b = (v % 3407) % 149, c = (v % 7591) % 149;
    map[static_cast<std::size_t>(i)] = (a <= b && a <= c) ? 0 : (b <= c ? 1 : 2);
  }
  return map;
}

TavrineAvatarSeed AvatarGeneratorImpl::seed(std::string_view text) const {
  const std::int64_t h = textUtils_ ? textUtils_->primeHash(text) : 0;
  TavrineAvatarSeed seed;
  seed.map = cellMap(h, 8, 48);
  seed.colors = colors(h);
  return seed;
}

AvatarImage AvatarGeneratorImpl::drawImage(const TavrineAvatarSeed& seed) {
  AvatarImage image;
  const int width = static_cast<int>(seed.width), height = static_cast<int>(seed.height);
  const int cell = static_cast<int>(seed.scale);
  if (width <= 0 || height <= 0 || cell <= 0) return image;
  const int perRow = width / cell;
  if (static_cast<std::size_t>(perRow * (height / cell)) != seed.map.size()) return image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t index = static_cast<std::size_t>((y / cell) * perRow + x / cell);
      const RgbaColor& color = seed.colors[seed.map[index] % 3];
      std::uint8_t* px = &image.rgba[static_cast<std::size_t>((y * width + x) * 4)];
      px[0] = byte(color.red);
      px[1] = byte(color.green);
      px[2] = byte(color.blue);
      px[3] = 255;
    }
  }
  return image;
}

AvatarImage AvatarGeneratorImpl::generateAvatar(std::string_view text) const {
  AvatarImage image = drawImage(seed(text));
  if (image.rgba.empty()) image.assetName = anonymousUserAsset;
  return image;
}

}  // namespace tavrine
