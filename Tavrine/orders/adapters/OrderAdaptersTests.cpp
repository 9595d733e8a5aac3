// The order adapters without a screen: the quote and what it does to the
// order (exact sums, cloned languages, left-out keys), its failure and retry;
// paying (the backend's authorisation and the payment service's confirmation
// on fake servers): a declined card, a second press, a retry after an answer
// that never came; the submission after payment; the wizard's steps, scope
// and built order; the add-ons page; the scope sheet's order of rows.
#include <gtest/gtest.h>
#include <thread>
#include <atomic>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/orders/adapters/CreateOrderAdapter.h"
#include "Tavrine/orders/adapters/OrderAddonsAdapter.h"
#include "Tavrine/orders/adapters/OrderReviewAdapter.h"
#include "Tavrine/orders/adapters/OrderScopeAdapter.h"
#include "Tavrine/orders/adapters/OrderTestSupport.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/backend/Backend.h"
#include "platform/backend/InProcessBackendClient.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/Single.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using namespace tavrine::test;
using platform::http::test::FakeServer;
using platform::ui::AnyHashable;

// Each test gets its own doubles by inheritance and steers them directly: quotes->answers,
// payments->outcomes and state, jobs->refusal and fail, permissions. Adapters that make() builds
// read them at the time of use, so a test may change them between two calls on one adapter, as the
// first test does with mayReadPayment.
class OrderReview : public ::testing::Test, protected OrderReviewDoubles {
 protected:
  // The host is read from the process environment, so it is set before a test builds its adapter
  // and has to be undone in TearDown. The last argument makes setenv replace a value already
  // there. OrderCurrencies calls this first and then puts the embedded backend's host over it.
  void SetUp() override { ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", backend.url("/").c_str(), 1); }
  void TearDown() override {
    // Waits before the host is unset, because the release of a given-up order still runs after its
    // adapter is gone and sends its request to the backend. EXPECT rather than ASSERT: an ASSERT
    // would return here and leave the variable set for the tests that follow.
    EXPECT_TRUE(test::eventually([this] { return allPaymentWorkDone(); })) << "an adapter or a release outlived the test";
    ::unsetenv("TAVRINE_DEVELOPMENT_BACKEND_HOST");
  }

  // The purpose decides which rows the adapter shows and what its button does, so it is set here,
  // before the tests give the adapter an order or load it. Nothing is requested until load() or
  // requestToPay().
  std::shared_ptr<OrderReviewAdapter> make(OrderSummaryPurpose purpose) {
    auto adapter = std::make_shared<OrderReviewAdapter>(generic, network, reviewServices());
    adapter->formPurpose = purpose;
    return adapter;
  }
  // Built to show what a quote changes: the keys are out of id order, k1 has a blank secondary id,
  // k3 is the one quote() excludes, and fr_CA is the language quote() clones from fr. So three
  // keys go in and two come out.
  static OrderViewModel order() {
    auto o = OrderViewModel::makeEmpty("ORDER1");
    o.translationKeys = {key("k2"), key("k1", "  "), key("k3")};
    o.requestedTranslations = {language("de"), language("fr"), language("fr_CA")};
    return o;
  }
  // The matching answer to order(): 2.50 for 10 words of French and 1.25 for 5 of German, 3.75 and
  // 15 in all. French is put before German on purpose, so that the sorting of the lines by locale
  // can be seen.
  static GengoQuoteResult quote() {
    GengoQuoteResult q;
    q.acceptedOrders = {priced("fr", "2.50", 10), priced("de", "1.25", 5)};
    q.clonedLanguages = {{language("fr_CA"), language("fr")}};
    q.excludedKeys = {UntranslatableKey{"k3", key("k3"), CannotTranslateReason::emptyBasePhrase}};
    GengoQuoteResponseStatus status;
    status.response = GengoQuoteResponse{};
    status.response->jobs["a"].unitCount = 10;
    status.response->jobs["b"].unitCount = 5;
    q.response = status;
    q.estimatedCompletionTime = 3600;
    return q;
  }
  // What the "Number of keys in scope" row shows.
  static std::string keysInScope(OrderReviewAdapter& adapter) {
    const auto rows = itemsOf<ReadOnlyViewModel>(adapter.itemsForSection(OrderReviewSection::numberOfKeysInOrder));
    // A text the adapter would not give as a count, so a comparison that fails tells an absent row
    // from a wrong number.
    return rows.empty() ? std::string("no row") : rows[0]->formValue;
  }
  // Picks the rows of one type out of a section that may mix several, in the section's order. A
  // line section with two priced languages and a cloned one gives two LanguageCostViewModel and
  // one SkippedLanguageCostViewModel, so each type can be counted by itself.
  template <class T>
  static std::vector<const T*> itemsOf(const std::vector<AnyHashable>& items) {
    std::vector<const T*> out;
    for (const auto& i : items)
      if (const auto* t = i.as<T>()) out.push_back(t);
    return out;
  }

};

// Follows one successful quote through the adapter: the answer is merged into the form order
// (keys, snapshots, sums, languages), and the rows are then read from that order. Both the order
// and the rows are checked, since the rows also depend on the permission.
TEST_F(OrderReview, TheQuoteRewritesTheOrderWithExactSumsAndClonedLanguages) {
  quotes->answers = {[] { return rx::Single<GengoQuoteResult>::just(quote()); }};
  auto adapter = make(OrderSummaryPurpose::getQuote);
  adapter->setFormOrder(order());
  test::Events<bool> valid(adapter->isValidFormRelay.asObservable());
  test::Events<LoadingMessage> loading(adapter->showLoadingMessage.asObservable());
  adapter->load();
  // The second value comes with the quote's answer. The order is rewritten by then, so formOrder()
  // must not be read before this wait.
  ASSERT_TRUE(valid.waitForValues(2));
  EXPECT_TRUE(valid.values().back());
  EXPECT_EQ(loading.values().front(), LoadingMessage::retrievingQuote);
  ASSERT_TRUE(loading.waitForValues(2));
  EXPECT_EQ(loading.values()[1], LoadingMessage::hide);

  const auto o = adapter->formOrder();
  // Three keys were sent and k3 came back excluded, so the count is 2. The count, the key list and
  // the snapshots are checked one by one because later steps read them separately: the card shows
  // the count, and the lock uses the snapshots.
  EXPECT_EQ(o.keyCount, 2);
  EXPECT_EQ(keysInScope(*adapter), "2") << "the three keys of the scope, less the one the quote left out";
  ASSERT_EQ(o.translationKeys.size(), 2u);
  EXPECT_EQ(o.translationKeys[0].id, "k1");  // sorted by id
  EXPECT_EQ(o.translationKeys[0].secondaryId.size(), 20u);  // a blank one gets a new id
  EXPECT_EQ(o.translationKeys[1].secondaryId, "S-k2");
  EXPECT_EQ(o.keySnapshots.size(), 2u);
  // 2.50 + 1.25 compared as text, so a sum made in binary floating point that strays in a far
  // digit would show. The quote is in USD, hence the same figure in usdAmount.
  EXPECT_EQ(o.amount.toString(), "3.75");
  EXPECT_EQ(o.usdAmount.toString(), "3.75");
  EXPECT_EQ(o.wordCount, 15);
  EXPECT_EQ(o.currency, SupportedCurrency::USD);
  // The cloned language gets its own entry although it costs nothing. Its jobs are those of French
  // with the locale changed: job "1" must say fr_CA, or the French text would be counted for
  // French twice and for fr_CA not at all.
  ASSERT_EQ(o.translationsByLanguage.count("fr_CA"), 1u);
  EXPECT_TRUE(o.translationsByLanguage.at("fr_CA").amount.isZero());
  EXPECT_EQ(o.translationsByLanguage.at("fr_CA").cloneFrom, language("fr"));
  EXPECT_EQ(o.translationsByLanguage.at("fr_CA").jobInfos.at("1").localeId, "fr_CA");

  // Priced lines by locale id, then the language that reuses another's translation.
  const auto lines = adapter->itemsForSection(OrderReviewSection::orderLineItem);
  // The quote listed fr before de, so this order shows a sort and not the order of the answer. The
  // cloned language is expected after the priced ones, whatever its locale id.
  const auto costs = itemsOf<LanguageCostViewModel>(lines);
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_EQ(costs[0]->language.localeId, "de");
  EXPECT_EQ(costs[1]->language.localeId, "fr");
  ASSERT_EQ(itemsOf<SkippedLanguageCostViewModel>(lines).size(), 1u);
  EXPECT_TRUE(lines.back().is<SkippedLanguageCostViewModel>());
  const auto totalItems = adapter->itemsForSection(OrderReviewSection::orderTotal);
  const auto total = itemsOf<TotalCostViewModel>(totalItems);
  ASSERT_EQ(total.size(), 1u);
  EXPECT_NE(total[0]->totalCostText.find("3.75"), std::string::npos) ;
  EXPECT_EQ(adapter->itemsForSection(OrderReviewSection::numberOfExcludedKeysInOrder).size(), 1u);

  // Without the payment permission: words only, no total.
  permissions->mayReadPayment = false;
  // The same adapter is asked again without a reload, so the permission has to be looked up
  // whenever a section is built. The two priced languages keep their lines, with words in place of
  // amounts, and the total goes altogether.
  EXPECT_EQ(itemsOf<LanguageWithoutCostViewModel>(adapter->itemsForSection(OrderReviewSection::orderLineItem)).size(), 2u);
  EXPECT_TRUE(adapter->itemsForSection(OrderReviewSection::orderTotal).empty());
}

// A failure and then its retry on the same adapter. The order must lose what a quote would have
// filled in, yet keep its keys and languages, since the retry quotes from them without
// setFormOrder being called again.
TEST_F(OrderReview, AFailedQuoteClearsTheOrderAndItsRetryAsksAgain) {
  // The double hands out these answers one request at a time: the first request fails, the second
  // succeeds. A third would have none prepared.
  quotes->answers = {[] {
                       return rx::Single<GengoQuoteResult>::error(
                           std::make_exception_ptr(TavrineError::unableToGetQuote("The service refused the language pair")));
                     },
                     [] { return rx::Single<GengoQuoteResult>::just(quote()); }};
  auto adapter = make(OrderSummaryPurpose::getQuote);
  adapter->setFormOrder(order());
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  test::Events<bool> valid(adapter->isValidFormRelay.asObservable());
  adapter->load();
  ASSERT_TRUE(retries.waitForValues(1));
  // The alert carries the error together with the action that a press on Retry repeats. Here it is
  // the quote; the payment tests below expect retryPayment or retrySubmitOrder according to how
  // far the order got.
  EXPECT_EQ(retries.values()[0].second, retriable(OrderRetriableAction::retryGettingQuote));
  ASSERT_TRUE(valid.waitForValues(2));
  EXPECT_FALSE(valid.values().back());
  // keyCount is 0 while the row below still says 3: the count belongs to the quote, and without
  // one the row falls back on the keys in the scope.
  EXPECT_EQ(adapter->formOrder().keyCount, 0);
  EXPECT_TRUE(adapter->formOrder().translationsByLanguage.empty());
  EXPECT_EQ(keysInScope(*adapter), "3") << "without a quote the scope still holds its keys";

  // Called directly, as the alert's action would. The third value of valid is the retry's; the
  // first two were used up by the failed attempt.
  adapter->getQuoteFromTranslationServiceProvider();
  ASSERT_TRUE(valid.waitForValues(3));
  EXPECT_TRUE(valid.values().back());
  EXPECT_EQ(adapter->formOrder().amount.toString(), "3.75");
}

// What a payment context does around the adapter: a card chosen, each request
// handed over and its finish passed back.
std::shared_ptr<PaymentContext> paymentContext(const std::shared_ptr<OrderReviewAdapter>& adapter) {
  // Ties the two together the way a payment screen would: the adapter's didRequestToPay makes the
  // context request the payment, and the context reports to the adapter as its delegate. The
  // subscription sits in the adapter's disposeBag and holds the context, so the context lasts at
  // least as long as the adapter's wish to pay can reach it.
  auto context = std::make_shared<PaymentContext>();
  context->setDelegate(adapter);
  context->setSelectedPaymentOption(platform::payment::PaymentMethodOption{"pm_1", "Visa 4242", true});
  adapter->didRequestToPay.asObservable().subscribe([context](bool) { context->requestPayment(); }).disposed(adapter->disposeBag);
  return context;
}

// Just what the payment path reads: an id, an amount and a currency, with no keys or languages,
// which is enough because the submission goes to a double. A call gives a fresh order, but with
// the same id, so tests may compare against a second one.
OrderViewModel quotedOrder() {
  auto o = OrderViewModel::makeEmpty("ORDER1");
  o.amount = Decimal::parseOrZero("19.99");
  o.currency = SupportedCurrency::EUR;
  return o;
}

TEST_F(OrderReview, ADeclinedCardIsOfferedForRetryAndNothingIsSubmitted) {
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_1","clientSecret":"pi_1_secret"})"});
  // The last field is false because the service did answer, with a refusal. The tests of a lost
  // answer set it to true and give no payment id, and then the retry first asks for the payment's
  // state.
  payments->outcomes = {{platform::payment::ConfirmationStatus::failed, "pi_1", "Your card was declined.", false}};
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  auto context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  test::Events<bool> paying(adapter->paymentInProgress.asObservable());
  adapter->requestToPay();
  // Comes before the first payment has answered and must do nothing. The counts below prove it:
  // one authorisation, one confirmation.
  adapter->requestToPay();  // a second press while the first payment runs
  ASSERT_TRUE(retries.waitForValues(1));
  EXPECT_EQ(retries.values()[0].second, retriable(OrderRetriableAction::retryPayment));
  EXPECT_EQ(tavrine::errorMessage(retries.values()[0].first), "Your card was declined.");
  EXPECT_EQ(backend.requestCount(), 1u);
  EXPECT_EQ(payments->confirmations, 1);
  // The submission follows a successful confirmation, so a declined card leaves the translation
  // service unasked.
  EXPECT_EQ(jobs->count(), 0u);
  // The amount travels in the currency's smallest unit as a whole number: 19.99 EUR becomes 1999.
  const auto sent = platform::parseJson(backend.lastRequest().body);
  EXPECT_EQ(sent["centAmount"], 1999);
  EXPECT_EQ(sent["currencyCode"], "EUR");
  EXPECT_EQ(sent["stripeCustomerId"], "");
  // The key is the order's id, so a repeated request for the same order is recognisable as the
  // same hold. A key made anew per request would let a retry put a second hold on the card.
  EXPECT_EQ(backend.lastRequest().header("Idempotency-Key"), quotedOrder().id) << "one hold per order";
  // Back to false after the failure. If it stayed true, the press on Retry would be ignored like
  // the second press above.
  EXPECT_FALSE(paying.values().back());
}

