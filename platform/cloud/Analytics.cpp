#include "platform/cloud/Analytics.h"

#include <mutex>

#include "platform/cloud/AnalyticsImpl.h"

namespace platform::cloud {

namespace {
std::mutex sharedMutex;
std::shared_ptr<Analytics>& sharedSlot() {
  static std::shared_ptr<Analytics> slot;
  return slot;
}
}  // namespace

std::shared_ptr<Analytics> sharedAnalytics() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<AnalyticsImpl>();
  return slot;
}

void setSharedAnalytics(std::shared_ptr<Analytics> analytics) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = std::move(analytics);
}

}  // namespace platform::cloud
