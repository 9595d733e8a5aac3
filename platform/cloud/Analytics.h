#pragma once
// Analytics: named events with optional parameters, fire and forget. Calls
// never fail and return nothing. Implementations are safe for concurrent use.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform::cloud {

using AnalyticsValue = std::variant<std::int64_t, double, std::string, bool>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

class Analytics {
 public:
  virtual ~Analytics() = default;
  // `parameters` absent: the event has no parameter dictionary at all.
  virtual void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) = 0;
  // The user later events belong to; absent: nobody.
  virtual void setUserId(const std::optional<std::string>& userId) = 0;
};

// The process-wide instance. Until one is set it is an AnalyticsImpl on the
// default spool file.
std::shared_ptr<Analytics> sharedAnalytics();
void setSharedAnalytics(std::shared_ptr<Analytics> analytics);

}  // namespace platform::cloud
