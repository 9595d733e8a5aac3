/*
 * Translates one key through Google, DeepL or ChatGPT with a single backend request. The public
 * translate methods hand over to the shared run(), which fetches the ID token and calls the
 * provider's prepare() for the URL, headers, body and answer reader, then posts the request and
 * passes the decoded answer to that reader. A prepare() that cannot build its request throws
 * before anything is sent, and the subscriber gets that as the error. The prepared request owns
 * what its reader needs, so reading the answer does not depend on the service still being alive.
 */
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"

#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/payloads/TranslatePayloads.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/BackendAnswer.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/modules/batch_translate/service/ProviderErrors.h"
#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/crypto/Crypto.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using P = MachineTranslationProvider;
using Response = MachineTranslationResponse;

namespace {

platform::http::Headers jsonHeaders() { return {{"Accept", "application/json"}, {"Content-Type", "application/json"}}; }

std::string bearer(const std::string& token) { return "Bearer " + token; }

// Looks the address up at each request, so it follows the configuration current at that time.
// Without a URL the provider's preparingData error is thrown.
std::string urlOrThrow(P provider, std::string_view path) {
  auto url = backendUrl(BuildConfig::current(), path);
  if (!url) throw preparingData(provider);
  return *url;
}

// Builds the function that turns the answer into a response. It takes its arguments by value and
// moves them into the closure, because it runs after prepare() has returned and perhaps after the
// service is gone.
template <class Payload>
std::function<Response(const TranslateHttpResponse&)> reader(Payload payload, TranslationKeyViewModel key,
                                                             ProjectViewModel project,
                                                             std::shared_ptr<const TranslateResponseParser> parser) {
  return [payload = std::move(payload), key = std::move(key), project = std::move(project),
          parser = std::move(parser)](const TranslateHttpResponse& answer) {
    // makeTranslationResponse is not given the key, so the response is marked with it afterwards.
    auto out = makeTranslationResponse(answer, payload, project, *parser);
    out.requestingKey = key;
    return out;
  };
}

}  // namespace

std::optional<std::string> deeplRequestSignature(const std::string& sourceText) {
  // The same key in every configuration: the development group's pass phrase.
  const auto key = BuildConfig(BuildConfig::devDebug).setting("requestProofPassPhrase");
  // HMAC accepts an empty key too, so an empty pass phrase has to be turned away here like a
  // missing one; prepare() then reports preparingDataForDeeplTranslate.
  if (!key || key->empty()) return std::nullopt;
  // The SHA-256 digest has 32 bytes, which Base64 turns into 44 characters.
  return platform::crypto::base64Encode(
      platform::crypto::hmacSha256(platform::crypto::asBytes(*key), platform::crypto::asBytes(sourceText)));
}

std::unordered_map<TranslationValueViewModel, std::string> deeplSourcePhrases(
    const TranslatedValues& translatedValues, const TranslationKeyViewModel& key, const ProjectViewModel& project) {
  const std::string source = key.baseValueText(project.baseLanguage);
  std::unordered_map<TranslationValueViewModel, std::string> phrases;
  // The translated text plays no part: three translated values give three entries, each with the
  // same source phrase.
  for (const auto& [value, text] : translatedValues) phrases.insert_or_assign(value, source);
  return phrases;
}

