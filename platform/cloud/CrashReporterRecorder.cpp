/*
 * Appends each report to a list under one mutex and hands out copies, so a test can read the
 * results while other threads still report.
 */
#include "platform/cloud/CrashReporterRecorder.h"

namespace platform::cloud {

void CrashReporterRecorder::log(const std::string& line) {
  MutexLock lock(mutex_);
  lines_.push_back(line);
}

void CrashReporterRecorder::recordError(const NonFatalError& error) {
  MutexLock lock(mutex_);
  errors_.push_back(error);
}

std::vector<std::string> CrashReporterRecorder::lines() const {
  MutexLock lock(mutex_);
  return lines_;
}

std::vector<NonFatalError> CrashReporterRecorder::errors() const {
  MutexLock lock(mutex_);
  return errors_;
}

// One lock covers both lists, so a concurrent report lands wholly before or after the clearing.
void CrashReporterRecorder::clear() {
  MutexLock lock(mutex_);
  lines_.clear();
  errors_.clear();
}

}  // namespace platform::cloud
