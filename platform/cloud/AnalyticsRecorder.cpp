/*
 * Appends events under the lock that also guards the user id.
 */
#include "platform/cloud/AnalyticsRecorder.h"

namespace platform::cloud {

void AnalyticsRecorder::logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) {
  MutexLock lock(mutex_);
  events_.push_back({name, parameters});
}

void AnalyticsRecorder::setUserId(const std::optional<std::string>& userId) {
  MutexLock lock(mutex_);
  userId_ = userId;
}

std::optional<std::string> AnalyticsRecorder::userId() const {
  MutexLock lock(mutex_);
  return userId_;
}

std::vector<RecordedEvent> AnalyticsRecorder::events() const {
  MutexLock lock(mutex_);
  // A copy, so a test can go through it while other threads still log.
  return events_;
}

void AnalyticsRecorder::clear() {
  MutexLock lock(mutex_);
  // The user id stays as it was.
  events_.clear();
}

}  // namespace platform::cloud
