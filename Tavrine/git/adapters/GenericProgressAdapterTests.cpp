/*
 * Drives the adapter with a fake runner that counts runs and lets the test emit progress by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tavrine/git/adapters/GenericProgressAdapter.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {
namespace generic_progress_adapter_tests {

namespace rx = platform::rx;

TEST(GenericProgress, AdapterRunsOnlyWithAllRecordsAndCancelsOnAnyValue) {
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  struct TrackedRunner : GitRunTracking {
    rx::PublishRelay<ProgressPayload> progress;
    int runs = 0;
    rx::Observable<ProgressPayload> gitIntegrationProgress() const override { return progress.asObservable(); }
    void runAndTrack(const GitIntegrationViewModel&, const ProjectViewModel&, const UserViewModel&) override { ++runs; }
  };
  auto runner = std::make_shared<TrackedRunner>();
  auto adapter = std::make_shared<GenericProgressAdapter>(generic, generic, nullptr, nullptr, nullptr, runner);
  // No records were configured, so start returns before runAndTrack, but its cancel subscription
  // is already in place.
  adapter->start();
  EXPECT_EQ(runner->runs, 0);
  adapter->userRequestToCancelJob.accept(false);
  EXPECT_TRUE(runner->didRequestToCancel);

  // The runner is reused with its count still at 0, so the later count of 1 comes from this
  // adapter alone.
  auto second = std::make_shared<GenericProgressAdapter>(generic, generic, nullptr, nullptr, nullptr, runner);
  ProjectViewModel app;
  app.id = "p";
  app.name = "App";
  GitIntegrationViewModel integration;
  integration.id = "g";
  UserViewModel user;
  user.id = "u";
  second->configure(integration, app, user);
  std::vector<float> seen;
  // A publish relay does not replay, so the listener has to be attached before the first progress
  // value is sent.
  second->progressRelay.asObservable().subscribe([&](const ProgressPayload& p) { seen.push_back(p.currentProgress); });
  second->start();
  // The expectations follow without any wait, so the test relies on accept delivering both values
  // before it returns. 0.5 and 1.0 are exact in float, which makes the equality check reliable.
  runner->progress.accept({0.5f, ProgressMessage::compressingFiles, nullptr, {}, {}});
  runner->progress.accept({1.0f, ProgressMessage::done, nullptr, {}, {}});
  EXPECT_EQ(runner->runs, 1);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
}

}  // namespace generic_progress_adapter_tests
}  // namespace tavrine
