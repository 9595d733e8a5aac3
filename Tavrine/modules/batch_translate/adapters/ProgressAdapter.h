#pragma once
// The logic behind the progress screen of a batch machine translation: runs
// the job that the batch translate screen handed over through the chained
// job creator, forwards its figures, and once every batch has answered
// writes the translated texts into the keys and reports the outcome. Only
// the values the job translated are written, onto the keys as they stand
// then (see TranslationValueWriter); a value that got no text back keeps
// what it had and counts as failed. Translate jobs only: an erase never
// reaches this screen.
//
// Runs at most one job: the first ready signal of the base starts it. Job
// state is touched on the network scheduler only. Create with
// std::make_shared.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"
#include "Tavrine/modules/batch_translate/requests/JobProgress.h"
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/shared/Cancelable.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class ChainedBatchJobCreator;
class PercentFormatter;
class TranslationValueWriter;

class ProgressAdapter : public BaseViewAdapter2<DummyDbModel, DummyViewModel, DummySection> {
 public:
  static constexpr int batchSize = 12;

  ProgressAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                  std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                  std::shared_ptr<PermissionResolver> permissionResolver,
                  std::shared_ptr<ChainedBatchJobCreator> chainedBatchJobCreator,
                  std::shared_ptr<TranslationValueWriter> translationValueWriter,
                  std::shared_ptr<const PercentFormatter> percentFormatter,
                  // The placeholder records' provider: the screen keeps no records of its own.
                  std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholderProvider = nullptr);
  // Out of line, so that only the .cpp compiles the generic base.
  ~ProgressAdapter() override;

  // The screen sets the pause to 0 and cancels the creator's progress object.
  const std::shared_ptr<ChainedBatchJobCreator> chainedBatchJobCreator;
  const std::shared_ptr<TranslationValueWriter> translationValueWriter;
  const std::shared_ptr<const PercentFormatter> percentFormatter;

  const platform::rx::PublishRelay<JobCompletionStats> jobCompletionPercentageRelay;
  const platform::rx::PublishRelay<BatchTranslationRequest> jobDetailsRelay;
  const platform::rx::PublishRelay<Cancelable<BatchTranslateResults>> batchJobResultsRelay;
  // The number of translations the job wrote, or its cancellation; sent just
  // before the results.
  const platform::rx::PublishRelay<Cancelable<int>> didFinishJobRelay;

  // What the screen says of a job that failed because the service did not
  // answer at all (offline), in plain words; none for another failure, which
  // the screen shows by its own message.
  static std::optional<std::string> unreachableText(const std::exception_ptr& error);

  // Assigned by the batch translate screen before this screen shows.
  BatchTranslationRequest formBatchTranslationRequest;
  std::shared_ptr<JobProgress> batchProgress;
  // The job's keys as they stand after it; empty until a job has finished.
  // Set on the network scheduler before the results are sent.
  std::vector<TranslationKeyViewModel> formKeysSnapshotAfterTheJob;

  // Called by the screen at the end of its own bindings.
  void bindRelays();
  void runTranslationJob();
  // Writes the job's final answer into the keys; emits the results once, or
  // the write's error.
  platform::rx::Observable<Cancelable<BatchTranslateResults>> applyTranslationResponse(
      std::vector<MachineTranslationResponse> translations, std::vector<FailedTranslateResponse> failures,
      bool isCanceled);

  // The screen shows a job, no record: it asks no rights of its own.
  EntityType entityType() const override { return EntityType::notAnEntity; }
  std::vector<AnyHashable> items(DummySection) override { return {}; }

 private:
  std::weak_ptr<ProgressAdapter> weakSelf();
  void completed(const Cancelable<BatchTranslateResults>& results);
};

// The bot a provider's texts are credited to.
TranslationProvidedBy providedBy(MachineTranslationProvider provider);

}  // namespace tavrine
