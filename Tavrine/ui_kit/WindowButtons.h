#pragma once
// What a screen asks of the shell about the title-bar buttons of its window
// (the shell's plug-in does it). GUI thread only.

class QWidget;

namespace tavrine {

class WindowButtons {
 public:
  virtual ~WindowButtons() = default;
  // Leaves the window only its close button; nothing where the shell cannot.
  virtual void hideFullScreenAndMinimize(QWidget* window) = 0;
};

}  // namespace tavrine
