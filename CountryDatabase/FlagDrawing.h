#pragma once
// Flags of the country module: the codes the flag-image package does not
// cover as such get an image of the module's bundle or another code's flag,
// and any flag can be drawn in one of four outline styles. Nothing is cached;
// every failure gives nothing; safe from any thread.

#include <optional>
#include <string_view>

#include "platform/images/RgbaImage.h"

namespace tavrine::countries {

enum class FlagDrawingStyle { plain, roundedRect, square, circle };

// The image for the worldwide code (unstyled), AC, TA, BQ, EH, AQ, 001, 150,
// 003, 419, EA, IC and DG (styled); nothing for any other code.
std::optional<platform::images::RgbaImage> specialFlagImage(std::string_view code, FlagDrawingStyle style);
// A copy drawn at one pixel a point: rounded corners of 6, a square clip,
// corners of 15, or no clip.
std::optional<platform::images::RgbaImage> styledFlagImage(FlagDrawingStyle style,
                                                           const platform::images::RgbaImage& image);

}  // namespace tavrine::countries
