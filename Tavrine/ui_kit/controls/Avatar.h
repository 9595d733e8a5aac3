#pragma once
// Generated avatars: a grid of cells in three colours. A seed holds what decides the
// image; TavrineAvatar makes random seeds and draws any seed, on the calling thread.

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tavrine {

struct TavrineAvatarSeed {
  struct Colors {
    QColor primary, secondary, tertiary;
  };
  // A random seed: three random colours and a random map of cells of `scale` points.
  explicit TavrineAvatarSeed(QSizeF size, std::optional<int> scale = std::nullopt);
  TavrineAvatarSeed(std::vector<int> map, Colors colors, QSizeF size, int scale);
  std::vector<int> map;  // row by row: 0 primary, 1 secondary, 2 tertiary, else black
  Colors colors;
  QSizeF size;
  int scale = 6;
};

class TavrineAvatar {
 public:
  virtual ~TavrineAvatar() = default;
  virtual TavrineAvatarSeed makeSeed(QSizeF size, std::optional<int> scale = std::nullopt) const;
  // Opaque, one pixel a point; the scale must be above zero.
  virtual std::optional<QImage> render(const TavrineAvatarSeed& seed) const;
  std::optional<QImage> image(QSizeF size, std::optional<int> scale = std::nullopt) const;
};

}  // namespace tavrine