// Below what the card-payment service charges an order cannot be paid: the
// review says so and what to do, and Submit asks for no card.
TEST_F(OrderReview, AnOrderBelowTheLeastChargeSaysSoAndIsNotPaid) {
  struct Case {
    const char* amount;
    SupportedCurrency currency;
    bool below;
  };
  // The limit is inclusive: 0.49 is refused and 0.50 is accepted. 0.015 also covers an amount that
  // is finer than a cent. The three cases use three currencies, so the rule is not tied to USD.
  for (const auto& c : std::vector<Case>{{"0.015", SupportedCurrency::USD, true},
                                         {"0.49", SupportedCurrency::EUR, true},
                                         {"0.50", SupportedCurrency::CAD, false}}) {
    SCOPED_TRACE(c.amount);
    auto adapter = make(OrderSummaryPurpose::prePaymentReview);
    auto order = quotedOrder();
    order.amount = Decimal::parseOrZero(c.amount);
    order.currency = c.currency;
    adapter->setFormOrder(order);
    const auto items = adapter->itemsForSection(OrderReviewSection::orderExplanation);
    const auto notices = itemsOf<FooterViewModel>(items);
    ASSERT_EQ(notices.size(), c.below ? 1u : 0u);
    // The accepted case stops here: it has no notice to compare with, and pressing Submit would
    // start a real payment flow without a context.
    if (!c.below) continue;
    EXPECT_NE(notices[0]->callout.find("no less than"), std::string::npos) << notices[0]->callout;
    EXPECT_NE(notices[0]->callout.find("Add keys or languages to the order"), std::string::npos) << notices[0]->callout;
    test::Events<std::exception_ptr> errors(adapter->errorAlerts.asObservable());
    test::Events<bool> asked(adapter->didRequestToPay.asObservable());
    adapter->requestToPay();
    // The refusal goes to errorAlerts and not to retryAlerts, since trying again without changing
    // the order would end the same way. The text is the notice already on the page, word for word.
    ASSERT_TRUE(errors.waitForValues(1));
    EXPECT_EQ(tavrine::errorMessage(errors.values()[0]), notices[0]->callout);
    // Nothing reached the payment context, so no card was asked for; and paymentInProgress never
    // stayed on, which would lock the button for an order that is corrected later.
    EXPECT_TRUE(asked.values().empty());
    EXPECT_FALSE(adapter->paymentInProgress.value());
  }
  // Without the right to see prices it is said without amounts.
  permissions->mayReadPayment = false;
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  auto order = quotedOrder();
  order.amount = Decimal::parseOrZero("0.015");
  adapter->setFormOrder(order);
  const auto items = adapter->itemsForSection(OrderReviewSection::orderExplanation);
  const auto notices = itemsOf<FooterViewModel>(items);
  ASSERT_EQ(notices.size(), 1u);
  // "0.0" would be found in 0.015 and also in a rounded 0.02, so either way of letting the order's
  // amount slip into the text is caught.
  EXPECT_EQ(notices[0]->callout.find("0.0"), std::string::npos) << notices[0]->callout;
  EXPECT_EQ(backend.requestCount(), 0u);
}

// A hold the service's refusal released is paid again; the hold of an order
// the user gives up (the review goes, the order not placed) is released.
TEST_F(OrderReview, ARefusedOrderIsPaidAgainAndAGivenUpOneReleasesItsHold) {
  // Four reviews in turn: refused by the service (released by the backend), service failing
  // (released when the review goes), placed (not released), and failing again (released). The
  // releases are collected over the whole test and compared at the end.
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_5","clientSecret":"pi_5_secret"})"});
  // The releases the backend is asked for, by payment, as they come.
  struct Releases {
    // Written by the fake server's handler and read by the test, hence the mutex. It is held
    // through a shared_ptr because the handler stays registered in the fixture's server after the
    // test body has returned.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> ids;
    // The predicate is checked before sleeping and after each wake, so a release that came earlier
    // counts and a spurious wake does not. False after 20 seconds without n releases.
    bool waitFor(std::size_t n) {
      std::unique_lock lock(mutex);
      return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return ids.size() >= n; });
    }
    std::size_t count() {
      std::lock_guard lock(mutex);
      return ids.size();
    }
  };
  auto releases = std::make_shared<Releases>();
  backend.onRequest("POST", "/api/v1/cancel_payment", [releases](const platform::http::test::RecordedRequest& r) {
    {
      std::lock_guard lock(releases->mutex);
      releases->ids.push_back(platform::parseJson(r.body)["paymentId"].get<std::string>());
    }
    // Outside the inner block, so the waiting thread does not wake only to block on a mutex still
    // held here.
    releases->arrived.notify_all();
    return platform::http::test::CannedResponse{200, R"({"status":"canceled"})"};
  });
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_5", std::nullopt, false}};
  // A refusal, unlike jobs->fail further down, is a definite no. By then the hold is gone, so the
  // retry on offer is the whole payment and not the submission alone.
  jobs->refusal = std::make_exception_ptr(TavrineError::notEnoughCreditsWithGengo());
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  auto context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  EXPECT_EQ(retries.values()[0].second, retriable(OrderRetriableAction::retryPayment));
  EXPECT_EQ(adapter->formOrder().authorizedPaymentId, "") << "released by the backend: nothing left to release";
  // The order no longer carries a payment id, so dropping this review must ask for no release. The
  // count of 0 checked before the second review is dropped would show one.
  adapter.reset();
  context.reset();

  // The service unreachable: the hold stays for a retry, and goes when the user gives up.
  jobs->refusal = nullptr;
  // Now the service fails without saying no. The order might still be taken, so the hold is kept
  // and the action offered is retrySubmitOrder, which does not go back to the card.
  jobs->fail = true;
  adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> again(adapter->retryAlerts.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(again.waitForValues(1));
  EXPECT_EQ(again.values()[0].second, retriable(OrderRetriableAction::retrySubmitOrder));
  EXPECT_EQ(releases->count(), 0u);
  // Giving up is nothing more than letting go of the review. The context is dropped as well, so
  // the test keeps no part of this payment; the release is then awaited, as it runs in the
  // background.
  adapter.reset();
  context.reset();
  ASSERT_TRUE(releases->waitFor(1));

  // A placed order's payment stays captured: of the holds given up after it, only the unplaced one is released.
  jobs->fail = false;
  // Registering the path again replaces its answer, so this review gets a payment id of its own
  // and the releases can be told apart at the end.
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_6","clientSecret":"pi_6_secret"})"});
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_6", std::nullopt, false}};
  adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  context = paymentContext(adapter);
  test::Events<EntityPayload> submitted(adapter->entityModificationRelay.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(submitted.waitForValues(1));
  // A wrong release of pi_6 could come at some later moment and would not be seen here. The fourth
  // review is run for that reason: its release is waited for, and the list must then hold pi_5 and
  // pi_7 and not pi_6.
  adapter.reset();
  context.reset();
  jobs->fail = true;
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_7","clientSecret":"pi_7_secret"})"});
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_7", std::nullopt, false}};
  adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> third(adapter->retryAlerts.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(third.waitForValues(1));
  adapter.reset();
  context.reset();
  ASSERT_TRUE(releases->waitFor(2));
  std::lock_guard lock(releases->mutex);
  // Compared as a set because the releases run in the background and their order is not the point.
  EXPECT_EQ(std::set<std::string>(releases->ids.begin(), releases->ids.end()), (std::set<std::string>{"pi_5", "pi_7"}));
}

TEST_F(OrderReview, AGivenUpOrdersReleaseThatTheBackendRefusesIsTriedAgain) {
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_8","clientSecret":"pi_8_secret"})"});
  auto asked = std::make_shared<std::atomic<int>>(0);
  backend.onRequest("POST", "/api/v1/cancel_payment", [asked](const platform::http::test::RecordedRequest&) {
    // The increment gives the new count: requests 1 and 2 are answered with 503, request 3 with
    // success. The counter is atomic and shared since the server's thread writes it while the test
    // polls it.
    if (++*asked < 3)
      return platform::http::test::CannedResponse{
          503, R"({"errorNumber":503,"errorCode":"providerUnavailable","errorMessage":"the payment service is unavailable"})"};
    return platform::http::test::CannedResponse{200, R"({"status":"canceled"})"};
  });
  payments->outcomes = {{platform::payment::ConfirmationStatus::succeeded, "pi_8", std::nullopt, false}};
  jobs->fail = true;
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  auto context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  // The adapter is gone before the first release is asked for, so repeating it after a refusal
  // cannot depend on the adapter being alive.
  adapter.reset();
  context.reset();
  // Polls for at most 2000 × 10 ms, 20 seconds, and leaves early at the third request. On a
  // timeout the check below reports how many were reached.
  for (int i = 0; i < 2000 && *asked < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(*asked, 3) << "refused twice, released the third time";
}

TEST_F(OrderReview, ARetryAfterALostAnswerAsksWhereThePaymentStandsBeforePayingAgain) {
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_9","clientSecret":"pi_9_secret"})"});
  // The answer never came: failed, without a payment id, and with the last field true. The payment
  // may have gone through all the same, which is what the state set on the next line says.
  payments->outcomes = {{platform::payment::ConfirmationStatus::failed, std::nullopt, "timed out", true}};
  payments->state = platform::payment::PaymentState::succeeded;
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  // The adapter does not work its step out; it copies this value into the payload it hands on,
  // where the wizard uses it to know which page is done.
  adapter->wizardStep = WizardStep::reviewOrder;
  adapter->setFormOrder(quotedOrder());
  auto context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  test::Events<EntityPayload> submitted(adapter->entityModificationRelay.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  // The id is taken from the authorisation, as the confirmation gave none. It has to be kept after
  // the failure, or the retry would have nothing to ask about and would pay again.
  EXPECT_EQ(adapter->formOrder().authorizedPaymentId, "pi_9");

  adapter->requestToPay();  // the retry: the payment had gone through
  ASSERT_TRUE(submitted.waitForValues(1));
  // The second press asked for the state once and went straight to the submission: still one
  // confirmation and still one request to the backend, the authorisation of the first press.
  EXPECT_EQ(payments->stateQuestions, 1);
  EXPECT_EQ(payments->confirmations, 1);  // not charged again
  EXPECT_EQ(backend.requestCount(), 1u);
  const auto payload = submitted.values()[0];
  EXPECT_EQ(payload.navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(payload.wizardStep, WizardStep::reviewOrder);
  ASSERT_NE(payload.first<OrderViewModel>(), nullptr);
  EXPECT_EQ(payload.first<OrderViewModel>()->serviceProviderOrderId, "G-77");
  EXPECT_EQ(payload.first<OrderViewModel>()->authorizedPaymentId, "pi_9");
  EXPECT_EQ(jobs->count(), 1u);
}

// The other outcome of a lost answer. The first press ends unanswered; the second asks, hears that
// nothing was charged, authorises and confirms again, and then fails at the submission. That gives
// one question, two confirmations and two authorisations; the submission's retry must leave all
// three as they are.
TEST_F(OrderReview, ANotChargedPaymentIsPaidAgainAndAFailedSubmissionDoesNotRepeatThePayment) {
  backend.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_3","clientSecret":"pi_3_secret"})"});
  payments->outcomes = {{platform::payment::ConfirmationStatus::failed, std::nullopt, "timed out", true},
                        {platform::payment::ConfirmationStatus::succeeded, "pi_3", std::nullopt, false}};
  payments->state = platform::payment::PaymentState::notCharged;
  jobs->fail = true;
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  adapter->setFormOrder(quotedOrder());
  auto context = paymentContext(adapter);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(adapter->retryAlerts.asObservable());
  adapter->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  adapter->requestToPay();
  ASSERT_TRUE(retries.waitForValues(2));
  EXPECT_EQ(retries.values()[1].second, retriable(OrderRetriableAction::retrySubmitOrder));
  EXPECT_EQ(payments->stateQuestions, 1);
  EXPECT_EQ(payments->confirmations, 2);
  EXPECT_EQ(backend.requestCount(), 2u);

  jobs->fail = false;
  test::Events<EntityPayload> submitted(adapter->entityModificationRelay.asObservable());
  // What retrySubmitOrder stands for: it begins at the submission with the payment id the order
  // already has, past the authorisation and the confirmation.
  adapter->submitOrderToTranslationServiceProvider();
  ASSERT_TRUE(submitted.waitForValues(1));
  EXPECT_EQ(backend.requestCount(), 2u);  // the retry of the submission pays nothing
  EXPECT_EQ(payments->confirmations, 2);
}

