#pragma once
// Images of the program's asset catalogue by name ("icon_empty", ...). Names with no
// drawing of their own get a neutral placeholder glyph, so a screen never shows a hole.

#include <QPixmap>
#include <string>

namespace tavrine {

QPixmap assetImage(const std::string& name, int size);
// Whether the name is one of the catalogue's ("icon_..." names; any other name is at
// most a system symbol).
bool hasAssetImage(const std::string& name);
// The named colours of the catalogue, registered with platform::ui::registerColor.
void registerUiKitColors();

}  // namespace tavrine
