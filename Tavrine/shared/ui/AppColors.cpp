/*
 * Looks up named colours with a fallback for the missing ones, and scales fixed sizes for the
 * desktop.
 */
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"

#include <cmath>

#include "platform/ui/ColorAssets.h"

namespace tavrine {

std::optional<QColor> namedColor(const QString& name) {
  auto rgb = platform::ui::namedColor(name.toStdString());
  if (!rgb) return std::nullopt;
  // fromRgb ignores the alpha bits, so the colour is opaque.
  return QColor::fromRgb(static_cast<QRgb>(*rgb));
}

QColor primaryBlue() { return namedColor("color_primary_blue").value_or(QColor::fromRgb(platform::ui::kSystemBlue)); }

QColor searchTextBackground() { return namedColor("color_search_text_background").value_or(QColor(52, 199, 89)); }

namespace {
// The desktop program always runs with the desktop idiom.
bool isMacIdiom() {
  static const bool flag = true;
  return flag;
}
}  // namespace

double macIdiomScale(double size) {
  if (size == 0.5) return size;
  // 10 becomes 7.7 and rounds to 8. Without the early return, 0.5 would become 0.385 and round to
  // 0.
  return std::round(size * (isMacIdiom() ? 0.77 : 1.0));
}

int scaledPoints(double size) { return static_cast<int>(macIdiomScale(size)); }

}  // namespace tavrine
