// How a presented view controller is shown (see ViewController::present).
#pragma once

namespace platform::ui {

enum class PresentationStyle {
  pageSheet,           // a large sheet over the presenting window (the default)
  formSheet,           // a sheet of the presented controller's preferred size
  fullScreen,          // a modal window the size of the presenting window
  overCurrentContext,  // inside the presenting window, over its content (cards, overlays)
  popover,             // a popup anchored at a rectangle of a view
  newWindow,           // a window of its own, not modal
};

enum class ModalTransitionStyle { coverVertical, crossDissolve };

}  // namespace platform::ui
