/*
 * Writes telemetry through the reporters or straight through SpoolFile, then decodes the files
 * with the spool readers and compares what comes back. Tests that build a reporter without a path
 * use the default spool under the test data folder; the others pass a path in a fresh temporary
 * folder. One test swaps in-memory recorders in as the shared instances, then sets the crash
 * reporter to null so that it writes to disk again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/cloud/AnalyticsImpl.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterImpl.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/cloud/TelemetrySpool.h"
#include "testsupport/TestSupport.h"

using namespace platform::cloud;
namespace stdfs = std::filesystem;

TEST(CrashReporterImpl, SpoolsLinesAndErrorsUnderTheDataFolder) {
  EXPECT_EQ(CrashReporterImpl::defaultSpoolPath(), tavrine::test::dataDir() / "telemetry" / "crash.spool");
  CrashReporterImpl reporter;
  std::string longLine(100000, 'x');
  // Non-ASCII text, a negative code and a pair with empty key and value must all survive the
  // encoding.
  NonFatalError error{"io.tavrine.error", -7, "Der Vorgang ist fehlgeschlagen – äöü", {{"a", "1"}, {"", ""}}};
  reporter.log("first - fileName: a.cpp - functionName: f() - lineNumber: 7");
  reporter.recordError(error);
  reporter.log("");
  reporter.log(longLine);
  reporter.recordError(NonFatalError{});

  auto records = readCrashSpool(CrashReporterImpl::defaultSpoolPath());
  // The exact count holds only if the default spool was empty when the test began.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].logLine, "first - fileName: a.cpp - functionName: f() - lineNumber: 7");
  EXPECT_FALSE(records[0].error);
  EXPECT_EQ(records[1].error, error);
  EXPECT_FALSE(records[1].logLine);
  // An empty optional never equals "", so this proves that an empty line is stored as present and
  // not dropped as a default value.
  EXPECT_EQ(records[2].logLine, "");
  EXPECT_EQ(records[3].logLine, longLine);
  EXPECT_EQ(records[4].error, NonFatalError{});
  // Seconds read as milliseconds, or a wrong epoch, would miss this one-minute window by far.
  auto age = std::chrono::system_clock::now() - records[0].time;
  EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(1));
}

TEST(AnalyticsImpl, SpoolsEventsWithAndWithoutParameters) {
  EXPECT_EQ(AnalyticsImpl::defaultSpoolPath(), tavrine::test::dataDir() / "telemetry" / "analytics.spool");
  AnalyticsImpl analytics;
  // One value each of integer, floating point, text and boolean, so a mix-up of types in the round
  // trip shows.
  AnalyticsParameters all{{"count", std::int64_t{3}}, {"ratio", 0.25}, {"name", std::string("ü")}, {"on", true}};
  analytics.logEvent("app_start", std::nullopt);
  analytics.logEvent("gitIntegrationSuccess", AnalyticsParameters{{"count", std::int64_t{3}}});
  analytics.logEvent("empty", AnalyticsParameters{});
  analytics.logEvent("all", all);

  auto events = readAnalyticsSpool(AnalyticsImpl::defaultSpoolPath());
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].name, "app_start");
  // No parameters and an empty set are different: this event reads back as nullopt, while "empty"
  // below must read back as a present, empty set.
  EXPECT_FALSE(events[0].parameters);
  EXPECT_EQ(events[1].parameters, (AnalyticsParameters{{"count", std::int64_t{3}}}));
  EXPECT_EQ(events[2].parameters, AnalyticsParameters{});
  EXPECT_EQ(events[3].parameters, all);
}

TEST(SpoolFile, ConcurrentWritersNeverInterleave) {
  auto path = tavrine::test::makeTempDir() / "crash.spool";
  CrashReporterImpl reporter(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // The index t is captured by value because the loop changes it while the threads run; the
    // reporter is shared by reference.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) reporter.log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  auto records = readCrashSpool(path);
  // 6 threads times 200 lines. The reader stops at the first damaged record, so a single torn
  // write would leave the count short of 1200.
  ASSERT_EQ(records.size(), 1200u);
  for (const auto& record : records) EXPECT_TRUE(record.logLine->starts_with("thread "));
}

TEST(SpoolFile, ReaderStopsAtACutOffRecordAndFilesRotate) {
  auto dir = tavrine::test::makeTempDir();
  auto path = dir / "a.spool";
  SpoolFile spool(path, 200);
  auto now = std::chrono::system_clock::now();
  ASSERT_TRUE(spool.append(encodeCrashLine("one", now)));
  ASSERT_TRUE(spool.append(encodeCrashLine("two", now)));
  auto bytes = tavrine::test::readFile(path);
  // Dropping two bytes leaves the second record shorter than its length prefix says, as after an
  // interrupted write. The first record must still be returned.
  tavrine::test::writeFile(path, bytes.substr(0, bytes.size() - 2));
  auto records = readCrashSpool(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].logLine, "one");
  EXPECT_TRUE(readCrashSpool(dir / "missing.spool").empty());

  // Past the limit the file moves aside and a fresh one starts.
  tavrine::test::writeFile(path, "");
  std::string line(120, 'a');
  spool.append(encodeCrashLine(line + "1", now));
  // Each line has 121 characters, so two records need at least 242 bytes and pass the limit of
  // 200. The second append therefore has to move the first record to a.spool.1.
  spool.append(encodeCrashLine(line + "2", now));
  auto current = readCrashSpool(path);
  auto previous = readCrashSpool(dir / "a.spool.1");
  ASSERT_EQ(current.size(), 1u);
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(current[0].logLine, line + "2");
  EXPECT_EQ(previous[0].logLine, line + "1");
}

TEST(Telemetry, RecordersAndSharedInstances) {
  auto crash = std::make_shared<CrashReporterRecorder>();
  auto analytics = std::make_shared<AnalyticsRecorder>();
  setSharedCrashReporter(crash);
  setSharedAnalytics(analytics);
  sharedCrashReporter()->log("line");
  sharedCrashReporter()->recordError({"d", 1, "x", {}});
  sharedAnalytics()->logEvent("reviewUs", std::nullopt);
  EXPECT_EQ(crash->lines(), std::vector<std::string>{"line"});
  EXPECT_EQ(crash->errors().size(), 1u);
  EXPECT_EQ(analytics->events(), (std::vector<RecordedEvent>{{"reviewUs", std::nullopt}}));
  crash->clear();
  EXPECT_TRUE(crash->lines().empty());

  // Without one set, the shared instances spool to the data folder.
  setSharedCrashReporter(nullptr);
  sharedCrashReporter()->log("to disk");
  // Taking the last record keeps the check independent of what the default spool already held.
  EXPECT_EQ(readCrashSpool(CrashReporterImpl::defaultSpoolPath()).back().logLine, "to disk");
}

// A link planted where the spool goes: nothing is appended to its target,
// whose mode stays as it was.
TEST(SpoolFile, ALinkInTheSpoolsPlaceIsRefused) {
  auto dir = tavrine::test::makeTempDir();
  auto outside = tavrine::test::makeTempDir();
  tavrine::test::writeFile(outside / "theirs", "their bytes");
  // Sets a known mode first, so that the comparison at the end can detect a change made through
  // the link.
  std::filesystem::permissions(outside / "theirs", std::filesystem::perms(0644));
  std::filesystem::create_symlink(outside / "theirs", dir / "a.spool");
  // A limit of 1 MiB is far above the 11 bytes of the target, so the size gives no cause to rename
  // the link away before the append.
  SpoolFile spool(dir / "a.spool", 1 << 20);
  EXPECT_FALSE(spool.append(encodeCrashLine("one", std::chrono::system_clock::now())));
  EXPECT_EQ(tavrine::test::readFile(outside / "theirs"), "their bytes");
  EXPECT_EQ(std::filesystem::status(outside / "theirs").permissions(), std::filesystem::perms(0644));
}
