#pragma once
// The flag-image package: the flag of a region code from the system's ISO
// flag images (Debian's iso-flags-png-320x240), and a flag drawn in one of
// four outline styles. Every failure gives nothing. Nothing is cached; safe
// from any thread.

#include <optional>
#include <string_view>

#include "platform/images/RgbaImage.h"

namespace platform::flags {

enum class FlagStyle { plain, roundedRect, square, circle };

// The package's image for a two-letter code (either case); nothing for a code
// it has no flag for.
std::optional<images::RgbaImage> flagImage(std::string_view code);
// The image in the package's style: rounded corners of an eighth of the
// shorter side, or a circle of the shorter side; plain and square unchanged.
images::RgbaImage styledImage(const images::RgbaImage& image, FlagStyle style);

// A copy with every pixel outside the rectangle of rounded corners of
// `radius` pixels made transparent, the edge pixels by their coverage.
images::RgbaImage clippedToRoundedRect(const images::RgbaImage& image, double radius);

}  // namespace platform::flags
