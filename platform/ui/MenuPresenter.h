// Shows Menu values as native menus: pop-up at a point, or on a widget's context-menu
// request. GUI thread only.
#pragma once

#include <QPoint>
#include <functional>
#include <optional>

#include "platform/ui/Menu.h"

class QMenu;
class QWidget;

namespace platform::ui {

// Builds the native menu (owned by parent); actions run their handlers when triggered.
QMenu* buildMenu(const Menu& menu, QWidget* parent);
// Pops the menu up at a global position without blocking.
QMenu* popUpMenu(const Menu& menu, QWidget* anchor, QPoint globalPos);
// The widget shows the provided menu on right click; none shows nothing.
void installContextMenu(QWidget* widget, std::function<std::optional<Menu>(QPoint localPos)> provider);

}  // namespace platform::ui
