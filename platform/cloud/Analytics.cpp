/*
 * Holds the process-wide analytics object and passes both public functions to it, so callers share
 * one instance.
 */
#include "platform/cloud/Analytics.h"

#include "platform/cloud/AnalyticsImpl.h"
#include "platform/cloud/SharedInstance.h"

namespace platform::cloud {

namespace {
detail::SharedInstance<Analytics, AnalyticsImpl>& analyticsInstance() {
  // Built on first use, which C++ makes thread-safe.
  static detail::SharedInstance<Analytics, AnalyticsImpl> instance;
  return instance;
}
}  // namespace

std::shared_ptr<Analytics> sharedAnalytics() { return analyticsInstance().get(); }

void setSharedAnalytics(std::shared_ptr<Analytics> analytics) { analyticsInstance().set(std::move(analytics)); }

}  // namespace platform::cloud
