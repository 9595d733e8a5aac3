#pragma once
// Binds MainScheduler to the Qt event loop of the running QCoreApplication:
// call once on the GUI thread after the application object exists. Work
// already waiting in the run loop moves to the event loop. Keeps Qt out of
// every header that only needs the scheduler.

namespace platform::rx {

void bindMainSchedulerToQt();
// Back to the plain run loop (before the application object goes away).
void unbindMainSchedulerFromQt();

}  // namespace platform::rx