// Quotes in each currency through the real backend in this process, with the
// translation service and the card-payment service as stand-ins behind it:
// the quote's currency is shown on every amount, held and captured in it;
// one no order is paid in is refused on the quote page before any hold.
class OrderCurrencies : public OrderReview {
 protected:
  // The card holder confirms the intent the backend made, as the payment service's client does.
  struct StandInCard : platform::payment::PaymentService {
    // Set in SetUp, before any payment can start; calling it empty would throw. It is a function
    // because the intents live in the fixture, which this type does not know.
    std::function<void(const std::string&)> confirmIntent;
    std::string apiVersion() const override { return "v"; }
    void paymentMethods(std::shared_ptr<platform::payment::CustomerKeyProvider>, MethodsCompletion) override {}
    void confirmPayment(const std::string& secret, const std::string&, std::shared_ptr<platform::payment::AuthenticationContext>,
                        std::function<void(platform::payment::ConfirmationOutcome)> completion) override {
      // Undoes what intentAnswer builds: from "pi_1_secret" comes "pi_1".
      const std::string id = secret.substr(0, secret.find("_secret"));
      // The intent is made ready for capture before the completion is called. The other way round,
      // the adapter could submit the order while the payment service still sees an unconfirmed
      // intent, and the capture would do nothing.
      confirmIntent(id);
      completion({platform::payment::ConfirmationStatus::succeeded, id, std::nullopt, false});
    }
    void paymentState(const std::string&, StateCompletion completion) override {
      completion(platform::payment::PaymentState::succeeded, nullptr);
    }
  };
  // Leaves nothing out on account of the project's features, so the keys a quote excludes in these
  // tests are excluded for their own state: held by an order, or without base text.
  struct NoExclusions : Translatability {
    std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>&, const ProjectViewModel&,
                                                     bool) const override {
      return {KnownLanguage::makeAllLanguages()};
    }
    std::string explanationFooter(const std::vector<FeatureViewModel>&, const std::vector<KnownLanguage>&,
                                  const ProjectViewModel&) const override {
      return {};
    }
  };
  // Passes values through as they are. The map by id leaves out base values, so just the
  // translations remain in it; of two values with one id the later wins.
  struct Unmerged : MergeEmptyTranslations {
    std::vector<TranslationValueViewModel> mergeEmptyTranslations(const std::vector<TranslationValueViewModel>& v,
                                                                  bool) const override {
      return v;
    }
    std::vector<TranslationValueViewModel> mergeEmptyTranslationsInScope(const std::vector<TranslationValueViewModel>& v, bool,
                                                                         const ProjectViewModel&) const override {
      return v;
    }
    TranslationValueMap mergeEmptyTranslationsById(const std::vector<TranslationValueViewModel>& v, bool) const override {
      TranslationValueMap out;
      for (const auto& value : v)
        if (!value.isBaseValue) out[value.id()] = value;
      return out;
    }
  };
  // The same three mappings whatever is asked. German shows that the project's locale and the
  // service's code differ: de_DE is sent as "de", while the order keeps de_DE.
  struct Mappings : GengoTranslationFeasibility {
    TranslatablePairs translatablePairs() const override { return {}; }
    std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage&) override { return std::nullopt; }
    std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string&, const KnownLanguage&) override { return std::nullopt; }
    GengoMappingsResult languageMappings(const KnownLanguage&, const std::vector<KnownLanguage>&) override {
      return {{{language("en"), {"en", LanguageMappingGrade::perfectMatch}},
               {language("fr"), {"fr", LanguageMappingGrade::perfectMatch}},
               {language("de_DE"), {"de", LanguageMappingGrade::perfectMatch}}},
              "v1"};
    }
  };

  void SetUp() override {
    // The base fixture goes first because it sets the host to the plain fake server. The line
    // after it must have the last word, or the requests would never reach the backend in this
    // process.
    OrderReview::SetUp();
    ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", std::string(platform::backend::kEmbeddedBackendHost).c_str(), 1);
    auto& store = *backendEnv.store;
    // The organization, project and member here have to agree with the scope set below and with
    // toQuote(): ids o1 and p1, customer cus_1, and a member "owner" whose token is "token-owner".
    // A mismatch would be refused by the backend before a test gets to prices.
    store.put("organizations/o1", {{"name", "Lab"}, {"stripeCustomerId", "cus_1"}});
    store.put("projects/p1", {{"organizationId", "o1"}});
    platform::backend::test::addMember(store, "owner", "o1", "", tavrine::access::Role::owner);
    // The addresses of the two fake servers and their keys go into the settings before make()
    // builds the backend from them.
    backendEnv.settings.stripe.secretKey = "sk_test_secret";
    backendEnv.settings.stripe.url = paymentService.url();
    backendEnv.settings.gengo = {"public-key", "private-key", translationService.url()};
    auto made = std::make_shared<platform::backend::Backend>(backendEnv.make());
    // The client existed since the fixture was built, without a backend behind it. From here on it
    // can pass on requests for the embedded host.
    http->attach(made);
    // The program's token is the owner's.
    auto org = scope->org.value();
    org.stripeCustomerId = "cus_1";
    scope->org.accept(org);
    auto project = scope->project.value();
    project.baseLanguage = language("en");
    project.additionalLanguages = {language("fr"), language("de_DE")};
    scope->project.accept(project);

    // The translation service prices each job at `price` in `currency`, and takes an order whole.
    translationService.onRequest("POST", "/v2/translate/service/quote", [this](const platform::http::test::RecordedRequest& r) {
      // The service takes a form whose "data" field is JSON text, so it is parsed twice: first the
      // form, then the field.
      const auto data = platform::parseJson(platform::backend::formValues(r.body)["data"]);
      nlohmann::json jobs = nlohmann::json::object();
      std::lock_guard lock(mutex);
      // Checked before the jobs are priced, under the same lock the test used to set it. The 503
      // carries a plain text body and the wait in its header, so the wait can come from nowhere
      // else.
      if (unavailableFor)
        return platform::http::test::CannedResponse{503, "Service Unavailable", "text/plain",
                                                    {{"Retry-After", std::to_string(*unavailableFor)}}};
      // A job comes back under the id it was sent with, as one word at the current price. So the
      // word count of a language equals its number of keys: three keys at 1.234 are three words
      // costing 3.702.
      for (const auto& [id, job] : data["jobs"].items())
        jobs[id] = {{"custom_data", id}, {"unit_count", 1}, {"eta", 3600}, {"currency", currency},
                    {"type", "text"}, {"lc_src_detected", "en"}, {"credits", price}};
      return platform::http::test::CannedResponse{200, nlohmann::json{{"opstat", "ok"}, {"response", {{"jobs", jobs}}}}.dump()};
    });
    translationService.onRequest("POST", "/v2/translate/jobs", [this](const platform::http::test::RecordedRequest& r) {
      const auto data = platform::parseJson(platform::backend::formValues(r.body)["data"]);
      std::lock_guard lock(mutex);
      const auto count = static_cast<int>(data["jobs"].size());
      // Counts placings and not jobs: an order of six jobs adds one. The tests use it to show that
      // a second payment or a second window did not place the order again.
      ++placings;
      return platform::http::test::CannedResponse{
          200, nlohmann::json{{"opstat", "ok"},
                              {"response", {{"job_count", count}, {"order_id", 77}, {"credits_used", placedCost}, {"currency", currency}}}}
                   .dump()};
    });
    // The payment service keeps its intents; the card holder's confirmation readies one for capture.
    paymentService.onRequest("POST", "/v1/payment_intents", [this](const platform::http::test::RecordedRequest& r) {
      auto fields = platform::backend::formValues(r.body);
      std::lock_guard lock(mutex);
      // The number is taken before the intent is added, so the first is pi_1. The amount arrives
      // as form text in the smallest unit and is kept as it came, for the tests to compare.
      intents.push_back({"pi_" + std::to_string(intents.size() + 1), std::atol(fields["amount"].c_str()), fields["currency"],
                         "requires_payment_method"});
      return intentAnswer(intents.back());
    });
    // Routes go by exact path, so they are registered ahead for pi_1 to pi_5. A test that makes
    // more than five intents needs a higher limit here. The intent itself is looked up when the
    // request comes, not now.
    for (int n = 1; n <= 5; ++n) {
      const std::string id = "pi_" + std::to_string(n), path = "/v1/payment_intents/" + id;
      paymentService.onRequest("GET", path, [this, id](const platform::http::test::RecordedRequest&) {
        std::lock_guard lock(mutex);
        return intentAnswer(*intent(id));
      });
      paymentService.onRequest("POST", path + "/cancel", [this, id](const platform::http::test::RecordedRequest&) {
        std::lock_guard lock(mutex);
        auto* i = intent(id);
        // A captured payment stays captured when a cancel arrives; any other intent becomes
        // canceled. A release sent by mistake after the capture would thus not hide the charge
        // from the tests.
        if (i->status != "succeeded") i->status = "canceled";
        return intentAnswer(*i);
      });
      paymentService.onRequest("POST", path + "/capture", [this, id](const platform::http::test::RecordedRequest&) {
        std::lock_guard lock(mutex);
        auto* i = intent(id);
        // Happens once: the flag is cleared with the refusal, so the capture of the next payment
        // goes through. The intent ends as canceled, not as ready for capture, so the same hold
        // cannot be captured later.
        if (i->status == "requires_capture" && authorisationLapses) {
          // The card's authorisation lapsed before the capture: the service released the intent.
          i->status = "canceled";
          authorisationLapses = false;
          return platform::http::test::CannedResponse{
              400, R"({"error": {"type": "invalid_request_error", "code": "payment_intent_unexpected_state", "message": "The authorization for this PaymentIntent expired"}})"};
        }
        // Counted when the status changes and not per request. A repeated capture of the same
        // payment finds "succeeded" and returns the intent, so `captures` is the number of times a
        // card was charged.
        if (i->status == "requires_capture") {
          i->status = "succeeded";
          ++captures;
        }
        return intentAnswer(*i);
      });
    }
    card->confirmIntent = [this](const std::string& id) {
      std::lock_guard lock(mutex);
      if (auto* i = intent(id)) i->status = "requires_capture";
    };
  }
  void TearDown() override {
    // Waits for the payment work first; a release still running needs the client, so it is closed
    // after that.
    OrderReview::TearDown();
    http->close();
  }

  struct Intent {
    std::string id;
    long amount;
    std::string currency, status;
  };
  // The caller holds `mutex` and drops the pointer with it: a new intent may move the vector's
  // elements. Null for an id that was never made.
  Intent* intent(const std::string& id) {
    for (auto& i : intents)
      if (i.id == id) return &i;
    return nullptr;
  }
  // The client secret is the id followed by "_secret", the form StandInCard::confirmPayment cuts
  // apart again.
  static platform::http::test::CannedResponse intentAnswer(const Intent& i) {
    return {200, nlohmann::json{{"id", i.id}, {"object", "payment_intent"}, {"client_secret", i.id + "_secret"},
                                {"status", i.status}, {"amount", i.amount}, {"currency", i.currency}}
                     .dump()};
  }

  // The review adapter over the program's own services, through the backend.
  std::shared_ptr<OrderReviewAdapter> makeThroughBackend(OrderSummaryPurpose purpose) {
    // Starts from the doubles and replaces the four services that quote, place, authorise and
    // charge; the rest stay doubles. The adapters made here share the backend and the intents, so
    // a quote page, a review and a summary in one test see the same orders.
    auto s = reviewServices();
    ServiceClientDependencies d;
    d.httpClient = http;
    d.networkingQueue = queue;
    d.idTokenProvider = std::make_shared<OwnersToken>();
    d.currentConfig = [] { return BuildConfig(BuildConfig::devDebug); };
    s.quoteProvider = std::make_shared<GengoQuoteServiceImpl>(d, std::make_shared<Mappings>(), std::make_shared<NoExclusions>(),
                                                              std::make_shared<Unmerged>(), s.currencyFormatter);
    s.translationJobService = std::make_shared<GengoTranslationServiceImpl>(
        d, std::make_shared<CommentGeneratorImpl>([](SupportedBaseLanguage, PluralForm) { return 2.0; }),
        std::make_shared<CallBackUrlGeneratorImpl>([] { return std::string("https://backend.test"); }),
        LanguageProviderImpl::shared(), nullptr);
    s.authorizePaymentService = std::make_shared<AuthorizePaymentServiceImpl>(
        BackendPostContext{http, queue, std::make_shared<OwnersToken>(), BuildConfig::devDebug}, network);
    s.chargePaymentService = std::make_shared<ChargePaymentImpl>(card, network);
    auto adapter = std::make_shared<OrderReviewAdapter>(generic, network, s);
    adapter->formPurpose = purpose;
    return adapter;
  }
  // The text without its spaces, which the number style may put between symbol and number.
  static std::string compact(std::string text) {
    // The first two are several bytes long in UTF-8, so as many bytes are erased as the entry has.
    // The search starts again after each removal until none is left: "CA$ 1.50" becomes "CA$1.50"
    // whichever space stood there.
    for (const char* space : {"\u00a0", "\u202f", " "})
      for (auto at = text.find(space); at != std::string::npos; at = text.find(space)) text.erase(at, std::strlen(space));
    return text;
  }
  struct OwnersToken : IdTokenProvider {
    rx::Single<std::optional<std::string>> fetchIdToken() const override {
      return rx::Single<std::optional<std::string>>::just(std::string("token-owner"));
    }
  };
  // A key whose base text is `text`; with `heldBy`, its French and German values are in that order.
  static TranslationKeyViewModel baseKey(const std::string& id, const std::string& text, const char* heldBy = nullptr) {
    // With `heldBy`, the French and German values carry a confirmation code, which is the mark of
    // a key that is part of an order: the quote then leaves the key out. Without it the key has
    // just its base value and can be ordered in both languages.
    auto k = key(id);
    TranslationValueViewModel base;
    base.localeId = "en";
    base.language = language("en");
    base.pluralForm = PluralForm::one;
    base.phrase.string = text;
    base.isBaseValue = true;
    k.translationValues[base.id()] = base;
    if (heldBy)
      for (const char* locale : {"fr", "de_DE"}) {
        TranslationValueViewModel v;
        v.localeId = locale;
        v.language = language(locale);
        v.pluralForm = PluralForm::one;
        v.phrase.string = "x";
        v.isBaseValue = false;
        v.associatedConfirmationCode = std::string(heldBy);
        k.translationValues[v.id()] = v;
      }
    return k;
  }
  // Every earlier order's jobs delivered: their keys may be ordered again.
  void keysDelivered() {
    // Removes the claims on the keys together with the orders, under the store's own lock as the
    // backend uses it too. Without this, a second case in a loop would be refused its quote, since
    // the same keys are held by the order of the case before. The rfind with position 0 tests for
    // a prefix.
    std::lock_guard lock(backendEnv.store->mutex);
    std::erase_if(backendEnv.store->docs,
                  [](const auto& d) { return d.first.rfind("orderClaims/", 0) == 0 || d.first.rfind("orders/", 0) == 0; });
  }
  // The jobs the service was last asked to price.
  std::size_t lastQuotedJobs() const {
    // Walks from the newest request back, so earlier quotes and the prices asked again at Submit
    // do not mix in as long as the caller reads it right after its quote. 0 when no quote was
    // asked for.
    const auto asked = translationService.requests();
    for (auto r = asked.rbegin(); r != asked.rend(); ++r)
      if (r->path == "/v2/translate/service/quote")
        return platform::parseJson(platform::backend::formValues(r->body)["data"])["jobs"].size();
    return 0;
  }
  // The quote page's order, quoted through the backend; none when it failed.
  std::optional<OrderViewModel> quoteThroughBackend(OrderViewModel toQuote, std::shared_ptr<OrderReviewAdapter>* kept = nullptr) {
    auto quote = makeThroughBackend(OrderSummaryPurpose::getQuote);
    quote->setFormOrder(std::move(toQuote));
    test::Events<bool> valid(quote->isValidFormRelay.asObservable());
    test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(quote->retryAlerts.asObservable());
    quote->load();
    // Two things make a failure: no second value in time, or an alert. A failed quote also
    // publishes a second value, so the wait alone would take it for a success.
    if (!valid.waitForValues(2) || !retries.values().empty()) return std::nullopt;
    // Filled on success only; after a failure the caller's pointer is as it was. Without `kept`
    // the quote page goes when this returns, and just its order is passed on.
    if (kept) *kept = quote;
    return quote->formOrder();
  }
  // The review of `quoted`, loaded, and its Submit: the order the service took, or none
  // (the failure said).
  std::optional<OrderViewModel> reviewAndPay(const OrderViewModel& quoted, std::shared_ptr<OrderReviewAdapter>* kept = nullptr) {
    auto review = makeThroughBackend(OrderSummaryPurpose::prePaymentReview);
    review->setFormOrder(quoted);
    test::Events<bool> reloaded(review->reloadMainView.asObservable());
    review->load();
    // The review must have loaded before Submit is pressed; the reload of the main view marks that
    // point.
    if (!reloaded.waitForValues(1)) return std::nullopt;
    // Handed out before the payment, so the caller can look at the review's rows even when the
    // payment then fails.
    if (kept) *kept = review;
    auto context = paymentContext(review);
    test::Events<EntityPayload> submitted(review->entityModificationRelay.asObservable());
    test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(review->retryAlerts.asObservable());
    review->requestToPay();
    // Waits for whichever comes first, the placed order or an alert. Waiting for the order alone
    // would turn a refused payment into a long timeout with no reason given.
    if (!test::eventually([&] { return !submitted.values().empty() || !retries.values().empty(); })) {
      ADD_FAILURE() << "the payment never ended";
      return std::nullopt;
    }
    if (!retries.values().empty()) {
      // The macro records the failure but does not leave the function, hence the return after it.
      // ASSERT cannot be used here because the function returns a value.
      ADD_FAILURE() << tavrine::errorMessage(retries.values()[0].first);
      return std::nullopt;
    }
    const auto* placed = submitted.values()[0].first<OrderViewModel>();
    return placed ? std::optional<OrderViewModel>(*placed) : std::nullopt;
  }
  // One key in two languages, so two jobs of one word. The key is k1 whatever the order's id, so
  // two orders made here compete for the same key; the test with two windows relies on that.
  static OrderViewModel toQuote(const std::string& id) {
    auto o = OrderViewModel::makeEmpty(id);
    o.orgId = "o1";
    o.projectId = "p1";
    auto k = key("k1");
    TranslationValueViewModel base;
    base.localeId = "en";
    base.language = language("en");
    base.pluralForm = PluralForm::one;
    base.phrase.string = "Hello";
    base.isBaseValue = true;
    k.translationValues[base.id()] = base;
    o.translationKeys = {k};
    o.requestedTranslations = {language("fr"), language("de_DE")};
    return o;
  }

  platform::backend::test::TestBackend backendEnv;
  platform::http::test::FakeServer translationService, paymentService;
  std::shared_ptr<platform::backend::InProcessBackendClient> http =
      std::make_shared<platform::backend::InProcessBackendClient>(std::make_shared<platform::http::HttpClientImpl>());
  std::shared_ptr<StandInCard> card = std::make_shared<StandInCard>();
  // The servers' handlers run on other threads than the test, so the test takes this lock to
  // change the price, currency or cost and to read the intents. It is not recursive: helpers such
  // as `held` lock it themselves and must not be called with it held.
  std::mutex mutex;
  std::string price, currency, placedCost;
  std::optional<int> unavailableFor;  // the service answers 503 with this Retry-After
  std::vector<Intent> intents;
  int captures = 0;
  bool authorisationLapses = false;  // the next capture finds the authorisation lapsed
  int placings = 0;                  // orders the translation service took
};

