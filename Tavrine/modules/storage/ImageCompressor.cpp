/*
 * Turns an image into upload bytes by shrinking it to the maximum resolution and then encoding it
 * as JPEG or PNG, as its kind asks. The free functions map a kind to its content type, its budget
 * and its encoding family, and compress uses the family tests to pick a path. The caller passes
 * the budget in, and the result may still exceed it once the retries run out.
 */
#include "Tavrine/modules/storage/ImageCompressor.h"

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
  return 0;
}

bool isJpegKind(UploadFileKind kind) {
  return kind == UploadFileKind::genericImage || kind == UploadFileKind::screenshot || kind == UploadFileKind::messageImage;
}

bool isPngKind(UploadFileKind kind) { return kind == UploadFileKind::platformIcon || kind == UploadFileKind::projectIcon; }

ImageCompressorImpl::ImageCompressorImpl(std::shared_ptr<const platform::images::ImageCodec> codec, int maxResolution,
                                         std::int64_t targetSizeInKb)
    : maxResolution(maxResolution), targetSizeInKb(targetSizeInKb), codec_(std::move(codec)) {}

std::optional<platform::images::Bytes> ImageCompressorImpl::compress(const platform::images::RgbaImage& image,
                                                                     UploadFileKind kind, std::int64_t budgetInKb) const {
  if (!isJpegKind(kind) && !isPngKind(kind)) return std::nullopt;
  auto fitted = codec_->scaledToFit(image, maxResolution, maxResolution);
  if (!fitted) return std::nullopt;
  // Encoded sizes are in bytes, so the budget is converted first: 128 KB gives 131072.
  const auto budget = static_cast<std::size_t>(budgetInKb) * 1024;
  if (isJpegKind(kind)) {
    std::optional<platform::images::Bytes> best;
    // Tries qualities 0.9, 0.7, 0.5, 0.3 and 0.1; the bound of 0.05 keeps floating-point rounding
    // from losing the 0.1 pass. A failed encode ends the loop and is returned as nothing.
    for (double quality = 0.9; quality > 0.05; quality -= 0.2) {
      best = codec_->encodeJpeg(*fitted, quality);
      if (!best || best->size() <= budget) break;
    }
    return best;
  }
  auto png = codec_->encodePng(*fitted);
  // Halve the size until the icon fits its budget (a few steps at most).
  for (int step = 0; png && png->size() > budget && step < 6 && fitted->width > 16; ++step) {
    // Scales the already reduced icon again: a 2048-pixel square is asked to fit 1024, then 512,
    // and 32 at the sixth step.
    fitted = codec_->scaledToFit(*fitted, fitted->width / 2, fitted->height / 2);
    if (!fitted) return std::nullopt;
    png = codec_->encodePng(*fitted);
  }
  return png;
}

}  // namespace tavrine
