// The system symbol images the screens name ("chevron.left", "questionmark", ...),
// drawn from a table of small vector drawings so the program ships its own set.
// GUI thread only (paints with QPainter).
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <string>
#include <vector>

namespace platform::ui {

bool hasSymbol(const std::string& name);
std::vector<std::string> symbolNames();
// An icon in the tint (the palette's text colour when invalid); a missing name gives a
// null icon, as a missing system image gives none.
QIcon symbolIcon(const std::string& name, QColor tint = {});
// The symbol drawn in a square image of `size` pixels; null when missing.
QImage renderSymbol(const std::string& name, int size, QColor tint = {});

}  // namespace platform::ui
