/*
 * Turns the held image into encoded bytes and back through the platform codec, reporting failure
 * in either direction as an imageParsingError.
 */
#include "Tavrine/storage/ImageWrapper.h"

#include "Tavrine/shared/TavrineError.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {

platform::images::Bytes ImageWrapper::encodedBytes() const {
  const platform::images::ImageCodecImpl codec;
  std::optional<platform::images::Bytes> bytes;
  // A null image, an empty image and a failed encoding all leave bytes unset, so the one throw
  // below covers the three cases.
  if (image && !image->isEmpty()) {
    bytes = image->hasAlphaChannel ? codec.encodePng(*image) : codec.encodeJpeg(*image, 1.0);
  }
  if (!bytes) throw TavrineError::imageParsingError("image cannot be converted to either jpg or png data");
  return *bytes;
}

ImageWrapper ImageWrapper::fromBytes(const platform::images::Bytes& bytes) {
  const platform::images::ImageCodecImpl codec;
  auto decoded = codec.decode(bytes);
  if (!decoded) throw TavrineError::imageParsingError("an image cannot be created from provided data");
  return ImageWrapper{std::make_shared<const platform::images::RgbaImage>(std::move(*decoded))};
}

}  // namespace tavrine
