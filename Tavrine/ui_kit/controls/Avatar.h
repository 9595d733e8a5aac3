#pragma once
// Generated avatars: a grid of cells in three colours. The seed (Tavrine/shared) holds
// what decides the image, the same seed the shared avatar generator fills from a text;
// TavrineAvatar makes random seeds and draws any seed with the generator's drawing,
// on the calling thread.

#include <QImage>
#include <QSizeF>
#include <optional>

#include "Tavrine/shared/TavrineAvatarSeed.h"

namespace tavrine {

class TavrineAvatar {
 public:
  virtual ~TavrineAvatar() = default;
  // Three random colours and a random map of cells of `scale` points (6 when none).
  virtual TavrineAvatarSeed makeSeed(QSizeF size, std::optional<int> scale = std::nullopt) const;
  // Opaque, one pixel a point; the scale must be above zero.
  virtual std::optional<QImage> render(const TavrineAvatarSeed& seed) const;
  std::optional<QImage> image(QSizeF size, std::optional<int> scale = std::nullopt) const;
};

}  // namespace tavrine
