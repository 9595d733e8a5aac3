/*
 * Builds one text line per log call and hands it to a crash reporter, with an error passed on as a
 * separate non-fatal record. The three write helpers hold the whole sequence; the methods of
 * TavrineLogger and their free counterparts delegate to them and differ only in the reporter they
 * choose. The line goes out first, the error next, and the build configuration is read last, to
 * decide on console output. That read can itself log an event to the shared reporter, so its place
 * in the sequence matters.
 */
#include "Tavrine/shared/TavrineLogger.h"

#include <cstdio>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/cloud/CrashReporter.h"
#include "platform/rx/RxError.h"

namespace tavrine {

namespace {

// Writes by length, so a zero byte inside the text does not cut it short; the flush puts the line
// out at once instead of leaving it in the buffer.
void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void writeMessage(platform::cloud::CrashReporter& reporter, std::string_view message, std::string_view fileName,
                  std::string_view functionName, int lineNumber) {
  const std::string line = messageLine(message, fileName, functionName, lineNumber);
  reporter.log(line);
  if (BuildConfig::current().isDebug()) print(line);
}

// The error's own text goes into the record and the console line, not into the log line. Logging
// comes first, so the line is already in the log when the record is made.
void writeError(platform::cloud::CrashReporter& reporter, std::string_view message, const std::exception_ptr& error,
                std::string_view fileName, std::string_view functionName, int lineNumber) {
  const std::string line = messageLine(message, fileName, functionName, lineNumber);
  reporter.log(line);
  reporter.recordError(toNonFatalError(error));
  if (BuildConfig::current().isDebug()) print("recovered from error: " + errorText(error) + " - with additional info: " + line);
}

void writeEvent(platform::cloud::CrashReporter& reporter, LogEvent event, const std::exception_ptr& error,
                std::string_view context, std::string_view fileName, std::string_view functionName, int lineNumber) {
  const std::string line = eventLine(event, context, fileName, functionName, lineNumber);
  reporter.log(line);
  // Must stay ahead of the configuration read: under an unknown scheme name that read logs an
  // error-free event of its own, so reading it here for such events would make the two call each
  // other without end.
  if (!error) return;
  reporter.recordError(toNonFatalError(error));
  if (BuildConfig::current().isDebug()) print("recovered from error: " + errorText(error) + "\nAdditional info: " + line);
}

}  // namespace

std::string messageLine(std::string_view message, std::string_view fileName, std::string_view functionName,
                        int lineNumber) {
  std::string line(message);
  line += " - fileName: ";
  line += fileName;
  line += " - functionName: ";
  line += functionName;
  line += " - lineNumber: ";
  line += std::to_string(lineNumber);
  return line;
}

std::string eventLine(LogEvent event, std::string_view context, std::string_view fileName,
                      std::string_view functionName, int lineNumber) {
  std::string line = "event: ";
  line += toRaw(event);
  // A blank context drops its label too; any other context is written untrimmed.
  if (!isBlank(context)) {
    line += ", context: ";
    line += context;
  }
  line += ", fileName: ";
  line += fileName;
  line += ", functionName: ";
  line += functionName;
  line += ", lineNumber: ";
  line += std::to_string(lineNumber);
  return line;
}

platform::cloud::NonFatalError toNonFatalError(const std::exception_ptr& error) {
  platform::cloud::NonFatalError out;
  if (auto e = castToTavrineError(error)) {
    out.domain = "Tavrine.TavrineError";
    // The code is the numeric value of the case, so renumbering the cases changes the codes under
    // which errors are recorded.
    out.code = static_cast<std::int64_t>(e->errorCase());
  } else {
    // Other exceptions share this domain and keep the default code, so only the description tells
    // them apart.
    out.domain = "std.exception";
  }
  out.description = errorText(error);
  return out;
}

// A null error gives an empty text. A TavrineError gives its case name and the values it carries,
// quoted but not escaped: values a and b give name("a", "b"), a second value alone gives
// name("b"), and no values give the bare name, as in jobCanceled.
std::string errorText(const std::exception_ptr& error) {
  if (!error) return {};
  if (auto e = castToTavrineError(error)) {
    std::string text(e->caseName());
    if (e->first() || e->second()) {
      text += "(";
      if (e->first()) text += "\"" + *e->first() + "\"";
      if (e->second()) text += std::string(e->first() ? ", " : "") + "\"" + *e->second() + "\"";
      text += ")";
    }
    return text;
  }
  return platform::rx::errorMessage(error);
}

// The log methods dereference the reporter, so it must not be null.
TavrineLogger::TavrineLogger(std::shared_ptr<platform::cloud::CrashReporter> crashlytics)
    : crashlytics_(std::move(crashlytics)) {}

void TavrineLogger::log(std::string_view message, std::string_view fileName, std::string_view functionName,
                        int lineNumber) const {
  writeMessage(*crashlytics_, message, fileName, functionName, lineNumber);
}

void TavrineLogger::logError(std::string_view message, const std::exception_ptr& error, std::string_view fileName,
                             std::string_view functionName, int lineNumber) const {
  writeError(*crashlytics_, message, error, fileName, functionName, lineNumber);
}

void TavrineLogger::logEvent(LogEvent event, const std::exception_ptr& error, std::string_view context,
                             std::string_view fileName, std::string_view functionName, int lineNumber) const {
  writeEvent(*crashlytics_, event, error, context, fileName, functionName, lineNumber);
}

// The shared reporter is looked up on each call, so a newly installed one takes effect from the
// next message.
void logMessage(std::string_view message, std::string_view fileName, std::string_view functionName, int lineNumber) {
  writeMessage(*platform::cloud::sharedCrashReporter(), message, fileName, functionName, lineNumber);
}

void logError(std::string_view message, const std::exception_ptr& error, std::string_view fileName,
              std::string_view functionName, int lineNumber) {
  writeError(*platform::cloud::sharedCrashReporter(), message, error, fileName, functionName, lineNumber);
}

void logEvent(LogEvent event, const std::exception_ptr& error, std::string_view context, std::string_view fileName,
              std::string_view functionName, int lineNumber) {
  writeEvent(*platform::cloud::sharedCrashReporter(), event, error, context, fileName, functionName, lineNumber);
}

// Records the error alone: no line is written to the reporter's log and no call site is attached.
void recordError(const std::exception_ptr& error) {
  platform::cloud::sharedCrashReporter()->recordError(toNonFatalError(error));
  if (BuildConfig::current().isDebug()) print("recovered from error: " + errorText(error));
}

}  // namespace tavrine
