#pragma once
// The crash reporter: a breadcrumb log of text lines and non-fatal error
// records. Calls never fail and return nothing. Implementations are safe for
// concurrent use.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::cloud {

// An error as the crash reporter stores it: a domain, a code, a description
// and free key-value details.
struct NonFatalError {
  std::string domain{};
  std::int64_t code = 0;
  std::string description{};
  std::vector<std::pair<std::string, std::string>> userInfo{};

  bool operator==(const NonFatalError&) const = default;
};

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual void log(const std::string& line) = 0;
  virtual void recordError(const NonFatalError& error) = 0;
};

// The process-wide instance, for code that has no reporter at hand. Until one
// is set it is a CrashReporterImpl on the default spool file.
std::shared_ptr<CrashReporter> sharedCrashReporter();
void setSharedCrashReporter(std::shared_ptr<CrashReporter> reporter);

}  // namespace platform::cloud
