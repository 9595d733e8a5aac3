#pragma once
// Logging of messages, errors and named events into the crash reporter's
// log, errors also as non-fatal records; debug configurations also print to
// standard output. TavrineLogger writes to the reporter it is given; the free
// functions write to the shared reporter and behave the same.
// Never fails or throws; holds no mutable state; safe from any thread.
// Texts are written unchanged: never pass secrets or personal data.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/LogEvent.h"

namespace platform::cloud {
class CrashReporter;
struct NonFatalError;
}  // namespace platform::cloud

// The caller's fileName, functionName, lineNumber arguments.
#define TAVRINE_HERE __FILE__, __func__, __LINE__

namespace tavrine {

// "<message> - fileName: <f> - functionName: <fn> - lineNumber: <n>"
std::string messageLine(std::string_view message, std::string_view fileName, std::string_view functionName,
                        int lineNumber);
// "event: <raw>[, context: <context>], fileName: <f>, functionName: <fn>, lineNumber: <n>"
std::string eventLine(LogEvent event, std::string_view context, std::string_view fileName,
                      std::string_view functionName, int lineNumber);
// An error as the crash reporter records it, and its textual description.
platform::cloud::NonFatalError toNonFatalError(const std::exception_ptr& error);
std::string errorText(const std::exception_ptr& error);

class TavrineLogger {
 public:
  explicit TavrineLogger(std::shared_ptr<platform::cloud::CrashReporter> crashlytics);
  virtual ~TavrineLogger() = default;

  virtual void log(std::string_view message, std::string_view fileName, std::string_view functionName,
                   int lineNumber) const;
  virtual void logError(std::string_view message, const std::exception_ptr& error, std::string_view fileName,
                        std::string_view functionName, int lineNumber) const;
  // `error` may be null: then nothing is recorded and nothing printed.
  virtual void logEvent(LogEvent event, const std::exception_ptr& error, std::string_view context,
                        std::string_view fileName, std::string_view functionName, int lineNumber) const;

  const std::shared_ptr<platform::cloud::CrashReporter>& crashlytics() const { return crashlytics_; }

 private:
  std::shared_ptr<platform::cloud::CrashReporter> crashlytics_;
};

void logMessage(std::string_view message, std::string_view fileName, std::string_view functionName, int lineNumber);
void logError(std::string_view message, const std::exception_ptr& error, std::string_view fileName,
              std::string_view functionName, int lineNumber);
void logEvent(LogEvent event, const std::exception_ptr& error, std::string_view context, std::string_view fileName,
              std::string_view functionName, int lineNumber);
void recordError(const std::exception_ptr& error);

}  // namespace tavrine
