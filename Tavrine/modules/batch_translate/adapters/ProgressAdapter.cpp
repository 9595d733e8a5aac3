/*
 * Runs one batch translation job and turns its answer into saved key values. After `bindRelays`,
 * the first ready signal of the base starts `runTranslationJob`; its answer passes through
 * `applyTranslationResponse` to the value writer and then to `completed`, which feeds the relays.
 * An error of the job or of the write leaves through `errorAlerts` instead. The request is read
 * from a member, so it must be assigned before the ready signal.
 */
#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"

#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/strings/Strings.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using Results = Cancelable<BatchTranslateResults>;

TranslationProvidedBy providedBy(MachineTranslationProvider provider) {
  switch (provider) {
    case MachineTranslationProvider::google:
      return TranslationProvidedBy::googleBot;
    case MachineTranslationProvider::deepl:
      return TranslationProvidedBy::deeplBot;
    case MachineTranslationProvider::chatgpt:
      return TranslationProvidedBy::chatgptBot;
  }
  // Reached for a value that none of the cases names; its texts are credited to the Google bot.
  return TranslationProvidedBy::googleBot;
}

ProgressAdapter::ProgressAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                 std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                 std::shared_ptr<PermissionResolver> permissionResolver,
                                 std::shared_ptr<ChainedBatchJobCreator> creator,
                                 std::shared_ptr<TranslationValueWriter> writer,
                                 std::shared_ptr<const PercentFormatter> formatter,
                                 std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholder)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(placeholder),
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      chainedBatchJobCreator(std::move(creator)),
      translationValueWriter(std::move(writer)),
      percentFormatter(std::move(formatter)) {}

ProgressAdapter::~ProgressAdapter() = default;

