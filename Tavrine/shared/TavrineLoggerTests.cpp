/*
 * Checks the logger, the build configuration and the analytics against recorders that keep what
 * they are sent. The fixture installs a fresh shared recorder and a debug scheme before each test
 * and holds a second recorder to inject, so a test can tell which of the two a call reached. The
 * scheme name decides whether messages are printed, so it has to be set before the calls whose
 * output is captured.
 */
#include "Tavrine/shared/TavrineLogger.h"

#include <gtest/gtest.h>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterRecorder.h"

using namespace tavrine;
using platform::cloud::CrashReporterRecorder;

namespace {

class LoggerTest : public testing::Test {
 protected:
  void SetUp() override {
    shared = std::make_shared<CrashReporterRecorder>();
    platform::cloud::setSharedCrashReporter(shared);
    scheme("desk-dev-debug");
  }
  // Only the scheme value is undone; the shared recorder stays installed until the next set-up
  // replaces it.
  void TearDown() override { InfoDictionary::resetForTesting(); }
  static void scheme(std::optional<std::string> name) { InfoDictionary::setValueForTesting("SchemeName", std::move(name)); }

  std::shared_ptr<CrashReporterRecorder> shared;
  std::shared_ptr<CrashReporterRecorder> injected = std::make_shared<CrashReporterRecorder>();
};

const std::string kOutOfSync = "event: schemeNameIsOutOfSync";

}  // namespace

TEST_F(LoggerTest, LineFormats) {
  EXPECT_EQ(messageLine("m", "f.cpp", "fn()", 7), "m - fileName: f.cpp - functionName: fn() - lineNumber: 7");
  EXPECT_EQ(eventLine(LogEvent::failureToMoveFile, " \n", "f", "g", 3),
            "event: failureToMoveFile, fileName: f, functionName: g, lineNumber: 3");
  EXPECT_EQ(eventLine(LogEvent::failureToMoveFile, "moving zip", "f", "g", 3),
            "event: failureToMoveFile, context: moving zip, fileName: f, functionName: g, lineNumber: 3");
}

