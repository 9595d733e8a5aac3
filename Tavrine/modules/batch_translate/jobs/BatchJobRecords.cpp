/*
 * Provides the display texts and the hashes of the job records. The wait that longestWait picks
 * from the failures is the kind of figure resumeHint turns into a time of day. Each hash folds
 * chosen fields into a running value and must agree with the record's equality: records that
 * compare equal have to hash equal, so a field may be left out, but nothing outside the comparison
 * may be added.
 */
#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(BatchTranslateJobStatus status) {
  return platform::strings::localized(status == BatchTranslateJobStatus::successful ? "title_successful"
                                                                                     : "title_canceled");
}

// Each part brings its own punctuation, so a failure without language and message gives the bare
// key.
std::string failureLine(const FailedTranslateResponse& failure) {
  std::string line = failure.key.key.string;
  if (!failure.languageCode.empty()) line += " (" + failure.languageCode + ")";
  if (!failure.message.empty()) line += ": " + failure.message;
  return line;
}

// Failures that name no wait are passed over: waits of 30, none and 45 give 45. Without any wait
// the result is empty, not 0.
std::optional<int> longestWait(const std::vector<FailedTranslateResponse>& failures) {
  std::optional<int> longest;
  for (const auto& f : failures)
    if (f.retryAfterSeconds && (!longest || *f.retryAfterSeconds > *longest)) longest = f.retryAfterSeconds;
  return longest;
}

std::string resumeHint(MachineTranslationProvider provider, int waitSeconds, std::time_t now) {
  // 90 seconds from 14:59:00 local time gives 15:00:30.
  const std::time_t at = now + waitSeconds;
  std::tm local{};
  // localtime_r fills the struct given here, so calls on other threads do not disturb it.
  localtime_r(&at, &local);
  // The time takes 8 characters and the closing null.
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  return platform::strings::localizedFormat("batch_wait_before_resuming",
                                            {std::string(shortName(provider)), static_cast<long long>(waitSeconds),
                                             std::string(clock)});
}

}  // namespace tavrine

std::size_t std::hash<tavrine::BatchTranslationRequest>::operator()(const tavrine::BatchTranslationRequest& r) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, r.keys);
  // Equal sets may iterate in different orders, so this hash must not depend on order.
  tavrine::hashCombine(h, tavrine::unorderedHash(r.inScopeLanguages));
  tavrine::hashCombine(h, static_cast<int>(r.translationProvider));
  // The id alone stands for the settings; requests that differ only in other settings share a hash
  // and are told apart by equality.
  tavrine::hashCombine(h, r.projectSettings.id);
  tavrine::hashCombine(h, static_cast<int>(r.bulkJobOption));
  return h;
}

std::size_t std::hash<tavrine::JobCompletionStats>::operator()(const tavrine::JobCompletionStats& s) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, s.percentText);
  tavrine::hashCombine(h, s.isJobCanceled);
  tavrine::hashCombine(h, s.completionPercentage);
  return h;
}

std::size_t std::hash<tavrine::BatchTranslateResults>::operator()(const tavrine::BatchTranslateResults& r) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, r.isJobCanceled);
  tavrine::hashCombine(h, r.numberOfTranslationsPerformed);
  tavrine::hashCombine(h, static_cast<int>(r.translationProvider));
  // A vector here, not a set as in the request, so the order of the languages counts, as it does
  // for equality.
  tavrine::hashCombine(h, r.inScopeLanguages);
  tavrine::hashCombine(h, r.allFailedKeys);
  tavrine::hashCombine(h, static_cast<int>(r.jobStatus));
  tavrine::hashCombine(h, r.keysThatAreConsideredForTranslations);
  tavrine::hashCombine(h, r.skippedTranslations);
  tavrine::hashCombine(h, r.keysSnapshotAfterTheJob);
  tavrine::hashCombine(h, r.numberOfTranslationsFailed);
  tavrine::hashCombine(h, r.numberOfTranslationsEditedMeanwhile);
  return h;
}
