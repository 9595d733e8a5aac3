#pragma once
// The kit's named colours ("color_accent", "color_error", ...): the asset catalogue's
// value when one is registered, else a fallback drawn from the system palette, so that
// dark mode follows the palette. Also the system colours the controls name. GUI thread.

#include <QColor>
#include <QString>

namespace tavrine {

QColor kitColor(const QString& name);
QColor systemBackgroundColor();
QColor systemGrayColor();
QColor systemDarkGrayColor();
QColor systemLabelColor();
QColor systemBlueColor();

}  // namespace tavrine
