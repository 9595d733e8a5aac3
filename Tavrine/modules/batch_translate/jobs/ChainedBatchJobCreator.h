#pragma once
// Runs a batch machine-translation job as a chain of batches: each batch goes
// to the batch translate service only after the previous one has answered and
// the pause has passed. Advances the job's progress object, publishes the
// figures after each step and delivers one combined answer after the last
// batch, or a cancelled one when the progress object was cancelled meanwhile
// (then no key is to change). The first error of a batch ends the job.
// Neither changes nor saves a key.
// Threads: batches are sent and answered on networkScheduler; the progress object is
// guarded by a lock and the settings are atomic, so it may be called from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"
#include "Tavrine/modules/batch_translate/requests/JobProgress.h"
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/shared/Cancelable.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class BatchTranslateService;
class PercentFormatter;

class ChainedBatchJobCreator {
 public:
  virtual ~ChainedBatchJobCreator() = default;

  // The current job's progress; the progress screen cancels it.
  virtual std::shared_ptr<JobProgress> batchProgress() const = 0;
  virtual void setBatchProgress(std::shared_ptr<JobProgress> progress) = 0;
  // The pause after each batch, in milliseconds; read as each batch's stage is built.
  virtual std::int64_t delayBetweenBatches() const = 0;
  virtual void setDelayBetweenBatches(std::int64_t milliseconds) = 0;
  virtual int batchSize() const = 0;
  virtual void setBatchSize(int size) = 0;
  // The figures after each step; late subscribers get no earlier figures.
  virtual const platform::rx::PublishRelay<JobCompletionStats>& batchCompletionStatsRelay() const = 0;

  // Splits the keys, advances `progress` (whose total the caller has set) and
  // publishes the first figures at once; the batches go out on subscription.
  // Without keys the stream never delivers.
  virtual platform::rx::Observable<Cancelable<BatchTranslateResponse>> createChainedJob(
      const std::vector<TranslationKeyViewModel>& keys, const std::unordered_set<KnownLanguage>& inScopeLanguages,
      MachineTranslationProvider provider, const ProjectViewModel& project, std::shared_ptr<JobProgress> progress,
      int batchSize) = 0;
};

// Create with std::make_shared: each batch's step holds the creator weakly,
// and a batch that finishes after the creator is gone counts as cancelled.
class ChainedBatchJobCreatorImpl : public ChainedBatchJobCreator,
                                   public std::enable_shared_from_this<ChainedBatchJobCreatorImpl> {
 public:
  static constexpr std::int64_t defaultDelayBetweenBatches = 300;

  // `networkScheduler` is the serial "io.tavrine.scheduler.network": batch
  // answers, the job's counters and the pauses all run on it.
  ChainedBatchJobCreatorImpl(std::shared_ptr<BatchTranslateService> batchTranslateService,
                             platform::rx::SchedulerPtr networkScheduler,
                             std::shared_ptr<const PercentFormatter> percentFormatter);

  std::shared_ptr<JobProgress> batchProgress() const override;
  void setBatchProgress(std::shared_ptr<JobProgress> progress) override;
  std::int64_t delayBetweenBatches() const override { return delay_.load(); }
  void setDelayBetweenBatches(std::int64_t milliseconds) override { delay_.store(milliseconds); }
  int batchSize() const override { return batchSize_.load(); }
  void setBatchSize(int size) override { batchSize_.store(size); }
  const platform::rx::PublishRelay<JobCompletionStats>& batchCompletionStatsRelay() const override {
    return statsRelay_;
  }

  platform::rx::Observable<Cancelable<BatchTranslateResponse>> createChainedJob(
      const std::vector<TranslationKeyViewModel>& keys, const std::unordered_set<KnownLanguage>& inScopeLanguages,
      MachineTranslationProvider provider, const ProjectViewModel& project, std::shared_ptr<JobProgress> progress,
      int batchSize) override;

  const std::shared_ptr<BatchTranslateService> batchTranslateService;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<const PercentFormatter> percentFormatter;

 private:
  struct Job;
  platform::rx::Observable<Cancelable<BatchTranslateResponse>> stage(const std::shared_ptr<Job>& job,
                                                                     std::size_t batch);
  void publish(double fraction, bool canceled) const;

  mutable platform::Mutex progressMutex_;
  std::shared_ptr<JobProgress> batchProgress_ GUARDED_BY(progressMutex_);
  std::atomic<std::int64_t> delay_{defaultDelayBetweenBatches};
  std::atomic<int> batchSize_{4};
  platform::rx::PublishRelay<JobCompletionStats> statsRelay_;
};

}  // namespace tavrine
