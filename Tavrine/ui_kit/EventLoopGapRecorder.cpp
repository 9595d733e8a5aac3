/*
 * Measures event loop stalls with a repeating timer: each served tick compares the clock with the
 * previous tick and keeps the longest difference.
 */
#include "Tavrine/ui_kit/EventLoopGapRecorder.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tavrine {
namespace {

// A tick this often: the gap's resolution, and cheap beside any real work.
constexpr int kTickMs = 2;

// Steady clock: a change of the system time cannot show up as a gap.
long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Defined here, where QTimer is complete, as the unique_ptr needs.
EventLoopGapRecorder::EventLoopGapRecorder() = default;
EventLoopGapRecorder::~EventLoopGapRecorder() = default;

void EventLoopGapRecorder::start() {
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kTickMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
      const long long now = nowNs();
      longestNs_ = std::max(longestNs_, now - lastNs_);
      lastNs_ = now;
    });
  }
  longestNs_ = 0;
  lastNs_ = nowNs();
  timer_->start();
}

void EventLoopGapRecorder::stop() {
  if (!timer_ || !timer_->isActive()) return;
  // Counts the stretch since the last tick, which no further tick will measure.
  longestNs_ = std::max(longestNs_, nowNs() - lastNs_);
  timer_->stop();
}

// With 5,000,000 ns recorded and 80,000,000 ns running, this gives 80.0.
double EventLoopGapRecorder::longestGapMs() const {
  const long long running = timer_ && timer_->isActive() ? nowNs() - lastNs_ : 0;
  return static_cast<double>(std::max(longestNs_, running)) / 1e6;
}

}  // namespace tavrine
