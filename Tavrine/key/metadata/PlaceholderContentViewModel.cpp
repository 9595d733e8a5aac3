/*
 * Hashes a sample item over the same four fields that its equality compares, so equal items hash
 * alike.
 */
#include "Tavrine/key/metadata/PlaceholderContentViewModel.h"

#include <bit>
#include <cstdint>

#include "Tavrine/shared/HashCombine.h"

std::size_t std::hash<tavrine::PlaceholderContentViewModel>::operator()(
    const tavrine::PlaceholderContentViewModel& item) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, item.text);
  tavrine::hashCombine(h, item.description);
  tavrine::hashCombine(h, item.image.get());
  // Bits, unlike values, tell the zeros apart: -0.0f is 0x80000000, +0.0f is 0.
  const float progress = item.progress == 0.0f ? 0.0f : item.progress;
  tavrine::hashCombine(h, std::bit_cast<std::uint32_t>(progress));
  return h;
}
