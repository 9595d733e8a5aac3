/*
 * Runs the payment requests against two in-process HTTP servers, one as the development backend
 * and one as the production backend, and checks what is sent and how each reply is turned into a
 * value or a TavrineError case. The fixture points the backend host variables at those servers,
 * and its helpers build a request context and unwrap failures. Each server reply has to be set
 * before the request that should receive it, and request counts show when nothing was sent. The
 * customer id update and the charge confirmation use scripted collaborators instead of a server.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <future>

#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/AuthorizePaymentService.h"
#include "Tavrine/billing/payment/ChargePaymentService.h"
#include "Tavrine/billing/payment/EphemeralKeyProvider.h"
#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/billing/payment/UpdateOrgWithStripeId.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Transform.h"
#include "testsupport/AwaitSingle.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using nlohmann::json;
using platform::http::test::FakeServer;

class FixedToken : public IdTokenProvider {
 public:
  // Public so that a test can clear it. Contexts hold this object through a shared pointer, so
  // clearing it also affects services that were built earlier.
  std::optional<std::string> token = "id-token";
  rx::Single<std::optional<std::string>> fetchIdToken() const override { return rx::Single<std::optional<std::string>>::just(token); }
};

const char* kBackendError = R"({"errorNumber":42,"errorCode":"E_PAY","errorMessage":"Card refused"})";
// The text shown to a user is the backend's errorMessage closed with a full stop; the number and
// the code are left out.
const char* kBackendErrorText = "Card refused.";

class PaymentRequestsTest : public ::testing::Test {
 protected:
  FakeServer development;
  FakeServer production;
  std::shared_ptr<rx::DispatchQueue> queue = rx::DispatchQueue::serial("io.tavrine.queue.network");
  rx::SchedulerPtr scheduler = rx::SerialDispatchQueueScheduler::make(queue);
  std::shared_ptr<FixedToken> token = std::make_shared<FixedToken>();

  // The variables belong to the whole process, so TearDown removes them again; otherwise later
  // tests would inherit the addresses of servers that are gone. One host is built with "/" and the
  // other with an empty path, and request paths must come out right for both.
  void SetUp() override {
    ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", development.url("/").c_str(), 1);
    ::setenv("TAVRINE_PRODUCTION_BACKEND_HOST", production.url("").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TAVRINE_DEVELOPMENT_BACKEND_HOST");
    ::unsetenv("TAVRINE_PRODUCTION_BACKEND_HOST");
  }
  // Each call makes a new HTTP client but shares the fixture's queue and token. Without an
  // argument the requests go to the development server.
  BackendPostContext backend(BuildConfig config = BuildConfig::devDebug) {
    return {std::make_shared<platform::http::HttpClientImpl>(), queue, token, config};
  }
  // Waits for the single and hands back its TavrineError. An exception of another type is not
  // caught and fails the test by itself.
  template <class T>
  static TavrineError failureOf(const rx::Single<T>& single) {
    try {
      test::await(single);
    } catch (const TavrineError& e) {
      return e;
    }
    // ADD_FAILURE does not leave the function, so a placeholder error is returned and the caller's
    // comparison can still run.
    ADD_FAILURE() << "the request succeeded";
    return TavrineError::unexpectedError("");
  }
  static OrganizationViewModel organization(std::string customerId) {
    auto org = OrganizationViewModel::initEmpty();
    org.id = "O1";
    org.name = "Acme";
    org.stripeCustomerId = std::move(customerId);
    return org;
  }
};

TEST_F(PaymentRequestsTest, AuthorisationSendsTheQuoteWithTheBearerAndReadsTheAnswer) {
  auto service = std::make_shared<AuthorizePaymentServiceImpl>(backend(), scheduler);
  development.on("POST", "/api/v1/authorize_payment",
                 {200, R"({"paymentId":"pi_1","clientSecret":"pi_1_secret","livemode":false})"});
  const auto response = test::await(service->authorizePayment(1250, SupportedCurrency::CAD, "cus_9", "order-1"));
  // The reply's livemode member is not part of the decoded answer and does not disturb it.
  EXPECT_EQ(response, (AuthorizePaymentResponse{"pi_1", "pi_1_secret"}));
  const auto sent = development.lastRequest();
  // Whole objects are compared, so an extra member in the body would fail the test as surely as a
  // missing one.
  EXPECT_EQ(platform::parseJson(sent.body), (json{{"centAmount", 1250}, {"currencyCode", "CAD"}, {"stripeCustomerId", "cus_9"}}));
  EXPECT_EQ(sent.header("Authorization"), "Bearer id-token");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("Accept"), "application/json");
  EXPECT_EQ(sent.header("Idempotency-Key"), "order-1") << "the order's own key: one hold per order";
  EXPECT_EQ(AuthorizePaymentRequest::decode(sent.body), (AuthorizePaymentRequest{1250, "CAD", "cus_9"}));

  // A reply whose secret is empty is still an authorisation; the caller ends the payment.
  development.on("POST", "/api/v1/authorize_payment", {200, R"({"paymentId":"pi_2","clientSecret":""})"});
  EXPECT_EQ(test::await(service->authorizePayment(100, SupportedCurrency::USD, "c", "order-1")).secret, "");

  using C = TavrineError::Case;
  // Three kinds of bad answer are told apart: a 200 whose JSON lacks the secret, a 200 without a
  // body, and an error status. The last gives the same case whether or not its body is the
  // backend's error JSON.
  struct Failure {
    int status;
    const char* body;
    C expected;
  } failures[] = {{200, R"({"paymentId":"pi_1"})", C::paymentIntentResponseCannotBeDecoded},
                  {200, "", C::paymentIntentResponseWasEmpty},
                  {402, kBackendError, C::providedPaymentMethodWasNotAuthorized},
                  {500, "<html>down</html>", C::providedPaymentMethodWasNotAuthorized}};
  for (const auto& f : failures) {
    development.on("POST", "/api/v1/authorize_payment", {f.status, f.body});
    const auto error = failureOf(service->authorizePayment(100, SupportedCurrency::EUR, "c", "order-1"));
    EXPECT_EQ(error.errorCase(), f.expected) << f.status << " " << f.body;
    if (f.status == 402) {
      EXPECT_EQ(error.first(), kBackendErrorText);
    }
    // An HTML page holds no backend error text, so the message has to name the status instead.
    if (f.status == 500) {
      EXPECT_NE(error.first().value_or("").find("500"), std::string::npos);
    }
  }
  // Without an id token the request fails with the same case as a refusal, and the unchanged count
  // shows that it failed before anything reached the server.
  token->token.reset();
  const size_t sentBefore = development.requestCount();
  EXPECT_EQ(failureOf(service->authorizePayment(100, SupportedCurrency::EUR, "c", "order-1")).errorCase(),
            C::providedPaymentMethodWasNotAuthorized);
  EXPECT_EQ(development.requestCount(), sentBefore);
}

TEST_F(PaymentRequestsTest, CustomerKeysOfTheSelectedOrganisation) {
  std::optional<OrganizationViewModel> selected;
  // The provider receives a function that reads selected by reference, so assigning selected later
  // changes what an already built provider sees.
  auto keysOf = [&](BuildConfig config) {
    return std::make_shared<EphemeralKeyProviderImpl>([&] { return selected; }, backend(config));
  };
  // Turns the callback into a blocking call. The callback may refer to the local promise because
  // the function waits for the result before it returns; a second callback would make set_value
  // throw.
  auto request = [](EphemeralKeyProviderImpl& keys) {
    std::promise<std::pair<std::optional<std::string>, std::exception_ptr>> done;
    keys.createCustomerKey("2024-06-01", [&](std::optional<std::string> key, std::exception_ptr error) {
      done.set_value({key, error});
    });
    return done.get_future().get();
  };
  auto caseOf = [](const std::exception_ptr& error) { return castToTavrineError(error)->errorCase(); };
  using C = TavrineError::Case;

  auto keys = keysOf(BuildConfig::devDebug);
  // No organisation is selected yet, so the provider fails without sending a request.
  EXPECT_EQ(caseOf(request(*keys).second), C::userDoesNotHaveStripeId);
  EXPECT_EQ(development.requestCount(), 0u);

  // An organisation with an empty customer id counts as selected: the request goes out and carries
  // the empty id.
  selected = organization("");
  development.on("POST", "/api/v1/ephemeralkey", {200, R"({"secret":"ek_1","customerId":"cus_9"})"});
  auto [key, error] = request(*keys);
  EXPECT_FALSE(error);
  // The key arrives as the text of the whole JSON reply, not just its secret.
  EXPECT_EQ(platform::parseJson(*key), (json{{"secret", "ek_1"}, {"customerId", "cus_9"}}));
  EXPECT_EQ(platform::parseJson(development.lastRequest().body), (json{{"customerId", ""}, {"stripeApiVersion", "2024-06-01"}}));

  development.on("POST", "/api/v1/ephemeralkey", {401, kBackendError});
  const auto refused = request(*keys).second;
  EXPECT_EQ(caseOf(refused), C::unableToGetEphemeralKey);
  // Unlike an authorisation failure, this error must not carry the backend's message.
  EXPECT_EQ(castToTavrineError(refused)->first().value_or("").find("Card refused"), std::string::npos);
  development.on("POST", "/api/v1/ephemeralkey", {200, "not json"});
  EXPECT_EQ(caseOf(request(*keys).second), C::ephemeralKeyCannotBeDecoded);
  // "[1]" is valid JSON but not an object, and is rejected like text that does not parse.
  development.on("POST", "/api/v1/ephemeralkey", {200, "[1]"});
  EXPECT_EQ(caseOf(request(*keys).second), C::ephemeralKeyCannotBeDecoded);
  development.on("POST", "/api/v1/ephemeralkey", {200, ""});
  EXPECT_EQ(caseOf(request(*keys).second), C::ephemeralKeyResponseWasEmpty);

  // The production group, debug build included, asks the production host.
  production.on("POST", "/api/v1/ephemeralkey", {200, "{}"});
  // Taken before the production request, so the final count of before + 1 proves two things: the
  // production request did not touch this server, and the unknown configuration did use it.
  const size_t before = development.requestCount();
  EXPECT_FALSE(request(*keysOf(BuildConfig::productionDebug)).second);
  EXPECT_EQ(production.requestCount(), 1u);
  development.on("POST", "/api/v1/ephemeralkey", {200, "{}"});
  EXPECT_FALSE(request(*keysOf(BuildConfig::unknown)).second);
  EXPECT_EQ(development.requestCount(), before + 1);
}

TEST(PaymentCustomerRequest, AddressPartsAndDistrictRule) {
  // The optional parts are cleared here, and each case then sets the ones it tests.
  auto address = BillingAddressViewModel::makeEmpty();
  address.id = "a1";
  address.email = "pay@acme.test";
  address.addressLine1 = "1 Road";
  address.addressLine2.reset();
  address.neighborhood.reset();
  address.city.reset();
  address.province.reset();
  address.district.reset();
  address.postalCode.reset();
  address.country = LegacyCountryProviderImpl::shared().country("DEU");
  // The first five members are the input and the last three the texts expected in the request.
  // City "Berlin", province "BE" and district "Kreis" give city "Berlin Kreis" and province "BE";
  // without the province, "Kreis" takes its place and the city stays "Berlin".
  struct Case {
    std::optional<std::string> line2, neighborhood, city, province, district;
    const char* sentLine2;
    const char* sentCity;
    const char* sentProvince;
  } cases[] = {
      {std::nullopt, "Mitte", std::nullopt, std::nullopt, std::nullopt, "Mitte", "", ""},
      {"Hof", "Mitte", "Berlin", std::nullopt, std::nullopt, "Hof Mitte", "Berlin", ""},
      {"", std::nullopt, std::nullopt, "BE", "Kreis", "", "Kreis", "BE"},
      {std::nullopt, std::nullopt, "Berlin", std::nullopt, "Kreis", "", "Berlin", "Kreis"},
      {std::nullopt, std::nullopt, "Berlin", "BE", "Kreis", "", "Berlin Kreis", "BE"},
      {std::nullopt, std::nullopt, " ", std::nullopt, "Kreis", "", " ", "Kreis"},  // blanks are not empty
  };
  for (const auto& c : cases) {
    auto a = address;
    a.addressLine2 = c.line2;
    a.neighborhood = c.neighborhood;
    a.city = c.city;
    a.province = c.province;
    a.district = c.district;
    const auto sent = CreateOrgAddressRequest::make(a);
    EXPECT_EQ(sent.addressLine2, c.sentLine2);
    EXPECT_EQ(sent.city, c.sentCity);
    EXPECT_EQ(sent.stateOrProvince, c.sentProvince);
    // The country was looked up by its three-letter code but is sent as the two-letter one.
    EXPECT_EQ(sent.country, "DE");
    EXPECT_EQ(sent.postalCode, "");
  }
  auto org = OrganizationViewModel::initEmpty();
  org.id = "O1";
  org.name = "Acme";
  // The empty customer id is sent as an empty text, while the e-mail and the address, which have
  // no value here, are left out.
  EXPECT_EQ(platform::parseJson(CreateOrgCustomerRequest::make(org, std::nullopt).encode()),
            (json{{"stripeCustomerId", ""}, {"name", "Acme"}, {"orgId", "O1"}}));
  const auto withAddress = platform::parseJson(CreateOrgCustomerRequest::make(org, address).encode());
  EXPECT_EQ(withAddress.at("email"), "pay@acme.test");
  // Unset parts of the address are sent as empty texts, so all seven members are there.
  EXPECT_EQ(withAddress.at("address").size(), 7u);
  EXPECT_FALSE(withAddress.contains("phoneNumber"));
}

TEST_F(PaymentRequestsTest, PaymentCustomerAnswers) {
  auto service = std::make_shared<StripeCustomerIdProviderImpl>(backend(), scheduler);
  development.on("POST", "/api/stripecustomer/v1", {200, R"({"stripeCustomerId":"cus_new","status":"created"})"});
  EXPECT_EQ(test::await(service->customerId(organization(""), std::nullopt)), "cus_new");
  EXPECT_EQ(development.lastRequest().header("Authorization"), "Bearer id-token");
  using C = TavrineError::Case;
  development.on("POST", "/api/stripecustomer/v1", {400, kBackendError});
  auto error = failureOf(service->customerId(organization(""), std::nullopt));
  EXPECT_EQ(error.errorCase(), C::unableToCreateStripeCustomerId);
  EXPECT_EQ(error.first(), kBackendErrorText);
  // An error status is judged before the body: this empty reply is a failed creation, whereas the
  // empty 200 below is an empty response.
  development.on("POST", "/api/stripecustomer/v1", {500, ""});
  EXPECT_EQ(failureOf(service->customerId(organization(""), std::nullopt)).errorCase(), C::unableToCreateStripeCustomerId);
  // The status member is required although only the id is returned, so a reply without it cannot
  // be decoded.
  development.on("POST", "/api/stripecustomer/v1", {200, R"({"stripeCustomerId":"cus_new"})"});
  EXPECT_EQ(failureOf(service->customerId(organization(""), std::nullopt)).errorCase(), C::stripeCustomerIdCannotBeDecoded);
  development.on("POST", "/api/stripecustomer/v1", {200, ""});
  EXPECT_EQ(failureOf(service->customerId(organization(""), std::nullopt)).errorCase(), C::stripeCustomerIdResponseWasEmpty);
}

// Answers at once with the scripted id or error and counts the calls, which lets a test prove that
// no id was asked for.
class ScriptedCustomerIds : public StripeCustomerIdProvider {
 public:
  std::optional<std::string> answer;  // none: the request fails
  int calls = 0;
  rx::Single<std::string> customerId(const OrganizationViewModel&, const std::optional<BillingAddressViewModel>&) override {
    ++calls;
    if (answer) return rx::Single<std::string>::just(*answer);
    return rx::Single<std::string>::error(std::make_exception_ptr(TavrineError::unableToCreateStripeCustomerId("down")));
  }
};

TEST_F(PaymentRequestsTest, OrganisationGetsANewCustomerIdOnlyWhenTheBackendGivesOne) {
  auto ids = std::make_shared<ScriptedCustomerIds>();
  std::vector<OrganizationViewModel> written, selected;
  std::vector<std::string> events;
  // The three functions stand in for storing the organisation, selecting it in the settings and
  // logging. They record into the local vectors above, which is how the test sees the side
  // effects.
  auto service = std::make_shared<UpdateOrgWithStripeIdImpl>(
      ids, scheduler,
      [&](const OrganizationViewModel& org) {
        written.push_back(org);
        return rx::Single<OrganizationViewModel>::just(org);
      },
      [&](const OrganizationViewModel& org) { selected.push_back(org); },
      [&](LogEvent, const std::string& context) { events.push_back(context); });
  // Takes the first value and returns its pair: the organisation, and whether it got a new
  // customer id.
  auto run = [&](const OrganizationViewModel& org, bool withAddress, bool failSilently = true, bool toSettings = true) {
    std::optional<BillingAddressViewModel> address;
    if (withAddress) address = BillingAddressViewModel::makeEmpty();
    return test::await(service->obtainStripeIdAndSaveItToOrgIfNecessary(org, address, failSilently, nullptr, toSettings)
                           .take(1)
                           .asSingle());
  };

  // An organisation that has a customer and comes without a billing address needs no request.
  EXPECT_FALSE(run(organization("cus_1"), false).second);
  EXPECT_EQ(ids->calls, 0);

  // With an address the backend is asked, but the id it gives is the one already held, so nothing
  // is written.
  ids->answer = "cus_1";
  EXPECT_FALSE(run(organization("cus_1"), true).second);
  EXPECT_EQ(ids->calls, 1);
  EXPECT_TRUE(written.empty());

  ids->answer = "cus_2";
  const auto switched = run(organization("cus_1"), true);
  EXPECT_TRUE(switched.second);
  EXPECT_EQ(switched.first.stripeCustomerId, "cus_2");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(selected.size(), 1u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].find("cus_"), std::string::npos);  // customer ids stay out of the log

  // The id is still "cus_2" and is written, but no event is added: replacing "cus_1" was logged, a
  // first customer is not.
  EXPECT_TRUE(run(organization("  "), false, true, false).second);  // blanks count as no customer
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(selected.size(), 1u);  // not asked to store it in the settings

  // A blank id from the backend counts as none, so the organisation stays as it was.
  ids->answer = " ";
  EXPECT_FALSE(run(organization(""), false).second);
  ids->answer.reset();
  // The same failed request gives an unchanged organisation when failing silently and an exception
  // when not. Neither adds a write, so the total stays at the two "cus_2" updates.
  EXPECT_FALSE(run(organization(""), false).second);
  EXPECT_THROW(run(organization(""), false, false), TavrineError);
  EXPECT_EQ(written.size(), 2u);
}

class CanceledPayments : public platform::payment::PaymentService {
 public:
  std::string apiVersion() const override { return "v"; }
  // Drops its completion, so a caller waiting for payment methods from this class would wait
  // forever.
  void paymentMethods(std::shared_ptr<platform::payment::CustomerKeyProvider>, MethodsCompletion) override {}
  void confirmPayment(const std::string& secret, const std::string&, std::shared_ptr<platform::payment::AuthenticationContext>,
                      std::function<void(platform::payment::ConfirmationOutcome)> completion) override {
    lastSecret = secret;
    // Completes inside the call itself, before confirmPayment returns.
    completion({platform::payment::ConfirmationStatus::canceled, std::nullopt, std::nullopt});
  }
  std::string lastSecret;
};

TEST_F(PaymentRequestsTest, ACanceledConfirmationIsAValue) {
  auto payments = std::make_shared<CanceledPayments>();
  ChargePaymentImpl charge(payments, scheduler);
  // A cancellation arrives as an outcome with its own status; if it were an error, await would
  // throw here.
  const auto outcome = test::await(charge.chargePayment({"pi_1_secret", "pm_1"}, nullptr));
  EXPECT_EQ(outcome.status, platform::payment::ConfirmationStatus::canceled);
  EXPECT_EQ(payments->lastSecret, "pi_1_secret");
}

}  // namespace
}  // namespace tavrine
