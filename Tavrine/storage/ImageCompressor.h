#pragma once
// Images made small enough to upload. A budget of B KB accepts sizes from
// L = B*1024 - (B/5)*1024 to U = B*1024 + (B/5)*1024 bytes. A first pass only
// bounds the image to 2048 x 2048 (JPEG at quality 0.85, or PNG); below U it
// is the answer. Otherwise a bisection of at most six further tries, on the
// start image (JPEG at 0.5, or PNG bounded to 1024 x 1024), looks for a size
// within [L, U] by JPEG quality or PNG resolution; after the sixth try the
// last data is the answer whatever its size. Nothing for a kind that is no
// image kind or an image that gives no bytes. Prints nothing. Stateless;
// safe for concurrent use.

#include <cstdint>
#include <memory>
#include <optional>

#include "Tavrine/storage/UploadFileKind.h"
#include "platform/images/RgbaImage.h"

namespace platform::images {
class ImageCodec;
}

namespace tavrine {

class ImageCompressor {
 public:
  virtual ~ImageCompressor() = default;
  virtual std::optional<platform::images::Bytes> compress(const platform::images::RgbaImage& image, UploadFileKind kind,
                                                          std::int64_t budgetInKb) const = 0;
};

class ImageCompressorImpl : public ImageCompressor {
 public:
  ImageCompressorImpl(std::shared_ptr<const platform::images::ImageCodec> codec, int maxResolution = 2048,
                      std::int64_t targetSizeInKb = 256);
  std::optional<platform::images::Bytes> compress(const platform::images::RgbaImage& image, UploadFileKind kind,
                                                  std::int64_t budgetInKb) const override;
  // The image fitted into the box (always redrawn) and JPEG-encoded.
  std::optional<platform::images::Bytes> resizedJpegData(const platform::images::RgbaImage& image, double maxWidth,
                                                         double maxHeight, double quality) const;
  // The image fitted into the box (redrawn only when it does not fit) and PNG-encoded.
  std::optional<platform::images::Bytes> resizedPngData(const platform::images::RgbaImage& image, double maxWidth,
                                                        double maxHeight) const;

  const int maxResolution;
  const std::int64_t targetSizeInKb;

 private:
  std::shared_ptr<const platform::images::ImageCodec> codec_;
};

}  // namespace tavrine
