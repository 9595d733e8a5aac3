/*
 * Tests the batch job on a virtual clock, where times are ticks of a test scheduler, one per
 * millisecond. The fixture builds the creator on a fake service that records what was sent and
 * when, and run() builds a job, subscribes, drives the clock and returns what came out. The tests
 * steer the fake through its fields, set before run(), or through onSend, which is called in the
 * middle of a job. They then compare the answer, the recorded batches and the published figures.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include <pthread.h>

#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/requests/BatchTranslateService.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine {
namespace chained_batch_job_creator_tests {

namespace rx = platform::rx;
using namespace std::chrono_literals;
using Answer = Cancelable<BatchTranslateResponse>;

class PlainPercent : public PercentFormatter {
 public:
  // Rounds to whole percent: 5/6 becomes "83%".
  std::string format(double value) const override { return std::to_string(std::lround(value * 100)) + "%"; }
};

// Answers each batch after `latency` ticks with one translation per key, and,
// as the real service does, without a request once the job is cancelled.
class FakeBatchService : public BatchTranslateService {
 public:
  explicit FakeBatchService(std::shared_ptr<rx::TestScheduler> s) : scheduler(std::move(s)) {}

  struct Sent {
    rx::TestScheduler::Time at;
    std::vector<std::string> keyIds;
  };
  std::shared_ptr<rx::TestScheduler> scheduler;
  rx::TestScheduler::Time latency = 100;
  std::optional<std::size_t> failingBatch;
  // This batch's keys fail: the provider asks to wait this long.
  std::optional<std::size_t> rateLimitedBatch;
  // In seconds, unlike latency, which is in ticks of the virtual clock.
  int retryAfter = 600;
  std::function<void(std::size_t)> onSend;  // called as batch n goes out
  std::vector<Sent> sent;

  rx::Single<Answer> translateBatch(std::vector<TranslationKeyViewModel> keys, LanguageSet,
                                    MachineTranslationProvider, ProjectViewModel,
                                    std::shared_ptr<JobProgress> progress) override {
    return rx::Single<Answer>::create([this, keys, progress](rx::SingleObserver<Answer> observer) {
      // Checked on subscription and before anything is recorded, so `sent` holds only batches that
      // really went out.
      if (progress->isCancelled()) {
        observer.onSuccess(Answer::canceled());
        return rx::Disposable();
      }
      Sent record{scheduler->clock(), {}};
      for (const auto& k : keys) record.keyIds.push_back(k.id);
      sent.push_back(record);
      // The index is the position in `sent`, so clearing `sent` between two runs starts the
      // numbering at 0 again.
      const std::size_t index = sent.size() - 1;
      if (onSend) onSend(index);
      const bool fail = failingBatch == index;
      const std::optional<int> limited = rateLimitedBatch == index ? std::optional<int>(retryAfter) : std::nullopt;
      // Whether the batch fails or is told to wait is settled when it is sent, and both take
      // precedence over a cancellation, which is looked up only when the answer is due.
      return scheduler->scheduleAfter(std::chrono::milliseconds(latency), [observer, keys, fail, limited, progress] {
        if (limited) {
          BatchTranslateResponse response;
          for (const auto& k : keys)
            response.failures.push_back({k, MachineTranslateFailureReason::unknown, "", "asked to wait", limited});
          observer.onSuccess(Answer::value(response));
        } else if (fail) {
          observer.onError(std::make_exception_ptr(TavrineError::googleTranslateNetworkError("down")));
        } else if (progress->isCancelled()) {
          observer.onSuccess(Answer::canceled());
        } else {
          BatchTranslateResponse response;
          for (const auto& k : keys) response.translations.push_back({k, {}, {}, {}});
          observer.onSuccess(Answer::value(response));
        }
      });
    });
  }
};

std::vector<TranslationKeyViewModel> keys(int n) {
  std::vector<TranslationKeyViewModel> list(static_cast<std::size_t>(n));
  // Numbered ids let a test check that the order is kept across batches.
  for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)].id = "k" + std::to_string(i);
  return list;
}

class ChainedJobTest : public ::testing::Test {
 protected:
  struct Outcome {
    std::optional<Answer> answer;
    // Stays -1 when neither an answer nor an error came.
    rx::TestScheduler::Time at = -1;
    std::exception_ptr error;
    bool completed = false;
  };

  // Builds and runs a job; the total follows the progress adapter: keys / 12 + 4.
  Outcome run(int keyCount, int batchSize = 12) {
    // Integer division: 25 keys give 2 + 4 = 6 units. Their 3 batches and the 2 building steps
    // count 5, so a finished job need not reach its total.
    progress = std::make_shared<JobProgress>(keyCount / 12 + 4);
    auto stream = creator->createChainedJob(keys(keyCount), {}, MachineTranslationProvider::google, project, progress,
                                            batchSize);
    // Read before subscribing, so it holds just the units counted while the chain is built.
    afterBuild = progress->completedUnitCount();
    Outcome outcome;
    auto sub = stream.subscribe(
        [&](const Answer& a) {
          outcome.answer = a;
          outcome.at = scheduler->clock();
        },
        [&](std::exception_ptr e) {
          outcome.error = e;
          outcome.at = scheduler->clock();
        },
        [&] { outcome.completed = true; });
    scheduler->start();
    // The callbacks refer to the local outcome, so the subscription has to end before the function
    // returns.
    sub.dispose();
    return outcome;
  }
  std::vector<std::vector<std::string>> sentBatches() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& s : service->sent) out.push_back(s.keyIds);
    return out;
  }

  // The order of these members matters: the service is built from the scheduler, and the creator
  // from both.
  std::shared_ptr<rx::TestScheduler> scheduler = rx::TestScheduler::make();
  std::shared_ptr<FakeBatchService> service = std::make_shared<FakeBatchService>(scheduler);
  std::shared_ptr<ChainedBatchJobCreatorImpl> creator =
      std::make_shared<ChainedBatchJobCreatorImpl>(service, scheduler, std::make_shared<PlainPercent>());
  ProjectViewModel project = [] {
    ProjectViewModel p;
    p.id = "P";
    return p;
  }();
  std::shared_ptr<JobProgress> progress;
  std::int64_t afterBuild = 0;
  std::vector<JobCompletionStats> stats;
  // Subscribed before any job is built, because the relay does not repeat earlier figures and the
  // first one is published during building. It stands after creator and stats, which it uses.
  rx::Disposable statsSub = creator->batchCompletionStatsRelay().asObservable().subscribe(
      [this](const JobCompletionStats& s) { stats.push_back(s); });
};

TEST(SplitIntoBatches, SizesBelowThreeGiveTwo) {
  auto sizes = [](int n, int size) {
    std::vector<std::size_t> out;
    for (const auto& b : splitIntoBatches(keys(n), size)) out.push_back(b.size());
    return out;
  };
  EXPECT_EQ(sizes(25, 12), (std::vector<std::size_t>{12, 12, 1}));
  EXPECT_EQ(sizes(24, 12), (std::vector<std::size_t>{12, 12}));
  // A size of 1 is raised to 2, so 5 keys go as 2, 2 and 1.
  EXPECT_EQ(sizes(5, 1), (std::vector<std::size_t>{2, 2, 1}));
  EXPECT_EQ(sizes(4, 2), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(sizes(7, 3), (std::vector<std::size_t>{3, 3, 1}));
  // No keys give no batch at all, not one empty batch.
  EXPECT_TRUE(sizes(0, 12).empty());
}

TEST_F(ChainedJobTest, BatchesGoOneAfterAnotherWithThePause) {
  auto outcome = run(25);
  ASSERT_EQ(service->sent.size(), 3u);
  EXPECT_EQ(service->sent[0].keyIds.size(), 12u);
  EXPECT_EQ(service->sent[2].keyIds, std::vector<std::string>{"k24"});
  // Each batch after the previous answer (100) and the pause (300).
  EXPECT_EQ(service->sent[0].at, 0);
  EXPECT_EQ(service->sent[1].at, 400);
  EXPECT_EQ(service->sent[2].at, 800);
  // 800 + 100 for the answer + 300: the pause follows the last batch too.
  EXPECT_EQ(outcome.at, 1200);
  EXPECT_TRUE(outcome.completed);
  ASSERT_TRUE(outcome.answer && outcome.answer->payload);
  EXPECT_FALSE(outcome.answer->isCanceled);
  ASSERT_EQ(outcome.answer->payload->translations.size(), 25u);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(outcome.answer->payload->translations[static_cast<std::size_t>(i)].requestingKey.id, "k" + std::to_string(i));

  // Units: 1 after splitting, 1 after building, 1 per batch; 6 in all.
  EXPECT_EQ(afterBuild, 2);
  EXPECT_EQ(progress->completedUnitCount(), 5);
  std::vector<float> fractions;
  for (const auto& s : stats) {
    EXPECT_FALSE(s.isJobCanceled);
    fractions.push_back(s.completionPercentage);
  }
  // There is no 2/6, as the unit added once the chain is built is not published by itself.
  EXPECT_EQ(fractions, (std::vector<float>{1.f / 6, 3.f / 6, 4.f / 6, 5.f / 6}));
  EXPECT_EQ(stats.back().percentText, "83%");
  EXPECT_EQ(creator->batchProgress(), progress);
  EXPECT_EQ(creator->batchSize(), 12);
}

// Runs `body` on a thread of a small stack, joined before it returns.
void onSmallStack(std::size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The thread gets the address of the caller's function object, which stays valid because the
  // join below comes before the return.
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}

TEST_F(ChainedJobTest, ALargeProjectChainsThousandsOfBatches) {
  // 5,000 stages on a 512 KB stack: the chain's depth must not grow with them.
  service->latency = 1;
  Outcome outcome;
  // 60000 keys in batches of 12 make 5000 stages of 1 + 300 ticks each, about 25 minutes on the
  // virtual clock without real waiting. The outcome is read only after the thread is joined.
  onSmallStack(512 * 1024, [&] { outcome = run(60000); });
  ASSERT_TRUE(outcome.answer && outcome.answer->payload);
  EXPECT_EQ(outcome.answer->payload->translations.size(), 60000u);
  EXPECT_EQ(service->sent.size(), 5000u);
}

TEST_F(ChainedJobTest, NoKeysNeverDeliver) {
  // The stream stays silent, yet run() returns, since the job has put nothing on the scheduler.
  auto outcome = run(0);
  EXPECT_FALSE(outcome.answer);
  EXPECT_FALSE(outcome.completed);
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(service->sent.empty());
  EXPECT_EQ(progress->completedUnitCount(), 0);
  EXPECT_TRUE(stats.empty());
}

TEST_F(ChainedJobTest, AnErrorEndsTheJobAtOnce) {
  service->failingBatch = 1;
  auto outcome = run(36);
  ASSERT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.answer);
  // Sent at 400, failed at 500: the pause does not hold the error back.
  EXPECT_EQ(outcome.at, 500);
  EXPECT_EQ(service->sent.size(), 2u);
  // The failing batch adds no figure, because an error bypasses the step that publishes.
  EXPECT_EQ(stats.size(), 2u);  // splitting and the first batch
  auto error = rx::errorAs<TavrineError>(outcome.error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), TavrineError::Case::googleTranslateNetworkError);
}

TEST_F(ChainedJobTest, AfterTheProviderAsksToWaitTheRestIsNotSentBeforeThen) {
  service->rateLimitedBatch = 0;
  // The wait is measured on the steady clock, not on the scheduler, so the virtual pauses use up
  // almost none of the 600 seconds.
  auto outcome = run(36);
  ASSERT_TRUE(outcome.answer && outcome.answer->payload);
  EXPECT_EQ(service->sent.size(), 1u) << "the later batches are held back";
  const auto& failures = outcome.answer->payload->failures;
  ASSERT_EQ(failures.size(), 36u);
  for (const auto& f : failures) {
    ASSERT_TRUE(f.retryAfterSeconds) << f.key.id;
    // Held-back keys report the time left, rounded up, so 600 can appear again; the margin below
    // it leaves room for a slow run.
    EXPECT_GT(*f.retryAfterSeconds, 500);
    EXPECT_LE(*f.retryAfterSeconds, 600);
  }
  EXPECT_EQ(failures.back().message, "not sent: the provider asked to wait before the next request");
  EXPECT_EQ(longestWait(failures), 600);

  // A wait that is over by the next batch holds nothing back.
  service->sent.clear();
  service->rateLimitedBatch = 0;
  service->retryAfter = 0;
  // Each run makes a new Job, so the wait noted in the first run does not carry over.
  run(36);
  EXPECT_EQ(service->sent.size(), 3u);
}

TEST_F(ChainedJobTest, CancellingDuringTheFirstBatchCancelsTheJob) {
  service->onSend = [this](std::size_t batch) {
    if (batch == 0) {
      // The first stage has already read its pause of 300; only the two later stages get 0.
      creator->setDelayBetweenBatches(0);
      creator->batchProgress()->cancel();
    }
  };
  auto outcome = run(25);
  ASSERT_TRUE(outcome.answer);
  EXPECT_TRUE(outcome.answer->isCanceled);
  EXPECT_FALSE(outcome.answer->payload);
  EXPECT_EQ(service->sent.size(), 1u);  // the others were walked through without requests
  // Still the two units from building: once the job is cancelled, an answered batch adds none.
  EXPECT_EQ(progress->completedUnitCount(), 2);
  // One figure from splitting and one for each of the three batches, including those walked
  // through.
  ASSERT_EQ(stats.size(), 4u);
  // 2 of 6 units done at the cancellation: 1/3, a step of 1/15 over the 5 units left.
  const std::vector<double> expected{2.0 / 5, 1.0 / 3, 4.0 / 15};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(stats[i + 1].isJobCanceled);
    EXPECT_NEAR(stats[i + 1].completionPercentage, expected[i], 1e-6);
  }
  EXPECT_EQ(stats[1].percentText, "40%");
}

TEST_F(ChainedJobTest, AChangedPauseCountsFromTheNextStageBuilt) {
  // The second batch goes out at 400 after the first pause of 300; from then
  // on the pause is 50: the second stage was built after the change.
  service->onSend = [this](std::size_t batch) {
    if (batch == 0) creator->setDelayBetweenBatches(50);
  };
  auto outcome = run(36);
  ASSERT_EQ(service->sent.size(), 3u);
  EXPECT_EQ(service->sent[1].at, 400);
  // 400 + 100 for the answer + the new pause of 50. The last batch ends the same way: 550 + 100 +
  // 50 = 700.
  EXPECT_EQ(service->sent[2].at, 550);
  EXPECT_EQ(outcome.at, 700);
}

TEST_F(ChainedJobTest, ABatchThatFinishesAfterTheCreatorIsGoneCountsAsCancelled) {
  progress = std::make_shared<JobProgress>(5);
  std::optional<Answer> answer;
  auto sub = creator->createChainedJob(keys(12), {}, MachineTranslationProvider::deepl, project, progress, 12)
                 .subscribe([&](const Answer& a) { answer = a; });
  // Drops the owning pointer while the batch is under way. The stream holds the creator weakly, so
  // the answer finds it gone and is replaced by a cancelled one.
  creator.reset();
  scheduler->start();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->isCanceled);
  sub.dispose();
}

}  // namespace chained_batch_job_creator_tests
}  // namespace tavrine
