#pragma once
// Quotes and job submissions of the human-translation service, through the
// team's backend, which holds the service's keys, signs each request and
// checks that the caller may order for the project: "/api/human_translation/
// v1/quote" and "/api/human_translation/v1/jobs" (JSON: "projectId", the
// service's jobs as "data", and for a submission the order's id and its held
// payment). The backend answers with the service's own reply, or with its
// refusal; the program keeps no secret of the service. Also the backend
// address each job reports back to.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/QuotePlanning.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/Fwd.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

class LanguageProvider;
class TavrineLogger;

class IdTokenProvider;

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
  // The signed-in user's token, the backend's bearer.
  std::shared_ptr<const IdTokenProvider> idTokenProvider;
  // The configuration that picks the backend's address, read at each request.
  std::function<BuildConfig()> currentConfig = [] { return BuildConfig::current(); };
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
  // Before any payment: fails with OrderKeysTaken when another order of the
  // project holds some of the order's keys; any other outcome lets it go on
  // (the placing judges again).
  // Not asked, by default.
  virtual platform::rx::Single<bool> checkKeysFree(const OrderViewModel& order, const KnownLanguage& baseProjectLanguage);
};

// One request per subscription, with the order's id and its held payment:
// the backend places the order once however often it is sent, captures the
// payment when the service takes the jobs and releases it when the service
// refuses them (see submissionReleasedPayment: pay again). Other failures
// leave the hold for a retry. An order that makes no job is not sent, and a
// reply without accepted jobs is a failure; both name the languages left out.
class GengoTranslationServiceImpl : public GengoTranslationService,
                                    public std::enable_shared_from_this<GengoTranslationServiceImpl> {
 public:
  GengoTranslationServiceImpl(ServiceClientDependencies dependencies, std::shared_ptr<const CommentGenerator> comments,
                              std::shared_ptr<const CallBackUrlGenerator> callbacks, const LanguageProvider& languages,
                              std::shared_ptr<const TavrineLogger> logger);

  platform::rx::Single<GengoSubmission> submitJobs(const OrderViewModel& order,
                                                   const KnownLanguage& baseProjectLanguage) override;
  // Asks the backend's quote of the order's jobs, which refuses keys other orders hold.
  platform::rx::Single<bool> checkKeysFree(const OrderViewModel& order, const KnownLanguage& baseProjectLanguage) override;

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
// Whether a failed submission released the order's payment (the service
// refused the order): paying again comes before another submission.
bool submissionReleasedPayment(const std::exception_ptr& error);

// The backend refused the order because the service now prices its jobs
// otherwise than the quote did, and released the payment: only a new quote,
// whose price the user sees and accepts, goes on; paying the old amount again
// would be refused the same way.
class OrderPriceMoved : public TavrineError {
 public:
  explicit OrderPriceMoved(TavrineError error) : TavrineError(std::move(error)) {}
};
bool submissionNeedsNewQuote(const std::exception_ptr& error);

// The backend refused the order because another order of the project holds
// some of its keys in its languages (its words name them and that order), and
// released the payment: only a new quote, without them, goes on.
class OrderKeysTaken : public OrderPriceMoved {
 public:
  explicit OrderKeysTaken(TavrineError error) : OrderPriceMoved(std::move(error)) {}
};
bool submissionKeysTaken(const std::exception_ptr& error);

// The service took the order but its payment could not be taken: the order is
// placed and unpaid, and a new payment of what it owes pays it, once.
class OrderPlacedUnpaid : public TavrineError {
 public:
  explicit OrderPlacedUnpaid(TavrineError error) : TavrineError(std::move(error)) {}
};
bool submissionPlacedUnpaid(const std::exception_ptr& error);

}  // namespace tavrine
