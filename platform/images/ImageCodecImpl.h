/*
 * Declares an image codec that adds no state of its own: the overrides are const and read their
 * input through a span or a const reference. A result comes back as an optional, so callers must
 * test it before use.
 */
#pragma once

#include "platform/images/ImageCodec.h"

namespace platform::images {

// Over Qt (PNG, JPEG, SVG, scaling), libwebp and poppler.
class ImageCodecImpl : public ImageCodec {
 public:
  std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes) const override;
  std::optional<Bytes> encodePng(const RgbaImage& image) const override;
  std::optional<Bytes> encodeJpeg(const RgbaImage& image, double quality) const override;
  std::optional<RgbaImage> scaledToFit(const RgbaImage& image, int maxWidth, int maxHeight) const override;
  // A document whose larger side exceeds maxSide is drawn smaller, not refused: 40x20 with maxSide
  // 10 gives 10x5.
  std::optional<RgbaImage> renderSvg(std::span<const std::uint8_t> document, int maxSide = kMaxSide) const override;
  std::optional<RgbaImage> renderPdfFirstPage(std::span<const std::uint8_t> document,
                                              int maxSide = kMaxSide) const override;
};

}  // namespace platform::images