// Runs the same four calls through both routes with equal arguments, so the recorded lines must
// match exactly. Four calls make four lines but two records: one from logError, one from the event
// that has an error.
TEST_F(LoggerTest, InjectedAndFreeBehaveAlike) {
  const TavrineLogger logger(injected);
  const auto error = std::make_exception_ptr(TavrineError::jobCanceled());
  testing::internal::CaptureStdout();
  logger.log("m", "f", "g", 1);
  logger.logError("m", error, "f", "g", 2);
  logger.logEvent(LogEvent::fileParsingError, nullptr, "", "f", "g", 3);
  logger.logEvent(LogEvent::fileParsingError, error, "", "f", "g", 4);
  logMessage("m", "f", "g", 1);
  tavrine::logError("m", error, "f", "g", 2);
  tavrine::logEvent(LogEvent::fileParsingError, nullptr, "", "f", "g", 3);
  tavrine::logEvent(LogEvent::fileParsingError, error, "", "f", "g", 4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(injected->lines(), shared->lines());
  EXPECT_EQ(injected->errors(), shared->errors());
  EXPECT_EQ(injected->lines().size(), 4u);
  ASSERT_EQ(injected->errors().size(), 2u);  // the event without an error records nothing
  EXPECT_EQ(injected->errors()[0].domain, "Tavrine.TavrineError");
  // Debug: message lines printed, the error-free event is not.
  EXPECT_NE(out.find("m - fileName: f - functionName: g - lineNumber: 1\n"), std::string::npos);
  EXPECT_NE(out.find("recovered from error: jobCanceled - with additional info: m - fileName"), std::string::npos);
  EXPECT_NE(out.find("recovered from error: jobCanceled\nAdditional info: event: fileParsingError"), std::string::npos);
  // The number 3 was passed only with the event that has no error, so it must be missing from the
  // output.
  EXPECT_EQ(out.find("lineNumber: 3"), std::string::npos);
}

TEST_F(LoggerTest, ReleasePrintsNothingButRecordsTheSame) {
  const auto error = std::make_exception_ptr(std::runtime_error("boom"));
  for (const char* name : {"desk-prod", "desk-prod-app-store", "desk-dev-release"}) {
    scheme(name);
    auto recorder = std::make_shared<CrashReporterRecorder>();
    const TavrineLogger logger(recorder);
    testing::internal::CaptureStdout();
    logger.log("m", "f", "g", 1);
    logger.logError("m", error, "f", "g", 2);
    // The free function goes to the shared recorder, so the local one ends with a single error,
    // the one from logError.
    recordError(error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    EXPECT_EQ(recorder->lines().size(), 2u);
    EXPECT_EQ(recorder->errors().size(), 1u);
  }
}

TEST_F(LoggerTest, BuildConfigTable) {
  struct Case {
    const char* scheme;
    BuildConfig config;
    bool debug, production;
    const char* display;
  } cases[] = {
      {"desk-prod", BuildConfig::productionRelease, false, true, "Prod - Release"},
      {"desk-prod-app-store", BuildConfig::productionAppStore, false, true, "Prod - App Store"},
      {"desk-prod-debug", BuildConfig::productionDebug, true, true, "Prod - Debug"},
      {"desk-dev-debug", BuildConfig::devDebug, true, false, "Dev - Debug"},
      {"desk-dev-release", BuildConfig::devRelease, false, false, "Dev - Release"},
  };
  for (const auto& c : cases) {
    scheme(c.scheme);
    const BuildConfig current = BuildConfig::current();
    EXPECT_EQ(current, c.config);
    EXPECT_EQ(current.isDebug(), c.debug);
    EXPECT_EQ(current.isProductionGroup(), c.production);
    EXPECT_EQ(current.displayName(), c.display);
  }
  // Reading a known scheme logs nothing; an out-of-sync event from one of the rows above would
  // show up here.
  EXPECT_TRUE(shared->lines().empty());
  EXPECT_EQ(BuildConfig(BuildConfig::unknown).displayName().size(), 22u);
}

// None of these names matches a known scheme, one of them only because of its letter case, and the
// last case has no name at all. Two reads give two lines, so the outcome is not remembered between
// reads. The count also shows that logging the event does not read the configuration again, which
// would add further lines.
TEST_F(LoggerTest, UnknownSchemeLogsOnEveryAccess) {
  for (std::optional<std::string> name : {std::optional<std::string>("unknown-debug"), std::optional<std::string>("DESK-PROD"),
                                          std::optional<std::string>(""), std::optional<std::string>()}) {
    shared->clear();
    scheme(name);
    EXPECT_EQ(BuildConfig::current(), BuildConfig::unknown);
    EXPECT_EQ(BuildConfig::current(), BuildConfig::unknown);
    ASSERT_EQ(shared->lines().size(), 2u);
    // rfind with start 0 can match only at index 0, so this tests for a prefix. The event name
    // runs straight into fileName, which means the event carries no context.
    EXPECT_EQ(shared->lines()[0].rfind(kOutOfSync + ", fileName: ", 0), 0u);
    EXPECT_NE(shared->lines()[0].find("functionName: current,"), std::string::npos);
  }
  // Each message also reads the configuration, which logs the event once more.
  shared->clear();
  const TavrineLogger logger(injected);
  testing::internal::CaptureStdout();
  logger.log("m", "f", "g", 1);
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");  // unknown behaves as debug
  // The message itself went to the injected recorder; the one line here is the event logged by the
  // configuration read.
  EXPECT_EQ(shared->lines().size(), 1u);
  EXPECT_EQ(shared->lines()[0].rfind(kOutOfSync, 0), 0u);
}

// The static logAppStart reaches the same shared recorder as the calls on the object, so the three
// events arrive in call order. A call without parameters leaves them unset.
TEST(TavrineAnalytics, SendsRawNames) {
  auto recorder = std::make_shared<platform::cloud::AnalyticsRecorder>();
  platform::cloud::setSharedAnalytics(recorder);
  const TavrineAnalyticsImpl analytics;
  analytics.logEvent(AnalyticsEvent::gitIntegrationSuccess, platform::cloud::AnalyticsParameters{{"count", std::int64_t{3}}});
  analytics.logEvent(AnalyticsEvent::addNewKey);
  TavrineAnalyticsImpl::logAppStart();
  const auto events = recorder->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "gitIntegrationSuccess");
  EXPECT_EQ(std::get<std::int64_t>(events[0].parameters->at("count")), 3);
  EXPECT_EQ(events[1].name, "addNewKey");
  EXPECT_FALSE(events[1].parameters);
  EXPECT_EQ(events[2].name, "app_start");
}