namespace detail {

SingleKeyTranslateRunner::SingleKeyTranslateRunner(SingleKeyServiceParts parts, P provider)
    : parts_(std::move(parts)), provider_(provider) {}

// Nothing happens until the result is subscribed to, and each subscription fetches a token and
// sends a request of its own. The key and project are captured by value, so the caller's objects
// may go away in the meantime.
rx::Single<Response> SingleKeyTranslateRunner::run(const TranslationKeyViewModel& key, const ProjectViewModel& project) {
  // A weak pointer keeps a waiting request from prolonging the service's life. If the service is
  // gone before the request is prepared, the outcome is jobCanceled.
  std::weak_ptr<const SingleKeyTranslateRunner> weak = weak_from_this();
  auto scheduler = parts_.networkScheduler;
  // subscribeOn starts the token fetch on the network scheduler; observeOn brings the token back
  // to it, so prepare() runs there whichever thread the identity service answers on.
  return rx::Single<std::optional<std::string>>::deferred([weak] {
           const auto self = weak.lock();
           if (!self) {
             return rx::Single<std::optional<std::string>>::error(std::make_exception_ptr(TavrineError::jobCanceled()));
           }
           return self->parts_.idTokenProvider->fetchIdToken();
         })
      .subscribeOn(scheduler)
      .observeOn(scheduler)
      .flatMap([weak, key, project](const std::optional<std::string>& token) {
        // Locked a second time because the service may have been released while the token was
        // being fetched.
        const auto self = weak.lock();
        if (!self) throw TavrineError::jobCanceled();
        // The fetch can succeed without yielding a token, which is a different case from a failed
        // fetch, whose own error is passed on.
        if (!token) throw TavrineError::missingIdToken("");
        auto prepared = std::make_shared<const PreparedTranslation>(self->prepare(key, project, *token));
        // Copied so that the answer handler needs just this and the prepared request, not the
        // service.
        const P provider = self->provider_;
        return postJson(self->parts_.httpClient, prepared->url, prepared->headers, prepared->body,
                        self->parts_.networkingQueue)
            .map([prepared, provider](const BackendExchange& exchange) {
              return prepared->read(decodeAnswer<TranslateHttpResponse>(exchange, provider));
            });
      });
}

}  // namespace detail

GoogleTranslateServiceImpl::GoogleTranslateServiceImpl(
    SingleKeyServiceParts parts, std::shared_ptr<const GoogleTranslatePayloadConverter> translationPayloadConverter,
    std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter)
    : SingleKeyTranslateRunner(std::move(parts), P::google),
      translationPayloadConverter_(std::move(translationPayloadConverter)),
      googleBasePhraseConverter_(std::move(googleBasePhraseConverter)) {}

rx::Single<Response> GoogleTranslateServiceImpl::translate(const TranslationKeyViewModel& key,
                                                           const ProjectViewModel& project) {
  return run(key, project);
}

detail::PreparedTranslation GoogleTranslateServiceImpl::prepare(const TranslationKeyViewModel& key,
                                                                const ProjectViewModel& project,
                                                                const std::string& idToken) const {
  auto url = urlOrThrow(P::google, "/api/v1/translation");
  // The proof depends on the time, so it is made per request and not kept. By the check in
  // ServiceTestSupport.h, a proof from 10:59 still passes at 11:30 but no longer at 12:00.
  const auto proof = BackendCommunicationSecretGeneratorImpl::requestProof(BuildConfig::current(), now());
  if (!proof) throw TavrineError::preparingDataForGoogleTranslate();
  auto headers = jsonHeaders();
  headers.emplace_back("Api-Key", *proof);
  headers.emplace_back("Authorization", bearer(idToken));
  const LanguageSet targets(project.additionalLanguages.begin(), project.additionalLanguages.end());
  auto payload = translationPayloadConverter_->makePayload(key, targets, project);
  // No payload means the base language is unsupported; a payload without eligible targets is a
  // separate case and goes on.
  if (!payload) throw TavrineError::baseProjectLanguageNotSupported();
  // Sent even when nothing is eligible: the targets are then empty.
  const auto entry = googleBasePhraseConverter_->makeRequest(*payload, project);
  // The payload is moved into the reader here, so the request entry has to be made from it
  // beforehand.
  return {std::move(url), std::move(headers), nlohmann::json(entry).dump(),
          reader(std::move(*payload), key, project, parts_.responseParser)};
}

DeeplTranslateServiceImpl::DeeplTranslateServiceImpl(
    SingleKeyServiceParts parts, std::shared_ptr<const DeeplTranslatePayloadConverter> translationPayloadConverter,
    std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter)
    : SingleKeyTranslateRunner(std::move(parts), P::deepl),
      translationPayloadConverter_(std::move(translationPayloadConverter)),
      deeplBasePhraseConverter_(std::move(deeplBasePhraseConverter)) {}

rx::Single<Response> DeeplTranslateServiceImpl::translate(const TranslationKeyViewModel& key,
                                                          const ProjectViewModel& project) {
  return run(key, project);
}

