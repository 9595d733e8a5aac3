/*
 * Turns breadcrumb lines and errors into time-stamped records and appends both kinds to the same
 * spool file, in separate encodings.
 */
#include "platform/cloud/CrashReporterImpl.h"

#include "platform/cloud/TelemetrySpool.h"
#include "platform/fs/Folders.h"

namespace platform::cloud {

std::filesystem::path CrashReporterImpl::defaultSpoolPath() { return fs::dataDir() / "telemetry" / "crash.spool"; }

CrashReporterImpl::CrashReporterImpl(std::filesystem::path spoolPath)
    : spool_(std::make_unique<SpoolFile>(std::move(spoolPath))) {}

// SpoolFile must be a complete type where its unique_ptr is destroyed.
CrashReporterImpl::~CrashReporterImpl() = default;

void CrashReporterImpl::log(const std::string& line) {
  spool_->append(encodeCrashLine(line, std::chrono::system_clock::now()));
}

void CrashReporterImpl::recordError(const NonFatalError& error) {
  spool_->append(encodeCrashError(error, std::chrono::system_clock::now()));
}

}  // namespace platform::cloud
