/*
 * Turns a list of keys into one stream that sends them batch by batch and delivers a single
 * combined answer. createChainedJob fills a shared Job and lines up one stage per batch; a stage
 * asks the service or, while the provider's wait lasts, answers in its place, then updates the
 * counters, publishes a figure and holds the answer for the pause. The end of the chain collects
 * the answers and lets only the last one through. The stream's steps own the Job but hold the
 * creator weakly.
 */
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"

#include <chrono>
#include <numeric>
#include <optional>

#include "Tavrine/modules/batch_translate/requests/BatchTranslateService.h"
#include "Tavrine/shared/DateFormatting.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

using Answer = Cancelable<BatchTranslateResponse>;
using Keys = std::vector<TranslationKeyViewModel>;

// One job's batches and counters. Written only on the network scheduler
// once the job runs, so no lock.
struct ChainedBatchJobCreatorImpl::Job {
  std::vector<Keys> batches;
  std::unordered_set<KnownLanguage> languages;
  MachineTranslationProvider provider = MachineTranslationProvider::google;
  ProjectViewModel project;
  std::shared_ptr<JobProgress> progress;

  std::int64_t initialTotal = 0;
  // Counted when an answer arrives, before the pause, while stagesDelivered is counted after it.
  std::int64_t batchesFinished = 0;
  std::size_t stagesDelivered = 0;
  // Starts at the full total and falls by one per answered batch; the two units counted while
  // building are not taken off. With a total of 6 it is 5 after the first batch.
  std::int64_t unitsLeft = 0;
  std::int64_t unitsAtCancel = -1;  // -1: no cancellation seen yet
  double fractionAtCancel = -1;
  double stepPerBatch = -1;

  std::vector<MachineTranslationResponse> translations;
  std::vector<FailedTranslateResponse> failures;
  // Once the provider asks to wait, the rest of the job is not sent before then.
  std::optional<std::chrono::steady_clock::time_point> resumeAt;

  void gather(const Answer& answer) {
    if (answer.isCanceled || !answer.payload) return;
    translations.insert(translations.end(), answer.payload->translations.begin(), answer.payload->translations.end());
    failures.insert(failures.end(), answer.payload->failures.begin(), answer.payload->failures.end());
  }
  void noteWaits(const Answer& answer) {
    if (answer.isCanceled || !answer.payload) return;
    for (const auto& f : answer.payload->failures) {
      if (!f.retryAfterSeconds) continue;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*f.retryAfterSeconds);
      // The furthest deadline wins, so a later but shorter wait cannot pull it in.
      if (!resumeAt || until > *resumeAt) resumeAt = until;
    }
  }
  // While the provider's wait lasts: the batch's keys, not sent, with the wait left.
  std::optional<Answer> heldBack(const Keys& keys) const {
    if (!resumeAt) return std::nullopt;
    // Rounded up, so 0.2 s left is reported as 1 and still holds the batch; zero or less means the
    // wait is over and the batch may go.
    const auto left = std::chrono::ceil<std::chrono::seconds>(*resumeAt - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    BatchTranslateResponse out;
    for (const auto& key : keys)
      out.failures.push_back({key, MachineTranslateFailureReason::unknown, "",
                              "not sent: the provider asked to wait before the next request", static_cast<int>(left)});
    return Answer::value(std::move(out));
  }
};

ChainedBatchJobCreatorImpl::ChainedBatchJobCreatorImpl(std::shared_ptr<BatchTranslateService> service,
                                                       rx::SchedulerPtr scheduler,
                                                       std::shared_ptr<const PercentFormatter> formatter)
    : batchTranslateService(std::move(service)),
      networkScheduler(std::move(scheduler)),
      percentFormatter(std::move(formatter)) {}

std::shared_ptr<JobProgress> ChainedBatchJobCreatorImpl::batchProgress() const {
  platform::MutexLock lock(progressMutex_);
  return batchProgress_;
}

void ChainedBatchJobCreatorImpl::setBatchProgress(std::shared_ptr<JobProgress> progress) {
  platform::MutexLock lock(progressMutex_);
  batchProgress_ = std::move(progress);
}

void ChainedBatchJobCreatorImpl::publish(double fraction, bool canceled) const {
  statsRelay_.accept(JobCompletionStats{percentFormatter->format(fraction), canceled, static_cast<float>(fraction)});
}

