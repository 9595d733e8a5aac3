#pragma once
// One batch of keys as the backend's batch request needs it: a request entry
// per key (and per variant of a key) with something to translate, that key's payload (by key id, for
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

// The keys that stand for a key's variants (a device's text, a
// substitution's forms) in a batch, by variant: each holds that variant's
// values under their plain ids, its base text as the key's base text, and an
// id of its own. Only variants with a base text.
std::vector<std::pair<std::string, TranslationKeyViewModel>> variantRequestKeys(const TranslationKeyViewModel& key,
                                                                                 const KnownLanguage& baseLanguage);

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
