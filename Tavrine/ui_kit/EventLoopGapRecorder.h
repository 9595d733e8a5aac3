#pragma once
// The GUI thread's longest stretch between two turns of its event loop: what
// a user feels as a frozen window. A coarse timer on the GUI thread notes when
// each of its ticks is served; the longest time between two is the gap. It runs
// only between start() and stop() (the benches), so the program pays nothing.
#include <memory>

class QTimer;

namespace tavrine {

class EventLoopGapRecorder {
 public:
  // On the GUI thread. From now on, the longest gap.
  void start();
  void stop();
  // Milliseconds, since start(): the longest time between two served ticks,
  // the stretch running now included.
  double longestGapMs() const;

  EventLoopGapRecorder();
  ~EventLoopGapRecorder();
  EventLoopGapRecorder(const EventLoopGapRecorder&) = delete;
  EventLoopGapRecorder& operator=(const EventLoopGapRecorder&) = delete;

 private:
  std::unique_ptr<QTimer> timer_;
  long long lastNs_ = 0;
  long long longestNs_ = 0;
};

}  // namespace tavrine
