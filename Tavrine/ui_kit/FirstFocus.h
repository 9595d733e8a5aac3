#pragma once
// A screen that shows while no control has the keyboard's focus (the one that
// had it left with the screen before) gives it to its default button, else to
// its first control, so that a keyboard user goes on without a click. Tries for
// a second while the screen's controls come. GUI thread.

class QWidget;

namespace platform::ui {
class ViewController;
}

namespace tavrine {

void focusFirstControlWhenNoneHasIt(QWidget* view, platform::ui::ViewController* screen);

}  // namespace tavrine
