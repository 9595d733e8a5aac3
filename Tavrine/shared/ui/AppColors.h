#pragma once
// The program's named colours (the asset catalogue of platform/ui), each
// with the system colour used when the asset is missing. Safe from any thread.

#include <QColor>
#include <QString>
#include <optional>

namespace tavrine {

// "color_primary_blue", "color_search_text_background", "color_highlighted_cell".
std::optional<QColor> namedColor(const QString& name);
QColor primaryBlue();           // falls back to system blue
QColor searchTextBackground();  // falls back to system green

// Fixed sizes scaled for the desktop idiom: x 0.77, halves away from zero; 0.5 stays.
double macIdiomScale(double size);

}  // namespace tavrine
