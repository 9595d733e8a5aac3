#pragma once
// A run that ends by itself (the command line's "--quit-after", with
// "--screenshot"), and a driver handed the first main window once the event
// loop runs. GUI thread, after the first main window is open.

#include <QString>
#include <functional>

namespace tavrine {

class MainWindow;

// Quits `quitAfterMs` after the first main window shows its first screen
// (the launch view gone), or after 15 s of launch view all the same; a
// non-empty `screenshot` is the file that window's picture is saved to first.
void quitAfterFirstScreen(int quitAfterMs, const QString& screenshot);

// Calls `drive` with `window` from the event loop, unless the window is gone by then.
void driveOnceRunning(MainWindow* window, std::function<void(MainWindow&)> drive);

}  // namespace tavrine