TEST_F(OrderCurrencies, EachQuoteIsShownHeldAndCapturedInItsCurrencyOrRefusedBeforeAnyHold) {
  struct Case {
    const char* currency;
    const char* price;     // of each of the two jobs, one a language
    const char* placed;    // the service's cost of the order, as it answers the placing
    std::string line, total;
    long held;             // in the currency's smallest unit; 0: refused before any hold
  };
  // Two jobs at the price give the total: 2 × 1.50 is 3.00, held as 300. JPY has no decimals and
  // BHD three, so their texts show that the digits follow the currency. A held of 0 marks a
  // currency the order cannot be paid in.
  const std::vector<Case> cases{
      {"USD", "1.50", "3.00", "$1.50", "$3.00", 300},
      {"EUR", "1.50", "3.00", "€1.50", "€3.00", 300},
      {"CAD", "2.25", "4.50", "CA$2.25", "CA$4.50", 450},
      {"JPY", "100", "200", "¥100", "¥200", 0},
      {"BHD", "0.005", "0.010", "BHD0.005", "BHD0.010", 0},
  };
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    SCOPED_TRACE(c.currency);
    {
      std::lock_guard lock(mutex);
      price = c.price;
      currency = c.currency;
      placedCost = c.placed;
    }
    const std::string orderId = std::string("ord-") + c.currency;
    // Compared after the refused cases: the payment service must have received no request at all,
    // not merely made no intent.
    const auto intentsBefore = paymentService.requestCount();
    // Declared outside the block so that the quote page is gone when the review opens; the order
    // is the one thing that passes between the two.
    std::optional<OrderViewModel> quoted;
    {
      // Get quote: every amount in the quote's currency, by its decimals.
      auto quote = makeThroughBackend(OrderSummaryPurpose::getQuote);
      quote->setFormOrder(toQuote(orderId));
      test::Events<bool> valid(quote->isValidFormRelay.asObservable());
      test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(quote->retryAlerts.asObservable());
      quote->load();
      ASSERT_TRUE(valid.waitForValues(2));
      ASSERT_TRUE(retries.values().empty()) << tavrine::errorMessage(retries.values()[0].first);
      const auto lineItems = quote->itemsForSection(OrderReviewSection::orderLineItem);
      const auto lines = itemsOf<LanguageCostViewModel>(lineItems);
      ASSERT_EQ(lines.size(), 2u);
      for (const auto* line : lines) {
        // One word per job, so the price per word and the cost of the line are the same text.
        EXPECT_EQ(compact(line->translationCostText), c.line);
        EXPECT_EQ(compact(line->pricePerUnit), c.line);
      }
      const auto totalItems = quote->itemsForSection(OrderReviewSection::orderTotal);
      const auto totals = itemsOf<TotalCostViewModel>(totalItems);
      ASSERT_EQ(totals.size(), 1u);
      EXPECT_EQ(compact(totals[0]->totalCostText), "Total:" + c.total);
      const auto noticeItems = quote->itemsForSection(OrderReviewSection::orderExplanation);
      const auto notices = itemsOf<FooterViewModel>(noticeItems);
      // In these cases the price is still shown in full; what is refused is going on. The page is
      // invalid, the notice names the currency and the three that can be used, and Submit repeats
      // that text.
      if (!c.held) {
        // Refused in plain words, Next off, Submit asks for no card.
        EXPECT_FALSE(valid.values().back());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0]->callout.find(std::string("prices this order in ") + c.currency), std::string::npos)
            << notices[0]->callout;
        EXPECT_NE(notices[0]->callout.find("USD, CAD, EUR"), std::string::npos) << notices[0]->callout;
        test::Events<std::exception_ptr> errors(quote->errorAlerts.asObservable());
        quote->requestToPay();
        ASSERT_TRUE(errors.waitForValues(1));
        EXPECT_EQ(tavrine::errorMessage(errors.values()[0]), notices[0]->callout);
        EXPECT_EQ(paymentService.requestCount(), intentsBefore) << "no hold asked for";
        // No order to review, so the rest of the loop is for the currencies that can be paid.
        continue;
      }
      EXPECT_TRUE(valid.values().back());
      EXPECT_TRUE(notices.empty());
      quoted = quote->formOrder();
    }
    EXPECT_EQ(toRaw(quoted->currency), std::string(c.currency));

    // Review and Submit: the hold asked in the quote's currency, captured once the service takes the order.
    auto review = makeThroughBackend(OrderSummaryPurpose::prePaymentReview);
    // A new adapter that knows the order alone. Its total must match the quote page's, so the
    // amounts have to travel inside the order and not in the page.
    review->setFormOrder(*quoted);
    test::Events<bool> reloaded(review->reloadMainView.asObservable());
    review->load();
    ASSERT_TRUE(reloaded.waitForValues(1));
    const auto totalItems = review->itemsForSection(OrderReviewSection::orderTotal);
    const auto totals = itemsOf<TotalCostViewModel>(totalItems);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(compact(totals[0]->totalCostText), "Total:" + c.total);
    auto context = paymentContext(review);
    test::Events<EntityPayload> submitted(review->entityModificationRelay.asObservable());
    test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(review->retryAlerts.asObservable());
    const int capturedBefore = captures;
    review->requestToPay();
    ASSERT_TRUE(test::eventually([&] { return !submitted.values().empty() || !retries.values().empty(); }));
    ASSERT_TRUE(retries.values().empty()) << tavrine::errorMessage(retries.values()[0].first);
    {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(intents.empty());
      EXPECT_EQ(intents.back().amount, c.held);
      // The payment service takes the currency code in lower case, so "EUR" has to arrive as
      // "eur". The cast keeps a negative char out of tolower, which is not defined for one.
      std::string lower = c.currency;
      for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(intents.back().currency, lower);
      EXPECT_EQ(intents.back().status, "succeeded");
    }
    // Measured as a difference, since the counter runs on over the cases.
    EXPECT_EQ(captures - capturedBefore, 1);
    const auto* placed = submitted.values()[0].first<OrderViewModel>();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->serviceProviderOrderId, "77");
    EXPECT_EQ(toRaw(placed->serviceCurrency), std::string(c.currency));
    // What the service says the order cost is kept apart from what the customer was shown, with
    // its own currency. Both come from the answer to the placing.
    EXPECT_EQ(placed->serviceCost, Decimal::parseOrZero(c.placed));
  }
}

