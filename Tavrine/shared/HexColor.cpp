/*
 * Converts colours between float components and hexadecimal text. Writing scales each component to
 * a whole number from 0 to 255 and prints two digits for it. Reading cleans the text, scans its
 * leading digits into one integer, and lets the character count decide how that integer splits
 * into channels.
 */
#include "Tavrine/shared/HexColor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

// 0.5 gives 127.5, which rounds to 128 and prints as 80; 1.2 gives 306 and is clamped to 255.
long hexChannel(double component) {
  // Extended-range components are clamped so the text keeps two digits per hexChannel.
  const long value = std::lround(static_cast<float>(component) * 255.0f);
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Stops at the first character that is no hexadecimal digit: "12G4" gives 0x12. Without a single
// digit, as in "0x" alone, there is no value.
std::optional<std::uint64_t> scanHex(std::string_view text) {
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'X' || text[1] == 'x')) i = 2;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    any = true;
    // Sticks at the maximum once another shift would push bits out, so a long run of digits cannot
    // wrap round to a small number.
    value = value > (UINT64_MAX >> 4) ? UINT64_MAX : (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (!any) return std::nullopt;
  return value;
}

// Characters, not bytes, decide the layout; a non-ASCII character counts as one.
std::size_t hexCharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string hexString(const RgbaColor& color, bool withAlpha) {
  char buffer[16];
  const long r = hexChannel(color.red), g = hexChannel(color.green), b = hexChannel(color.blue);
  if (withAlpha) {
    std::snprintf(buffer, sizeof buffer, "%02lX%02lX%02lX%02lX", r, g, b, hexChannel(color.alpha));
  } else {
    std::snprintf(buffer, sizeof buffer, "%02lX%02lX%02lX", r, g, b);
  }
  return buffer;
}

std::optional<RgbaColor> rgbaColorWithHexOrNil(std::string_view text) {
  std::string cleaned;
  for (const char c : trimmingWhiteSpaceAndNewlines(text)) {
    // Drops the sign wherever it stands, not just in front, and before the characters are counted:
    // "#FF8000" counts as 6.
    if (c == '#') continue;
    cleaned.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  const auto value = scanHex(cleaned);
  if (!value) return std::nullopt;
  // For "FF8000", shifts of 16, 8 and 0 pick out 255, 128 and 0, giving 1.0, about 0.502 and 0.
  // Writing 0.502 scales back to 128.
  const auto byte = [&](int shift) { return static_cast<double>(static_cast<float>((*value >> shift) & 0xFF) / 255.0f); };
  switch (hexCharacterCount(cleaned)) {
    case 8:
      return RgbaColor{byte(24), byte(16), byte(8), byte(0)};
    case 6:
      return RgbaColor{byte(16), byte(8), byte(0), 1.0};
    default:
      return std::nullopt;
  }
}

RgbaColor rgbaColorWithHex(std::string_view text) {
  return rgbaColorWithHexOrNil(text).value_or(RgbaColor{0, 0, 0, 1});
}

}  // namespace tavrine
