/*
 * Decodes UTF-8 and UTF-16 with ICU's macros and holds the small character helpers that go with
 * it. The decoders refuse malformed input with an empty result and never put in replacement
 * characters. decodeText picks between them, and decodeUtf8 is a copying wrapper around utf8View.
 */
#include "Tavrine/import/support/TextDecoding.h"

#include <cstdint>
#include <cstring>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace tavrine {

std::optional<std::string> decodeUtf8(std::string_view bytes) {
  if (auto view = utf8View(bytes)) return std::string(*view);
  return std::nullopt;
}

// The result points into the caller's bytes, so it lives only as long as they do. Input of nothing
// but the mark gives an empty view, not a failure.
std::optional<std::string_view> utf8View(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  // The mask tests the top bit of all eight bytes at once, and memcpy reads them without needing
  // alignment. A block with any non-ASCII byte is taken one character at a time until eight ASCII
  // bytes follow again.
  while (i < length) {
    // Eight ASCII bytes at a time: most of a resource file is ASCII.
    if (std::uint64_t word = 0; length - i >= 8 && (std::memcpy(&word, data + i, 8), (word & 0x8080808080808080ULL) == 0)) {
      i += 8;
      continue;
    }
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence, including one cut off at the end.
    if (c < 0) return std::nullopt;
  }
  return bytes;
}

bool hasUtf16ByteOrderMark(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE'));
}

std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  if (hasUtf16ByteOrderMark(bytes)) {
    bigEndian = bytes[0] == '\xFE';
    bytes.remove_prefix(2);
  }
  std::string out;
  out.reserve(bytes.size());
  const auto unitAt = [&](std::size_t i) {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    // The bytes 20 AC give 0x20AC in big-endian order and 0xAC20 in little-endian order.
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    UChar32 c = unitAt(i);
    if (U16_IS_LEAD(c)) {
      // A lead surrogate as the last unit has no partner; the length test must come first, or
      // unitAt would read past the end.
      if (i + 2 >= bytes.size() + 0 || !U16_IS_TRAIL(unitAt(i + 2))) return std::nullopt;
      // D83D followed by DE00 becomes 1F600. The extra step below skips the trail unit, which
      // would otherwise be refused as a lone one.
      c = U16_GET_SUPPLEMENTARY(c, unitAt(i + 2));
      i += 2;
    } else if (U16_IS_TRAIL(c)) {
      return std::nullopt;
    }
    char buffer[4];
    int32_t n = 0;
    // The macro does not check the space left; four bytes hold any code point that gets here.
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), n, c);
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<std::string> decodeText(std::string_view bytes) {
  if (!hasUtf16ByteOrderMark(bytes)) {
    if (auto text = decodeUtf8(bytes)) return text;
  }
  // Reached for marked text or when the UTF-8 check failed. Marked text that is broken UTF-16 is
  // not tried as UTF-8.
  return decodeUtf16(bytes, true);
}

}  // namespace tavrine

#include <unicode/uchar.h>

namespace tavrine {

std::string trimWhitespace(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(data, next, length, c);
    // An ill-formed byte counts as content and ends the trimming, so it is kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Stopping at `start` makes text of white space alone come out empty.
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(data, 0, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace tavrine

namespace tavrine {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The range of `c` decides the length, from one to four bytes: 0x20AC takes three, E2 82 AC. The
// value is written as given, so the caller answers for it being a valid code point.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tavrine