// The service quoted in CAD and prices the same jobs in USD at Submit: the
// backend releases the hold and places nothing. Retry and Submit then hold
// nothing again; the way on is the wizard's quote, and the card is held once
// more only for the new price, on the review after it.
TEST_F(OrderCurrencies, APriceThatMovedIsHeldAgainOnlyAfterANewQuote) {
  {
    std::lock_guard lock(mutex);
    // Two jobs at 1.234 are 2.468, held rounded up as 2.47, so 247. After the change of currency
    // the number stays the same; a comparison of amounts without their currencies would not notice
    // that the price moved.
    price = "1.234";
    currency = "CAD";
    placedCost = "2.47";
  }
  const auto quoted = quoteThroughBackend(toQuote("ord-moved"));
  ASSERT_TRUE(quoted);
  EXPECT_EQ(toRaw(quoted->currency), std::string("CAD"));
  auto review = makeThroughBackend(OrderSummaryPurpose::prePaymentReview);
  review->wizardStep = WizardStep::reviewOrder;
  review->setFormOrder(*quoted);
  test::Events<bool> reloaded(review->reloadMainView.asObservable());
  review->load();
  ASSERT_TRUE(reloaded.waitForValues(1));
  auto context = paymentContext(review);
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(review->retryAlerts.asObservable());
  test::Events<bool> payRequests(review->didRequestToPay.asObservable());
  {
    std::lock_guard lock(mutex);
    // Changed after the quote and before Submit. The backend asks for the price again before
    // placing, and this is the answer it gets.
    currency = "USD";
  }
  review->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  EXPECT_EQ(retries.values()[0].second, retriable(OrderRetriableAction::retryGettingQuote))
      << tavrine::errorMessage(retries.values()[0].first);
  EXPECT_NE(tavrine::errorMessage(retries.values()[0].first).find("get a new quote"), std::string::npos);
  // A copy made under the lock, so the checks below can read it while the servers go on.
  auto held = [this] {
    std::lock_guard lock(mutex);
    return intents;
  };
  ASSERT_EQ(held().size(), 1u);
  EXPECT_EQ(held()[0].amount, 247);
  EXPECT_EQ(held()[0].status, "canceled") << "released";
  // From here the review cannot pay until a new quote: the flag blocks requestToPay and turns the
  // button's next step into a way back. The released payment's id is gone too, so nothing is left
  // to release or to ask about.
  EXPECT_TRUE(review->needsNewQuote.value());
  EXPECT_TRUE(review->formOrder().authorizedPaymentId.empty());

  // Retry, Submit and its Return: nothing asked of the card.
  for (int press = 0; press < 3; ++press) review->requestToPay();
  // Normally a review before payment answers with pay. Here it answers with a step back that names
  // the quote as its target, since going back without a target would not lead there.
  const auto next = review->nextStepOnDone(ViewWorkflow::orderCreation);
  EXPECT_FALSE(next.pay);
  ASSERT_TRUE(next.forward);
  EXPECT_EQ(next.forward->navigationIntent, NavigationIntent::goBack);
  ASSERT_NE(next.forward->first<WizardStep>(), nullptr);
  EXPECT_EQ(*next.forward->first<WizardStep>(), WizardStep::getQuote);
  EXPECT_EQ(payRequests.settle().size(), 1u);
  EXPECT_EQ(held().size(), 1u) << "no hold before the new price was seen";

  // The new quote, in USD, is shown; its review holds it once and the service takes the order.
  auto again = toQuote("ord-moved");
  const auto requoted = quoteThroughBackend(again);
  ASSERT_TRUE(requoted);
  EXPECT_EQ(toRaw(requoted->currency), std::string("USD"));
  EXPECT_TRUE(requoted->authorizedPaymentId.empty());
  ASSERT_TRUE(reviewAndPay(*requoted));
  ASSERT_EQ(held().size(), 2u);
  EXPECT_EQ(held()[1].currency, "usd");
  // 247 again, now in usd, and as a second intent: the new price gets a hold of its own, and the
  // old one stays canceled.
  EXPECT_EQ(held()[1].amount, 247);
  EXPECT_EQ(held()[1].status, "succeeded");
}

// Of the chosen keys some are in a placed order already: the quote prices the
// others, and the review and the order count those, naming the rest with why.
TEST_F(OrderCurrencies, TheOrderCountsTheKeysTheQuotePricedAndSaysWhyTheOthersAreLeftOut) {
  {
    std::lock_guard lock(mutex);
    price = "1.50";
    currency = "USD";
    placedCost = "9.00";
  }
  auto chosen = toQuote("ord-counted");
  // Seven keys: a1, a3 and a5 can be ordered, a2, a4 and a6 are held by another order's code, and
  // a7 has blank base text. Three keys in two languages are six jobs, which at 1.50 make 9.00.
  chosen.translationKeys = {baseKey("a1", "One"), baseKey("a2", "Two", "AB12CD34"), baseKey("a3", "Three"),
                            baseKey("a4", "Four", "AB12CD34"), baseKey("a5", "Five"), baseKey("a6", "Six", "AB12CD34"),
                            baseKey("a7", "  ")};
  std::shared_ptr<OrderReviewAdapter> page;
  const auto quoted = quoteThroughBackend(chosen, &page);
  ASSERT_TRUE(quoted);
  EXPECT_EQ(lastQuotedJobs(), 6u) << "3 keys in 2 languages";
  EXPECT_EQ(quoted->keyCount, 3);
  EXPECT_EQ(quoted->translationKeys.size(), 3u);
  EXPECT_EQ(quoted->keySnapshots.size(), 3u);
  EXPECT_EQ(keysInScope(*page), "3");
  const auto excludedItems = page->itemsForSection(OrderReviewSection::numberOfExcludedKeysInOrder);
  const auto excluded = itemsOf<ReadOnlyViewModel>(excludedItems);
  ASSERT_EQ(excluded.size(), 1u);
  EXPECT_EQ(excluded[0]->formValue, "3 keys are already in an order; 1 key has no base text");
  std::set<std::string> leftOut;
  // The reason is written as its raw value, so one set compares keys and reasons together: 1 for
  // the three keys in an order, 0 for the one without base text.
  for (const auto& k : page->untranslatableKeys()) leftOut.insert(k.id + ":" + std::to_string(toRaw(k.reason)));
  EXPECT_EQ(leftOut, (std::set<std::string>{"a2:1", "a4:1", "a6:1", "a7:0"}));

  std::shared_ptr<OrderReviewAdapter> review;
  const auto placed = reviewAndPay(*quoted, &review);
  ASSERT_TRUE(placed);
  // The row is read on the review after the payment and must give what the quote page gave, 3 and
  // not the 7 keys first chosen.
  EXPECT_EQ(keysInScope(*review), "3");
  EXPECT_EQ(placed->keyCount, 3) << "the order card's count";
  EXPECT_EQ(placed->translationKeys.size(), 3u) << "the keys stamped with the order";
  std::lock_guard lock(mutex);
  EXPECT_EQ(intents.back().amount, 900);
}

// A price between the currency's steps (1.234 a job, 3 words a language): each
// line is its unit price times its words, at the service's own precision; the
// total is the lines' sum and says what the card is held, that sum rounded up
// to the currency's step, which is what the backend holds.
TEST_F(OrderCurrencies, BetweenTheCurrencysStepsTheLinesAddUpToTheTotalAndTheHold) {
  struct Case {
    const char* currency;
    std::string unit, line, sum, held;
    long heldUnits;  // 0: no order is paid in it, refused before any hold
  };
  // Three words at 1.234 are 3.702 a language and 7.404 for two. Rounded up to a hundredth that is
  // 7.41, so 741 are held. BHD has three decimals and could show 7.404, yet its total is raised by
  // the same step to 7.410.
  const std::vector<Case> cases{
      {"CAD", "CA$1.234", "CA$3.702", "CA$7.404", "CA$7.41", 741},
      {"BHD", "BHD1.234", "BHD3.702", "BHD7.404", "BHD7.410", 0},
  };
  // The number in a text of money: "CA$3.702" is 3.702.
  const auto amountIn = [](const std::string& text) {
    const auto digit = text.find_first_of("0123456789");
    return Decimal::parseOrZero(digit == std::string::npos ? "" : text.substr(digit));
  };
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    SCOPED_TRACE(c.currency);
    {
      std::lock_guard lock(mutex);
      price = "1.234";
      currency = c.currency;
      placedCost = "7.404";
    }
    auto chosen = toQuote(std::string("ord-steps-") + c.currency);
    chosen.translationKeys = {baseKey("b1", "One"), baseKey("b2", "Two"), baseKey("b3", "Three")};
    std::shared_ptr<OrderReviewAdapter> page;
    const auto quoted = quoteThroughBackend(chosen, &page);
    ASSERT_TRUE(quoted);
    const auto lineItems = page->itemsForSection(OrderReviewSection::orderLineItem);
    const auto lines = itemsOf<LanguageCostViewModel>(lineItems);
    ASSERT_EQ(lines.size(), 2u);
    Decimal sum;
    for (const auto* line : lines) {
      EXPECT_EQ(compact(line->pricePerUnit), c.unit);
      EXPECT_NE(compact(line->translationLineItemExplanation).find(c.unit + "x3words"), std::string::npos)
          << line->translationLineItemExplanation;
      EXPECT_EQ(compact(line->translationCostText), c.line);
      // Done on the numbers as shown and not on those behind them: a reader who multiplies the
      // unit price by the words must get the line's amount exactly.
      EXPECT_EQ(amountIn(compact(line->pricePerUnit)) * Decimal(3), amountIn(compact(line->translationCostText)));
      sum += amountIn(compact(line->translationCostText));
    }
    const auto totalItems = page->itemsForSection(OrderReviewSection::orderTotal);
    const auto totals = itemsOf<TotalCostViewModel>(totalItems);
    ASSERT_EQ(totals.size(), 1u);
    const std::string total = compact(totals[0]->totalCostText);
    // The total opens with the amount to be held and has the exact sum in brackets after it, as in
    // 7.41 (… 7.404 …). The opening bracket in the check makes sure that the held amount stands
    // there complete.
    EXPECT_EQ(total.rfind("Total:" + c.held + "(", 0), 0u) << total;
    EXPECT_NE(total.find(c.sum), std::string::npos) << total;
    EXPECT_EQ(amountIn(c.sum), sum) << "the total is the lines' sum";
    if (!c.heldUnits) continue;

    std::shared_ptr<OrderReviewAdapter> review;
    ASSERT_TRUE(reviewAndPay(*quoted, &review));
    // Compares the whole rows, so the text of the total cannot differ between the page where it
    // was accepted and the page where it is paid.
    EXPECT_EQ(review->itemsForSection(OrderReviewSection::orderTotal), totalItems) << "the review says the same";
    std::lock_guard lock(mutex);
    EXPECT_EQ(intents.back().amount, c.heldUnits);
    EXPECT_EQ(intents.back().status, "succeeded");
  }
}

