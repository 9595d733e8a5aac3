#pragma once
// Reading, writing and rendering images. Every operation gives nothing for
// input it cannot handle, never a partial image. Bitmaps and renderings are
// capped at kMaxSide pixels a side: larger documents are rendered scaled down
// to fit, larger bitmaps are refused. Safe for concurrent use; rendering SVG
// text needs a QGuiApplication in the process (the program has one).

#include <cstdint>
#include <optional>
#include <span>

#include "platform/images/RgbaImage.h"

namespace platform::images {

enum class ImageFormat { png, jpeg, webp, unknown };

// The format of encoded bytes, by their signature.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

class ImageCodec {
 public:
  static constexpr int kMaxSide = 16384;

  virtual ~ImageCodec() = default;

  // PNG, JPEG or WebP.
  virtual std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes) const = 0;
  virtual std::optional<Bytes> encodePng(const RgbaImage& image) const = 0;
  // `quality` from 0 (smallest) to 1 (best); alpha is discarded.
  virtual std::optional<Bytes> encodeJpeg(const RgbaImage& image, double quality) const = 0;
  // Scaled smoothly, keeping the aspect ratio, to fit within maxWidth x maxHeight;
  // an image that fits already is returned unchanged (never enlarged).
  virtual std::optional<RgbaImage> scaledToFit(const RgbaImage& image, int maxWidth, int maxHeight) const = 0;
  // An SVG document at its own size (scaled down to fit maxSide), on a transparent
  // background. Only the document itself is drawn: references to other files or
  // addresses and scripts are left out.
  virtual std::optional<RgbaImage> renderSvg(std::span<const std::uint8_t> document, int maxSide = kMaxSide) const = 0;
  // The first page of a PDF document at its media box size (one pixel a point, scaled
  // down to fit maxSide), on a transparent background; nothing for a document without pages.
  virtual std::optional<RgbaImage> renderPdfFirstPage(std::span<const std::uint8_t> document,
                                                      int maxSide = kMaxSide) const = 0;
};

}  // namespace platform::images
