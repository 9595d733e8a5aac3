/*
 * Sends product events to the shared analytics client, which is fetched anew at each call, so the
 * class holds no state.
 */
#include "Tavrine/shared/TavrineAnalytics.h"

namespace tavrine {

void TavrineAnalyticsImpl::logEvent(AnalyticsEvent event,
                                    const std::optional<platform::cloud::AnalyticsParameters>& parameters) const {
  platform::cloud::sharedAnalytics()->logEvent(std::string(toRaw(event)), parameters);
}

void TavrineAnalyticsImpl::logAppStart() { platform::cloud::sharedAnalytics()->logEvent("app_start", std::nullopt); }

}  // namespace tavrine
