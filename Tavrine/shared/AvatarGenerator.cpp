/*
 * Turns a text into a picture in two steps: its hash gives a seed of three colours and a map of
 * colour indices, then the seed is painted cell by cell into RGBA bytes. Only the hash comes from
 * the shared helper; the rest is plain arithmetic, so equal texts give equal pictures.
 */
#include "Tavrine/shared/AvatarGenerator.h"

#include <algorithm>
#include <cmath>

#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

namespace {

// Gives 0 to 1 for a hash that is not negative: with h = 2000 and p = 1511, 489 % 256 is 233, and
// byte() turns 233 / 255 back into 233.
double channel(std::int64_t h, std::int64_t p) { return static_cast<double>((h % p) % 256) / 255.0; }

std::uint8_t byte(double component) {
  if (component <= 0) return 0;
  if (component >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(component * 255.0));
}

}  // namespace

AvatarGeneratorImpl::AvatarGeneratorImpl(std::shared_ptr<const TextUtils> textUtils) : textUtils_(std::move(textUtils)) {}

// Nine different moduli keep the channels apart. Changing one recolours avatars people already
// know.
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
    // The smallest residue picks the colour, and a tie goes to the lower index: (5, 5, 9) gives 0,
    // (9, 5, 5) gives 1.
    map[static_cast<std::size_t>(i)] = (a <= b && a <= c) ? 0 : (b <= c ? 1 : 2);
  }
  return map;
}

TavrineAvatarSeed AvatarGeneratorImpl::seed(std::string_view text) const {
  // Without the helper the hash is 0, which makes all three colours black.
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
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  for (std::size_t alpha = 3; alpha < image.rgba.size(); alpha += 4) image.rgba[alpha] = 255;
  const int columns = width / cell;
  // A cell wider than the picture leaves it black, and the modulo below never divides by zero.
  if (columns == 0) return image;
  // Every cell is drawn wider and taller by the leftover strip; the next cells paint over the
  // overlap, so only the last column and row keep the strip at the right and bottom edges.
  const int spanX = cell + (width % cell) * cell, spanY = cell + (height % cell) * cell;
  for (std::size_t k = 0; k < seed.map.size(); ++k) {
    const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
    const int left = column * cell, top = row * cell;
    if (top >= height) break;
    std::uint8_t rgb[3] = {0, 0, 0};  // a value past 2 draws black
    if (seed.map[k] < 3) {
      const RgbaColor& color = seed.colors[seed.map[k]];
      rgb[0] = byte(color.red);
      rgb[1] = byte(color.green);
      rgb[2] = byte(color.blue);
    }
    for (int y = top; y < std::min(height, top + spanY); ++y) {
      std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(left)) * 4];
      for (int x = left; x < std::min(width, left + spanX); ++x, px += 4) std::copy(rgb, rgb + 3, px);
    }
  }
  return image;
}

AvatarImage AvatarGeneratorImpl::generateAvatar(std::string_view text) const {
  AvatarImage image = drawImage(seed(text));
  // Only a seed without a usable size leaves the bytes empty.
  if (image.rgba.empty()) image.assetName = anonymousUserAsset;
  return image;
}

}  // namespace tavrine
