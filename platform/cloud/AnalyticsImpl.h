#pragma once
// The analytics file sink: appends one compact record per event to a spool
// file (by default <data folder>/telemetry/analytics.spool). See TelemetrySpool.h.

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/cloud/Analytics.h"
#include "platform/sync/Mutex.h"

namespace platform::cloud {

class SpoolFile;

class AnalyticsImpl : public Analytics {
 public:
  static std::filesystem::path defaultSpoolPath();

  explicit AnalyticsImpl(std::filesystem::path spoolPath = defaultSpoolPath());
  ~AnalyticsImpl() override;

  void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
  // Kept for this run only: the spool records carry no user.
  void setUserId(const std::optional<std::string>& userId) override;
  std::optional<std::string> userId() const;

 private:
  std::unique_ptr<SpoolFile> spool_;
  mutable Mutex mutex_;
  std::optional<std::string> userId_ GUARDED_BY(mutex_);
};

}  // namespace platform::cloud
