#pragma once
// Images made small enough to upload: resized to fit the maximum resolution,
// then JPEG (lowering the quality) or PNG (lowering the size) toward a budget.
// Nothing for a kind that is no image kind or an image that gives no bytes.
// The screenshot area owns the full behaviour; this is what storage needs.

#include <cstdint>
#include <memory>
#include <optional>

#include "Tavrine/modules/storage/UploadFileKind.h"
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

  const int maxResolution;
  const std::int64_t targetSizeInKb;

 private:
  std::shared_ptr<const platform::images::ImageCodec> codec_;
};

}  // namespace tavrine
