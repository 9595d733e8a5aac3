#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"

namespace tavrine {

namespace {

template <class Language, class Converter, class PhraseConverter>
void addKey(const TranslationKeyViewModel& key, const Converter& converter, const PhraseConverter& phrases,
            const LanguageSet& scope, const ProjectViewModel& project,
            std::unordered_map<std::string, KeyAndTranslatePayload<Language>>& table, TotalBatchTranslatePayload& out,
            bool& allPayloadsPrepared) {
  auto payload = converter.makePayload(key, scope, project);
  if (!payload) {
    allPayloadsPrepared = false;
    return;
  }
  if (payload->eligibleTranslations.empty()) {
    out.keysWithoutTranslatableContent.push_back({key, {}, payload->ineligibleTranslations, {}});
    return;
  }
  out.allHttpRequests.push_back(phrases.makeRequest(*payload, project));
  const std::string id = payload->translationRequestingKey.id;
  table.insert_or_assign(id, KeyAndTranslatePayload<Language>{key, std::move(*payload)});
}

}  // namespace

BatchTranslatePayloadGeneratorImpl::BatchTranslatePayloadGeneratorImpl(
    std::shared_ptr<const GoogleTranslatePayloadConverter> googleTranslatePayloadConverter,
    std::shared_ptr<const DeeplTranslatePayloadConverter> deeplTranslatePayloadConverter,
    std::shared_ptr<const ChatGptTranslatePayloadConverter> chatGptTranslatePayloadConverter,
    std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter,
    std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter,
    std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter)
    : googleTranslatePayloadConverter_(std::move(googleTranslatePayloadConverter)),
      deeplTranslatePayloadConverter_(std::move(deeplTranslatePayloadConverter)),
      chatGptTranslatePayloadConverter_(std::move(chatGptTranslatePayloadConverter)),
      googleBasePhraseConverter_(std::move(googleBasePhraseConverter)),
      deeplBasePhraseConverter_(std::move(deeplBasePhraseConverter)),
      chatGptBasePhraseConverter_(std::move(chatGptBasePhraseConverter)) {}

TotalBatchTranslatePayload BatchTranslatePayloadGeneratorImpl::generate(const std::vector<TranslationKeyViewModel>& keys,
                                                                        MachineTranslationProvider provider,
                                                                        const LanguageSet& inScopeLanguages,
                                                                        const ProjectViewModel& project,
                                                                        bool& allPayloadsPrepared) const {
  TotalBatchTranslatePayload out;
  for (const auto& key : keys) {
    switch (provider) {
      case MachineTranslationProvider::google:
        addKey(key, *googleTranslatePayloadConverter_, *googleBasePhraseConverter_, inScopeLanguages, project,
               out.googlePayloadsDictionary, out, allPayloadsPrepared);
        break;
      case MachineTranslationProvider::deepl:
        addKey(key, *deeplTranslatePayloadConverter_, *deeplBasePhraseConverter_, inScopeLanguages, project,
               out.deeplPayloadsDictionary, out, allPayloadsPrepared);
        break;
      case MachineTranslationProvider::chatgpt:
        addKey(key, *chatGptTranslatePayloadConverter_, *chatGptBasePhraseConverter_, inScopeLanguages, project,
               out.chatGptPayloadsDictionary, out, allPayloadsPrepared);
        break;
    }
  }
  return out;
}

}  // namespace tavrine
