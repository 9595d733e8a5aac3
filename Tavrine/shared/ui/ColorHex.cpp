#include "Tavrine/shared/ui/ColorHex.h"

#include <cmath>
#include <cstdint>

namespace tavrine {

namespace {

long channel(float component) {
  // Extended-range components are clamped so the text keeps two digits per channel.
  const long value = std::lround(component * 255.0f);
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

std::optional<std::uint64_t> scanHex(const QString& text) {
  int i = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'X' || text[1] == u'x')) i = 2;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      break;
    }
    any = true;
    value = value > (UINT64_MAX >> 4) ? UINT64_MAX : (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (!any) return std::nullopt;
  return value;
}

}  // namespace

QString hexString(const QColor& color, bool withAlpha) {
  const QColor rgb = color.toRgb();
  const long r = channel(rgb.redF()), g = channel(rgb.greenF()), b = channel(rgb.blueF());
  if (!withAlpha) return QString::asprintf("%02lX%02lX%02lX", r, g, b);
  return QString::asprintf("%02lX%02lX%02lX%02lX", r, g, b, channel(rgb.alphaF()));
}

std::optional<QColor> colorWithHexOrNil(const QString& text) {
  QString cleaned = text.trimmed().toUpper();
  cleaned.remove(u'#');
  const auto value = scanHex(cleaned);
  if (!value) return std::nullopt;
  const auto byte = [&](int shift) { return static_cast<float>((*value >> shift) & 0xFF) / 255.0f; };
  QColor color;
  if (cleaned.size() == 8) {
    color.setRgbF(byte(24), byte(16), byte(8), byte(0));
  } else if (cleaned.size() == 6) {
    color.setRgbF(byte(16), byte(8), byte(0), 1.0f);
  } else {
    return std::nullopt;
  }
  return color;
}

QColor colorWithHex(const QString& text) { return colorWithHexOrNil(text).value_or(QColor(0, 0, 0)); }

}  // namespace tavrine
