// Where screens come and go in a window (a navigation stack's pages, a panel). Qt
// passes the keyboard's focus along the Tab chain when the control that has it
// hides, and tells a screen reader of each control it lands on: the side menu's
// first button, the list of another panel, before the coming screen's own first
// control. A holder keeps the focus, untold, on the control of the screen that
// hid, until the coming screen places it; the leaving view is let go of only
// then, since one let go of with the focus in it tells of that control again.
// GUI thread only.
#pragma once

#include <QWidget>

namespace platform::ui {

class ScreenHolder : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  bool focusNextPrevChild(bool next) override;
};

// Whether the keyboard's focus is on a control that a screen change hid: the
// screen shown in its place is to place it, as when no control has it.
bool focusLeftBehind();

// `leaving` has given its place to `coming`: it leaves its parent now, or, while
// the focus is left behind in it, once the focus has gone; should `coming` place
// none within a second, its first control takes it.
void releaseView(QWidget* leaving, QWidget* coming);
// The same for a view that stays (a screen under the one pushed over it).
void awaitFocus(QWidget* leaving, QWidget* coming);

// `view` shows again (the screen over it left): while the focus is left behind, its control
// that last had the focus takes it again, told to a screen reader, as does that control
// when the focus was left behind on it.
void giveFocusBackTo(QWidget* view);

// The keyboard goes to `target` now. While its window is not the active one (a question's window
// has just gone, and a window manager hands the activation back only later), the window keeps
// `target` for it; should something in between leave the window's control on nothing, on a hidden
// one or within `leaving` (a screen on its way out), the activation gives `target` the keyboard,
// where Qt would give it to the window's first Tab stop.
void placeFocusForActivation(QWidget* target, QWidget* leaving);

// A screen whose first control is still to come (a form's fields come with its cells) keeps
// `marker`, a child of its view, while it waits for it.
void markPlacingFocus(QObject* marker);
// The marker of a screen in `window` (shown) still placing its first control; null when none is.
QObject* focusBeingPlacedIn(QWidget* window);

// `window`, a sheet's, is about to show. Qt gives a window it activates to its first Tab stop,
// told to a screen reader; a screen that places its own control a moment later is told again.
// Should the window first be activated while a screen in it is placing its control (above), the
// focus rests on nothing, untold, until the screen places it; should it place none within a
// second, the first Tab stop takes it.
void holdFirstFocus(QWidget* window);

}  // namespace platform::ui
