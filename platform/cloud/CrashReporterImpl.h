#pragma once
// The crash reporter's file sink: appends one compact record per call to a
// spool file (by default <data folder>/telemetry/crash.spool), for a later
// upload. See TelemetrySpool.h for the format and for reading it back.

#include <filesystem>
#include <memory>

#include "platform/cloud/CrashReporter.h"

namespace platform::cloud {

class SpoolFile;

class CrashReporterImpl : public CrashReporter {
 public:
  static std::filesystem::path defaultSpoolPath();

  explicit CrashReporterImpl(std::filesystem::path spoolPath = defaultSpoolPath());
  ~CrashReporterImpl() override;

  void log(const std::string& line) override;
  void recordError(const NonFatalError& error) override;

 private:
  std::unique_ptr<SpoolFile> spool_;
};

}  // namespace platform::cloud
