#pragma once
// The records of a batch machine-translation job: what to do (the order),
// how far it has come (the figures after each step) and what it did (the
// outcome shown on the results screen).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tavrine/translations/eligibility/MachineTranslationEligibility.h"
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/BatchTranslateJobStatus.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

// A translate job runs through the chained batches; an erase job empties the
// chosen languages' values at once.
enum class BatchJobOption : int { translate = 0, erase = 1 };

struct BatchTranslationRequest {
  std::vector<TranslationKeyViewModel> keys;
  std::unordered_set<KnownLanguage> inScopeLanguages;
  MachineTranslationProvider translationProvider = MachineTranslationProvider::google;
  ProjectViewModel projectSettings;
  BatchJobOption bulkJobOption = BatchJobOption::translate;

  bool isEmpty() const { return projectSettings.id.empty(); }
  friend bool operator==(const BatchTranslationRequest&, const BatchTranslationRequest&) = default;
};

// The job's progress after a step: the fraction done (1 for the whole job)
// and its percent text.
struct JobCompletionStats {
  std::string percentText;
  bool isJobCanceled = false;
  float completionPercentage = 0;
  friend bool operator==(const JobCompletionStats&, const JobCompletionStats&) = default;
};

// "Successful" / "Canceled", localized.
std::string name(BatchTranslateJobStatus status);

struct BatchTranslateResults {
  bool isJobCanceled = false;
  // Values that received a text from the job.
  std::int64_t numberOfTranslationsPerformed = 0;
  MachineTranslationProvider translationProvider = MachineTranslationProvider::google;
  std::vector<KnownLanguage> inScopeLanguages;
  std::vector<FailedTranslateResponse> allFailedKeys;
  BatchTranslateJobStatus jobStatus = BatchTranslateJobStatus::successful;
  // The keys the job wrote values into, each once, in the order of the answers.
  std::vector<TranslationKeyViewModel> keysThatAreConsideredForTranslations;
  // Values left alone, by reason.
  std::map<MachineTranslationEligibility, std::int64_t> skippedTranslations;
  std::vector<TranslationKeyViewModel> keysSnapshotAfterTheJob;
  // Values sent for translation for which no text came back; they keep what
  // they had.
  std::int64_t numberOfTranslationsFailed = 0;
  // Values that were filled in by someone else while the job ran; their
  // text is kept and the job's is dropped.
  std::int64_t numberOfTranslationsEditedMeanwhile = 0;

  friend bool operator==(const BatchTranslateResults&, const BatchTranslateResults&) = default;
};

// One line of the failed-keys list: the key, the language when only it
// failed, and the reason given ("welcome_title (FR): Value for ... not supported").
std::string failureLine(const FailedTranslateResponse& failure);
// The longest wait a provider asked for among the failures, in seconds.
std::optional<int> longestWait(const std::vector<FailedTranslateResponse>& failures);
// What the results screen says of that wait: how long, and the time of day
// from which the failed keys can be sent again.
std::string resumeHint(MachineTranslationProvider provider, int waitSeconds, std::time_t now);

// Consecutive batches of `batchSize` items (2 when it is below 3), in order;
// the last holds what is left.
template <class T>
std::vector<std::vector<T>> splitIntoBatches(const std::vector<T>& items, int batchSize) {
  const std::size_t size = batchSize >= 3 ? static_cast<std::size_t>(batchSize) : 2;
  std::vector<std::vector<T>> batches;
  for (std::size_t start = 0; start < items.size(); start += size) {
    const std::size_t end = std::min(items.size(), start + size);
    batches.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(start),
                         items.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return batches;
}

}  // namespace tavrine

template <>
struct std::hash<tavrine::BatchTranslationRequest> {
  std::size_t operator()(const tavrine::BatchTranslationRequest& r) const;
};
template <>
struct std::hash<tavrine::JobCompletionStats> {
  std::size_t operator()(const tavrine::JobCompletionStats& s) const;
};
template <>
struct std::hash<tavrine::BatchTranslateResults> {
  std::size_t operator()(const tavrine::BatchTranslateResults& r) const;
};
