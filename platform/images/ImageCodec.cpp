/*
 * Recognises PNG, JPEG and WebP by their leading bytes without decoding; every test checks the
 * length first, so short or empty input is unknown.
 */
#include "platform/images/ImageCodec.h"

#include <cstring>

namespace platform::images {

ImageFormat sniffImageFormat(std::span<const std::uint8_t> b) {
  auto starts = [&](size_t at, const char* magic) {
    size_t n = std::strlen(magic);
    return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
  };
  if (starts(0, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::jpeg;
  // RIFF also wraps other formats, so the tag at byte 8 has to match too.
  if (starts(0, "RIFF") && starts(8, "WEBP")) return ImageFormat::webp;
  return ImageFormat::unknown;
}

}  // namespace platform::images
