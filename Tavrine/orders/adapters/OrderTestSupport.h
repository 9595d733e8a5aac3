#pragma once
// Test doubles of the order screens' services: the quote and job services
// with scripted answers, a payment service whose confirmations follow a
// script, a fixed ID token, small order records, and the review adapter's
// services over them.

#include <functional>
#include <mutex>
#include <vector>

#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/AuthorizePaymentService.h"
#include "Tavrine/billing/payment/ChargePaymentService.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/orders/adapters/OrderReviewAdapter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/payment/PaymentService.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/Single.h"

namespace tavrine::test {

namespace rx = platform::rx;

inline KnownLanguage language(const char* id) { return *LanguageProviderImpl::shared().languageForStoredLocaleId(id); }

inline TranslationKeyViewModel key(const std::string& id, std::string secondaryId = "S-" ) {
  TranslationKeyViewModel k;
  k.id = id;
  k.secondaryId = secondaryId == "S-" ? "S-" + id : secondaryId;
  return k;
}

// A language priced with one job for each of `keys`.
inline LangOrderViewModel priced(const char* locale, const char* amount, std::int64_t words,
                                 std::vector<std::string> keys = {"k1", "k2"}) {
  LangOrderViewModel o;
  o.language = language(locale);
  o.amount = Decimal::parseOrZero(amount);
  o.usdAmount = o.amount;
  o.unitCost = Decimal::parseOrZero("0.25");
  o.usdUnitCost = o.unitCost;
  o.wordCount = words;
  o.formattedAmount = std::string("$") + amount;
  for (std::size_t i = 0; i < keys.size(); ++i)
    o.jobInfos[std::to_string(i + 1)] = TranslationJobInfoViewModel{keys[i], locale, PluralForm::other, words, o.amount,
                                                                   TranslationJobStatus::submitted, std::nullopt};
  return o;
}

struct FakeQuotes : GengoQuoteService {
  std::mutex mutex;
  std::vector<std::function<rx::Single<GengoQuoteResult>()>> answers;
  int asked = 0;
  rx::Single<GengoQuoteResult> getQuote(const std::string&, const ProjectViewModel&,
                                        const std::vector<TranslationKeyViewModel>&, const std::vector<KnownLanguage>&,
                                        const std::vector<OrderAddon>&) override {
    std::lock_guard lock(mutex);
    auto answer = answers.at(std::min<std::size_t>(asked, answers.size() - 1));
    ++asked;
    return answer();
  }
};

struct FakeJobs : GengoTranslationService {
  std::mutex mutex;
  std::vector<OrderViewModel> submitted;
  bool fail = false;
  std::exception_ptr refusal;  // the service refused the order (its payment released)
  rx::Single<GengoSubmission> submitJobs(const OrderViewModel& order, const KnownLanguage&) override {
    std::lock_guard lock(mutex);
    submitted.push_back(order);
    if (refusal) return rx::Single<GengoSubmission>::error(refusal);
    if (fail) return rx::Single<GengoSubmission>::error(std::make_exception_ptr(std::runtime_error("service down")));
    auto done = order.withServiceProviderOrder("G-77", order.amount, order.currency, order.usdAmount);
    return rx::Single<GengoSubmission>::just({done, {}});
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return submitted.size();
  }
};

struct AllowedPermissions : test::SettingsPermissions {
  bool mayReadPayment = true;
  bool canReadInProject(EntityType type, const KnownLanguage&, const ProjectViewModel&) const override {
    return type != EntityType::paymentArrangement || mayReadPayment;
  }
};

class FixedToken : public IdTokenProvider {
 public:
  rx::Single<std::optional<std::string>> fetchIdToken() const override {
    return rx::Single<std::optional<std::string>>::just(std::string("id-token"));
  }
};

// A payment service whose confirmations follow a script, and which tells a payment's state.
struct ScriptedPayments : platform::payment::PaymentService {
  std::mutex mutex;
  std::vector<platform::payment::ConfirmationOutcome> outcomes;
  platform::payment::PaymentState state = platform::payment::PaymentState::notCharged;
  int confirmations = 0, stateQuestions = 0;
  std::string apiVersion() const override { return "v"; }
  void paymentMethods(std::shared_ptr<platform::payment::CustomerKeyProvider>, MethodsCompletion) override {}
  void confirmPayment(const std::string&, const std::string&, std::shared_ptr<platform::payment::AuthenticationContext>,
                      std::function<void(platform::payment::ConfirmationOutcome)> completion) override {
    platform::payment::ConfirmationOutcome outcome;
    {
      std::lock_guard lock(mutex);
      outcome = outcomes.at(std::min<std::size_t>(confirmations, outcomes.size() - 1));
      ++confirmations;
    }
    completion(outcome);
  }
  void paymentState(const std::string&, StateCompletion completion) override {
    {
      std::lock_guard lock(mutex);
      ++stateQuestions;
    }
    completion(state, nullptr);
  }
};

// The review adapter's doubles and schedulers, and its services over them. The payment
// authorisation posts to `backend`, which a test names as the development backend.
struct OrderReviewDoubles {
  std::shared_ptr<rx::DispatchQueue> queue = rx::DispatchQueue::serial("io.tavrine.queue.network");
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(queue);
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<SettingsScope> scope = std::make_shared<SettingsScope>();
  std::shared_ptr<AllowedPermissions> permissions = std::make_shared<AllowedPermissions>();
  std::shared_ptr<FakeQuotes> quotes = std::make_shared<FakeQuotes>();
  std::shared_ptr<FakeJobs> jobs = std::make_shared<FakeJobs>();
  std::shared_ptr<ScriptedPayments> payments = std::make_shared<ScriptedPayments>();
  platform::http::test::FakeServer backend;
  // The payment services handed out: each lives while its adapter does and
  // while a release it sent is on its way.
  mutable std::vector<std::weak_ptr<const AuthorizePaymentServiceImpl>> paymentServices;

  // No adapter of the test is left, and no release of a given-up hold: one
  // still on its way after the test would reach the next test's backend
  // (the backend's address is read as a request goes out).
  bool allPaymentWorkDone() const {
    for (const auto& s : paymentServices)
      if (!s.expired()) return false;
    return true;
  }

  OrderReviewAdapter::Services reviewServices() const {
    OrderReviewAdapter::Services s;
    s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
    s.quoteProvider = quotes;
    s.userSettingsProvider = scope;
    s.decimalToCentConverter = std::make_shared<DecimalToCentConverterImpl>();
    auto authorize = std::make_shared<AuthorizePaymentServiceImpl>(
        BackendPostContext{std::make_shared<platform::http::HttpClientImpl>(), queue, std::make_shared<FixedToken>(),
                           BuildConfig::devDebug},
        network);
    paymentServices.push_back(authorize);
    s.authorizePaymentService = std::move(authorize);
    s.chargePaymentService = std::make_shared<ChargePaymentImpl>(payments, network);
    s.translationJobService = jobs;
    s.permissionResolver = permissions;
    s.languageProvider = &LanguageProviderImpl::shared();
    s.quoteDelay = std::chrono::milliseconds(0);
    return s;
  }
};

}  // namespace tavrine::test
