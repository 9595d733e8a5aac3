/*
 * Turns an image into upload bytes near a size budget and holds the content type and budget for
 * the upload kinds. The kind picks the coding, and with it what the search varies: JPEG quality or
 * PNG resolution. `compress` tries one generous pass and bisects only when that is too large, with
 * the two resize helpers doing the scaling through the codec.
 */
#include "Tavrine/storage/ImageCompressor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/images/ImageCodec.h"

namespace tavrine {

std::string_view contentType(UploadFileKind kind) {
  switch (kind) {
    case UploadFileKind::platformIcon:
    case UploadFileKind::projectIcon: return "image/png";
    case UploadFileKind::zipArchive: return "application/x-zip-compressed";
    default: return "image/jpg";
  }
}

std::int64_t budgetInKb(UploadFileKind kind) {
  switch (kind) {
    case UploadFileKind::genericImage: return 256;
    case UploadFileKind::platformIcon:
    case UploadFileKind::projectIcon: return 128;
    case UploadFileKind::screenshot:
    case UploadFileKind::messageImage: return 512;
    case UploadFileKind::zipArchive: return 268'435'456;
  }
  // Reached only by a value outside the cases above. With no default label, compilers can warn
  // when a new kind is not handled.
  return 0;
}

bool isJpegKind(UploadFileKind kind) {
  return kind == UploadFileKind::genericImage || kind == UploadFileKind::screenshot || kind == UploadFileKind::messageImage;
}

// A kind that is in neither this group nor the JPEG one gets no bytes from `compress`.
bool isPngKind(UploadFileKind kind) { return kind == UploadFileKind::platformIcon || kind == UploadFileKind::projectIcon; }

ImageCompressorImpl::ImageCompressorImpl(std::shared_ptr<const platform::images::ImageCodec> codec, int maxResolution,
                                         std::int64_t targetSizeInKb)
    : maxResolution(maxResolution), targetSizeInKb(targetSizeInKb), codec_(std::move(codec)) {}

namespace {

using platform::images::Bytes;
using platform::images::RgbaImage;

// The size of the image fitted into the box, keeping its aspect ratio.
std::pair<double, double> fittedSize(double w, double h, double maxWidth, double maxHeight) {
  if (h <= maxHeight && w <= maxWidth) return {w, h};
  const double box = maxWidth / maxHeight;
  const double ratio = w / h;
  // The box is wider in shape than the image, so height is the limit: 1000 x 3000 in 2048 x 2048
  // gives about 682.7 x 2048. In the opposite case width is: 4000 x 3000 gives 2048 x 1536.
  if (box > ratio) return {w * (maxHeight / h), maxHeight};
  if (box < ratio) return {maxWidth, h * (maxWidth / w)};
  return {maxWidth, maxHeight};
}

// Rounds to whole pixels but never to 0: a 5000 x 1 image fitted to 2048 has a height of 0.41,
// which becomes 1.
int pixels(double points) { return std::max(1, static_cast<int>(std::lround(points))); }

}  // namespace

std::optional<Bytes> ImageCompressorImpl::resizedJpegData(const RgbaImage& image, double maxWidth, double maxHeight,
                                                          double quality) const {
  if (image.isEmpty()) return std::nullopt;
  const auto [w, h] = fittedSize(image.width, image.height, maxWidth, maxHeight);
  auto drawn = codec_->scaledToFit(image, pixels(w), pixels(h));
  if (!drawn) return std::nullopt;
  return codec_->encodeJpeg(*drawn, quality);
}

std::optional<Bytes> ImageCompressorImpl::resizedPngData(const RgbaImage& image, double maxWidth,
                                                         double maxHeight) const {
  if (image.isEmpty()) return std::nullopt;
  // An image that fits is encoded as it is, so its pixels do not pass through scaling.
  if (image.width <= maxWidth && image.height <= maxHeight) return codec_->encodePng(image);
  const auto [w, h] = fittedSize(image.width, image.height, maxWidth, maxHeight);
  auto drawn = codec_->scaledToFit(image, pixels(w), pixels(h));
  if (!drawn) return std::nullopt;
  return codec_->encodePng(*drawn);
}

std::optional<Bytes> ImageCompressorImpl::compress(const RgbaImage& image, UploadFileKind kind,
                                                   std::int64_t budgetInKb) const {
  const bool jpeg = isJpegKind(kind);
  if (!jpeg && !isPngKind(kind)) return std::nullopt;
  const std::int64_t target = budgetInKb * 1024;
  // The division is on whole KB: 128 gives 25 KB, so sizes from 105472 to 156672 bytes are
  // accepted. A budget below 5 has no tolerance at all.
  const std::int64_t tolerance = (budgetInKb / 5) * 1024;
  const std::int64_t upper = target + tolerance;
  const std::int64_t lower = target - tolerance;
  const double side = maxResolution;

  auto first = jpeg ? resizedJpegData(image, side, side, 0.85) : resizedPngData(image, side, side);
  if (!first) return std::nullopt;
  // Only the upper bound counts here; a small image is not blown up to reach the lower one.
  if (static_cast<std::int64_t>(first->size()) < upper) return first;

  auto current = jpeg ? resizedJpegData(image, side, side, 0.5) : resizedPngData(image, side / 2, side / 2);
  if (!current) return std::nullopt;
  // Every try works on the decoded start, not on the image given.
  const auto start = codec_->decode(*current);
  // Both pairs of bounds move together, though each kind reads only its own. The starting middle
  // values match the settings `current` was just made with.
  double minQuality = 0.0, maxQuality = 1.0, quality = 0.5;
  double minResolution = 0.0, maxResolution_ = side, resolution = side / 2;
  for (int i = 0;; ++i) {
    const auto n = static_cast<std::int64_t>(current->size());
    // Too small raises the lower bounds, too large lowers the upper ones: quality 0.5 too large
    // leads to 0.25, and if that is too small, to 0.375.
    if (n < lower) {
      minResolution = resolution;
      minQuality = quality;
    } else {
      maxResolution_ = resolution;
      maxQuality = quality;
      if (n <= upper) return current;
    }
    // Checked after measuring, so the sixth try is still judged against the band before it is
    // returned regardless.
    if (i == 6) return current;
    quality = (maxQuality + minQuality) * 0.5;
    resolution = (maxResolution_ + minResolution) * 0.5;
    // Without a decoded start there is nothing to re-encode, and the rounds run out with `current`
    // unchanged.
    if (!start) continue;
    // A resolution above the start's own size encodes the start unscaled. A failed try keeps the
    // previous bytes.
    auto candidate = jpeg ? codec_->encodeJpeg(*start, quality) : resizedPngData(*start, resolution, resolution);
    if (candidate) current = std::move(candidate);
  }
}

}  // namespace tavrine
