#pragma once
// One batch of keys as the backend's batch request needs it: a request entry
// per key with something to translate, that key's payload (by key id, for
// reading the answer back), and ready answers for keys with nothing to
// translate. Only the chosen provider's table is filled. Pure.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tavrine/modules/batch_translate/payloads/TranslatePayloads.h"

namespace tavrine {

struct TotalBatchTranslatePayload {
  std::unordered_map<std::string, KeyAndGoogleTranslatePayload> googlePayloadsDictionary;
  std::unordered_map<std::string, KeyAndDeeplTranslatePayload> deeplPayloadsDictionary;
  std::unordered_map<std::string, KeyAndChatGptTranslatePayload> chatGptPayloadsDictionary;
  std::vector<TranslateHttpRequest> allHttpRequests;  // in key order
  std::vector<MachineTranslationResponse> keysWithoutTranslatableContent;
};

class BatchTranslatePayloadGenerator {
 public:
  virtual ~BatchTranslatePayloadGenerator() = default;
  // Clears `allPayloadsPrepared` when the provider's converter gave no payload
  // for some key (its base language is not supported); such keys are skipped.
  virtual TotalBatchTranslatePayload generate(const std::vector<TranslationKeyViewModel>& keys,
                                              MachineTranslationProvider provider, const LanguageSet& inScopeLanguages,
                                              const ProjectViewModel& project, bool& allPayloadsPrepared) const = 0;
};

class BatchTranslatePayloadGeneratorImpl final : public BatchTranslatePayloadGenerator {
 public:
  BatchTranslatePayloadGeneratorImpl(std::shared_ptr<const GoogleTranslatePayloadConverter> googleTranslatePayloadConverter,
                                     std::shared_ptr<const DeeplTranslatePayloadConverter> deeplTranslatePayloadConverter,
                                     std::shared_ptr<const ChatGptTranslatePayloadConverter> chatGptTranslatePayloadConverter,
                                     std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter,
                                     std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter,
                                     std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter);

  TotalBatchTranslatePayload generate(const std::vector<TranslationKeyViewModel>& keys,
                                      MachineTranslationProvider provider, const LanguageSet& inScopeLanguages,
                                      const ProjectViewModel& project, bool& allPayloadsPrepared) const override;

 private:
  std::shared_ptr<const GoogleTranslatePayloadConverter> googleTranslatePayloadConverter_;
  std::shared_ptr<const DeeplTranslatePayloadConverter> deeplTranslatePayloadConverter_;
  std::shared_ptr<const ChatGptTranslatePayloadConverter> chatGptTranslatePayloadConverter_;
  std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter_;
  std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter_;
  std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter_;
};

}  // namespace tavrine
