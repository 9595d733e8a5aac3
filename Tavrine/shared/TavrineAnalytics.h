#pragma once
// Product milestones sent to analytics under the names of AnalyticsEvent.
// Fire and forget; stateless, safe from any thread.

#include <optional>

#include "Tavrine/shared/coded/AnalyticsEvent.h"
#include "platform/cloud/Analytics.h"

namespace tavrine {

class TavrineAnalytics {
 public:
  virtual ~TavrineAnalytics() = default;
  virtual void logEvent(AnalyticsEvent event,
                        const std::optional<platform::cloud::AnalyticsParameters>& parameters = std::nullopt) const = 0;
};

// Sends through the shared analytics client.
class TavrineAnalyticsImpl : public TavrineAnalytics {
 public:
  void logEvent(AnalyticsEvent event,
                const std::optional<platform::cloud::AnalyticsParameters>& parameters = std::nullopt) const override;
  // The launch event "app_start", without parameters.
  static void logAppStart();
};

}  // namespace tavrine