detail::PreparedTranslation DeeplTranslateServiceImpl::prepare(const TranslationKeyViewModel& key,
                                                               const ProjectViewModel& project,
                                                               const std::string& idToken) const {
  auto url = urlOrThrow(P::deepl, "/api/v1/deepl_translation");
  const LanguageSet targets(project.additionalLanguages.begin(), project.additionalLanguages.end());
  auto payload = translationPayloadConverter_->makePayload(key, targets, project);
  if (!payload) throw TavrineError::deeplBaseProjectLanguageNotSupported();
  const auto entry = deeplBasePhraseConverter_->makeRequest(*payload, project);
  // A blank base text stops the request before it is signed or sent. Since the language is checked
  // first, a key with both problems reports the unsupported language.
  if (isBlank(key.baseValueText(project.baseLanguage))) throw TavrineError::deeplBaseTranslationIsEmpty(key.id);
  // Signs the converter's sourceText, not the key's raw base text, so the signature matches the
  // entry that is serialized below.
  const auto signature = deeplRequestSignature(entry.sourceText);
  if (!signature) throw TavrineError::preparingDataForDeeplTranslate();
  auto headers = jsonHeaders();
  headers.emplace_back("Authorization", bearer(idToken));
  headers.emplace_back("Request-Signature", *signature);
  auto read = reader(std::move(*payload), key, project, parts_.responseParser);
  // Wraps the common reader because the source phrases are keyed by the translated values, which
  // exist only once the answer has been read.
  return {std::move(url), std::move(headers), nlohmann::json(entry).dump(),
          [read = std::move(read), key, project](const TranslateHttpResponse& answer) {
            auto out = read(answer);
            out.sourcePhrases = deeplSourcePhrases(out.translatedValues, key, project);
            return out;
          }};
}

ChatGptTranslateServiceImpl::ChatGptTranslateServiceImpl(
    SingleKeyServiceParts parts, std::shared_ptr<const ChatGptTranslatePayloadConverter> translationPayloadConverter,
    std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter, BuildConfig buildConfig)
    : SingleKeyTranslateRunner(std::move(parts), P::chatgpt),
      translationPayloadConverter_(std::move(translationPayloadConverter)),
      chatGptBasePhraseConverter_(std::move(chatGptBasePhraseConverter)),
      buildConfig_(buildConfig) {}

rx::Single<Response> ChatGptTranslateServiceImpl::translate(const TranslationKeyViewModel& key,
                                                            const ProjectViewModel& project) {
  return run(key, project);
}

detail::PreparedTranslation ChatGptTranslateServiceImpl::prepare(const TranslationKeyViewModel& key,
                                                                 const ProjectViewModel& project,
                                                                 const std::string& idToken) const {
  auto url = urlOrThrow(P::chatgpt, "/api/v1/chatgpt_translation");
  const LanguageSet targets(project.additionalLanguages.begin(), project.additionalLanguages.end());
  auto payload = translationPayloadConverter_->makePayload(key, targets, project);
  if (!payload) throw TavrineError::chatGptBaseProjectLanguageNotSupported();
  const auto entry = chatGptBasePhraseConverter_->makeRequest(*payload, project);
  // As with DeepL, blank text is reported after an unsupported language and before anything is
  // sent.
  if (isBlank(key.baseValueText(project.baseLanguage))) throw TavrineError::chatGptBaseTranslationIsEmpty(key.id);
  auto headers = jsonHeaders();
  // Uses the configuration given at construction. Outside the production group a missing or empty
  // origin ends the request with an error; in production the setting is not read and the header is
  // left out.
  if (!buildConfig_.isProductionGroup()) {
    const auto origin = buildConfig_.setting("chatGptAllowOrigin");
    if (!origin || origin->empty()) throw TavrineError::preparingDataForChatGptTranslate();
    headers.emplace_back("Access-Control-Allow-Origin", *origin);
  }
  headers.emplace_back("Authorization", bearer(idToken));
  return {std::move(url), std::move(headers), nlohmann::json(entry).dump(),
          reader(std::move(*payload), key, project, parts_.responseParser)};
}

}  // namespace tavrine
