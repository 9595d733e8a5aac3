#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;
using http::test::CannedResponse;

class Payments : public ::testing::Test {
 protected:
  void SetUp() override {
    env.settings.stripe.secretKey = "sk_test_secret";
    env.settings.stripe.url = service.url();
    env.store->put("organizations/o1", {{"name", "Lab"}});
    test::addMember(*env.store, "owner", "o1", "", Role::owner);
    test::addMember(*env.store, "dev", "o1", "", Role::developer);
    backend.emplace(env.make());
  }
  BackendResponse send(const std::string& path, const json& body, const std::string& uid,
                       const std::string& idempotency = {}) {
    auto r = test::post(path, body.dump(), uid);
    if (!idempotency.empty()) r.headers.emplace_back("Idempotency-Key", idempotency);
    return backend->handle(r);
  }

  http::test::FakeServer service;
  test::TestBackend env;
  std::optional<Backend> backend;
};

TEST_F(Payments, AnOrganisationGetsOneCustomerWhateverTheRetries) {
  service.on("POST", "/v1/customers", {200, R"({"id": "cus_1", "object": "customer"})"});
  const json body{{"orgId", "o1"}, {"name", "Lab"}, {"email", "lab@example.com"},
                  {"address", {{"addressLine1", "1 Main St"}, {"country", "US"}}}};
  EXPECT_EQ(send("/api/stripecustomer/v1", body, "dev").status, 403) << "owners pay";
  auto r = send("/api/stripecustomer/v1", body, "owner");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body), (json{{"stripeCustomerId", "cus_1"}, {"status", "created"}}));
  auto sent = service.lastRequest();
  EXPECT_EQ(sent.header("Authorization").value_or(""), "Bearer sk_test_secret");
  const std::string firstKey = sent.header("Idempotency-Key").value_or("");
  EXPECT_EQ(firstKey.rfind("customer-o1-", 0), 0u) << firstKey;
  EXPECT_NE(sent.body.find("address%5Bline1%5D=1%20Main%20St"), std::string::npos) << sent.body;
  EXPECT_NE(sent.body.find("metadata%5BorgId%5D=o1"), std::string::npos);
  EXPECT_EQ(env.store->get("organizations/o1")->at("stripeCustomerId").stringValue(), "cus_1");

  // A retry of the same details reuses the key; other details (the first
  // attempt never stored) are a new one.
  env.store->put("organizations/o1", {{"name", "Lab"}});
  send("/api/stripecustomer/v1", body, "owner");
  EXPECT_EQ(service.lastRequest().header("Idempotency-Key").value_or(""), firstKey);
  env.store->put("organizations/o1", {{"name", "Lab"}});
  auto corrected = body;
  corrected["email"] = "billing@example.com";
  send("/api/stripecustomer/v1", corrected, "owner");
  EXPECT_NE(service.lastRequest().header("Idempotency-Key").value_or(""), firstKey);
  EXPECT_EQ(service.lastRequest().header("Idempotency-Key").value_or("").rfind("customer-o1-", 0), 0u);

  // Sent again: the stored customer is updated, never a second one made.
  service.on("POST", "/v1/customers/cus_1", {200, R"({"id": "cus_1"})"});
  r = send("/api/stripecustomer/v1", body, "owner");
  EXPECT_EQ(platform::parseJson(r.body)["status"], "updated");
  EXPECT_EQ(service.lastRequest().path, "/v1/customers/cus_1");
}

TEST_F(Payments, AuthorisingAPaymentUsesOneIdempotencyKeyAcrossRetriesAndReportsADeclinedCard) {
  env.store->put("organizations/o1", {{"name", "Lab"}, {"stripeCustomerId", "cus_1"}});
  service.onSequence("POST", "/v1/payment_intents",
                     {{429, R"({"error": {"type": "rate_limit_error"}})", "application/json", {{"Retry-After", "1"}}},
                      {200, R"({"id": "pi_1", "client_secret": "pi_1_secret_x", "status": "requires_confirmation"})"}});
  const json body{{"centAmount", 1250}, {"currencyCode", "EUR"}, {"stripeCustomerId", "cus_1"}};
  auto r = send("/api/v1/authorize_payment", body, "owner", "order-7");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body), (json{{"paymentId", "pi_1"}, {"clientSecret", "pi_1_secret_x"}}));
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
  EXPECT_EQ(sent[1].header("Idempotency-Key").value_or(""), "intent-cus_1-order-7");
  EXPECT_NE(sent[1].body.find("capture_method=manual"), std::string::npos);
  EXPECT_NE(sent[1].body.find("amount=1250"), std::string::npos);
  EXPECT_NE(sent[1].body.find("currency=eur"), std::string::npos);

  service.on("POST", "/v1/payment_intents",
             {402, R"({"error": {"type": "card_error", "code": "card_declined", "decline_code": "insufficient_funds",
                                 "message": "Your card has insufficient funds."}})"});
  r = send("/api/v1/authorize_payment", body, "owner");
  EXPECT_EQ(r.status, 402);
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "card_declined");
  EXPECT_EQ(platform::parseJson(r.body)["errorMessage"], "Your card has insufficient funds.");

  struct Case {
    json body;
    std::string uid;
    int status;
  };
  for (const auto& c : std::vector<Case>{{{{"centAmount", 0}, {"currencyCode", "EUR"}, {"stripeCustomerId", "cus_1"}}, "owner", 400},
                                         {{{"centAmount", 5}, {"currencyCode", "EUR"}, {"stripeCustomerId", "cus_9"}}, "owner", 403},
                                         {body, "dev", 403},
                                         {body, "", 401}}) {
    EXPECT_EQ(send("/api/v1/authorize_payment", c.body, c.uid).status, c.status) << c.body.dump() << " " << c.uid;
  }
}

TEST_F(Payments, AnEphemeralKeyIsOnlyForAMemberOfTheCustomersOrganisation) {
  env.store->put("organizations/o1", {{"name", "Lab"}, {"stripeCustomerId", "cus_1"}});
  test::addMember(*env.store, "other", "o2", "", Role::owner);
  service.on("POST", "/v1/ephemeral_keys", {200, R"({"id": "ephkey_1", "secret": "ek_test_1", "associated_objects": []})"});
  const json body{{"customerId", "cus_1"}, {"stripeApiVersion", "2020-08-27"}};
  EXPECT_EQ(send("/api/v1/ephemeralkey", body, "other").status, 403);
  auto r = send("/api/v1/ephemeralkey", body, "dev");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["secret"], "ek_test_1");
  EXPECT_EQ(service.lastRequest().header("Stripe-Version").value_or(""), "2020-08-27");

  env.settings.stripe.secretKey.clear();
  backend.emplace(env.make());
  EXPECT_EQ(platform::parseJson(send("/api/v1/ephemeralkey", body, "dev").body)["errorCode"], "providerNotConfigured");
}

}  // namespace
}  // namespace platform::backend
