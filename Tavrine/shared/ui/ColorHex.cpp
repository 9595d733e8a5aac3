/*
 * Converts between QColor and hex text through the shared RgbaColor functions; colorWithHex goes
 * by way of colorWithHexOrNil and puts opaque black where that finds nothing.
 */
#include "Tavrine/shared/ui/ColorHex.h"

#include "Tavrine/shared/HexColor.h"

namespace tavrine {

QString hexString(const QColor& color, bool withAlpha) {
  // toRgb brings extended-range components into 0 to 1, so a red of 1.5 is written as FF.
  const QColor rgb = color.toRgb();
  return QString::fromStdString(hexString(RgbaColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()}, withAlpha));
}

std::optional<QColor> colorWithHexOrNil(const QString& text) {
  const auto color = rgbaColorWithHexOrNil(text.toStdString());
  if (!color) return std::nullopt;
  QColor result;
  result.setRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha));
  return result;
}

QColor colorWithHex(const QString& text) { return colorWithHexOrNil(text).value_or(QColor(0, 0, 0)); }

}  // namespace tavrine
