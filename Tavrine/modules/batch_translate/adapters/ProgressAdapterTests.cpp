/*
 * Drives the adapter through whole jobs with the ChainedBatchJobCreatorImpl and the fixture's key
 * store, replacing the translation service by a scripted one. A test stores keys, sets what the
 * service answers or does between batches, and calls `run`, which blocks until results or an error
 * arrive. It then compares what the relays sent with what the store holds. Anything a test changes
 * in the project, the service or the backend has to be set before `run`.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>

#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/modules/batch_translate/adapters/tests/KeyStoreFixture.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/requests/BatchTranslateService.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/RxError.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using namespace std::chrono_literals;
using namespace tavrine::test;
using Results = Cancelable<BatchTranslateResults>;

class PlainPercent : public PercentFormatter {
 public:
  // Rounds to whole percents, so 5/6 becomes "83%" whatever the locale.
  std::string format(double value) const override { return std::to_string(std::lround(value * 100)) + "%"; }
};

// Translates every blank non-English value into "<locale>:<key>", unless
// `answer` says otherwise; `beforeAnswer` runs as batch n is answered.
class ScriptedService : public BatchTranslateService {
 public:
  // Values that already have text are left out of the answer, as is English, the base language of
  // these tests.
  std::function<MachineTranslationResponse(const TranslationKeyViewModel&)> answer = [](const TranslationKeyViewModel& k) {
    MachineTranslationResponse r{k, {}, {}, {}};
    for (const auto& [id, v] : k.translationValues)
      if (v.localeId != "en" && v.phrase.string.empty()) r.translatedValues[v] = v.localeId + ":" + k.id;
    return r;
  };
  std::function<void(std::size_t)> beforeAnswer;
  std::vector<FailedTranslateResponse> failures;
  std::atomic<std::size_t> batches = 0;

  rx::Single<Cancelable<BatchTranslateResponse>> translateBatch(std::vector<TranslationKeyViewModel> keys, LanguageSet,
                                                                MachineTranslationProvider, ProjectViewModel,
                                                                std::shared_ptr<JobProgress> progress) override {
    // The work happens on subscription, not when the batch is requested. The lambda holds the
    // service by raw pointer, so the service must outlive the job; the fixture keeps it as a
    // member.
    return rx::Single<Cancelable<BatchTranslateResponse>>::create(
        [this, keys, progress](rx::SingleObserver<Cancelable<BatchTranslateResponse>> observer) {
          // Leaves before the counter is raised, so `batches` does not include a batch that was
          // cancelled beforehand.
          if (progress->isCancelled()) {
            observer.onSuccess(Cancelable<BatchTranslateResponse>::canceled());
            return rx::Disposable();
          }
          const std::size_t n = batches++;
          // Runs before the answer is built, which lets a test edit a stored key or cancel the job
          // at a known point between batches.
          if (beforeAnswer) beforeAnswer(n);
          BatchTranslateResponse response;
          for (const auto& k : keys) response.translations.push_back(answer(k));
          // Attached to the first batch alone, so that a job of several batches reports the
          // failures once.
          if (n == 0) response.failures = failures;
          // Asked a second time because `beforeAnswer` may have cancelled the job in the meantime.
          observer.onSuccess(progress->isCancelled() ? Cancelable<BatchTranslateResponse>::canceled()
                                                     : Cancelable<BatchTranslateResponse>::value(response));
          return rx::Disposable();
        });
  }
};

class ProgressAdapterTest : public KeyStoreFixture {
 protected:
  void SetUp() override {
    KeyStoreFixture::SetUp();
    project.id = "P";
    project.baseLanguage = lang("en");
    project.additionalLanguages = {lang("de"), lang("fr")};
    // Without a pause between batches, jobs of two or three batches finish quickly.
    creator->setDelayBetweenBatches(0);
  }

  // What the relays sent during one job. An empty optional means that the relay did not fire,
  // which is how the tests tell silence from a cancellation.
  struct Run {
    std::vector<JobCompletionStats> stats;
    std::optional<Results> results;
    std::exception_ptr error;
    std::optional<BatchTranslationRequest> details;
    std::optional<Cancelable<int>> finished;
  };

  std::shared_ptr<FixedPermissions> permissions = std::make_shared<FixedPermissions>();

  // Takes a copy of `project` as it is now, so a test that alters the project does so before
  // calling this. The languages are fixed to German and French; a test that needs others
  // overwrites them.
  BatchTranslationRequest request(std::vector<TranslationKeyViewModel> keys) const {
    BatchTranslationRequest r;
    r.keys = std::move(keys);
    r.inScopeLanguages = {lang("de"), lang("fr")};
    r.translationProvider = MachineTranslationProvider::google;
    r.projectSettings = project;
    return r;
  }

  // Runs one job to its outcome; with `expectOutcome` false waits a moment instead.
  Run run(const BatchTranslationRequest& job, bool expectOutcome = true) {
    // A new adapter for each job, since one adapter reacts to the first ready signal only. The
    // creator and the writer are shared by all runs of a test.
    adapter = std::make_shared<ProgressAdapter>(generic, networkScheduler, std::make_shared<FixedSettings>(project),
                                                permissions, creator, writer,
                                                std::make_shared<PlainPercent>());
    adapter->formBatchTranslationRequest = job;
    // Shared and captured by value, so that a callback still running when `run` returns does not
    // touch a dead stack frame.
    auto state = std::make_shared<Run>();
    auto mutex = std::make_shared<std::mutex>();
    auto done = std::make_shared<std::promise<void>>();
    // Both the results and the error handler call this, and setting a promise twice throws; the
    // once_flag lets the first call through and ignores later ones.
    auto finish = [done, once = std::make_shared<std::once_flag>()] { std::call_once(*once, [&] { done->set_value(); }); };
    // Local, so the subscriptions end when `run` returns.
    rx::DisposeBag bag;
    adapter->jobCompletionPercentageRelay.asObservable()
        .subscribe([=](const JobCompletionStats& s) {
          std::lock_guard lock(*mutex);
          state->stats.push_back(s);
        })
        .disposed(bag);
    adapter->jobDetailsRelay.asObservable()
        .subscribe([=](const BatchTranslationRequest& r) {
          std::lock_guard lock(*mutex);
          state->details = r;
        })
        .disposed(bag);
    adapter->didFinishJobRelay.asObservable()
        .subscribe([=](const Cancelable<int>& n) {
          std::lock_guard lock(*mutex);
          state->finished = n;
        })
        .disposed(bag);
    adapter->batchJobResultsRelay.asObservable()
        .subscribe([=](const Results& r) {
          {
            // The lock is released before `finish` wakes the waiting thread, which takes the same
            // mutex next.
            std::lock_guard lock(*mutex);
            state->results = r;
          }
          finish();
        })
        .disposed(bag);
    adapter->errorAlerts.asObservable()
        .subscribe([=](std::exception_ptr e) {
          {
            std::lock_guard lock(*mutex);
            state->error = e;
          }
          finish();
        })
        .disposed(bag);
    // Comes after all subscriptions, because a publish relay does not repeat earlier events to a
    // late subscriber.
    adapter->bindRelays();
    // Twenty seconds is an upper limit that a normal job does not use up. When no outcome is
    // expected, the full 200 ms pass and the timeout is the success.
    auto status = done->get_future().wait_for(expectOutcome ? 20s : 200ms);
    EXPECT_EQ(status == std::future_status::ready, expectOutcome);
    // Figures may still be arriving, so the state is copied under the lock.
    std::lock_guard lock(*mutex);
    return *state;
  }

  // Saves n keys named k0, k1 and so on in one write and returns them in that order. Each has an
  // English text and two blank values, so a job has 2 * n values to fill.
  std::vector<TranslationKeyViewModel> storedKeys(int n) {
    std::vector<TranslationKeyViewModel> list;
    auto batch = ref->batchWriteProvider->writeBatch();
    for (int i = 0; i < n; ++i) {
      auto k = key("k" + std::to_string(i),
                   {value("en", PluralForm::one, "Hello"), value("de", PluralForm::one, ""), value("fr", PluralForm::one, "")});
      batch.setData(document(k.id), k.toDbModel().toDictionary());
      list.push_back(k);
    }
    std::promise<void> committed;
    batch.commit([&](const docdb::Status&) { committed.set_value(); });
    // Waits for the commit, both so that the job finds the keys and because the callback refers to
    // the local promise.
    committed.get_future().wait();
    return list;
  }

  ProjectViewModel project;
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
  // Members are initialized in the order of declaration, so `service` has to stay above this one.
  std::shared_ptr<ChainedBatchJobCreatorImpl> creator =
      std::make_shared<ChainedBatchJobCreatorImpl>(service, networkScheduler, std::make_shared<PlainPercent>());
  // Outlives `run`, so that tests can read the snapshot and the progress object afterwards.
  std::shared_ptr<ProgressAdapter> adapter;
};

TEST_F(ProgressAdapterTest, AJobWritesItsTextsAndReportsItsProgress) {
  struct Case {
    int keys;
    float lastFraction;
  };
  // Both jobs have 6 units, since 30 / 12 and 24 / 12 both give 2 and 4 is added. The 30 keys need
  // three batches (12, 12 and 6) and complete all units; the 24 need two and end one short, at
  // 5/6.
  for (const Case c : {Case{30, 1.0f}, Case{24, 5.0f / 6}}) {
    SCOPED_TRACE(c.keys);
    service->batches = 0;
    auto keys = storedKeys(c.keys);
    auto outcome = run(request(keys));
    ASSERT_TRUE(outcome.results && outcome.results->payload) << rx::errorMessage(outcome.error);
    ASSERT_TRUE(outcome.details);
    EXPECT_EQ(outcome.details->keys.size(), keys.size());
    EXPECT_EQ(adapter->batchProgress->totalUnitCount(), 6);
    EXPECT_EQ(outcome.stats.back().completionPercentage, c.lastFraction);
    EXPECT_FALSE(outcome.stats.back().isJobCanceled);

    const auto& r = *outcome.results->payload;
    EXPECT_FALSE(r.isJobCanceled);
    EXPECT_EQ(r.jobStatus, BatchTranslateJobStatus::successful);
    // German and French for each key: 60 values for 30 keys, 48 for 24.
    EXPECT_EQ(r.numberOfTranslationsPerformed, 2 * c.keys);
    EXPECT_EQ(r.numberOfTranslationsFailed, 0);
    EXPECT_EQ(r.keysThatAreConsideredForTranslations.size(), keys.size());
    ASSERT_EQ(r.keysSnapshotAfterTheJob.size(), keys.size());
    // Index 3 is k3, because the snapshot keeps the order of the request. The id joins locale,
    // variant and plural form.
    const auto& after = r.keysSnapshotAfterTheJob[3].translationValues.at("de|~|one");
    EXPECT_EQ(after.phrase.string, "de:k3");
    EXPECT_EQ(after.providedBy, TranslationProvidedBy::googleBot);
    EXPECT_EQ(after.modifiedBy, "U1");
    EXPECT_EQ(r.inScopeLanguages.size(), 2u);
    ASSERT_TRUE(outcome.finished && outcome.finished->payload);
    EXPECT_EQ(*outcome.finished->payload, 2 * c.keys);
    ASSERT_EQ(adapter->formKeysSnapshotAfterTheJob.size(), keys.size());
    EXPECT_EQ(adapter->formKeysSnapshotAfterTheJob[3].translationValues.at("de|~|one").phrase.string, "de:k3");

    // The job is no record of its own: the screen asks no rights of keys.
    EXPECT_EQ(permissions->askedInProject(), std::set<EntityType>{EntityType::notAnEntity});

    // The store is read separately, since the results are put together in memory and would not
    // prove that anything was saved.
    auto record = stored("k3");
    EXPECT_EQ(record->translations.at("de|~|one").phrase, "de:k3");
    EXPECT_EQ(record->translations.at("de|~|one").providedBy, 1);
    EXPECT_EQ(record->translations.at("fr|~|one").phrase, "fr:k3");
    // The key and its written values carry the one date the job took.
    EXPECT_EQ(record->modifiedDate, after.modifiedDate);
  }
}

TEST_F(ProgressAdapterTest, EachValueIsCountedByWhatHappenedToIt) {
  project.additionalLanguages = {lang("de"), lang("fr"), lang("it"), lang("ja"), lang("en_GB")};
  StatusViewModel review;
  review.id = "S1";
  auto de = value("de", PluralForm::one, "");
  // Status and issues are set here so that the checks below can show that a written value keeps
  // them.
  de.translationStatus = review;
  de.issues = {TranslationIssue::incorrectSpelling};
  auto fr = value("fr", PluralForm::one, ""), it = value("it", PluralForm::one, ""), ja = value("ja", PluralForm::other, "");
  auto gbOne = value("en_GB", PluralForm::one, ""), gbZero = value("en_GB", PluralForm::zero, "");
  auto a = key("a", {value("en", PluralForm::one, "Hello"), de, fr, it, ja, gbOne, gbZero});
  auto b = key("b", {value("en", PluralForm::one, "Bye"), it});
  // Not part of the job: it comes back only through the service's failures, which shows that these
  // are passed on unchanged.
  auto c = key("c", {value("en", PluralForm::one, "Later")});
  for (const auto& k : {a, b, c}) store(k);

  service->answer = [&](const TranslationKeyViewModel& k) {
    MachineTranslationResponse r{k, {}, {}, {}};
    if (k.id == "a") {
      r.translatedValues = {{de, "Hallo"}, {gbOne, "Hello"}};  // the same-language value comes twice
      r.missingTranslations = {fr};
      // Italian is pending in both keys and Japanese in one, which gives the expected tallies of 2
      // and 1.
      r.ineligibleTranslations = {{it, MachineTranslationEligibility::pendingTask},
                                  {ja, MachineTranslationEligibility::pendingOrder},
                                  {gbOne, MachineTranslationEligibility::targetLanguageIsSameAsSource},
                                  // "en|~|zero" does not exist: nothing to copy
                                  {gbZero, MachineTranslationEligibility::targetLanguageIsSameAsSource}};
    } else if (k.id == "b") {
      r.ineligibleTranslations = {{it, MachineTranslationEligibility::pendingTask}};
    }
    return r;
  };
  service->failures = {{c, MachineTranslateFailureReason::unknown}};
  auto job = request({a, b});
  // Replaces the helper's German and French by all five languages of the project.
  job.inScopeLanguages = {project.additionalLanguages.begin(), project.additionalLanguages.end()};
  auto outcome = run(job);
  ASSERT_TRUE(outcome.results && outcome.results->payload) << rx::errorMessage(outcome.error);
  const auto& r = *outcome.results->payload;
  EXPECT_EQ(r.numberOfTranslationsPerformed, 2);  // German, and British English once
  EXPECT_EQ(r.numberOfTranslationsFailed, 2);     // French and the zero form
  EXPECT_EQ(r.skippedTranslations, (std::map<MachineTranslationEligibility, std::int64_t>{
                                       {MachineTranslationEligibility::pendingTask, 2},
                                       {MachineTranslationEligibility::pendingOrder, 1}}));
  ASSERT_EQ(r.allFailedKeys.size(), 1u);
  EXPECT_EQ(r.allFailedKeys[0].key.id, "c");
  // Only key a was written to; b had nothing but a skipped value.
  ASSERT_EQ(r.keysThatAreConsideredForTranslations.size(), 1u);

  // The written value keeps everything but its text and provenance.
  const auto& german = r.keysThatAreConsideredForTranslations[0].translationValues.at("de|~|one");
  EXPECT_EQ(german.phrase.string, "Hallo");
  EXPECT_EQ(german.translationStatus, review);
  EXPECT_EQ(german.issues, de.issues);
  EXPECT_EQ(german.createdBy, "author");
  EXPECT_EQ(german.creationDate, de.creationDate);

  auto record = stored("a");
  EXPECT_EQ(record->translations.at("de|~|one").statusId, "S1");
  // This text is in both lists of the answer, and the copy from the base language gives the same
  // "Hello".
  EXPECT_EQ(record->translations.at("en_GB|~|one").phrase, "Hello");
  // No text came back: unchanged and not marked as machine-translated.
  EXPECT_EQ(record->translations.at("fr|~|one").phrase, "");
  EXPECT_EQ(record->translations.at("fr|~|one").providedBy, 0);
  EXPECT_EQ(record->translations.at("fr|~|one").modifiedBy, "author");
  EXPECT_EQ(record->translations.at("en_GB|~|zero").providedBy, 0);
  // A key with nothing to write is not touched.
  EXPECT_EQ(stored("b")->modifiedDate, b.modifiedDate);
}

TEST_F(ProgressAdapterTest, EditsMadeWhileTheJobRunsSurvive) {
  auto keys = storedKeys(13);  // two batches: k0..k11, then k12
  service->beforeAnswer = [&](std::size_t batch) {
    // Batch 0 holds k0 to k11, so by now the text for k0 exists but nothing has been saved yet.
    if (batch != 1) return;
    // k0 was answered from the screen's copy already; now someone saves an edit of it.
    auto edited = keys[0].toDbModel();
    edited.description = "edited meanwhile";
    // French was blank when the job read it. Filled in now, it must win over the job's "fr:k0",
    // while German is still blank and gets its text.
    edited.translations.at("fr|~|one").phrase = "Bonjour";
    edited.translations.at("en|~|one").phrase = "Hello again";
    std::promise<void> written;
    document("k0").setData(edited.toDictionary(), false, [&](const docdb::Status&) { written.set_value(); });
    // The answer is held back until the edit is stored, so the job's write is certain to come
    // after it.
    written.get_future().wait();
  };
  auto outcome = run(request(keys));
  ASSERT_TRUE(outcome.results && outcome.results->payload) << rx::errorMessage(outcome.error);
  const auto& r = *outcome.results->payload;
  // 13 keys with two blanks each make 26 values; the French one of k0 was kept, which leaves 25.
  // The English edit does not count, as the job had no text for it.
  EXPECT_EQ(r.numberOfTranslationsPerformed, 25);
  EXPECT_EQ(r.numberOfTranslationsEditedMeanwhile, 1);

  auto record = stored("k0");
  // The job writes single values, not whole keys, so a changed description stays.
  EXPECT_EQ(record->description, "edited meanwhile");
  EXPECT_EQ(record->translations.at("en|~|one").phrase, "Hello again");
  EXPECT_EQ(record->translations.at("fr|~|one").phrase, "Bonjour");
  EXPECT_EQ(record->translations.at("de|~|one").phrase, "de:k0");
  EXPECT_EQ(phrase("k12", "fr|~|one"), "fr:k12");
}

TEST_F(ProgressAdapterTest, ACancelledJobChangesNothing) {
  auto keys = storedKeys(30);
  service->beforeAnswer = [&](std::size_t batch) {
    if (batch == 0) {
      creator->setDelayBetweenBatches(0);
      // This is the progress object the service was given, so its second check turns the first
      // batch into a cancellation.
      creator->batchProgress()->cancel();
    }
  };
  auto outcome = run(request(keys));
  ASSERT_TRUE(outcome.results);
  EXPECT_TRUE(outcome.results->isCanceled);
  EXPECT_FALSE(outcome.results->payload);
  ASSERT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.finished->isCanceled);
  // The snapshot is set from a payload, and a cancelled job has none.
  EXPECT_TRUE(adapter->formKeysSnapshotAfterTheJob.empty());
  // The creator's figures after the cancellation, then the completion step's.
  ASSERT_GE(outcome.stats.size(), 2u);
  EXPECT_TRUE(outcome.stats[outcome.stats.size() - 2].isJobCanceled);
  EXPECT_EQ(phrase("k0", "de|~|one"), "");
  // 30 keys would take three batches; the remaining two were not answered.
  EXPECT_EQ(service->batches, 1u);
}

TEST_F(ProgressAdapterTest, AJobWithoutKeysLanguagesOrProjectDoesNothing) {
  auto keys = storedKeys(2);
  auto noLanguages = request(keys);
  noLanguages.inScopeLanguages.clear();
  auto noProject = request(keys);
  noProject.projectSettings.id.clear();
  for (const auto& job : {request({}), noLanguages, noProject}) {
    // No outcome is expected, so `run` waits its short time and checks that nothing came.
    auto outcome = run(job, false);
    // The details go out before the request is checked, so they arrive even here.
    EXPECT_TRUE(outcome.details);
    EXPECT_FALSE(outcome.results);
    EXPECT_TRUE(outcome.stats.empty());
    // The request is turned down before a progress object is made, so the pointer is still null.
    EXPECT_FALSE(adapter->batchProgress);
  }
  EXPECT_EQ(service->batches, 0u);
}

TEST_F(ProgressAdapterTest, AFailedSaveIsReported) {
  auto keys = storedKeys(3);
  // Switched on after the keys are stored, as the setup itself has to write.
  backend->setRejectWrites(true);
  auto outcome = run(request(keys));
  // The translation itself succeeds here; the error comes from the save and reaches the screen
  // through the same relay as a failed job.
  ASSERT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.results);
  auto error = rx::errorAs<TavrineError>(outcome.error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), TavrineError::Case::cannotCreateOrUpdateTranslationKey);
}

}  // namespace
}  // namespace tavrine
