/*
 * Stands in for the real sink: code under test logs through the Analytics interface, and the test
 * then compares events() with what it expects.
 */
#pragma once
// Analytics for tests: keeps every event in memory, in call order.

#include <mutex>
#include <vector>

#include "platform/cloud/Analytics.h"
#include "platform/sync/Mutex.h"

namespace platform::cloud {

struct RecordedEvent {
  std::string name;
  std::optional<AnalyticsParameters> parameters;

  // Absent parameters and an empty map compare as different, so a test can tell them apart.
  bool operator==(const RecordedEvent&) const = default;
};

class AnalyticsRecorder : public Analytics {
 public:
  void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;

  void setUserId(const std::optional<std::string>& userId) override;
  std::optional<std::string> userId() const;
  std::vector<RecordedEvent> events() const;
  void clear();

 private:
  mutable Mutex mutex_;
  std::vector<RecordedEvent> events_ GUARDED_BY(mutex_);
  std::optional<std::string> userId_ GUARDED_BY(mutex_);
};

}  // namespace platform::cloud
