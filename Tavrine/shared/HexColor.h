#pragma once
// Colours to and from the hexadecimal text in which status and tag colours
// are stored: upper-case digits without "#", RRGGBB or RRGGBBAA. Qt-free;
// ui/ColorHex.h gives the same on QColor.

#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/TavrineAvatarSeed.h"

namespace tavrine {

// "%02lX" per channel, each component x 255 rounded half away from zero,
// clamped to 00 ... FF.
std::string hexString(const RgbaColor& color, bool withAlpha = false);
// Trims white space and line breaks, upper-cases and drops every "#"; 6 or 8
// characters select the layout, the leading hexadecimal digits (after an
// optional "0x") give the value. Nothing for unreadable text.
std::optional<RgbaColor> rgbaColorWithHexOrNil(std::string_view text);
// The same, but opaque black for unreadable text.
RgbaColor rgbaColorWithHex(std::string_view text);

}  // namespace tavrine
