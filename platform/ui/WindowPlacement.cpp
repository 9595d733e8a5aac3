#include "platform/ui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform::ui {

void centreOver(QWidget* window, const QWidget* over) {
  if (!window || !over || !over->isVisible()) return;
  QRect frame(QPoint(), window->size());
  frame.moveCenter(over->window()->geometry().center());
  if (QScreen* screen = over->screen()) {
    const QRect room = screen->availableGeometry();
    frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
  }
  window->setGeometry(frame);  // the client area: a window frame, if any, goes around it
}

void fitAndCentreOver(QWidget* window, const QWidget* over) {
  if (!window || !over || !over->isVisible()) return;
  if (QScreen* screen = over->screen()) {
    // Room for the frame and title bar a window manager adds.
    const QSize room = screen->availableGeometry().size() - QSize(24, 48);
    window->resize(window->size().boundedTo(room.expandedTo(window->minimumSize())));
  }
  centreOver(window, over);
}

}  // namespace platform::ui
