#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <tuple>

#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/payment/PaymentService.h"
#include "platform/json/ParseJson.h"

namespace platform::payment {
namespace {

using http::test::FakeServer;

class FixedKeys : public CustomerKeyProvider {
 public:
  std::optional<std::string> key = R"({"secret":"ek_1","customerId":"cus_9","expires":5})";
  std::string askedVersion;
  void createCustomerKey(const std::string& apiVersion, KeyCompletion completion) override {
    askedVersion = apiVersion;
    completion(key, key ? nullptr : std::make_exception_ptr(std::runtime_error("backend down")));
  }
};

class ScriptedAuthentication : public AuthenticationContext {
 public:
  explicit ScriptedAuthentication(bool completes) : completes_(completes) {}
  std::string shownPage;
  bool authenticate(const std::string& pageUrl) override {
    shownPage = pageUrl;
    return completes_;
  }

 private:
  bool completes_;
};

class RestPaymentServiceTest : public ::testing::Test {
 protected:
  FakeServer server;
  RestPaymentService service{{server.url("/"), "pk_test_1", "2024-06-01"}, std::make_shared<http::HttpClientImpl>()};

  ConfirmationOutcome confirm(std::shared_ptr<AuthenticationContext> authentication = nullptr) {
    std::promise<ConfirmationOutcome> done;
    service.confirmPayment("pi_1_secret_2", "pm_7", std::move(authentication),
                           [&](ConfirmationOutcome outcome) { done.set_value(std::move(outcome)); });
    return done.get_future().get();
  }
};

TEST_F(RestPaymentServiceTest, MethodsAreReadWithTheCustomerKey) {
  server.on("GET", "/v1/customers/cus_9/payment_methods",
            {200, R"({"data":[{"id":"pm_1","label":"Visa 4242","reusable":true},{"id":"pm_2","label":"Bank"}]})"});
  auto keys = std::make_shared<FixedKeys>();
  std::promise<std::vector<PaymentMethodOption>> done;
  service.paymentMethods(keys, [&](std::vector<PaymentMethodOption> methods, std::exception_ptr error) {
    EXPECT_FALSE(error);
    done.set_value(std::move(methods));
  });
  EXPECT_EQ(done.get_future().get(),
            (std::vector<PaymentMethodOption>{{"pm_1", "Visa 4242", true}, {"pm_2", "Bank", false}}));
  EXPECT_EQ(keys->askedVersion, "2024-06-01");
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer ek_1");

  keys->key.reset();
  std::promise<std::exception_ptr> failed;
  service.paymentMethods(keys, [&](auto, std::exception_ptr error) { failed.set_value(error); });
  EXPECT_TRUE(failed.get_future().get());
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RestPaymentServiceTest, ConfirmationOutcomes) {
  server.on("POST", "/v1/payments/confirm", {200, R"({"status":"succeeded","paymentId":"pi_1"})"});
  auto outcome = confirm();
  EXPECT_EQ(outcome.status, ConfirmationStatus::succeeded);
  EXPECT_EQ(outcome.paymentId, "pi_1");
  const auto sent = server.lastRequest();
  EXPECT_EQ(sent.header("Authorization"), "Bearer pk_test_1");
  EXPECT_EQ(platform::parseJson(sent.body), (nlohmann::json{{"clientSecret", "pi_1_secret_2"}, {"paymentMethod", "pm_7"}}));

  server.on("POST", "/v1/payments/confirm", {402, R"({"status":"failed","error":"card declined"})"});
  outcome = confirm();
  EXPECT_EQ(outcome.status, ConfirmationStatus::failed);
  EXPECT_EQ(outcome.error, "card declined");
  server.on("POST", "/v1/payments/confirm", {200, "<html>"});
  EXPECT_EQ(confirm().status, ConfirmationStatus::failed);
  server.on("POST", "/v1/payments/confirm", {200, R"({"status":"canceled"})"});
  EXPECT_EQ(confirm().status, ConfirmationStatus::canceled);
}

TEST_F(RestPaymentServiceTest, CardHolderAuthenticationThenTheFinalStatus) {
  server.on("POST", "/v1/payments/confirm",
            {200, R"({"status":"requiresAuthentication","paymentId":"pi_1","authenticationUrl":"https://bank/3ds"})"});
  server.on("GET", "/v1/payments/pi_1", {200, R"({"status":"succeeded","paymentId":"pi_1"})"});
  auto completes = std::make_shared<ScriptedAuthentication>(true);
  EXPECT_EQ(confirm(completes).status, ConfirmationStatus::succeeded);
  EXPECT_EQ(completes->shownPage, "https://bank/3ds");

  const size_t before = server.requestCount();
  auto abandons = std::make_shared<ScriptedAuthentication>(false);
  EXPECT_EQ(confirm(abandons).status, ConfirmationStatus::canceled);
  EXPECT_EQ(server.requestCount(), before + 1);  // no status read after an abandoned authentication
  EXPECT_EQ(confirm(nullptr).status, ConfirmationStatus::canceled);
}

TEST_F(RestPaymentServiceTest, ANewCardBecomesAPaymentMethodOfTheCustomer) {
  server.on("POST", "/v1/customers/cus_9/payment_methods", {200, R"({"id":"pm_new","label":"Visa 4242","reusable":true})"});
  auto keys = std::make_shared<FixedKeys>();
  auto add = [&] {
    std::promise<std::pair<std::optional<PaymentMethodOption>, std::string>> done;
    service.addCard(keys, {"4242424242424242", 4, 2031, "123"}, [&](auto method, std::exception_ptr error) {
      std::string text;
      if (error) try { std::rethrow_exception(error); } catch (const std::exception& e) { text = e.what(); }
      done.set_value({method, text});
    });
    return done.get_future().get();
  };
  auto [method, error] = add();
  EXPECT_EQ(method, (PaymentMethodOption{"pm_new", "Visa 4242", true}));
  const auto sent = server.lastRequest();
  EXPECT_EQ(sent.header("Authorization"), "Bearer ek_1");
  EXPECT_EQ(platform::parseJson(sent.body),
            (nlohmann::json{{"card", {{"number", "4242424242424242"}, {"expMonth", 4}, {"expYear", 2031}, {"cvc", "123"}}}}));

  // A refusal carries the service's words, and never the card.
  server.on("POST", "/v1/customers/cus_9/payment_methods", {402, R"({"error":"Your card was declined."})"});
  std::tie(method, error) = add();
  EXPECT_FALSE(method);
  EXPECT_EQ(error, "Your card was declined.");
  server.on("POST", "/v1/customers/cus_9/payment_methods", {200, R"({"label":"no id"})"});
  std::tie(method, error) = add();
  EXPECT_FALSE(method);
  EXPECT_EQ(error.find("4242"), std::string::npos);
}

TEST_F(RestPaymentServiceTest, WhereAPaymentStands) {
  struct Case {
    const char* status;
    std::optional<PaymentState> state;
  };
  for (const Case& c : {Case{"succeeded", PaymentState::succeeded}, Case{"processing", PaymentState::processing},
                        Case{"requiresAuthentication", PaymentState::processing},
                        Case{"requiresConfirmation", PaymentState::notCharged},
                        Case{"requiresPaymentMethod", PaymentState::notCharged},
                        Case{"canceled", PaymentState::notCharged}, Case{"failed", PaymentState::notCharged},
                        Case{"mystery", std::nullopt}}) {
    server.on("GET", "/v1/payments/pi_5", {200, std::string(R"({"status":")") + c.status + R"("})"});
    std::promise<std::pair<std::optional<PaymentState>, bool>> done;
    service.paymentState("pi_5", [&](auto state, std::exception_ptr error) { done.set_value({state, error != nullptr}); });
    const auto [state, failed] = done.get_future().get();
    EXPECT_EQ(state, c.state) << c.status;
    EXPECT_EQ(failed, !c.state) << c.status;
  }
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer pk_test_1");
}

}  // namespace
}  // namespace platform::payment
