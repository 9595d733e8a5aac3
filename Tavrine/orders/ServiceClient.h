#pragma once
// The human-translation service's REST interface: quotes ("/v2/translate/
// service/quote") and job submissions ("/v2/translate/jobs"), both signed
// form requests, and the backend address each job reports back to.
//
// Credentials are deployment settings of the configuration's endpoint group
// (production: the live account; every other group: the sandbox):
// "humanTranslationHost", "humanTranslationPublicKey" and
// "humanTranslationPrivateKey". They are never logged. The service's scheme
// signs the request time with the private key on this machine; signing on
// our backend would keep that key off users' machines.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/QuotePlanning.h"
#include "Tavrine/shared/BuildConfig.h"
#include "platform/rx/Fwd.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

class LanguageProvider;
class TavrineLogger;

struct ServiceCredentials {
  std::string publicKey;
  std::string privateKey;
};

// The account of `keys`' group; none while a key is not set.
std::optional<ServiceCredentials> serviceCredentials(BuildConfig keys);
// The service's base address for `config`'s group; none while not set.
std::optional<std::string> serviceBaseUrl(BuildConfig config);

// 40 lower-case hexadecimal digits of HMAC-SHA1 over the time text, keyed with
// the private key; "n/a" when it cannot be made.
std::string requestSignature(const std::string& timestamp, const std::string& privateKey);

// name=value pairs joined by "&", every byte but A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields);

class GengoQuoteService {
 public:
  virtual ~GengoQuoteService() = default;
  virtual platform::rx::Single<GengoQuoteResult> getQuote(const std::string& orderId, const ProjectViewModel& project,
                                                          const std::vector<TranslationKeyViewModel>& translationKeys,
                                                          const std::vector<KnownLanguage>& requestedTranslations,
                                                          const std::vector<OrderAddon>& addons) = 0;
};

struct ServiceClientDependencies {
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler;
  BuildConfig buildConfig = BuildConfig::current();
  // The configuration that picks the address, read at each request.
  std::function<BuildConfig()> currentConfig = [] { return BuildConfig::current(); };
  // Seconds since 1970, read at each request.
  std::function<std::int64_t()> clock;
};

// One request per subscription; the reply is handled and the result emitted
// on networkingQueue. Languages the service cannot serve and keys or values
// that cannot be ordered are reported in the result, not as failures. Before
// decoding, a 5xx status or a web page instead of data fails clearly.
class GengoQuoteServiceImpl : public GengoQuoteService, public std::enable_shared_from_this<GengoQuoteServiceImpl> {
 public:
  GengoQuoteServiceImpl(ServiceClientDependencies dependencies, std::shared_ptr<GengoTranslationFeasibility> feasibility,
                        std::shared_ptr<const Translatability> translatability,
                        std::shared_ptr<const MergeEmptyTranslations> mergeEmptyTranslations,
                        std::shared_ptr<const CurrencyFormatter> currencyFormatter);

  platform::rx::Single<GengoQuoteResult> getQuote(const std::string& orderId, const ProjectViewModel& project,
                                                  const std::vector<TranslationKeyViewModel>& translationKeys,
                                                  const std::vector<KnownLanguage>& requestedTranslations,
                                                  const std::vector<OrderAddon>& addons) override;

 private:
  ServiceClientDependencies d_;
  std::shared_ptr<GengoTranslationFeasibility> feasibility_;
  std::shared_ptr<const Translatability> translatability_;
  std::shared_ptr<const MergeEmptyTranslations> mergeEmptyTranslations_;
  std::shared_ptr<const CurrencyFormatter> currencyFormatter_;
  GengoJobIdParserImpl jobIdParser_;
  GengoTextConverterImpl textConverter_;
};

class CallBackUrlGenerator {
 public:
  virtual ~CallBackUrlGenerator() = default;
  virtual std::string callbackUrl(const std::string& jobId) const = 0;
};

// "<backend>/api/translation_job_callback/v1/gengo?orgId=..&projectId=..&
// orderId=..&keyId=..&jobId=..&localeId=..&pluralForm=..", each value with
// the reserved characters, "%" and the space percent-encoded.
class CallBackUrlGeneratorImpl : public CallBackUrlGenerator {
 public:
  // `backendBase` gives the backend's address for the current configuration.
  explicit CallBackUrlGeneratorImpl(std::function<std::string()> backendBase);
  std::string callbackUrl(const std::string& jobId) const override;

 private:
  std::function<std::string()> backendBase_;
  GengoJobIdParserImpl parser_;
};

// A submitted order: the service's order id and cost filled in, and the
// languages that made no job because their mapping was missing.
struct GengoSubmission {
  OrderViewModel order;
  std::vector<KnownLanguage> languagesLeftOut;
};

class GengoTranslationService {
 public:
  virtual ~GengoTranslationService() = default;
  virtual platform::rx::Single<GengoSubmission> submitJobs(const OrderViewModel& order,
                                                           const KnownLanguage& baseProjectLanguage) = 0;
};

// One signed request per subscription, carrying an idempotency key derived
// from the order id, so that sending the same order again after a lost reply
// cannot order twice. An order that makes no job is not sent, and a reply
// without accepted jobs is a failure; both name the languages left out.
class GengoTranslationServiceImpl : public GengoTranslationService,
                                    public std::enable_shared_from_this<GengoTranslationServiceImpl> {
 public:
  GengoTranslationServiceImpl(ServiceClientDependencies dependencies, std::shared_ptr<const CommentGenerator> comments,
                              std::shared_ptr<const CallBackUrlGenerator> callbacks, const LanguageProvider& languages,
                              std::shared_ptr<const TavrineLogger> logger);

  platform::rx::Single<GengoSubmission> submitJobs(const OrderViewModel& order,
                                                   const KnownLanguage& baseProjectLanguage) override;

  // The jobs of the order, and the languages without a usable mapping.
  std::vector<GengoTranslationJob> convertOrderToTranslationJobs(const OrderViewModel& order,
                                                                 const KnownLanguage& baseProjectLanguage,
                                                                 std::vector<KnownLanguage>* leftOut = nullptr) const;
  std::string orderComment(const OrderViewModel& order) const;

 private:
  ServiceClientDependencies d_;
  std::shared_ptr<const CommentGenerator> comments_;
  std::shared_ptr<const CallBackUrlGenerator> callbacks_;
  const LanguageProvider& languages_;
  std::shared_ptr<const TavrineLogger> logger_;
  GengoJobIdParserImpl jobIdParser_;
  GengoTextConverterImpl textConverter_;
};

// "<16 - n characters of the key name> <suffix>", characters as the user sees them.
std::string jobSlug(const std::string& keyName, const std::string& suffix);
// The idempotency key of an order's submission.
std::string submissionIdempotencyKey(const std::string& orderId);

}  // namespace tavrine
