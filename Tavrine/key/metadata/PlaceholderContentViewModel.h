#pragma once
// An item of the layout playground's sample lists: the texts, image and
// progress its cells show. Unrelated to the placeholders of translations.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/images/RgbaImage.h"

namespace tavrine {

struct PlaceholderContentViewModel {
  std::string text;
  std::string description;
  // Never null; compared and hashed as the image object (by identity).
  std::shared_ptr<const platform::images::RgbaImage> image;
  float progress = 0;  // 0 ... 1

  friend bool operator==(const PlaceholderContentViewModel&, const PlaceholderContentViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PlaceholderContentViewModel> {
  // -0 hashes as +0, since the two compare equal.
  std::size_t operator()(const tavrine::PlaceholderContentViewModel& item) const;
};
