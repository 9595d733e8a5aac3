#pragma once
// Machine-translates one batch of keys with one request to the backend. The
// stream starts its work when subscribed and delivers exactly one result (a
// cancelled one when `progress` is cancelled before sending or when the
// answer arrives) or one TavrineError. Disposing does not abort a request in
// flight.

#include <memory>
#include <vector>

#include "Tavrine/modules/batch_translate/requests/JobProgress.h"
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/Cancelable.h"
#include "platform/rx/Fwd.h"

namespace tavrine {

class BatchTranslateService {
 public:
  virtual ~BatchTranslateService() = default;
  virtual platform::rx::Single<Cancelable<BatchTranslateResponse>> translateBatch(
      std::vector<TranslationKeyViewModel> keys, LanguageSet inScopeLanguages, MachineTranslationProvider provider,
      ProjectViewModel project, std::shared_ptr<JobProgress> progress) = 0;
};

}  // namespace tavrine
