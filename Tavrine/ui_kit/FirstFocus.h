#pragma once
// A screen that shows while no control has the keyboard's focus (the one that
// had it left with the screen before) gives it to its default button, else to
// its first control, so that a keyboard user goes on without a click. Tries for
// a second while the screen's controls come. GUI thread.

#include <functional>

class QObject;
class QWidget;

namespace platform::ui {
class ViewController;
}

namespace tavrine {

void focusFirstControlWhenNoneHasIt(QWidget* view, platform::ui::ViewController* screen);
// A screen opened from elsewhere than itself (a menu command, a shortcut, a link) takes the
// keyboard at its first control, even from a control of another panel that still shows.
void takeKeyboardToScreen(QWidget* view);
// The default button of the screen whose view is `root`, else its first named control in the
// Tab chain; null when none is shown yet.
QWidget* firstControl(QWidget* root);

// What one try to place the focus found.
enum class FocusTry {
  done,      // placed, or nothing is left to do
  again,     // not yet: the controls may still come
  notShown,  // the root is hidden or its window is not the active one
};

// Calls `attempt` every 20 ms until it is done, at most 50 times while the
// root is shown: tries that find it hidden or in a window that is not active
// are not counted, and wait, without polling, until it shows or its window
// becomes active (a loaded machine may show a screen seconds after it was
// placed). The tries end with `root` too, and at the user's first mouse or key
// press in the root's window. Returns the object that runs them,
// a child of `root`: deleting it ends them.
QObject* tryToFocusSoon(QWidget* root, std::function<FocusTry()> attempt);

// Gives the focus to the first Tab stop inside `root`, in the chain's order: a list
// stands for its rows (it frames its current or first row, a form's list hands the
// focus to its first control). False when `root` holds no stop (yet), or, with
// `waitForRows`, when the first stop is a list whose rows have not come yet.
bool focusFirstStopIn(QWidget* root, bool waitForRows = true);

}  // namespace tavrine