// Two windows of one owner stand at the review of two orders of the same
// keys, and Submit in both at once: one order is placed and charged; the
// other is refused, its hold (if it made one) released, with the keys and
// the order named. A third review of those keys says so before any hold.
TEST_F(OrderCurrencies, TwoReviewsOfTheSameKeysPlaceOneOrderAndChargeItOnce) {
  {
    std::lock_guard lock(mutex);
    price = "1.50";
    currency = "EUR";
    placedCost = "3.00";
  }
  // Both quotes are taken before either order is paid, and both succeed: a quote does not reserve
  // the keys. The conflict can therefore first show at Submit.
  const auto first = quoteThroughBackend(toQuote("ordA")), second = quoteThroughBackend(toQuote("ordB"));
  ASSERT_TRUE(first && second);
  // Keeps a review together with its context and its recorders, so that both windows stay open
  // side by side. The recorders are pointers because they can be made only once the review exists.
  struct Window {
    std::shared_ptr<OrderReviewAdapter> review;
    std::shared_ptr<PaymentContext> context;
    std::unique_ptr<test::Events<EntityPayload>> placed;
    std::unique_ptr<test::Events<std::pair<std::exception_ptr, RetriableAction>>> refused;
  };
  auto atReview = [&](const OrderViewModel& quoted) {
    Window w;
    w.review = makeThroughBackend(OrderSummaryPurpose::prePaymentReview);
    w.review->setFormOrder(quoted);
    test::Events<bool> reloaded(w.review->reloadMainView.asObservable());
    w.review->load();
    // EXPECT, since the lambda returns a Window and an ASSERT could not leave it.
    EXPECT_TRUE(reloaded.waitForValues(1));
    w.context = paymentContext(w.review);
    w.placed = std::make_unique<test::Events<EntityPayload>>(w.review->entityModificationRelay.asObservable());
    w.refused = std::make_unique<test::Events<std::pair<std::exception_ptr, RetriableAction>>>(w.review->retryAlerts.asObservable());
    return w;
  };
  auto ended = [](Window& w) { return !w.placed->values().empty() || !w.refused->values().empty(); };
  Window a = atReview(*first), b = atReview(*second);
  a.review->requestToPay();
  // Sent without waiting for the first, so the two payments overlap. Which one wins is left open;
  // the code below sorts them by what happened.
  b.review->requestToPay();
  ASSERT_TRUE(test::eventually([&] { return ended(a) && ended(b); }));
  // The window that has a placed order won. Should neither have one, `won` is b and the check
  // after it fails; should both, the check on `lost` does.
  Window& won = a.placed->values().empty() ? b : a;
  Window& lost = a.placed->values().empty() ? a : b;
  ASSERT_EQ(won.placed->values().size(), 1u) << "one of them is placed";
  ASSERT_TRUE(lost.placed->values().empty()) << "never both";
  ASSERT_EQ(lost.refused->values().size(), 1u);
  const std::string said = tavrine::errorMessage(lost.refused->values()[0].first);
  EXPECT_NE(said.find("already ordered"), std::string::npos) << said;
  // The loser's message must contain the winner's order id, so the user can find the order that
  // has the keys.
  EXPECT_NE(said.find(won.review->formOrder().id), std::string::npos) << "names the order holding them: " << said;
  // A new quote is the way on, not a new payment: as long as the other order holds the keys,
  // paying for them would be refused again.
  EXPECT_EQ(lost.refused->values()[0].second, retriable(OrderRetriableAction::retryGettingQuote));
  EXPECT_TRUE(lost.review->needsNewQuote.value());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(placings, 1) << "the service took one order";
    EXPECT_EQ(captures, 1) << "one capture";
    // No hold may be left open. The loser may have been stopped before or after its hold was made,
    // so the number of intents is not fixed, but each must have ended as captured or released.
    for (const auto& i : intents)
      EXPECT_TRUE(i.status == "succeeded" || i.status == "canceled") << i.id << " left " << i.status;
  }

  // One after the other: the third window is told before any hold.
  std::size_t held;
  {
    std::lock_guard lock(mutex);
    held = intents.size();
  }
  auto third = quoteThroughBackend(toQuote("ordC"));
  EXPECT_FALSE(third) << "its quote is refused too";
  // The quote for a third order is refused already, so the accepted order of the second window is
  // reused under a new id. That brings the review to Submit and tests the refusal there by itself.
  auto sameKeys = *second;
  sameKeys.id = "ordC";
  Window c = atReview(sameKeys);
  c.review->requestToPay();
  ASSERT_TRUE(test::eventually([&] { return ended(c); }));
  ASSERT_EQ(c.refused->values().size(), 1u);
  EXPECT_NE(tavrine::errorMessage(c.refused->values()[0].first).find("already ordered"), std::string::npos);
  EXPECT_TRUE(c.review->needsNewQuote.value());
  std::lock_guard lock(mutex);
  // The count of intents has not moved since before the third window: this time the refusal came
  // before the hold, not after it.
  EXPECT_EQ(intents.size(), held) << "nothing held";
  EXPECT_EQ(captures, 1);
}

// The service takes the order, then its capture is refused: the order is
// handed on at once with what it owes (recorded, its keys marked), the
// summary pays it, and the review of that order pays it once without placing it again.
TEST_F(OrderCurrencies, AnOrderPlacedAndUnpaidIsRecordedAtOnceAndPaidForWhatItOwes) {
  {
    std::lock_guard lock(mutex);
    price = "1.50";
    currency = "EUR";
    placedCost = "3.00";
    // Makes the first capture fail after the service has taken the order, the one moment at which
    // an order is placed and not paid.
    authorisationLapses = true;
  }
  const auto quoted = quoteThroughBackend(toQuote("ordU"));
  ASSERT_TRUE(quoted);
  auto review = makeThroughBackend(OrderSummaryPurpose::prePaymentReview);
  review->setFormOrder(*quoted);
  test::Events<bool> reloaded(review->reloadMainView.asObservable());
  review->load();
  ASSERT_TRUE(reloaded.waitForValues(1));
  auto context = paymentContext(review);
  test::Events<EntityPayload> handed(review->entityModificationRelay.asObservable());
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(review->retryAlerts.asObservable());
  review->requestToPay();
  ASSERT_TRUE(retries.waitForValues(1));
  // Both things must come out of one press: the alert for the user and the order for the list.
  // Waiting for the user's next step before recording it could lose an order that the service is
  // already working on.
  ASSERT_TRUE(handed.waitForValues(1)) << "recorded at once";
  const auto* owing = handed.values()[0].first<OrderViewModel>();
  ASSERT_TRUE(owing);
  ASSERT_TRUE(owing->amountOwed);
  EXPECT_EQ(*owing->amountOwed, Decimal::parseOrZero("3.00"));
  // With goForward the wizard would treat the order as finished. The intent given here lets it
  // save the order and stay on the review, where the payment can be repeated.
  EXPECT_EQ(handed.values()[0].navigationIntent, NavigationIntent::notApplicable) << "the review stays for its payment";
  EXPECT_EQ(compact(orderStateText(*owing)), "Placed,unpaid:owes€3.00");
  // The order exists at its price, so asking for a new quote would be wrong here, unlike in the
  // cases where nothing was placed.
  EXPECT_FALSE(review->needsNewQuote.value()) << "its amount stands: no new quote";
  const auto explanation = review->itemsForSection(OrderReviewSection::orderExplanation);
  const auto explained = itemsOf<FooterViewModel>(explanation);
  ASSERT_EQ(explained.size(), 1u);
  EXPECT_NE(compact(explained[0]->callout).find("Pay€3.00"), std::string::npos) << explained[0]->callout;

  // A new order of its keys is refused at its quote, naming the order.
  EXPECT_FALSE(quoteThroughBackend(toQuote("ordV")));

  // The list's summary of the recorded order: its Pay hands the order on to be paid.
  auto summary = makeThroughBackend(OrderSummaryPurpose::postPaymentReview);
  summary->setFormOrder(*owing);
  const auto payItems = summary->itemsForSection(OrderReviewSection::confirmAndPay);
  const auto pay = itemsOf<EntitySaveViewModel>(payItems);
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(compact(pay[0]->saveButtonText), "Pay€3.00");
  test::Events<OrderViewModel> toPay(summary->didRequestToPayOwed.asObservable());
  // The summary does not pay by itself. It passes the order on, and whoever listens opens the
  // payment for it.
  summary->didRequestToCreateOrUpdate();
  ASSERT_TRUE(toPay.waitForValues(1));

  // Its review (the wizard resumed at the card) pays what it owes: captured once, placed once.
  const auto paid = reviewAndPay(toPay.values()[0]);
  ASSERT_TRUE(paid);
  EXPECT_FALSE(paid->amountOwed) << "paid";
  std::lock_guard lock(mutex);
  EXPECT_EQ(placings, 1);
  EXPECT_EQ(captures, 1);
}

// The service is down and asks for a minute: the quote page's text says how
// long to wait, and offers to ask again.
TEST_F(OrderCurrencies, AnUnavailableServiceSaysHowLongToWait) {
  {
    std::lock_guard lock(mutex);
    // Sent as the Retry-After header of the 503, and expected again in the message as seconds.
    unavailableFor = 60;
  }
  auto quote = makeThroughBackend(OrderSummaryPurpose::getQuote);
  quote->setFormOrder(toQuote("ord-later"));
  test::Events<std::pair<std::exception_ptr, RetriableAction>> retries(quote->retryAlerts.asObservable());
  quote->load();
  ASSERT_TRUE(retries.waitForValues(1));
  EXPECT_EQ(retries.values()[0].second, retriable(OrderRetriableAction::retryGettingQuote));
  const std::string said = tavrine::errorMessage(retries.values()[0].first);
  EXPECT_NE(said.find("try again in 60 seconds"), std::string::npos) << said;
  // With a known wait the message has to give it; the vague "later" must not appear next to it.
  EXPECT_EQ(said.find("later"), std::string::npos) << said;
}

// The primary button by purpose: the quote goes on with its order, the review
// before payment pays, the one after payment goes forward only in the wizard.
TEST_F(OrderReview, ThePrimaryButtonsNextStepFollowsThePurpose) {
  struct Case {
    OrderSummaryPurpose purpose;
    ViewWorkflow workflow;
    bool forward, withOrder, pay;
  };
  // The last two rows have the same purpose and differ in the workflow alone: in the wizard the
  // summary goes forward, opened from the list it does nothing. Forward and pay are never both
  // set.
  for (const auto& c : {Case{OrderSummaryPurpose::getQuote, ViewWorkflow::orderCreation, true, true, false},
                        Case{OrderSummaryPurpose::prePaymentReview, ViewWorkflow::orderCreation, false, false, true},
                        Case{OrderSummaryPurpose::postPaymentReview, ViewWorkflow::orderCreation, true, false, false},
                        Case{OrderSummaryPurpose::postPaymentReview, ViewWorkflow::manageEntity, false, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.purpose));
    auto adapter = make(c.purpose);
    // Set to the same step for each purpose, so the check further down shows that the step is
    // copied from the adapter and not derived from the purpose.
    adapter->wizardStep = WizardStep::getQuote;
    adapter->setFormOrder(order());
    const auto next = adapter->nextStepOnDone(c.workflow);
    EXPECT_EQ(next.pay, c.pay);
    ASSERT_EQ(next.forward.has_value(), c.forward);
    if (!next.forward) continue;
    EXPECT_EQ(next.forward->navigationIntent, NavigationIntent::goForward);
    EXPECT_EQ(next.forward->wizardStep, WizardStep::getQuote);
    // The quote hands its order on because the wizard needs the priced version. The summary after
    // payment has nothing new to tell, so its payload is empty.
    ASSERT_EQ(next.forward->data.size(), c.withOrder ? 1u : 0u);
    if (c.withOrder) {
      ASSERT_TRUE(next.forward->data[0].as<OrderViewModel>());
      EXPECT_EQ(next.forward->data[0].as<OrderViewModel>()->id, "ORDER1");
      EXPECT_EQ(next.forward->entityType, EntityType::translationOrder);
    }
  }
}

