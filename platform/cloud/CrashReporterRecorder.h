#pragma once
// A crash reporter for tests: keeps every line and error in memory, in call order.

#include <mutex>

#include "platform/cloud/CrashReporter.h"
#include "platform/sync/Mutex.h"

namespace platform::cloud {

class CrashReporterRecorder : public CrashReporter {
 public:
  void log(const std::string& line) override;
  void recordError(const NonFatalError& error) override;

  std::vector<std::string> lines() const;
  std::vector<NonFatalError> errors() const;
  void clear();

 private:
  mutable Mutex mutex_;
  std::vector<std::string> lines_ GUARDED_BY(mutex_);
  std::vector<NonFatalError> errors_ GUARDED_BY(mutex_);
};

}  // namespace platform::cloud
