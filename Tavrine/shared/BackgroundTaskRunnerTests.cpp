/*
 * Runs the background task runner against a desktop application that notes each identifier it is
 * told to end. Tasks are begun by name and then ended by the caller, by platform expiry, or by
 * both.
 */
#include <gtest/gtest.h>

#include "Tavrine/shared/BackgroundTaskRunner.h"

namespace tavrine {
namespace {

// Records what the runner asks of the platform.
struct RecordingApplication : platform::background::DesktopApplication {
  std::vector<platform::background::TaskIdentifier> ended;
  void endBackgroundTask(platform::background::TaskIdentifier id) override {
    // Noted before being passed on; the base class must still see the call, or its list of running
    // tasks would never shrink.
    ended.push_back(id);
    DesktopApplication::endBackgroundTask(id);
  }
};

TEST(BackgroundTaskRunner, EndsTasksByNameAndOnExpiry) {
  auto app = std::make_shared<RecordingApplication>();
  auto runner = std::make_shared<BackgroundTaskRunnerImpl>(app);
  runner->endTask("never begun");
  EXPECT_TRUE(app->ended.empty());

  runner->beginTask("github integration: i1");
  runner->beginTask("github integration: i2");
  EXPECT_EQ(app->runningTaskNames().size(), 2u);
  runner->endTask("github integration: i1");
  EXPECT_EQ(app->runningTaskNames(), (std::vector<std::string>{"github integration: i2"}));

  // Expired by the platform, then ended again by its caller: the same identifier twice.
  app->expireAll();
  EXPECT_TRUE(app->runningTaskNames().empty());
  runner->endTask("github integration: i2");
  ASSERT_EQ(app->ended.size(), 3u);
  EXPECT_EQ(app->ended[1], app->ended[2]);
}

TEST(BackgroundTaskRunner, AnExpiryAfterTheRunnerIsGoneDoesNothing) {
  auto app = std::make_shared<RecordingApplication>();
  auto runner = std::make_shared<BackgroundTaskRunnerImpl>(app);
  runner->beginTask("t");
  // This drops the last owner. The expiry handler holds only a weak reference, so it ends nothing
  // and the task stays listed as running.
  runner.reset();
  app->expireAll();
  EXPECT_TRUE(app->ended.empty());
  EXPECT_EQ(app->runningTaskNames().size(), 1u);
}

}  // namespace
}  // namespace tavrine
