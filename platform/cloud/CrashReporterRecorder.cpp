#include "platform/cloud/CrashReporterRecorder.h"

namespace platform::cloud {

void CrashReporterRecorder::log(const std::string& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

void CrashReporterRecorder::recordError(const NonFatalError& error) {
  std::lock_guard lock(mutex_);
  errors_.push_back(error);
}

std::vector<std::string> CrashReporterRecorder::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<NonFatalError> CrashReporterRecorder::errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

void CrashReporterRecorder::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  errors_.clear();
}

}  // namespace platform::cloud
