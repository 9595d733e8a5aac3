/*
 * Finds the flag image for a country code and clips its corners to the wanted style. Special codes
 * are tried first and lead either to a PNG in the module's bundle or to the package flag of
 * another code; Country::flag() uses the package flag of the code itself only when that gives
 * nothing. Bundle images are read and decoded again on each call, and a failure at any step is
 * passed up as an empty result.
 */
#include "CountryDatabase/FlagDrawing.h"

#include <fstream>
#include <iterator>

#include "CountryDatabase/Country.h"
#include "CountryDatabase/CountryProvider.h"
#include "CountryDatabase/Terralogue.h"
#include "platform/flags/FlagImages.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine::countries {

namespace {

using platform::images::RgbaImage;

// The cast goes by position, so both enums must list their styles in the same order; reordering
// one would silently swap outlines.
platform::flags::FlagStyle packageStyle(FlagDrawingStyle style) {
  return static_cast<platform::flags::FlagStyle>(static_cast<int>(style));
}

std::optional<RgbaImage> moduleImage(std::string_view name) {
  const auto path = moduleBundle().pathForResource(name, "png");
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  // This iterator reads raw bytes; one that uses formatted input would skip whitespace bytes and
  // spoil the PNG.
  const platform::images::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  return platform::images::ImageCodecImpl().decode(bytes);
}

std::optional<RgbaImage> styledModuleImage(std::string_view name, FlagDrawingStyle style) {
  const auto image = moduleImage(name);
  if (!image) return std::nullopt;
  return styledFlagImage(style, *image);
}

std::optional<RgbaImage> packageFlag(std::string_view code, FlagDrawingStyle style) {
  const auto image = platform::flags::flagImage(code);
  if (!image) return std::nullopt;
  return platform::flags::styledImage(*image, packageStyle(style));
}

}  // namespace

std::optional<RgbaImage> specialFlagImage(std::string_view code, FlagDrawingStyle style) {
  const std::string upper = upperCased(code);
  // The code is taken from the current worldwide country, which can be replaced, and is tested
  // first, so it wins over the fixed codes below.
  if (upper == Country::worldwide()->alpha2Code()) return moduleImage("icon_worldwide");
  if (upper == "AC" || upper == "TA") return packageFlag("SH", style);
  if (upper == "BQ") return styledModuleImage("flag_bonaire", style);
  if (upper == "EH") return styledModuleImage("flag_western_sahara", style);
  if (upper == "AQ") return styledModuleImage("flag_antartica", style);
  if (upper == "001") return styledModuleImage("icon_worldwide", style);
  if (upper == "150") return styledModuleImage("flag_europe", style);
  if (upper == "003") return packageFlag("US", style);
  if (upper == "419" || upper == "EA") return packageFlag("ES", style);
  if (upper == "IC") return styledModuleImage("flag_canary_islands", style);
  if (upper == "DG") return packageFlag("IO", style);
  return std::nullopt;
}

std::optional<RgbaImage> styledFlagImage(FlagDrawingStyle style, const RgbaImage& image) {
  if (image.isEmpty()) return std::nullopt;
  switch (style) {
    // Neither style clips anything, so both return an equal copy.
    case FlagDrawingStyle::plain:
    case FlagDrawingStyle::square: return image;
    case FlagDrawingStyle::roundedRect: return platform::flags::clippedToRoundedRect(image, 6);
    case FlagDrawingStyle::circle: return platform::flags::clippedToRoundedRect(image, 15);
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return std::nullopt;
}

std::optional<RgbaImage> Country::flag() const {
  // An empty result here covers both an ordinary code and a special one whose image could not be
  // loaded; the package is asked in either case.
  if (auto special = specialFlagImage(alpha2Code(), FlagDrawingStyle::roundedRect)) return special;
  return packageFlag(alpha2Code(), FlagDrawingStyle::roundedRect);
}

}  // namespace tavrine::countries
