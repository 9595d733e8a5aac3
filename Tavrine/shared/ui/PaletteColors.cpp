/*
 * Judges colours by lightness and contrast and derives others from them for dark palettes. The
 * palette functions return early on a light palette; otherwise they blend with mixed or flip the
 * lightness in HSL. standingOutFrom tries blends in turn, measuring each with contrastRatio.
 */
#include "Tavrine/shared/ui/PaletteColors.h"

#include <algorithm>
#include <cmath>

namespace tavrine {

namespace {
// Linear per channel: share 0 gives `from`, 1 gives `to`. Alpha is not carried over, so the result
// is opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                          float(from.greenF() + (to.greenF() - from.greenF()) * share),
                          float(from.blueF() + (to.blueF() - from.blueF()) * share));
}
}  // namespace

bool isDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::WindowText).lightnessF() > palette.color(QPalette::Window).lightnessF();
}

double contrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    // Undoes the sRGB transfer curve, as luminance is a sum of linear light.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // White on black gives (1 + 0.05) / (0 + 0.05) = 21; the order of the arguments does not matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor standingOutFrom(const QColor& color, const QColor& background, double ratio) {
  if (contrastRatio(color, background) >= ratio) return color;
  const QColor white(Qt::white), black(Qt::black);
  const QColor ink = contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
  // Steps of a tenth, smallest first, so the result stays as near to the given colour as the ratio
  // allows.
  for (int step = 1; step < 10; ++step) {
    const QColor shade = mixed(color, ink, step / 10.0);
    if (contrastRatio(shade, background) >= ratio) return shade;
  }
  // The better of black and white reaches at least about 4.58 on an opaque background, which
  // covers the default of 3; a higher ratio may stay unmet.
  return ink;
}

QColor tintForPalette(const QColor& paleTint, const QPalette& palette) {
  if (!isDarkPalette(palette)) return paleTint;
  // A pale tint is its hue laid thinly over white: the same share of it over the base.
  float hue, saturation, lightness;
  paleTint.getHslF(&hue, &saturation, &lightness);
  // A grey has hue -1; raising it to 0 changes nothing visible, as its saturation is 0.
  const QColor pure = QColor::fromHslF(std::max(hue, 0.0f), saturation, 0.5f);
  // Lightness 0.9 gives a share of 0.2; white gives the plain base.
  return mixed(palette.color(QPalette::Base), pure, std::clamp(2.0 * (1.0 - lightness), 0.0, 1.0));
}

QColor inkForPalette(const QColor& darkInk, const QPalette& palette) {
  if (!isDarkPalette(palette)) return darkInk;
  float hue, saturation, lightness;
  darkInk.getHslF(&hue, &saturation, &lightness);
  // Lightness 0.2 becomes 0.8, with hue, saturation and alpha kept.
  return QColor::fromHslF(std::max(hue, 0.0f), saturation, 1.0f - lightness, darkInk.alphaF());
}

QColor markLineColor(const QPalette& palette) {
  if (!isDarkPalette(palette)) return palette.color(QPalette::Mid);
  return mixed(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.5);
}

}  // namespace tavrine
