#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"

#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(BatchTranslateJobStatus status) {
  return platform::strings::localized(status == BatchTranslateJobStatus::successful ? "title_successful"
                                                                                     : "title_canceled");
}

}  // namespace tavrine

std::size_t std::hash<tavrine::BatchTranslationRequest>::operator()(const tavrine::BatchTranslationRequest& r) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, r.keys);
  tavrine::hashCombine(h, tavrine::unorderedHash(r.inScopeLanguages));
  tavrine::hashCombine(h, static_cast<int>(r.translationProvider));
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
