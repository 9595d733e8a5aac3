#include "Tavrine/ui_kit/controls/Avatar.h"

#include <QPainter>
#include <QRandomGenerator>

namespace tavrine {

namespace {

QColor randomColor(QRandomGenerator& random) {
  const int r = random.bounded(256), g = random.bounded(256), b = random.bounded(256);
  return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

}  // namespace

TavrineAvatarSeed::TavrineAvatarSeed(QSizeF s, std::optional<int> cellScale) : size(s), scale(cellScale.value_or(6)) {
  QRandomGenerator& random = *QRandomGenerator::global();
  colors.primary = randomColor(random);
  colors.secondary = randomColor(random);
  colors.tertiary = randomColor(random);
  const int columns = static_cast<int>(size.width()) / scale;
  const int rows = static_cast<int>(size.height()) / scale;
  map.resize(static_cast<std::size_t>(std::max(0, columns) * std::max(0, rows)));
  for (int& cell : map) cell = random.bounded(3);
}

TavrineAvatarSeed::TavrineAvatarSeed(std::vector<int> m, Colors c, QSizeF s, int sc)
    : map(std::move(m)), colors(c), size(s), scale(sc) {}

TavrineAvatarSeed TavrineAvatar::makeSeed(QSizeF size, std::optional<int> scale) const {
  return TavrineAvatarSeed(size, scale);
}

std::optional<QImage> TavrineAvatar::render(const TavrineAvatarSeed& seed) const {
  const int w = static_cast<int>(seed.size.width()), h = static_cast<int>(seed.size.height());
  if (w <= 0 || h <= 0 || seed.scale <= 0) return std::nullopt;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
  const int columns = w / seed.scale;
  const int rX = w % seed.scale, rY = h % seed.scale;
  QPainter p(&image);
  if (columns > 0) {
    for (std::size_t k = 0; k < seed.map.size(); ++k) {
      const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
      QColor color = Qt::black;
      switch (seed.map[k]) {
        case 0: color = seed.colors.primary; break;
        case 1: color = seed.colors.secondary; break;
        case 2: color = seed.colors.tertiary; break;
        default: break;
      }
      p.fillRect(column * seed.scale, row * seed.scale, seed.scale + rX * seed.scale, seed.scale + rY * seed.scale,
                 color);
    }
  }
  p.end();
  return image;
}

std::optional<QImage> TavrineAvatar::image(QSizeF size, std::optional<int> scale) const {
  return render(makeSeed(size, scale));
}

}  // namespace tavrine
