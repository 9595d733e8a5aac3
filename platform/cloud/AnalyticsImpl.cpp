/*
 * Encodes each event with the current time and appends it to the spool; the user id stays in
 * memory under its own lock and never enters a record.
 */
#include "platform/cloud/AnalyticsImpl.h"

#include "platform/cloud/TelemetrySpool.h"
#include "platform/fs/Folders.h"

namespace platform::cloud {

std::filesystem::path AnalyticsImpl::defaultSpoolPath() { return fs::dataDir() / "telemetry" / "analytics.spool"; }

AnalyticsImpl::AnalyticsImpl(std::filesystem::path spoolPath)
    : spool_(std::make_unique<SpoolFile>(std::move(spoolPath))) {}

// Defined here because unique_ptr needs the complete SpoolFile to delete it.
AnalyticsImpl::~AnalyticsImpl() = default;

void AnalyticsImpl::logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) {
  spool_->append(encodeEvent(name, parameters, std::chrono::system_clock::now()));
}

void AnalyticsImpl::setUserId(const std::optional<std::string>& userId) {
  MutexLock lock(mutex_);
  userId_ = userId;
}

std::optional<std::string> AnalyticsImpl::userId() const {
  MutexLock lock(mutex_);
  return userId_;
}

}  // namespace platform::cloud
