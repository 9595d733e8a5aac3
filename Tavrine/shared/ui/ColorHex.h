#pragma once
// Colours to and from the hexadecimal text in which status and tag colours
// are stored: upper-case digits without "#", RRGGBB or RRGGBBAA.

#include <QColor>
#include <QString>
#include <optional>

namespace tavrine {

// "%02lX" per channel, each component x 255 rounded half away from zero.
QString hexString(const QColor& color, bool withAlpha = false);
// Trims, upper-cases and drops every "#"; 6 or 8 characters select the layout,
// the leading hexadecimal digits (after an optional "0x") give the value.
// Unreadable text gives opaque black.
QColor colorWithHex(const QString& text);
// The same, but nothing for unreadable text.
std::optional<QColor> colorWithHexOrNil(const QString& text);

}  // namespace tavrine
