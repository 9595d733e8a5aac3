#include "Tavrine/ui_kit/controls/Avatar.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

namespace tavrine {

namespace {

RgbaColor randomColor(QRandomGenerator& random) {
  const int r = random.bounded(256), g = random.bounded(256), b = random.bounded(256);
  return RgbaColor{r / 255.0, g / 255.0, b / 255.0, 1};
}

QColor qColor(const RgbaColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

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
  seed.map.resize(static_cast<std::size_t>(std::max(0, columns) * std::max(0, rows)));
  for (auto& cell : seed.map) cell = static_cast<std::uint8_t>(random.bounded(3));
  return seed;
}

std::optional<QImage> TavrineAvatar::render(const TavrineAvatarSeed& seed) const {
  const int w = static_cast<int>(seed.width), h = static_cast<int>(seed.height);
  const int scale = static_cast<int>(seed.scale);
  if (w <= 0 || h <= 0 || scale <= 0) return std::nullopt;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
  const int columns = w / scale;
  const int rX = w % scale, rY = h % scale;
  QPainter p(&image);
  if (columns > 0) {
    for (std::size_t k = 0; k < seed.map.size(); ++k) {
      const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
      const QColor color = seed.map[k] < 3 ? qColor(seed.colors[seed.map[k]]) : QColor(Qt::black);
      p.fillRect(column * scale, row * scale, scale + rX * scale, scale + rY * scale, color);
    }
  }
  p.end();
  return image;
}

std::optional<QImage> TavrineAvatar::image(QSizeF size, std::optional<int> scale) const {
  return render(makeSeed(size, scale));
}

}  // namespace tavrine
