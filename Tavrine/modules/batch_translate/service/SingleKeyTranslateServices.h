#pragma once
// The key editor's machine translation of its one open key, one service per
// provider. `translate` starts when subscribed, makes one request and
// delivers exactly one outcome or one error (a TavrineError, or the identity
// service's own when the ID token cannot be fetched). Every request carries
// the signed-in user's ID token as bearer authorization; besides it Google
// proves itself with the "Api-Key" request proof, DeepL with the HMAC of the
// source text ("Request-Signature"), ChatGPT in development configurations
// with the fixed origin header. Disposing does not abort a request in flight.
// Threads: a service holds only what it was built with and runs its request on
// networkScheduler, so it may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/BuildConfig.h"
#include "platform/http/HttpRequest.h"
#include "platform/rx/Fwd.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
class Scheduler;
}  // namespace platform::rx

namespace tavrine {

class IdTokenProvider;
class GoogleTranslatePayloadConverter;
class DeeplTranslatePayloadConverter;
class ChatGptTranslatePayloadConverter;
class GoogleBasePhraseConverter;
class DeeplBasePhraseConverter;
class ChatGptBasePhraseConverter;
class TranslateResponseParser;

class SingleKeyTranslateService {
 public:
  virtual ~SingleKeyTranslateService() = default;
  virtual platform::rx::Single<MachineTranslationResponse> translate(const TranslationKeyViewModel& key,
                                                                     const ProjectViewModel& project) = 0;
};

class GoogleTranslateService : public SingleKeyTranslateService {};
class DeeplTranslateService : public SingleKeyTranslateService {};
class ChatGptTranslateService : public SingleKeyTranslateService {};

// What all three services are built with.
struct SingleKeyServiceParts {
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<const IdTokenProvider> idTokenProvider;
  std::shared_ptr<const TranslateResponseParser> responseParser;
};

namespace detail {

// One prepared request: where it goes, what it carries, how its answer reads.
struct PreparedTranslation {
  std::string url;
  platform::http::Headers headers;
  std::string body;
  std::function<MachineTranslationResponse(const TranslateHttpResponse&)> read;
};

// Fetches the token, lets the provider prepare the request (or throw its
// error), sends it and reads the answer.
class SingleKeyTranslateRunner : public std::enable_shared_from_this<SingleKeyTranslateRunner> {
 public:
  explicit SingleKeyTranslateRunner(SingleKeyServiceParts parts, MachineTranslationProvider provider);
  virtual ~SingleKeyTranslateRunner() = default;

 protected:
  platform::rx::Single<MachineTranslationResponse> run(const TranslationKeyViewModel& key,
                                                       const ProjectViewModel& project);
  // Throws the provider's TavrineError when the request cannot be made.
  virtual PreparedTranslation prepare(const TranslationKeyViewModel& key, const ProjectViewModel& project,
                                      const std::string& idToken) const = 0;

  SingleKeyServiceParts parts_;
  MachineTranslationProvider provider_;
};

}  // namespace detail

class GoogleTranslateServiceImpl final : public GoogleTranslateService, public detail::SingleKeyTranslateRunner {
 public:
  GoogleTranslateServiceImpl(SingleKeyServiceParts parts,
                             std::shared_ptr<const GoogleTranslatePayloadConverter> translationPayloadConverter,
                             std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter);
  platform::rx::Single<MachineTranslationResponse> translate(const TranslationKeyViewModel& key,
                                                             const ProjectViewModel& project) override;

 private:
  detail::PreparedTranslation prepare(const TranslationKeyViewModel& key, const ProjectViewModel& project,
                                      const std::string& idToken) const override;
  std::shared_ptr<const GoogleTranslatePayloadConverter> translationPayloadConverter_;
  std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter_;
};

class DeeplTranslateServiceImpl final : public DeeplTranslateService, public detail::SingleKeyTranslateRunner {
 public:
  DeeplTranslateServiceImpl(SingleKeyServiceParts parts,
                            std::shared_ptr<const DeeplTranslatePayloadConverter> translationPayloadConverter,
                            std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter);
  platform::rx::Single<MachineTranslationResponse> translate(const TranslationKeyViewModel& key,
                                                             const ProjectViewModel& project) override;

 private:
  detail::PreparedTranslation prepare(const TranslationKeyViewModel& key, const ProjectViewModel& project,
                                      const std::string& idToken) const override;
  std::shared_ptr<const DeeplTranslatePayloadConverter> translationPayloadConverter_;
  std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter_;
};

class ChatGptTranslateServiceImpl final : public ChatGptTranslateService, public detail::SingleKeyTranslateRunner {
 public:
  // `buildConfig` (the configuration when the service is built) picks the
  // headers; the address follows the configuration current at each request.
  ChatGptTranslateServiceImpl(SingleKeyServiceParts parts,
                              std::shared_ptr<const ChatGptTranslatePayloadConverter> translationPayloadConverter,
                              std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter,
                              BuildConfig buildConfig);
  platform::rx::Single<MachineTranslationResponse> translate(const TranslationKeyViewModel& key,
                                                             const ProjectViewModel& project) override;

 private:
  detail::PreparedTranslation prepare(const TranslationKeyViewModel& key, const ProjectViewModel& project,
                                      const std::string& idToken) const override;
  std::shared_ptr<const ChatGptTranslatePayloadConverter> translationPayloadConverter_;
  std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter_;
  BuildConfig buildConfig_;
};

// For each translated value, the phrase of the key's base-language value in that
// language's singular form, as plain text; empty when the key has none.
std::unordered_map<TranslationValueViewModel, std::string> deeplSourcePhrases(
    const TranslatedValues& translatedValues, const TranslationKeyViewModel& key, const ProjectViewModel& project);

// The DeepL request signature: Base64 of the HMAC-SHA256 of the source text,
// keyed with the development pass phrase; nothing when it is not set.
std::optional<std::string> deeplRequestSignature(const std::string& sourceText);

}  // namespace tavrine
