#pragma once
// The batch translate service: one POST of the whole batch to
// "/api/batch_translate/v1" with the request proof and the signed-in user's
// ID token, its answer turned into one outcome per translated key (after the
// ready answers of keys with nothing to send) and one failure per key the
// backend failed. The job's progress is read for its cancelled flag before
// sending and when the answer arrives. Work starts on the network scheduler;
// answers are handled on the network queue. Holds no state between calls.

#include <memory>

#include "Tavrine/modules/batch_translate/requests/BatchTranslateService.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
class Scheduler;
}  // namespace platform::rx

namespace tavrine {

class BatchTranslatePayloadGenerator;
class TranslateResponseParser;
class IdTokenProvider;

class BatchTranslateServiceImpl final : public BatchTranslateService,
                                        public std::enable_shared_from_this<BatchTranslateServiceImpl> {
 public:
  struct Parsers {
    std::shared_ptr<const TranslateResponseParser> google;
    std::shared_ptr<const TranslateResponseParser> deepl;
    std::shared_ptr<const TranslateResponseParser> chatGpt;
  };

  BatchTranslateServiceImpl(std::shared_ptr<platform::rx::DispatchQueue> networkingQueue,
                            std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                            std::shared_ptr<platform::http::HttpClient> httpClient,
                            std::shared_ptr<const IdTokenProvider> idTokenProvider, Parsers responseParsers,
                            std::shared_ptr<const BatchTranslatePayloadGenerator> batchTranslatePayloadGenerator);

  platform::rx::Single<Cancelable<BatchTranslateResponse>> translateBatch(
      std::vector<TranslationKeyViewModel> keys, LanguageSet inScopeLanguages, MachineTranslationProvider provider,
      ProjectViewModel project, std::shared_ptr<JobProgress> progress) override;

 private:
  platform::rx::Single<Cancelable<BatchTranslateResponse>> start(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const LanguageSet& scope,
                                                                 MachineTranslationProvider provider,
                                                                 const ProjectViewModel& project,
                                                                 std::shared_ptr<JobProgress> progress) const;

  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue_;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler_;
  std::shared_ptr<platform::http::HttpClient> httpClient_;
  std::shared_ptr<const IdTokenProvider> idTokenProvider_;
  Parsers responseParsers_;
  std::shared_ptr<const BatchTranslatePayloadGenerator> batchTranslatePayloadGenerator_;
};

}  // namespace tavrine