// `progress` must not be null. The stream is meant for one subscription, because the counters live
// in the Job and a second one would go on counting in them.
rx::Observable<Answer> ChainedBatchJobCreatorImpl::createChainedJob(const Keys& keys,
                                                                    const std::unordered_set<KnownLanguage>& languages,
                                                                    MachineTranslationProvider provider,
                                                                    const ProjectViewModel& project,
                                                                    std::shared_ptr<JobProgress> progress,
                                                                    int size) {
  setBatchProgress(progress);
  setBatchSize(size);
  auto job = std::make_shared<Job>();
  job->languages = languages;
  job->provider = provider;
  job->project = project;
  job->progress = progress;
  job->initialTotal = progress->totalUnitCount();
  job->unitsLeft = job->initialTotal;
  if (keys.empty()) return rx::Observable<Answer>::never();

  job->batches = splitIntoBatches(keys, batchSize());
  // This first unit is published, the one added after the chain is built is not. With a total of 6
  // the figures go 1/6, then 3/6 after the first batch.
  progress->addCompletedUnits(1);
  publish(progress->fractionCompleted(), false);

  std::weak_ptr<ChainedBatchJobCreatorImpl> weak = weak_from_this();
  std::vector<std::size_t> stages(job->batches.size());
  std::iota(stages.begin(), stages.end(), std::size_t{0});
  // One stage after another: the next is built only once the previous one has
  // delivered, so it reads the pause as it stands then. Never nested: a job's
  // end would run through every stage at once, as deep on the stack as the job
  // has batches.
  auto stream = rx::Observable<std::size_t>::from(std::move(stages))
                    .concatMap([weak, job](std::size_t i) {
                      // Once the creator is gone its batches count as cancelled.
                      auto self = weak.lock();
                      return self ? self->stage(job, i) : rx::Observable<Answer>::just(Answer::canceled());
                    })
                    .filter([job](const Answer& answer) {
                      // Runs for the dropped answers too, so the lists are complete when the last
                      // one passes. With 3 batches the first two return false and the third goes
                      // on to map.
                      job->gather(answer);
                      return ++job->stagesDelivered == job->batches.size();
                    })
                    .map([job](const Answer& answer) {
                      // The last batch's answer decides: if it is cancelled, the translations
                      // gathered earlier are dropped with it.
                      if (answer.isCanceled) return Answer::canceled();
                      return Answer::value(BatchTranslateResponse{job->translations, job->failures});
                    });
  progress->addCompletedUnits(1);
  return stream;
}

rx::Observable<Answer> ChainedBatchJobCreatorImpl::stage(const std::shared_ptr<Job>& job, std::size_t batch) {
  // Read before the batch is sent, so a change made while it is under way applies from the next
  // batch on.
  const auto pause = std::chrono::milliseconds(delayBetweenBatches());
  std::weak_ptr<ChainedBatchJobCreatorImpl> weak = weak_from_this();
  // Cancellation comes before the provider's wait: a cancelled job gets no held-back failures but
  // goes to the service along with its progress object.
  auto held = job->progress->isCancelled() ? std::nullopt : job->heldBack(job->batches[batch]);
  auto sent = held ? rx::Observable<Answer>::just(*held)
                   : batchTranslateService
                         ->translateBatch(job->batches[batch], job->languages, job->provider, job->project, job->progress)
                         .asObservable();
  return sent
      .observeOn(networkScheduler)
      .map([weak, job](const Answer& answer) {
        auto self = weak.lock();
        if (!self) return Answer::canceled();
        // Noted before the pause, so the wait runs from the answer's arrival and is known when the
        // next stage is built.
        job->noteWaits(answer);
        job->batchesFinished += 1;
        job->unitsLeft -= 1;
        JobProgress& progress = *job->progress;
        if (!progress.isCancelled()) {
          progress.addCompletedUnits(1);
          self->publish(progress.fractionCompleted(), false);
          return answer;
        }
        // The remaining batches are walked through without requests; the
        // figures count down from where the cancellation found the job.
        if (job->unitsAtCancel == -1) {
          // Taken once, at the first answer after the cancellation, and kept for the later ones.
          // With 2 of 6 units done and 5 left, the fraction is 1/3 and the step 1/15.
          job->unitsAtCancel = progress.completedUnitCount();
          job->fractionAtCancel = job->initialTotal < 1 ? 0.0
                                                        : static_cast<double>(job->unitsAtCancel) /
                                                              static_cast<double>(job->initialTotal);
          job->stepPerBatch = job->unitsLeft > 0 ? job->fractionAtCancel / static_cast<double>(job->unitsLeft) : 0.0;
        }
        // With those numbers and batchesFinished at 1, 2 and 3 this gives 2/5, 1/3 and 4/15.
        const double fraction =
            job->fractionAtCancel - static_cast<double>(job->batchesFinished - job->unitsAtCancel) * job->stepPerBatch;
        self->publish(fraction, true);
        return Answer::canceled();
      })
      .delay(pause, networkScheduler);
}

}  // namespace tavrine
