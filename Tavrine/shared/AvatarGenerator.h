#pragma once
// Deterministic default avatars: the seed's prime hash picks three colours and
// a 6 x 6 map of cells, drawn into an opaque 48 x 48 picture.
// Stateless; safe from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Tavrine/shared/TavrineAvatarSeed.h"

namespace tavrine {

class TextUtils;

// An opaque RGBA picture, 4 bytes per pixel, rows from the top.
struct AvatarImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // The asset name when the picture is a stored asset instead of a drawing.
  std::string_view assetName;
  friend bool operator==(const AvatarImage&, const AvatarImage&) = default;
};

class AvatarGenerator {
 public:
  virtual ~AvatarGenerator() = default;
  virtual AvatarImage generateAvatar(std::string_view seed) const = 0;
};

class AvatarGeneratorImpl : public AvatarGenerator {
 public:
  static constexpr std::string_view anonymousUserAsset = "icon_anonymous_user";

  explicit AvatarGeneratorImpl(std::shared_ptr<const TextUtils> textUtils);

  AvatarImage generateAvatar(std::string_view seed) const override;

  // The three colours of hash `h`.
  static std::array<RgbaColor, 3> colors(std::int64_t h);
  // Colour index per cell of a picture of `size` x `size` with cells of `cell`.
  static std::vector<std::uint8_t> cellMap(std::int64_t h, int cell = 8, int size = 48);
  TavrineAvatarSeed seed(std::string_view text) const;
  // Each cell in its colour, row by row (the last column and row also cover the strip the
  // cells leave); no picture when the size or the cell edge is under one point.
  static AvatarImage drawImage(const TavrineAvatarSeed& seed);

 private:
  std::shared_ptr<const TextUtils> textUtils_;
};

}  // namespace tavrine
