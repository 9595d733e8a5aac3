#include "platform/cloud/CrashReporter.h"

#include <mutex>

#include "platform/cloud/CrashReporterImpl.h"

namespace platform::cloud {

namespace {
std::mutex sharedMutex;
std::shared_ptr<CrashReporter>& sharedSlot() {
  static std::shared_ptr<CrashReporter> slot;
  return slot;
}
}  // namespace

std::shared_ptr<CrashReporter> sharedCrashReporter() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<CrashReporterImpl>();
  return slot;
}

void setSharedCrashReporter(std::shared_ptr<CrashReporter> reporter) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = std::move(reporter);
}

}  // namespace platform::cloud
