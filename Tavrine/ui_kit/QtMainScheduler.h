#pragma once
// Runs the reactive main scheduler's work on the Qt event loop of the GUI thread.
// The program calls it once after making its QApplication; widget tests too.

namespace tavrine {

void installQtMainScheduler();

}  // namespace tavrine