std::optional<std::string> ProgressAdapter::unreachableText(const std::exception_ptr& error) {
  if (const auto tavrine = castToTavrineError(error)) {
    switch (tavrine->errorCase()) {
      case TavrineError::Case::googleTranslateNetworkError:
      case TavrineError::Case::deeplTranslateNetworkError:
      case TavrineError::Case::chatGptTranslateNetworkError: {
        // Nothing answered (a refusal is an answer, and says why in its own words).
        const std::string plain = platform::strings::localized("batch_translate_unreachable");
        // The error case alone does not decide, since a refusal can carry the same one. The text
        // is compared instead, which works as long as the error was raised with this same
        // localized string.
        if (tavrine->first() == plain) return plain;
        break;
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

// shared_from_this throws until a shared_ptr owns the adapter, so the constructor cannot use this.
// The subscriptions sit in the adapter's disposeBag, where a strong pointer back to it would form
// a cycle and keep it alive.
std::weak_ptr<ProgressAdapter> ProgressAdapter::weakSelf() {
  return std::static_pointer_cast<ProgressAdapter>(shared_from_this());
}

void ProgressAdapter::bindRelays() {
  bind();
  auto weak = weakSelf();
  // A repeated ready signal must not start a second job, hence the take(1).
  formReadySubject.asObservable()
      .take(1)
      .subscribe([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return;
        // Sent before the job checks the request, so the details arrive even when there turns out
        // to be nothing to do.
        self->jobDetailsRelay.accept(self->formBatchTranslationRequest);
        self->runTranslationJob();
      })
      .disposed(disposeBag);
  chainedBatchJobCreator->batchCompletionStatsRelay()
      .asObservable()
      .subscribe([weak](const JobCompletionStats& stats) {
        if (auto self = weak.lock()) self->jobCompletionPercentageRelay.accept(stats);
      })
      .disposed(disposeBag);
}

void ProgressAdapter::runTranslationJob() {
  const auto& request = formBatchTranslationRequest;
  // Ends silently: no progress object is created, and neither results nor an error follow.
  if (request.keys.empty() || request.inScopeLanguages.empty() || request.projectSettings.id.empty()) return;
  chainedBatchJobCreator->setBatchSize(batchSize);
  // The division rounds down: 30 keys give 30 / 12 + 4 = 6 units, and 24 keys give 6 as well
  // although they fill one batch less. The creator gets this same object, so units counted there
  // and here add up.
  batchProgress = std::make_shared<JobProgress>(static_cast<std::int64_t>(request.keys.size()) / batchSize + 4);
  auto weak = weakSelf();
  chainedBatchJobCreator
      ->createChainedJob(request.keys, request.inScopeLanguages, request.translationProvider,
                         request.projectSettings, batchProgress, batchSize)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const Cancelable<BatchTranslateResponse>& answer) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Results>::never();
        // A missing payload is treated as a cancellation, which also keeps the next line from
        // dereferencing an empty one.
        if (answer.isCanceled || !answer.payload) return self->applyTranslationResponse({}, {}, true);
        return self->applyTranslationResponse(answer.payload->translations, answer.payload->failures, false);
      })
      .subscribe(
          [weak](const Results& results) {
            if (auto self = weak.lock()) self->completed(results);
          },
          [weak](std::exception_ptr error) {
            // Errors of the write arrive here too, because flatMapLatest passes on those of its
            // inner observable.
            if (auto self = weak.lock()) self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

// Runs for finished and cancelled jobs alike. The snapshot is stored before either outcome relay
// fires, so a subscriber that reads the member finds it set.
void ProgressAdapter::completed(const Results& results) {
  if (batchProgress) {
    // The fraction is reported as it stands and can end below 1: a job of 24 keys stops at 5 of 6
    // units.
    const double fraction = batchProgress->fractionCompleted();
    jobCompletionPercentageRelay.accept({percentFormatter->format(fraction), false, static_cast<float>(fraction)});
  }
  if (results.payload) {
    formKeysSnapshotAfterTheJob = results.payload->keysSnapshotAfterTheJob;
    didFinishJobRelay.accept(Cancelable<int>::value(static_cast<int>(results.payload->numberOfTranslationsPerformed)));
  } else {
    didFinishJobRelay.accept(Cancelable<int>::canceled());
  }
  batchJobResultsRelay.accept(results);
}

namespace {

// One key of the answer: the key as the job was given it and the values it
// is to receive, by id.
struct KeyPlan {
  TranslationKeyViewModel key;
  TranslationValueMap values;
};

}  // namespace

rx::Observable<Results> ProgressAdapter::applyTranslationResponse(std::vector<MachineTranslationResponse> translations,
                                                                  std::vector<FailedTranslateResponse> failures,
                                                                  bool isCanceled) {
  // Leaving before the write keeps the stored keys unchanged, even those whose batch had already
  // been answered.
  if (isCanceled) return rx::Observable<Results>::just(Results::canceled());

  // Copied because `finish` runs after this method has returned and must not depend on the member.
  const BatchTranslationRequest request = formBatchTranslationRequest;
  const TranslationProvidedBy bot = providedBy(request.translationProvider);
  const std::string userId = signedInUser.id;
  const std::string baseLocaleId = currentProject.baseLanguage.localeId;
  const auto jobDate = platform::docdb::Timestamp::now();
  // Works on a copy of the value, so status, issues and creation data stay while text, bot, date
  // and user are replaced. It captures locals by reference and must not outlive this call.
  auto stamped = [&](const TranslationValueViewModel& value, std::string text) {
    TranslationValueViewModel v = value;
    v.phrase = AttributedText(std::move(text));
    v.providedBy = bot;
    v.modifiedDate = jobDate;
    v.modifiedBy = userId;
    return v;
  };

  std::map<MachineTranslationEligibility, std::int64_t> skipped;
  std::int64_t failed = 0;
  std::vector<KeyPlan> plans;
  for (const auto& response : translations) {
    KeyPlan plan{response.requestingKey, {}};
    for (const auto& [value, text] : response.translatedValues) plan.values[value.id()] = stamped(value, text);
    for (const auto& [value, reason] : response.ineligibleTranslations) {
      if (reason != MachineTranslationEligibility::targetLanguageIsSameAsSource) {
        ++skipped[reason];
        continue;
      }
      // The base language's own text, of the same plural form and variant.
      std::string text;
      // A base value that does not exist leaves `text` empty, and the filter below then drops the
      // entry as failed.
      auto base = response.requestingKey.translationValues.find(
          translationValueId(baseLocaleId, toRaw(value.pluralForm), value.variant.str()));
      if (base != response.requestingKey.translationValues.end()) text = base->second.phrase.string;
      // Replaces an entry of the same id taken from translatedValues, so a value listed in both is
      // written and counted once.
      plan.values[value.id()] = stamped(value, text);
    }
    // Nothing to write for a value without text: it keeps what it has.
    failed += static_cast<std::int64_t>(erase_if(plan.values, [](const auto& entry) {
      return entry.second.phrase.string.empty();
    }));
    // Missing values never entered the plan, so they are added on top: one blank text and one
    // missing value make 2.
    failed += static_cast<std::int64_t>(response.missingTranslations.size());
    plans.push_back(std::move(plan));
  }

  std::vector<KeyValueChanges> changes;
  for (const auto& plan : plans) {
    // `finish` skips plans by the same test, which keeps outcomes and plans in step; the two
    // checks must change together.
    if (plan.values.empty()) continue;
    KeyValueChanges change{plan.key.projectId.empty() ? request.projectSettings.id : plan.key.projectId.str(),
                           plan.key.id,
                           {},
                           jobDate};
    for (const auto& [id, value] : plan.values) change.values.push_back(value);
    changes.push_back(std::move(change));
  }

  if (batchProgress) {
    const auto completedUnits = batchProgress->addCompletedUnits(1);
    std::printf("z_batch: saved keys into db. completed progress count: %lld.\n",
                static_cast<long long>(completedUnits));
    std::fflush(stdout);
  }

  // Runs once the writer has answered. It owns copies of all it needs and does not capture the
  // adapter.
  auto finish = [request, plans = std::move(plans), skipped, failed, failures = std::move(failures),
                 jobDate](const std::vector<KeyWriteOutcome>& outcomes) {
    BatchTranslateResults results;
    results.translationProvider = request.translationProvider;
    results.inScopeLanguages.assign(request.inScopeLanguages.begin(), request.inScopeLanguages.end());
    results.allFailedKeys = failures;
    results.jobStatus = BatchTranslateJobStatus::successful;
    results.skippedTranslations = skipped;
    results.numberOfTranslationsFailed = failed;

    std::unordered_map<std::string, TranslationKeyViewModel> keysById;
    // Starts from the keys as given, so the snapshot also covers those that receive nothing.
    for (const auto& key : request.keys) keysById[key.id] = key;
    std::unordered_set<std::string> considered;
    std::size_t next = 0;
    for (const auto& plan : plans) {
      if (plan.values.empty()) continue;
      // Outcomes are matched by position, one for each change in the order handed over; at()
      // throws if there are fewer.
      const KeyWriteOutcome& outcome = outcomes.at(next++);
      // Counted before the early exit, so a key whose values were all edited meanwhile still adds
      // to the sum.
      results.numberOfTranslationsEditedMeanwhile += static_cast<std::int64_t>(outcome.kept.size());
      if (outcome.written.empty()) continue;
      // Built on the job's copy of the key, not on the stored one: a value edited meanwhile
      // appears here as the job received it.
      auto values = plan.key.translationValues;
      for (const auto& id : outcome.written) values[id] = plan.values.at(id);
      results.numberOfTranslationsPerformed += static_cast<std::int64_t>(outcome.written.size());
      auto updated = plan.key.withTranslationValues(std::move(values), jobDate);
      keysById[updated.id] = updated;
      if (considered.insert(updated.id).second) results.keysThatAreConsideredForTranslations.push_back(updated);
    }
    std::unordered_set<std::string> listed;
    // Keeps the order of the request and lists a repeated key once. The lookup cannot fail, as the
    // map was filled from this same list.
    for (const auto& key : request.keys)
      if (listed.insert(key.id).second) results.keysSnapshotAfterTheJob.push_back(keysById.at(key.id));
    return Results::value(std::move(results));
  };

  // In this mode a value filled in since the job read it is left alone and comes back in `kept`. A
  // write error bypasses `finish` and reaches the subscriber in `runTranslationJob`.
  return translationValueWriter->write(std::move(changes), ValueWriteMode::fillBlanks)
      .asObservable()
      .observeOn(networkScheduler)
      .map(std::move(finish));
}

}  // namespace tavrine