TEST_F(OrderReview, TapsOnRowsOpenTheScopesAndFootersExplain) {
  auto adapter = make(OrderSummaryPurpose::prePaymentReview);
  auto o = quotedOrder();
  // German is the one language in the order: a tap on its line must open the costs, and a tap on
  // the Japanese line below must be ignored.
  o.translationsByLanguage["de"] = priced("de", "1.25", 5);
  adapter->setFormOrder(o);
  test::Events<OrderViewModel> inScope(adapter->didRequestToSeeInScopeKeys.asObservable());
  test::Events<std::vector<UntranslatableKey>> outOfScope(adapter->didRequestToSeeOutOfScopeKeys.asObservable());
  test::Events<std::pair<std::vector<KeySnapshot>, LangOrderViewModel>> cost(adapter->didRequestToSeeLangCost.asObservable());
  test::Events<InfoAlert> alerts(adapter->infoAlert.asObservable());
  adapter->didTapReadOnlyRow(OrderReviewAdapter::numberOfKeysInOrderId);
  adapter->didTapReadOnlyRow(OrderReviewAdapter::numberOfExcludedKeysInOrderId);
  // An id the adapter does not know. Together with the language and the callout that are not known
  // either, it shows that each handler looks its argument up before it sends something, so each
  // recorder ends with exactly one event.
  adapter->didTapReadOnlyRow("another");
  LanguageCostViewModel de;
  de.language = language("de");
  adapter->didRequestLanguageCostInfo(de);
  de.language = language("ja");
  adapter->didRequestLanguageCostInfo(de);
  FooterViewModel how;
  how.id = "how_payment_works";
  adapter->didTapOnCallout(how);
  how.id = "other";
  adapter->didTapOnCallout(how);
  EXPECT_EQ(inScope.values().size(), 1u);
  ASSERT_EQ(outOfScope.values().size(), 1u);
  // No quote was made here, so there are no keys left out. The request is still sent, with an
  // empty list.
  EXPECT_TRUE(outOfScope.values()[0].empty());
  ASSERT_EQ(cost.values().size(), 1u);
  EXPECT_EQ(cost.values()[0].second.language.localeId, "de");
  ASSERT_EQ(alerts.values().size(), 1u);
  // Before payment: address, card and the note on how paying works, as Submit does it
  // (a hold, charged once the service takes the order); on the desktop no pay row.
  EXPECT_EQ(adapter->itemsForSection(OrderReviewSection::paymentMethod).size(), 1u);
  EXPECT_EQ(adapter->itemsForSection(OrderReviewSection::billingAddress).size(), 1u);
  const auto howItems = adapter->itemsForSection(OrderReviewSection::howPaymentWorks);
  const auto notes = itemsOf<FooterViewModel>(howItems);
  ASSERT_EQ(notes.size(), 1u);
  const std::string note = notes[0]->clickableCallout->string;
  // The texts describe a hold that is charged when the service takes the order, and released
  // otherwise. The check on the line after it keeps the note from promising that there will be no
  // charge.
  EXPECT_NE(note.find("holds the total on your card"), std::string::npos) << note;
  EXPECT_EQ(note.find("not be charged"), std::string::npos) << note;
  EXPECT_NE(alerts.values()[0].message.find("released and nothing is charged"), std::string::npos) << alerts.values()[0].message;
  EXPECT_TRUE(adapter->itemsForSection(OrderReviewSection::confirmAndPay).empty());
  EXPECT_TRUE(adapter->itemsForSection(OrderReviewSection::orderDate).empty());
}

// ---- the wizard

struct MatchNamed : FilterApplicator {
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    return key.id.find(filter.name) != std::string::npos;
  }
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& filter,
                                                                 const std::vector<MilestoneViewModel>& milestones,
                                                                 const ProjectViewModel& project) const override {
    // Points into `keys` without copying, so the result is good for as long as the caller keeps
    // that vector unchanged.
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& key : keys)
      if (keyMatchesFilter(key, filter, milestones, project)) out.push_back(&key);
    return out;
  }
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

// The wizard without its pages: tests send the payload a page would send and look at the step
// shown next. `adapter` is declared last, so the fixture lets go of it before the relay and the
// ids that its lambdas reach through `this`.
class OrderWizard : public ::testing::Test {
 protected:
  OrderWizard() {
    CreateOrderAdapter::Dependencies d;
    d.keysWithAttributes = [this](const std::string&, const std::string&) { return keys.asObservable(); };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.filterApplicator = std::make_shared<MatchNamed>();
    d.userSettingsProvider = scope;
    d.newDocumentId = [this] { return ids.newDocumentId(); };
    // One serial queue for all three roles, so payloads are handled one after another in the order
    // sent. The tests still have to wait for the results, as the queue runs on another thread.
    d.genericScheduler = generic;
    d.networkScheduler = generic;
    d.computationScheduler = generic;
    adapter = std::make_shared<CreateOrderAdapter>(d);
  }
  // The step names the page that sends and not the page wanted; the intent says what to do, and
  // `data` carries that page's result.
  static EntityPayload step(WizardStep s, NavigationIntent intent, std::vector<AnyHashable> data = {}) {
    EntityPayload p;
    p.wizardStep = s;
    p.navigationIntent = intent;
    p.data = std::move(data);
    return p;
  }
  void send(const EntityPayload& p) { adapter->selectedEntitySubject.onNext(p); }

  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  rx::BehaviorRelay<std::vector<TranslationKeyViewModel>> keys{{key("home.title"), key("home.body"), key("menu.quit")}};
  test::FixedIds ids;
  std::shared_ptr<CreateOrderAdapter> adapter;
};

TEST_F(OrderWizard, StepsScopeAndTheBuiltOrder) {
  test::Events<WizardStep> shown(adapter->displayWizardStepScreenRelay.asObservable());
  test::Events<std::string> notices(adapter->numberOfKeysInScopeTitle.asObservable());
  test::Events<bool> validScope(adapter->validScopeForOrderCreation.asObservable());
  adapter->bind();
  // The relay starts at notAStep, and bind() moves it to the scope page. Later counts of shown
  // steps build on these two.
  ASSERT_TRUE(shown.waitForValues(2));
  EXPECT_EQ(shown.values()[0], WizardStep::notAStep);
  EXPECT_EQ(shown.values()[1], WizardStep::selectScope);
  EXPECT_EQ(adapter->highlightedStep(), WizardStep::selectScope);

  // Keys come once the filters page has loaded; a filter narrows them.
  adapter->didFirstScreenLoadSubject.onNext(true);
  ASSERT_TRUE(validScope.waitForValues(2));
  EXPECT_TRUE(validScope.values().back());
  FilterViewModel filter;
  filter.id = "F1";
  filter.name = "home";
  // notApplicable means that the page reports a choice without leaving: the scope is counted anew,
  // but no other page is shown.
  send(step(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(filter)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->inScopeKeys().size() == 2; }));
  filter.name = "nothing";
  send(step(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(filter)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->inScopeKeys().empty(); }));
  EXPECT_FALSE(validScope.settle().back());
  // Puts the usable filter back before Next, as the steps after this one need the two "home" keys.
  filter.name = "home";
  send(step(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(filter)}));
  send(step(WizardStep::selectScope, NavigationIntent::goForward));
  ASSERT_TRUE(shown.waitForValues(3));
  EXPECT_EQ(shown.values()[2], WizardStep::selectLanguage);

  // Back from the languages with nothing: no languages, the scope step current and open again.
  send(step(WizardStep::selectLanguage, NavigationIntent::goBack));
  ASSERT_TRUE(test::eventually([&] { return adapter->highlightedStep() == WizardStep::selectScope; }));
  EXPECT_FALSE(adapter->isComplete(WizardStep::selectScope));
  ASSERT_TRUE(shown.waitForValues(4));
  EXPECT_EQ(shown.values()[3], WizardStep::selectScope) << "the wizard shows the step it went back to";
  // Sent while the scope page is the one shown. The wizard goes by the step in the payload, so the
  // test need not go through the pages one at a time.
  send(step(WizardStep::selectLanguage, NavigationIntent::goForward, {AnyHashable(language("de")), AnyHashable(language("fr"))}));
  OrderAddonsAndProjectBrief addons{{OrderAddon::proQuality}, "Games for children"};
  send(step(WizardStep::orderAddons, NavigationIntent::goForward, {AnyHashable(addons)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->highlightedStep() == WizardStep::getQuote; }));
  EXPECT_TRUE(adapter->isComplete(WizardStep::selectLanguage));

  scope->signedIn.accept([] {
    UserViewModel u;
    u.id = "u1";
    u.firstName = "Ada";
    u.lastName = "Byron";
    // A blank address has to count as none: the order must come out without an email and not with
    // two spaces.
    u.email = "  ";
    return u;
  }());
  // Polled because the new user arrives through the queue. An order built too early would still
  // carry the name from before.
  ASSERT_TRUE(test::eventually([&] { return adapter->buildOrder(false).orderedBy == "Ada Byron"; }));
  const auto built = adapter->buildOrder(false);
  EXPECT_EQ(built.id.rfind("NEWENTITY", 0), 0u);  // a new order for the form
  EXPECT_EQ(built.translationKeys.size(), 2u);
  EXPECT_EQ(built.requestedTranslations.size(), 2u);
  EXPECT_EQ(built.addons.size(), 1u);
  EXPECT_EQ(built.brief, "Games for children");
  EXPECT_FALSE(built.emailOfOrderedBy);
  EXPECT_EQ(built.status, OrderStatus::notStarted);
  EXPECT_EQ(built.appliedFilterViewModel->id, "F1");
  for (int i = 0; i < 50; ++i) {
    const auto code = CreateOrderAdapter::newConfirmationCode();
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789"), std::string::npos) << code;
  }
  scope->signedIn.accept([] {
    UserViewModel u;
    u.id = "u2";
    u.isAnonymous = true;
    return u;
  }());
  ASSERT_TRUE(test::eventually([&] { return adapter->buildOrder(false).orderedBy == "N/A"; }));

  // The quote left one of the two keys out: the review counts, locks and sends the one it priced;
  // the quote page, shown again, asks about both; another scope is counted as chosen.
  auto quoted = adapter->orderToQuote();
  ASSERT_EQ(quoted.translationKeys.size(), 2u);
  // Does by hand what a quote does that excludes a key. Keys, snapshots and count are changed
  // together, as the checks below read all three.
  quoted.translationKeys = {quoted.translationKeys[0]};
  quoted.keySnapshots = {quoted.keySnapshots[0]};
  quoted.keyCount = 1;
  send(step(WizardStep::getQuote, NavigationIntent::goForward, {AnyHashable(quoted)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->isComplete(WizardStep::getQuote); }));
  OrderReviewDoubles doubles;
  auto review = std::make_shared<OrderReviewAdapter>(doubles.generic, doubles.network, doubles.reviewServices());
  review->formPurpose = OrderSummaryPurpose::prePaymentReview;
  // Passes the wizard's order to a real review and reads the row a user would see, so the two
  // adapters are checked to agree on the number.
  auto keysInScope = [&](const OrderViewModel& order) {
    review->setFormOrder(order);
    const auto items = review->itemsForSection(OrderReviewSection::numberOfKeysInOrder);
    const auto* row = items.empty() ? nullptr : items[0].as<ReadOnlyViewModel>();
    return row ? row->formValue : std::string("no row");
  };
  // A quote told on its page, before Next, says in the scope's notice how many keys it priced.
  send(step(WizardStep::getQuote, NavigationIntent::notApplicable, {AnyHashable(quoted)}));
  // The notice keeps both numbers, 2 chosen and 1 priced, so the user can see that the quote left
  // a key out.
  ASSERT_TRUE(test::eventually([&] { return !notices.values().empty() && notices.values().back() == "Keys selected: 2 (1 in the order)"; }))
      << (notices.values().empty() ? "" : notices.values().back());
  const auto reviewed = adapter->buildOrder(false);
  EXPECT_EQ(keysInScope(reviewed), "1");
  EXPECT_EQ(reviewed.keySnapshots.size(), 1u);
  EXPECT_EQ(reviewed.keyLock().keySnapshots.size(), 1u);
  // orderToQuote() goes by the scope and buildOrder() by the last quote. A key that was left out
  // gets another chance when the quote page is shown again.
  EXPECT_EQ(adapter->orderToQuote().translationKeys.size(), 2u);
  // A new scope makes the old quote's keys void: the built order has to follow with 0 keys, and
  // not go on with the one that was priced for another choice.
  filter.name = "nothing";
  send(step(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(filter)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->inScopeKeys().empty(); }));
  EXPECT_EQ(keysInScope(adapter->buildOrder(false)), "0");
}

