/*
 * Exercises RestPaymentService over an HttpClientImpl against a FakeServer, checking both what the
 * service reports and what it sends. Each test registers answers by HTTP method and path, calls
 * the service and blocks on a promise that the completion callback fills. It then looks at the
 * outcome and, where the wire matters, at the recorded requests: authorization, query and decoded
 * form body. FixedKeys and ScriptedAuthentication stand in for the two collaborators, the source
 * of customer keys and the card holder's authentication, and remember what they were given. A
 * completion that is not called leaves its test waiting, as the waits have no timeout.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <map>
#include <tuple>

#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/payment/PaymentService.h"
#include "platform/json/ParseJson.h"

namespace platform::payment {
namespace {

using http::test::FakeServer;

// Answers inside createCustomerKey itself, so the completion has already run when the call
// returns. Clearing key turns the next answer into an error; the completion gets either a key or
// an exception, not both.
class FixedKeys : public CustomerKeyProvider {
 public:
  // A flat form of the key, with the customer under customerId. The methods test swaps in the
  // nested associated_objects form, and in both forms the tests expect cus_9 and ek_1 to be found.
  std::optional<std::string> key = R"({"secret":"ek_1","customerId":"cus_9","expires":5})";
  std::string askedVersion;
  void createCustomerKey(const std::string& apiVersion, KeyCompletion completion) override {
    askedVersion = apiVersion;
    completion(key, key ? nullptr : std::make_exception_ptr(std::runtime_error("backend down")));
  }
};

// Ends the authentication at once with the result fixed in the constructor, true for completed and
// false for abandoned, and keeps the page address so a test can check which page was to be shown.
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

// Turns a form body into a map, so that comparisons do not depend on field order or on which
// characters were escaped. A repeated name keeps its last value, and a plus sign stays a plus
// sign.
std::map<std::string, std::string> formOf(const std::string& body) {
  std::map<std::string, std::string> out;
  auto decode = [](const std::string& t) {
    std::string d;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // An escape needs two more characters after the percent sign, else the sign is copied as it
      // is. In "card%5Bnumber%5D" the last escape starts at index 13 of 16, so 15 < 16 holds and
      // the result is "card[number]".
      if (t[i] == '%' && i + 2 < t.size()) {
        d += static_cast<char>(std::stoi(t.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        d += t[i];
      }
    }
    return d;
  };
  std::size_t at = 0;
  while (at < body.size()) {
    auto amp = body.find('&', at);
    if (amp == std::string::npos) amp = body.size();
    const auto pair = body.substr(at, amp - at);
    const auto eq = pair.find('=');
    // Without an equals sign eq is npos, so substr(0, eq) takes the whole pair as the name and the
    // value is empty.
    out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    // After the last pair amp equals body.size(), so this steps past the end and stops the loop.
    at = amp + 1;
  }
  return out;
}

// The payment service as its documented client interface answers.
class RestPaymentServiceTest : public ::testing::Test {
 protected:
  // Must stay declared before service: members are initialised in declaration order, and the
  // service's settings call server.url().
  FakeServer server;
  RestPaymentService service{{server.url("/"), "pk_test_1", "2024-06-01", "https://tavrine.example/paid"},
                             std::make_shared<http::HttpClientImpl>()};

  // Makes the asynchronous call synchronous. The callback refers to the local promise, which is
  // sound because get() holds this frame until the value is set.
  ConfirmationOutcome confirm(std::shared_ptr<AuthenticationContext> authentication = nullptr) {
    std::promise<ConfirmationOutcome> done;
    service.confirmPayment("pi_1_secret_2", "pm_7", std::move(authentication),
                           [&](ConfirmationOutcome outcome) { done.set_value(std::move(outcome)); });
    return done.get_future().get();
  }
};

// Listing methods takes two steps: a customer key is asked for with the configured API version,
// then its secret, not the publishable key, authorises the request. Brands come back as display
// names, so "amex" with "0005" reads "American Express 0005".
TEST_F(RestPaymentServiceTest, MethodsAreReadWithTheCustomerKey) {
  server.on("GET", "/v1/customers/cus_9/payment_methods",
            {200, R"({"object": "list", "data": [{"id": "pm_1", "type": "card", "card": {"brand": "visa", "last4": "4242"}},
                                                  {"id": "pm_2", "type": "card", "card": {"brand": "amex", "last4": "0005"}}]})"});
  auto keys = std::make_shared<FixedKeys>();
  // The backend passes the service's key object on as it is.
  keys->key = R"({"id": "ephkey_1", "object": "ephemeral_key", "secret": "ek_1",
                  "associated_objects": [{"id": "cus_9", "type": "customer"}]})";
  std::promise<std::vector<PaymentMethodOption>> done;
  service.paymentMethods(keys, [&](std::vector<PaymentMethodOption> methods, std::exception_ptr error) {
    EXPECT_FALSE(error);
    done.set_value(std::move(methods));
  });
  EXPECT_EQ(done.get_future().get(),
            (std::vector<PaymentMethodOption>{{"pm_1", "Visa 4242", true}, {"pm_2", "American Express 0005", true}}));
  EXPECT_EQ(keys->askedVersion, "2024-06-01");
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer ek_1");
  EXPECT_EQ(server.lastRequest().query, "type=card");

  // With no key the error must reach the completion before anything is sent, so the request count
  // stays at the 1 left by the first call.
  keys->key.reset();
  std::promise<std::exception_ptr> failed;
  service.paymentMethods(keys, [&](auto, std::exception_ptr error) { failed.set_value(error); });
  EXPECT_TRUE(failed.get_future().get());
  EXPECT_EQ(server.requestCount(), 1u);
}

// Maps answers to the confirmation onto outcomes, first the successful one with its whole request,
// then a table of the others. No authentication context is passed here.
TEST_F(RestPaymentServiceTest, ConfirmationOutcomes) {
  server.on("POST", "/v1/payment_intents/pi_1/confirm", {200, R"({"id": "pi_1", "status": "requires_capture"})"});
  auto outcome = confirm();
  EXPECT_EQ(outcome.status, ConfirmationStatus::succeeded) << "authorised, for the backend to capture";
  EXPECT_EQ(outcome.paymentId, "pi_1");
  const auto sent = server.lastRequest();
  EXPECT_EQ(sent.header("Authorization"), "Bearer pk_test_1");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(formOf(sent.body), (std::map<std::string, std::string>{{"client_secret", "pi_1_secret_2"},
                                                                     {"payment_method", "pm_7"},
                                                                     {"return_url", "https://tavrine.example/paid"}}));

  // An empty error means that the text is not compared, not that it has to be absent.
  struct Case {
    const char* name;
    http::test::CannedResponse answer;
    ConfirmationStatus status;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases{
      {"declined", {402, R"({"error": {"type": "card_error", "code": "card_declined", "message": "Your card was declined.",
                                       "payment_intent": {"id": "pi_1", "status": "requires_payment_method"}}})"},
       ConfirmationStatus::failed, "Your card was declined."},
      {"failed with the last error", {200, R"({"id": "pi_1", "status": "requires_payment_method",
                                              "last_payment_error": {"message": "Insufficient funds."}})"},
       ConfirmationStatus::failed, "Insufficient funds."},
      {"not JSON", {200, "<html>"}, ConfirmationStatus::failed, "unreadable answer of the payment service"},
      {"canceled", {200, R"({"id": "pi_1", "status": "canceled"})"}, ConfirmationStatus::canceled, std::nullopt},
      {"a check that cannot be shown", {200, R"({"id": "pi_1", "status": "requires_action", "next_action": {"type": "use_stripe_sdk"}})"},
       ConfirmationStatus::failed, std::nullopt},
  };
  for (const auto& c : cases) {
    // Registers the same method and path again, so each case relies on the newest answer replacing
    // the one before.
    server.on("POST", "/v1/payment_intents/pi_1/confirm", c.answer);
    outcome = confirm();
    EXPECT_EQ(outcome.status, c.status) << c.name;
    if (c.error) {
      EXPECT_EQ(outcome.error, c.error) << c.name;
    }
    // An answer that arrived counts as received even when it is a refusal or cannot be parsed, so
    // answerLost stays false in each case.
    EXPECT_FALSE(outcome.answerLost) << c.name;
  }
}

// When the confirmation asks for a redirect, the service shows the page and then reads the payment
// again for its final status. That read carries the client secret in the query and the publishable
// key in the header.
TEST_F(RestPaymentServiceTest, CardHolderAuthenticationThenTheFinalStatus) {
  server.on("POST", "/v1/payment_intents/pi_1/confirm",
            {200, R"({"id": "pi_1", "status": "requires_action",
                      "next_action": {"type": "redirect_to_url", "redirect_to_url": {"url": "https://bank/3ds"}}})"});
  server.on("GET", "/v1/payment_intents/pi_1", {200, R"({"id": "pi_1", "status": "requires_capture"})"});
  auto completes = std::make_shared<ScriptedAuthentication>(true);
  EXPECT_EQ(confirm(completes).status, ConfirmationStatus::succeeded);
  EXPECT_EQ(completes->shownPage, "https://bank/3ds");
  EXPECT_EQ(server.lastRequest().query, "client_secret=pi_1_secret_2");
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer pk_test_1");

  const size_t before = server.requestCount();
  auto abandons = std::make_shared<ScriptedAuthentication>(false);
  EXPECT_EQ(confirm(abandons).status, ConfirmationStatus::canceled);
  EXPECT_EQ(server.requestCount(), before + 1);  // no status read after an abandoned authentication
  // Having no context to show the page ends like an abandoned one. This differs from the
  // use_stripe_sdk case in the outcomes test, which offers no page to show and counts as failed.
  EXPECT_EQ(confirm(nullptr).status, ConfirmationStatus::canceled);
}

// Adding a card sends two requests in order: create the payment method, then attach it to the
// customer. The refusals afterwards reuse the same helper with other answers to the first request.
TEST_F(RestPaymentServiceTest, ANewCardGoesToTheServiceAloneAndIsSavedForTheCustomer) {
  server.on("POST", "/v1/payment_methods",
            {200, R"({"id": "pm_new", "type": "card", "card": {"brand": "visa", "last4": "4242"}})"});
  server.on("POST", "/v1/payment_methods/pm_new/attach", {200, R"({"id": "pm_new", "customer": "cus_9"})"});
  auto keys = std::make_shared<FixedKeys>();
  // Flattens the callback into a pair of method and error text. The text is empty when there was
  // no error, so one comparison covers both parts.
  auto add = [&] {
    std::promise<std::pair<std::optional<PaymentMethodOption>, std::string>> done;
    service.addCard(keys, {"4242424242424242", 4, 2031, "123"}, [&](auto method, std::exception_ptr error) {
      std::string text;
      // An exception_ptr can only be looked into by throwing it again, hence the rethrow for the
      // sake of its message.
      if (error) try { std::rethrow_exception(error); } catch (const std::exception& e) { text = e.what(); }
      done.set_value({method, text});
    });
    return done.get_future().get();
  };
  auto [method, error] = add();
  EXPECT_EQ(method, (PaymentMethodOption{"pm_new", "Visa 4242", true})) << error;
  const auto sent = server.requests();
  // Fatal on purpose: the lines below index sent[0] and sent[1].
  ASSERT_EQ(sent.size(), 2u);
  // The card with the publishable key only; the saving with the customer's key.
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer pk_test_1");
  EXPECT_EQ(formOf(sent[0].body), (std::map<std::string, std::string>{{"type", "card"},
                                                                        {"card[number]", "4242424242424242"},
                                                                        {"card[exp_month]", "4"},
                                                                        {"card[exp_year]", "2031"},
                                                                        {"card[cvc]", "123"}}));
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer ek_1");
  EXPECT_EQ(formOf(sent[1].body), (std::map<std::string, std::string>{{"customer", "cus_9"}}));

  // A refusal carries the service's words, and never the card.
  server.on("POST", "/v1/payment_methods",
            {402, R"({"error": {"type": "card_error", "code": "card_declined", "message": "Your card was declined."}})"});
  std::tie(method, error) = add();
  EXPECT_FALSE(method);
  EXPECT_EQ(error, "Your card was declined.");
  // A successful status whose body has no id must still fail, and its message is checked for
  // "4242", which would betray any leading, middle or closing part of the test number.
  server.on("POST", "/v1/payment_methods", {200, R"({"object": "payment_method"})"});
  std::tie(method, error) = add();
  EXPECT_FALSE(method);
  EXPECT_EQ(error.find("4242"), std::string::npos);
}

TEST_F(RestPaymentServiceTest, WhereAPaymentStands) {
  // Only a payment this program confirmed can be asked about: its client secret is the key.
  std::promise<std::exception_ptr> unknown;
  service.paymentState("pi_1", [&](auto, std::exception_ptr error) { unknown.set_value(error); });
  EXPECT_TRUE(unknown.get_future().get());
  server.on("POST", "/v1/payment_intents/pi_1/confirm", {});  // no answer worth reading
  // The outcome is dropped; the call is made so that the service knows the client secret of pi_1,
  // which has to be remembered even though the confirmation brought no usable answer.
  confirm();
  struct Case {
    const char* status;
    std::optional<PaymentState> state;
  };
  // A status outside the known set, here "mystery", must give an error rather than a guess. An
  // authorised payment waiting for capture counts as succeeded, one waiting for the card holder as
  // processing.
  for (const Case& c : {Case{"succeeded", PaymentState::succeeded}, Case{"requires_capture", PaymentState::succeeded},
                        Case{"processing", PaymentState::processing}, Case{"requires_action", PaymentState::processing},
                        Case{"requires_confirmation", PaymentState::notCharged},
                        Case{"requires_payment_method", PaymentState::notCharged},
                        Case{"canceled", PaymentState::notCharged}, Case{"mystery", std::nullopt}}) {
    server.on("GET", "/v1/payment_intents/pi_1", {200, std::string(R"({"id": "pi_1", "status": ")") + c.status + R"("})"});
    std::promise<std::pair<std::optional<PaymentState>, bool>> done;
    service.paymentState("pi_1", [&](auto state, std::exception_ptr error) { done.set_value({state, error != nullptr}); });
    const auto [state, failed] = done.get_future().get();
    EXPECT_EQ(state, c.state) << c.status;
    // State and error exclude each other: a case without an expected state must report a failure.
    EXPECT_EQ(failed, !c.state) << c.status;
  }
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer pk_test_1");
  EXPECT_EQ(server.lastRequest().query, "client_secret=pi_1_secret_2");
}

}  // namespace
}  // namespace platform::payment
