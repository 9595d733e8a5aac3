// Where a window of its own opens: the window manager places it, or without one it
// lands at the screen's corner. These put it over the middle of another window.
#pragma once

class QWidget;

namespace platform::ui {

// Centres `window` (its client area) over `over`, kept on `over`'s screen. Does
// nothing while `over` is hidden.
void centreOver(QWidget* window, const QWidget* over);
// The same, first shrinking `window` to fit that screen's free area.
void fitAndCentreOver(QWidget* window, const QWidget* over);

}  // namespace platform::ui
