#include "Tavrine/shared/ui/AppColors.h"

#include <cmath>

namespace tavrine {

std::optional<QColor> namedColor(const QString& name) {
  if (name == u"color_primary_blue") return QColor(0x46, 0xA2, 0xFF);
  if (name == u"color_search_text_background") return QColor(0xFF, 0xE0, 0x66);
  if (name == u"color_highlighted_cell") return QColor(0x46, 0xA2, 0xFF, 0x26);
  return std::nullopt;
}

QColor primaryBlue() { return namedColor("color_primary_blue").value_or(QColor(0, 122, 255)); }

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
  return std::round(size * (isMacIdiom() ? 0.77 : 1.0));
}

}  // namespace tavrine