TEST_F(OrderWizard, ThePaidOrderGoesToTheOpenerOnlyAfterTheReviewAndCancellingPaymentReturnsToTheAddress) {
  test::Events<EntityPayload> saved(adapter->saveOrder.asObservable());
  test::Events<bool> cancelled(adapter->didCancelPaymentFlowRelay.asObservable());
  test::Events<WizardStep> shown(adapter->displayWizardStepScreenRelay.asObservable());
  adapter->bind();
  ASSERT_TRUE(shown.waitForValues(2));
  // Next without a chosen address goes nowhere: the order would be billed to nobody.
  send(step(WizardStep::selectBillingAddress, NavigationIntent::goForward));
  // Read after the relay has settled, since the thing to prove is that nothing more came.
  EXPECT_EQ(shown.settle().size(), 2u);
  EXPECT_FALSE(adapter->isComplete(WizardStep::selectBillingAddress));
  auto address = BillingAddressViewModel::makeEmpty();
  address.id = "A1";
  send(step(WizardStep::selectBillingAddress, NavigationIntent::goForward, {AnyHashable(address)}));
  ASSERT_TRUE(test::eventually([&] { return adapter->highlightedStep() == WizardStep::selectPaymentMethod; }));
  // Finishing the options without a card changes nothing; cancelling them goes back.
  EXPECT_FALSE(adapter->paymentStepPayload());
  adapter->cancelPaymentFlow();
  ASSERT_TRUE(cancelled.waitForValues(1));
  // Cancelling opens two steps again, the card and the address before it; neither may keep its
  // done mark.
  ASSERT_TRUE(test::eventually([&] { return adapter->highlightedStep() == WizardStep::selectBillingAddress; }));
  EXPECT_EQ(shown.settle().back(), WizardStep::selectBillingAddress) << "the address page shows again";
  EXPECT_FALSE(adapter->isComplete(WizardStep::selectBillingAddress));
  EXPECT_FALSE(adapter->isComplete(WizardStep::selectPaymentMethod));

  send(step(WizardStep::getQuote, NavigationIntent::goForward, {AnyHashable(OrderViewModel::makeEmpty("Q1"))}));
  // Two ways back from the review: this one names no target, the next names the quote. The wizard
  // must end at the named step, with the marks of the quote and the review both removed.
  send(step(WizardStep::reviewOrder, NavigationIntent::goBack));
  // A review whose price moved goes back to the quote, to be asked and accepted again.
  send(step(WizardStep::reviewOrder, NavigationIntent::goBack, {AnyHashable(WizardStep::getQuote)}));
  ASSERT_TRUE(test::eventually([&] { return shown.values().back() == WizardStep::getQuote; }));
  EXPECT_EQ(adapter->highlightedStep(), WizardStep::getQuote);
  for (WizardStep undone : {WizardStep::getQuote, WizardStep::reviewOrder}) EXPECT_FALSE(adapter->isComplete(undone));
  // The quote was accepted above and still nothing has been saved. The first save comes with the
  // review's goForward, when the order has its payment id.
  EXPECT_TRUE(saved.settle().empty());  // nothing is written before the order is paid
  auto paid = OrderViewModel::makeEmpty("Q1");
  paid.authorizedPaymentId = "pi_1";
  send(step(WizardStep::reviewOrder, NavigationIntent::goForward, {AnyHashable(paid)}));
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values()[0].first<OrderViewModel>()->authorizedPaymentId, "pi_1");
  EXPECT_EQ(saved.values()[0].entityType, EntityType::translationOrder);
  send(step(WizardStep::wizardComplete, NavigationIntent::goForward));
  ASSERT_TRUE(test::eventually([&] { return shown.values().back() == WizardStep::endWizard; }));
  // After the end no step is current, hence an empty optional and not the last step.
  EXPECT_FALSE(adapter->highlightedStep());
}

// An order placed and unpaid is handed over for recording at once, the wizard
// staying at its review; resumed from the list, the wizard goes from the
// choice of its card to the review of the order as recorded.
TEST_F(OrderWizard, AnOrderPlacedAndUnpaidIsSavedAtOnceAndItsPaymentResumedAtTheCard) {
  test::Events<EntityPayload> saved(adapter->saveOrder.asObservable());
  test::Events<WizardStep> shown(adapter->displayWizardStepScreenRelay.asObservable());
  adapter->bind();
  ASSERT_TRUE(shown.waitForValues(2));
  auto owing = OrderViewModel::makeEmpty("Q1");
  owing.confirmationCode = "CODE1";
  owing.amount = Decimal::parseOrZero("3.00");
  // amountOwed being set is what marks an order as placed and unpaid; here the whole amount is
  // still due.
  owing.amountOwed = owing.amount;
  auto handed = step(WizardStep::reviewOrder, NavigationIntent::notApplicable, {AnyHashable(owing)});
  // The order is already with the service, so what the review hands over is to be recorded as a
  // change to it. The save must come at once, although the intent is not goForward.
  handed.transactionMode = TransactionMode::update;
  send(handed);
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values()[0].first<OrderViewModel>()->amountOwed, owing.amountOwed);
  EXPECT_EQ(shown.settle().size(), 2u) << "no page changes";

  // A second wizard on the same dependencies, with none of the first one's state: all it knows of
  // the order must come from resumeOwed().
  auto resumed = std::make_shared<CreateOrderAdapter>(adapter->d);
  test::Events<WizardStep> resumedShown(resumed->displayWizardStepScreenRelay.asObservable());
  resumed->bind();
  // Run on the generic scheduler, where the wizard handles its other input, so that it does not
  // cross with the work bind() started.
  generic->schedule([resumed, owing] { resumed->resumeOwed(owing); });
  ASSERT_TRUE(test::eventually([&] { return !resumedShown.values().empty() && resumedShown.values().back() == WizardStep::selectPaymentMethod; }));
  // The address was settled when the order was placed. The step is marked done without a choice
  // here, so the user starts at the card.
  EXPECT_TRUE(resumed->isComplete(WizardStep::selectBillingAddress));
  resumed->paymentSheetDidSelect({"pm_1", "Visa 4242", true});
  const auto built = resumed->buildOrder(false);
  // The id and the confirmation code must be the recorded ones. With new ones the payment would go
  // to another order, and the keys already stamped would no longer match their code.
  EXPECT_EQ(built.id, "Q1");
  EXPECT_EQ(built.confirmationCode, "CODE1") << "the order as recorded";
  EXPECT_EQ(built.amountOwed, owing.amountOwed);
  EXPECT_EQ(built.paymentMethod.description, "Visa 4242");
}

// ---- add-ons and scope

// A language's line says what adds up to its amount: the rate times the
// words when one rate prices every word, else the words and the lowest rate.
TEST(OrderCostLines, ALineOfJobsAtDifferentRatesShowsFiguresThatAddUp) {
  struct Job {
    std::int64_t words;
    const char* amount;
  };
  struct Case {
    const char* what;
    std::vector<Job> jobs;
    std::string explanation, unit, amount;  // as shown, without spaces
  };
  // In the first case both jobs cost 0.50 a word, so 0.50 × 7 is 3.50 and can be shown as a
  // product. In the second the two-word job costs 1.00 a word; 0.50 × 7 would not give 4.50, so
  // the line says "from". The third turns the jobs round: the first rate is then 1.00, and the
  // lowest must still be found.
  const std::vector<Case> cases{
      {"one rate", {{5, "2.50"}, {2, "1.00"}}, "€0.50x7words", "€0.50", "€3.50"},
      {"a least charge for one job", {{5, "2.50"}, {2, "2.00"}}, "7words,from€0.50aword", "from€0.50aword", "€4.50"},
      {"a price per job, the lower rate second", {{2, "2.00"}, {5, "2.50"}}, "7words,from€0.50aword", "from€0.50aword", "€4.50"},
  };
  const auto compact = [](std::string text) {
    for (const char* space : {"\u00a0", "\u202f", " "})
      for (auto at = text.find(space); at != std::string::npos; at = text.find(space)) text.erase(at, std::strlen(space));
    return text;
  };
  CurrencyFormatterImpl formatter;
  for (const auto& c : cases) {
    LangOrderViewModel line;
    line.language = test::language("de_DE");
    int n = 0;
    for (const auto& j : c.jobs) {
      const Decimal amount = Decimal::parseOrZero(j.amount);
      ++n;
      line.jobInfos[std::to_string(n)] = {"k" + std::to_string(n), "de_DE", PluralForm::other, j.words, amount,
                                          TranslationJobStatus::submitted, std::nullopt};
      line.wordCount += j.words;
      line.amount += amount;
      // As the quote sets it: the first job's rate.
      if (n == 1) line.unitCost = amount / Decimal(j.words);
    }
    // The card in the review and the line on the invoice are made by different functions and have
    // to tell the customer the same.
    for (const auto& shown : {makeCostLine(line, formatter, "EUR"), makeInvoiceLineItem(line, formatter, SupportedCurrency::EUR)}) {
      const std::string explanation = compact(shown.translationLineItemExplanation);
      // Cuts off what stands before the first hyphen, such as the language. Without a hyphen find
      // gives npos, npos + 1 is 0, and the whole text is compared.
      EXPECT_EQ(explanation.substr(explanation.find('-') + 1), c.explanation) << c.what;
      EXPECT_EQ(compact(shown.pricePerUnit), c.unit) << c.what;
      EXPECT_EQ(compact(shown.translationCostText), c.amount) << c.what;
      EXPECT_EQ(shown.quantity, std::to_string(line.wordCount)) << c.what;
    }
  }
}

TEST(OrderAddons, TheAddonFollowsItsTicksAndTheBriefStartsFromTheProject) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  auto scope = std::make_shared<test::SettingsScope>();
  auto project = scope->project.value();
  project.brief = "A puzzle game";
  scope->project.accept(project);
  // Once as a first visit and once as a return to the page with the add-on already chosen; the
  // tick has to show the difference, the brief must not.
  for (bool chosenBefore : {false, true}) {
    auto adapter = std::make_shared<OrderAddonsAdapter>(generic, scope);
    // Given before load(), which builds the options with their ticks from it.
    if (chosenBefore) adapter->alreadySelectedOptionIds = {kProQualityAddonId};
    test::Events<bool> layout(adapter->requestNewLayout.asObservable());
    adapter->load();
    ASSERT_TRUE(test::eventually([&] { return adapter->formOrderAddOns().size() == 1; }));
    EXPECT_EQ(adapter->formOrderAddOns()[0].state.selected, chosenBefore);
    EXPECT_EQ(adapter->currentSelections().brief, "A puzzle game");
    const auto option = IdentifiableOptionWithName{"37", "", ""};
    adapter->didSelectOption(option);
    adapter->didDeselectOption(option);
    // Ticked, unticked and ticked again: the add-on must be in the result once. A list that grew
    // with each tick would give two.
    adapter->didSelectOption(option);
    EXPECT_EQ(adapter->formOrderAddOns().size(), 1u);
    EXPECT_EQ(adapter->currentSelections().addons.size(), 1u);
    // With the second argument false the text is taken without a request for layout; with true one
    // is sent. The wait for quiet in between shows that the first call sent none, and not that it
    // was slow.
    adapter->didChangeText("", false);
    EXPECT_TRUE(layout.settle(std::chrono::milliseconds(50)).empty());
    adapter->didChangeText("   ", true);
    EXPECT_EQ(layout.values().size(), 1u);
    // Spaces count as a brief: it is empty when it has no characters at all, and the text is not
    // trimmed first.
    EXPECT_FALSE((OrderAddonsAndProjectBrief{{}, "   "}.isEmpty()));
    EXPECT_TRUE((OrderAddonsAndProjectBrief{{}, ""}.isEmpty()));
  }
}

TEST(OrderScope, ALanguagesBreakdownListsTranslationsByKeyThenPluralCategory) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  auto adapter = std::make_shared<OrderScopeAdapter>(generic);
  KeySnapshot apples{"k1", "apples", "s1", "%d apples", std::nullopt, "", true, 0};
  KeySnapshot title{"k2", "title", "s2", "Hello", std::nullopt, "", false, 0};
  LangOrderViewModel de = priced("de", "1", 9);
  de.jobInfos.clear();
  // The job numbers do not follow the expected order, so a list sorted by them would fail. The key
  // "gone" has no snapshot to name it, and its job gets no row: four jobs, three rows.
  de.jobInfos["3"] = {"k2", "de", PluralForm::other, 1, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  de.jobInfos["1"] = {"k1", "de", PluralForm::other, 2, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  de.jobInfos["2"] = {"k1", "de", PluralForm::one, 2, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  de.jobInfos["4"] = {"gone", "de", PluralForm::one, 2, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  // Jobs left out are listed apart and do not count among the three included rows, even though k2
  // appears in both.
  de.excludedJobs = {{"k2", "de", PluralForm::other, CannotTranslateReason::includedInAnotherOrder, "O9"}};
  adapter->setCostBreakdown({apples, title}, de);
  adapter->loadData();
  ASSERT_EQ(adapter->filteredIncludedTranslations.size(), 3u);
  EXPECT_EQ(adapter->filteredIncludedTranslations[0].key.string, "apples");
  EXPECT_EQ(adapter->filteredIncludedTranslations[0].pluralForm, PluralForm::one);
  EXPECT_EQ(adapter->filteredIncludedTranslations[1].pluralForm, PluralForm::other);
  EXPECT_EQ(adapter->filteredIncludedTranslations[2].key.string, "title");
  ASSERT_EQ(adapter->filteredExcludedTranslations.size(), 1u);
  EXPECT_EQ(adapter->items(OrderScopeSection::costTotal).size(), 1u);
  EXPECT_EQ(adapter->items(OrderScopeSection::separator).size(), 1u);
  // The adapter was given the costs of one language, so the section for a whole order's scope has
  // to stay empty.
  EXPECT_TRUE(adapter->items(OrderScopeSection::orderScope).empty());
  // "B" is before "a" by code point, while a dictionary would put it after. The plural forms point
  // the other way, zero before other, so this also shows that the key is compared first.
  EXPECT_TRUE(scopeRowBefore("B", PluralForm::other, "a", PluralForm::zero));  // code points, not the locale
}

}  // namespace
}  // namespace tavrine
