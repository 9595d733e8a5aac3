#pragma once
// The analytics file sink: appends one compact record per event to a spool
// file (by default <data folder>/telemetry/analytics.spool). See TelemetrySpool.h.

#include <filesystem>
#include <memory>

#include "platform/cloud/Analytics.h"

namespace platform::cloud {

class SpoolFile;

class AnalyticsImpl : public Analytics {
 public:
  static std::filesystem::path defaultSpoolPath();

  explicit AnalyticsImpl(std::filesystem::path spoolPath = defaultSpoolPath());
  ~AnalyticsImpl() override;

  void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;

 private:
  std::unique_ptr<SpoolFile> spool_;
};

}  // namespace platform::cloud
