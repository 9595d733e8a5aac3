#pragma once
// Spool files of the telemetry sinks. Each record is a nanopb-encoded message
// of telemetry.proto, written length-delimited and appended with one write, so
// concurrent writers never interleave. A file above its size limit is renamed
// to "<name>.1" (replacing an older one) before the next record, so spools stay
// bounded. Readers stop at a damaged or cut-off record and return what came before.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/Analytics.h"
#include "platform/cloud/CrashReporter.h"
#include "platform/sync/Mutex.h"

namespace platform::cloud {

// Appends records to one file; safe for concurrent use.
class SpoolFile {
 public:
  static constexpr std::uint64_t kDefaultLimit = 4 * 1024 * 1024;

  explicit SpoolFile(std::filesystem::path path, std::uint64_t limit = kDefaultLimit);
  const std::filesystem::path& path() const { return path_; }
  // Returns false when the record could not be written (the caller drops it).
  bool append(const std::string& record);

 private:
  std::filesystem::path path_;
  std::uint64_t limit_;
  Mutex mutex_;
};

struct SpooledCrashRecord {
  std::chrono::system_clock::time_point time;
  std::optional<std::string> logLine;
  std::optional<NonFatalError> error;
};

struct SpooledEvent {
  std::chrono::system_clock::time_point time;
  std::string name;
  std::optional<AnalyticsParameters> parameters;
};

// One length-delimited record each.
std::string encodeCrashLine(const std::string& line, std::chrono::system_clock::time_point time);
std::string encodeCrashError(const NonFatalError& error, std::chrono::system_clock::time_point time);
std::string encodeEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters,
                        std::chrono::system_clock::time_point time);

std::vector<SpooledCrashRecord> readCrashSpool(const std::filesystem::path& path);
std::vector<SpooledEvent> readAnalyticsSpool(const std::filesystem::path& path);

}  // namespace platform::cloud
