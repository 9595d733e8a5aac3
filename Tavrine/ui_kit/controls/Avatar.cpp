/*
 * Fills a seed with random colours and cell values, then has the shared generator turn it into
 * pixels. Everything random is settled in makeSeed; render adds no chance of its own, and image
 * chains the two.
 */
#include "Tavrine/ui_kit/controls/Avatar.h"

#include <QRandomGenerator>
#include <algorithm>

#include "Tavrine/shared/AvatarGenerator.h"

namespace tavrine {

namespace {

RgbaColor randomColor(QRandomGenerator& random) {
  const int r = random.bounded(256), g = random.bounded(256), b = random.bounded(256);
  return RgbaColor{r / 255.0, g / 255.0, b / 255.0, 1};
}

}  // namespace

TavrineAvatarSeed TavrineAvatar::makeSeed(QSizeF size, std::optional<int> cellScale) const {
  QRandomGenerator& random = *QRandomGenerator::global();
  TavrineAvatarSeed seed;
  seed.width = size.width();
  seed.height = size.height();
  seed.scale = cellScale.value_or(6);
  for (auto& color : seed.colors) color = randomColor(random);
  const int scale = static_cast<int>(seed.scale);
  const int columns = static_cast<int>(seed.width) / scale, rows = static_cast<int>(seed.height) / scale;
  // Only whole cells count: 50 by 40 points at scale 6 gives 8 columns and 6 rows, so 48 cells. A
  // negative side counts as 0 and leaves the map empty.
  seed.map.resize(static_cast<std::size_t>(std::max(0, columns) * std::max(0, rows)));
  for (auto& cell : seed.map) cell = static_cast<std::uint8_t>(random.bounded(3));
  return seed;
}

std::optional<QImage> TavrineAvatar::render(const TavrineAvatarSeed& seed) const {
  // One drawing for every avatar: the shared generator's.
  const AvatarImage drawn = AvatarGeneratorImpl::drawImage(seed);
  if (drawn.rgba.empty()) return std::nullopt;
  // The view only borrows the bytes of `drawn`, which go away on return, so it must not be
  // returned itself.
  const QImage view(drawn.rgba.data(), drawn.width, drawn.height, drawn.width * 4, QImage::Format_RGBA8888);
  return view.convertToFormat(QImage::Format_RGB32);  // a deep, opaque copy
}

std::optional<QImage> TavrineAvatar::image(QSizeF size, std::optional<int> scale) const {
  return render(makeSeed(size, scale));
}

}  // namespace tavrine
