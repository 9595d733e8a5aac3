#pragma once
// An image carried inside a coded record: coded as a keyed container whose
// one key "image" holds JPEG bytes (quality 1) for an opaque image, PNG bytes
// when the image has an alpha channel. Equal when the pictures are equal.

#include <memory>

#include "platform/images/RgbaImage.h"
#include "platform/plist/Coding.h"

namespace tavrine {

struct ImageWrapper {
  std::shared_ptr<const platform::images::RgbaImage> image;

  // Throws TavrineError::imageParsingError when the image gives no bytes.
  platform::images::Bytes encodedBytes() const;
  // Throws TavrineError::imageParsingError when the bytes are no image.
  static ImageWrapper fromBytes(const platform::images::Bytes& bytes);

  friend bool operator==(const ImageWrapper& a, const ImageWrapper& b) {
    if (!a.image || !b.image) return a.image == b.image;
    return *a.image == *b.image;
  }
};

// A placeholder for the one operation of the PDF reader screen's accessor, which nothing calls.
class LocalFileAccessor {
 public:
  virtual ~LocalFileAccessor() = default;
};

class FileManager;
class LocalFileAccessorImpl : public LocalFileAccessor {
 public:
  explicit LocalFileAccessorImpl(std::shared_ptr<FileManager> fileManager) : fileManager(std::move(fileManager)) {}
  const std::shared_ptr<FileManager> fileManager;
};

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::ImageWrapper> {
  static Value encode(const tavrine::ImageWrapper& wrapper) {
    KeyedEncoder encoder;
    encoder.encode("image", wrapper.encodedBytes());
    return std::move(encoder).finish();
  }
  static tavrine::ImageWrapper decode(const Value& value) {
    return tavrine::ImageWrapper::fromBytes(KeyedDecoder(value).decode<Bytes>("image"));
  }
};
