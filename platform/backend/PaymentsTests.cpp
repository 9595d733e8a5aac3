#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/backend/internal/BackendParts.h"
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
  EXPECT_EQ(send("/api/v1/authorize_payment", body, "owner").status, 400) << "an authorisation names its order";
  auto r = send("/api/v1/authorize_payment", body, "owner", "order-7");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body), (json{{"paymentId", "pi_1"}, {"clientSecret", "pi_1_secret_x"}}));
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
  EXPECT_EQ(sent[1].header("Idempotency-Key").value_or(""), "intent-o1-order-7-1");
  EXPECT_NE(sent[1].body.find("capture_method=manual"), std::string::npos);
  EXPECT_NE(sent[1].body.find("amount=1250"), std::string::npos);
  EXPECT_NE(sent[1].body.find("currency=eur"), std::string::npos);

  service.on("POST", "/v1/payment_intents",
             {402, R"({"error": {"type": "card_error", "code": "card_declined", "decline_code": "insufficient_funds",
                                 "message": "Your card has insufficient funds."}})"});
  r = send("/api/v1/authorize_payment", body, "owner", "order-8");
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
    EXPECT_EQ(send("/api/v1/authorize_payment", c.body, c.uid, "order-9").status, c.status) << c.body.dump() << " " << c.uid;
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

// An order paid for and placed through the backend: the payment service as a
// stand-in that keeps its intents (a repeated idempotency key answers as the
// first), and the translation service that takes or refuses the jobs.
class OrderPlacing : public ::testing::Test {
 protected:
  struct Intent {
    std::string id, key, status = "requires_payment_method";
    long amount = 0;
    std::string currency;
  };
  // A job the translation service took, as its listings show it.
  struct TakenJob {
    std::string number, customData;
    int order = 0;
  };
  void SetUp() override {
    env.settings.stripe.secretKey = "sk_test_secret";
    env.settings.stripe.url = payments.url();
    env.settings.gengo = {"public-key", "private-key", translation.url()};
    env.store->put("organizations/o1", {{"name", "Lab"}, {"stripeCustomerId", "cus_1"}});
    env.store->put("projects/p1", {{"organizationId", "o1"}});
    env.store->put("projects/p2", {{"organizationId", "o2"}});
    test::addMember(*env.store, "owner", "o1", "", Role::owner);
    test::addMember(*env.store, "viewer", "o1", "p1", Role::viewer);
    test::addMember(*env.store, "rival", "o2", "", Role::owner);
    payments.onRequest("POST", "/v1/payment_intents", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      const std::string key = r.header("Idempotency-Key").value_or("");
      for (const auto& i : intents)
        if (i.key == key) return answer(i);
      Intent made;
      made.id = "pi_" + std::to_string(intents.size() + 1);
      made.key = key;
      const auto at = r.body.find("amount=");
      made.amount = std::atol(r.body.c_str() + at + 7);
      made.currency = formValues(r.body)["currency"];
      intents.push_back(made);
      return answer(made);
    });
    for (int n = 1; n <= 9; ++n) {
      const std::string id = "pi_" + std::to_string(n), path = "/v1/payment_intents/" + id;
      payments.onRequest("GET", path, [this, id](const http::test::RecordedRequest&) { return answer(*intent(id)); });
      for (const char* step : {"capture", "cancel"})
        payments.onRequest("POST", path + "/" + step, [this, id, step](const http::test::RecordedRequest& r) {
          std::lock_guard lock(mutex);
          auto* i = intent(id);
          const std::string key = r.header("Idempotency-Key").value_or("");
          if (!stepKeys.insert(key).second) return answer(*i);  // a repeat answers as the first
          const bool capture = std::string(step) == "capture";
          if (i->status != "requires_capture" && !(!capture && i->status == "requires_payment_method"))
            return CannedResponse{400, R"({"error": {"type": "invalid_request_error", "message": "This PaymentIntent cannot be changed."}})"};
          i->status = capture ? "succeeded" : "canceled";
          ++(capture ? captures : cancels);
          return answer(*i);
        });
    }
    placeAnswers({{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})"}});
    // The service as it documents itself: each job priced at `price`; the jobs
    // of an order it answers "ok" to are taken, and listed from then on.
    translation.onRequest("POST", "/v2/translate/service/quote", [this](const http::test::RecordedRequest& r) {
      json jobs = json::object();
      std::lock_guard lock(mutex);
      const auto data = platform::parseJson(formValues(r.body)["data"]);
      for (const auto& [id, job] : data["jobs"].items())
        jobs[id] = {{"custom_data", job.value("custom_data", "")}, {"unit_count", 1}, {"credits", price}, {"currency", priceCurrency}};
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"jobs", jobs}}}}.dump()};
    });
    translation.onRequest("POST", "/v2/translate/jobs", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      auto a = placing[std::min(placed++, placing.size() - 1)];
      const auto said = platform::parseJsonOrDiscarded(a.body);
      if (said.is_object() && said.value("opstat", "") == "ok" && !a.headers.size()) {
        const int order = said["response"].value("order_id", 0);
        const auto data = platform::parseJson(formValues(r.body)["data"]);
        for (const auto& [id, job] : data["jobs"].items())
          taken.push_back({std::to_string(8000 + taken.size()), job.value("custom_data", ""), order});
      }
      a.headers.clear();
      return a;
    });
    translation.onRequest("GET", "/v2/translate/jobs", [this](const http::test::RecordedRequest&) {
      std::lock_guard lock(mutex);
      if (listingFails) return CannedResponse{503, "Service Unavailable", "text/plain"};
      json listed = json::array();
      std::string ids;
      // A service that lists the jobs it took only a while later.
      if (listsLate) return CannedResponse{200, json{{"opstat", "ok"}, {"response", listed}}.dump()};
      for (const auto& j : taken) {
        listed.push_back({{"job_id", j.number}, {"ctime", 1798365600}});
        ids += (ids.empty() ? "" : ",") + j.number;
      }
      if (!ids.empty()) {
        json jobs = json::array();
        for (const auto& j : taken)
          jobs.push_back({{"job_id", j.number}, {"custom_data", j.customData}, {"order_id", std::to_string(j.order)},
                          {"credits", price}, {"currency", priceCurrency}, {"status", "available"}});
        translation.on("GET", "/v2/translate/jobs/" + ids, {200, json{{"opstat", "ok"}, {"response", {{"jobs", jobs}}}}.dump()});
      }
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", listed}}.dump()};
    });
    backend.emplace(env.make());
  }
  CannedResponse answer(const Intent& i) {
    return {200, json{{"id", i.id}, {"object", "payment_intent"}, {"client_secret", i.id + "_secret"},
                      {"status", i.status}, {"amount", i.amount}, {"currency", i.currency}}.dump()};
  }
  // Each request the translation service got, against its documented interface:
  // signed with the team's keys, at a path it has, with nothing it does not read.
  std::vector<std::string> breaches() {
    std::vector<std::string> out;
    for (const auto& q : translation.requests()) {
      const std::string what = q.method + " " + q.path;
      auto fields = formValues(q.method == "GET" ? q.query : q.body);
      if (fields["api_key"] != "public-key" || fields["api_sig"].size() != 40 || fields["ts"].empty())
        out.push_back(what + ": not signed with the team's keys");
      if (q.header("Idempotency-Key")) out.push_back(what + ": a header the service does not document");
      const bool documented =
          (q.method == "POST" && (q.path == "/v2/translate/service/quote" || q.path == "/v2/translate/jobs")) ||
          (q.method == "GET" && q.path.rfind("/v2/translate/job", 0) == 0);
      if (!documented) out.push_back(what + ": not in the service's interface");
      if (q.method == "GET" && q.path == "/v2/translate/jobs" && std::atoi(fields["count"].c_str()) > 200)
        out.push_back(what + ": lists more than 200 jobs");
    }
    return out;
  }
  int ordersAtTheService() {
    std::lock_guard lock(mutex);
    std::set<int> orders;
    for (const auto& j : taken) orders.insert(j.order);
    return static_cast<int>(orders.size());
  }
  Intent* intent(const std::string& id) {
    for (auto& i : intents)
      if (i.id == id) return &i;
    return nullptr;
  }
  // The service's answers to placings, in turn (the last one repeats). An
  // answer with any header stands for one that never reached the backend:
  // the service did not take that order.
  void placeAnswers(std::vector<CannedResponse> answers) {
    std::lock_guard lock(mutex);
    placing = std::move(answers);
    placed = 0;
  }
  std::string authorise(const std::string& order, long cents = 1000, const std::string& currency = "USD") {
    auto r = test::post("/api/v1/authorize_payment",
                        json{{"centAmount", cents}, {"currencyCode", currency}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
    r.headers.emplace_back("Idempotency-Key", order);
    auto answer = backend->handle(r);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.status == 200 ? platform::parseJson(answer.body)["paymentId"].get<std::string>() : std::string();
  }
  // The card holder confirms it at the payment service.
  void confirm(const std::string& id) {
    std::lock_guard lock(mutex);
    intent(id)->status = "requires_capture";
  }
  static std::string jobs(const std::string& project, const std::string& order, int count = 1) {
    json all = json::object();
    for (int n = 1; n <= count; ++n)
      all["job_" + std::to_string(n)] = {{"body_src", "Hello"}, {"lc_src", "en"}, {"lc_tgt", "fr"}, {"tier", "standard"},
                                         {"custom_data", "o1|~|" + project + "|~|" + order + "|~|k" + std::to_string(n) +
                                                             "|~|j1|~|fr|~|other"}};
    return json{{"jobs", all}}.dump();
  }
  BackendResponse place(const std::string& payment, const std::string& uid = "owner", const std::string& order = "ord1",
                        const std::string& project = "p1", int count = 1) {
    const json body{{"projectId", project}, {"orderId", order}, {"paymentId", payment}, {"data", jobs("p1", order, count)}};
    return backend->handle(test::post("/api/human_translation/v1/jobs", body.dump(), uid));
  }
  int placings() {
    int n = 0;
    for (const auto& r : translation.requests()) n += r.method == "POST" && r.path == "/v2/translate/jobs";
    return n;
  }
  std::string holdState(const std::string& id) { return env.store->get("payments/" + id)->at("state").stringValue(); }
  // The placing of the hold began `seconds` earlier than it did.
  void placingBegan(const std::string& id, std::int64_t seconds) {
    std::lock_guard lock(env.store->mutex);
    auto& since = env.store->docs["payments/" + id]["placingSince"];
    since = Value(docdb::Timestamp(since.timestampValue().seconds() - seconds, 0));
  }

  http::test::FakeServer payments, translation;
  test::TestBackend env;
  std::optional<Backend> backend;
  std::mutex mutex;
  std::vector<Intent> intents;
  std::set<std::string> stepKeys;
  int captures = 0, cancels = 0;
  std::vector<CannedResponse> placing;
  std::size_t placed = 0;
  std::vector<TakenJob> taken;
  bool listingFails = false, listsLate = false;
  std::string price = "10.00", priceCurrency = "USD";
};

TEST_F(OrderPlacing, AnOrderHoldsOneAmountHoweverOftenItsAuthorisationIsSent) {
  const std::string first = authorise("ord1");
  EXPECT_EQ(authorise("ord1"), first);
  EXPECT_EQ(intents.size(), 1u);
  EXPECT_EQ(intents[0].amount, 1000);
  // Quoted again at another amount: the old hold is released before the new one.
  const std::string second = authorise("ord1", 1200);
  EXPECT_NE(second, first);
  EXPECT_EQ(intent(first)->status, "canceled");
  EXPECT_EQ(intents.size(), 2u);
  EXPECT_EQ(authorise("ord2"), "pi_3") << "another order holds its own";
}

TEST_F(OrderPlacing, TheAmountIsCapturedOnceTheServiceTakesTheOrderAndARetryChargesNothingMore) {
  const std::string id = authorise("ord1");
  auto r = place(id);
  EXPECT_EQ(r.status, 402) << "not confirmed by the card holder: " << r.body;
  EXPECT_EQ(placings(), 0);
  confirm(id);
  r = place(id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(holdState(id), "captured");
  // The service got the jobs signed with the team's keys, once.
  const auto sent = translation.requests().back();
  const auto form = formValues(sent.body);
  EXPECT_EQ(form.at("api_key"), "public-key");
  EXPECT_EQ(form.at("api_sig").size(), 40u);
  EXPECT_FALSE(sent.header("Idempotency-Key")) << "the service documents no such header";

  // Sent again (a lost answer): the same answer, no second order, no second charge.
  r = place(id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(captures, 1);
  auto again = test::post("/api/v1/authorize_payment",
                          json{{"centAmount", 1000}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
  again.headers.emplace_back("Idempotency-Key", "ord1");
  EXPECT_EQ(backend->handle(again).status, 409) << "a paid order is not held again";
  EXPECT_EQ(backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner")).status, 409);
}

TEST_F(OrderPlacing, TheHoldIsReleasedWhenPlacingFailsOrTheUserGivesUp) {
  // Refused by the service: nothing ordered, the hold released, the service's words passed on.
  placeAnswers({{200, R"({"opstat": "error", "err": {"code": 2700, "msg": "not enough credits"}})"}});
  std::string id = authorise("ord1");
  confirm(id);
  auto r = place(id);
  EXPECT_EQ(platform::parseJson(r.body)["err"]["code"], 2700) << r.body;
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(intent(id)->status, "canceled");
  EXPECT_EQ(place(id).status, 402) << "a released payment places nothing";
  EXPECT_EQ(placings(), 1);

  // Paying again makes a new hold; the service unreachable keeps it for a retry.
  placeAnswers({{500, "Internal Server Error", "text/plain"},
                {200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5502}})"}});
  id = authorise("ord1");
  EXPECT_EQ(id, "pi_2");
  confirm(id);
  r = place(id);
  EXPECT_GE(r.status, 500) << r.body;
  EXPECT_EQ(holdState(id), "authorized");
  EXPECT_EQ(cancels, 1);
  // The user gives up: the hold is released, once, and only by who pays for the organisation.
  EXPECT_EQ(backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "rival")).status, 403);
  for (int i = 0; i < 2; ++i) {
    r = backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner"));
    EXPECT_EQ(r.status, 200) << r.body;
  }
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(captures, 0);
}

TEST_F(OrderPlacing, OnlyWhoMayOrderForTheProjectQuotesOrPlacesAndOnlyItsOwnJobs) {
  translation.on("POST", "/v2/translate/service/quote", {200, R"({"opstat": "ok", "response": {"jobs": {}}})"});
  auto quote = [&](const std::string& uid, const std::string& project, const std::string& jobsOf) {
    const json body{{"projectId", project}, {"data", jobs(jobsOf, "ord1")}};
    return backend->handle(test::post("/api/human_translation/v1/quote", body.dump(), uid));
  };
  auto r = quote("owner", "p1", "p1");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(formValues(translation.lastRequest().body).at("api_key"), "public-key");
  const std::string id = authorise("ord1");
  confirm(id);
  struct Case {
    const char* what;
    std::function<BackendResponse()> call;
    int status;
  };
  const std::vector<Case> refused{
      {"a viewer's quote", [&] { return quote("viewer", "p1", "p1"); }, 403},
      {"another organisation's quote", [&] { return quote("rival", "p1", "p1"); }, 403},
      {"jobs of another project", [&] { return quote("owner", "p1", "p2"); }, 403},
      {"another organisation's order", [&] { return place(id, "rival", "ord1", "p2"); }, 403},
      {"the payment of another order", [&] { return place(id, "owner", "ord2"); }, 403},
      {"a payment the backend never made", [&] { return place("pi_9"); }, 404},
  };
  for (const auto& c : refused) EXPECT_EQ(c.call().status, c.status) << c.what;
  EXPECT_EQ(placings(), 0);
  EXPECT_EQ(captures + cancels, 0);

  env.settings.gengo = {};
  backend.emplace(env.make());
  r = quote("owner", "p1", "p1");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "providerNotConfigured");
  EXPECT_NE(platform::parseJson(r.body)["errorMessage"].get<std::string>().find("no keys"), std::string::npos);
}

TEST_F(OrderPlacing, ASecondPlacingWhileTheFirstRunsWaitsForItAndOrdersNothingMore) {
  placeAnswers({{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})",
                 "application/json", {}, std::chrono::milliseconds(800)}});
  const std::string id = authorise("ord1");
  confirm(id);
  BackendResponse first, second;
  std::thread other([&] { first = place(id); });
  // The second arrives while the service still works on the first.
  for (int i = 0; i < 500 && placings() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(placings(), 1);
  second = place(id);
  other.join();
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(platform::parseJson(second.body)["response"]["order_id"], 5501);
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(ordersAtTheService(), 1);
  EXPECT_EQ(captures, 1);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

TEST_F(OrderPlacing, APlacingWithoutAnAnswerIsLookedUpAtTheServiceBeforeAnythingIsSentAgain) {
  env.settings.providerTimeout = std::chrono::milliseconds(300);
  backend.emplace(env.make());
  const CannedResponse late{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})",
                            "application/json", {}, std::chrono::milliseconds(1500)};
  const CannedResponse lost{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5509}})", "application/json",
                            {{"X-Lost", "1"}}, std::chrono::milliseconds(1500)};
  const CannedResponse prompt{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5502, "credits_used": "10.00", "currency": "USD"}})"};
  struct Case {
    const char* what;
    std::vector<CannedResponse> answers;
    bool listingFails;
    int retried;           // the Retry's status
    int placings, orders;  // jobs requests the service got, orders it holds
    int captures;
    std::string state;
  };
  const std::vector<Case> cases{
      {"taken, answered after the wait: found, not sent again", {late}, false, 200, 1, 1, 1, "captured"},
      {"never taken: not listed, but not sent again before the settling time", {lost, prompt}, false, 409, 1, 0, 0, "placing"},
      {"the service cannot tell: nothing sent, the hold kept", {late}, true, 503, 1, 1, 0, "placing"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex);
      taken.clear();
      listingFails = c.listingFails;
    }
    translation.clearRequests();
    placeAnswers(c.answers);
    const int capturedBefore = captures;
    const std::string order = "ord" + std::to_string(++n);
    const std::string id = authorise(order);
    confirm(id);
    auto r = place(id, "owner", order);
    EXPECT_EQ(r.status, 504) << r.body;
    EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderOutcomeUnknown");
    EXPECT_NE(r.body.find("may already be placed"), std::string::npos) << r.body;
    EXPECT_EQ(holdState(id), "placing");
    r = place(id, "owner", order);
    EXPECT_EQ(r.status, c.retried) << r.body;
    EXPECT_EQ(placings(), c.placings);
    EXPECT_EQ(ordersAtTheService(), c.orders);
    EXPECT_EQ(captures - capturedBefore, c.captures);
    EXPECT_EQ(holdState(id), c.state);
    if (c.retried == 200) {
      EXPECT_EQ(platform::parseJson(r.body)["response"]["job_count"], 1);
    }
    if (c.retried == 409) {
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderBeingConfirmed") << r.body;
      EXPECT_NE(r.body.find("being confirmed"), std::string::npos) << r.body;
      // The service's listing still holds none of its jobs once the settling time has passed: placed then, once.
      placingBegan(id, env.settings.orderSettlingTime.count());
      r = place(id, "owner", order);
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(placings(), 2);
      EXPECT_EQ(ordersAtTheService(), 1);
      EXPECT_EQ(holdState(id), "captured");
    }
    for (const auto& b : breaches()) ADD_FAILURE() << b;
  }

  // Given up after a placing without an answer that the service took: the order stays paid, nothing released.
  {
    std::lock_guard lock(mutex);
    taken.clear();
    listingFails = false;
  }
  placeAnswers({late});
  const std::string id = authorise("ord9");
  confirm(id);
  ASSERT_EQ(place(id, "owner", "ord9").status, 504);
  const int cancelsBefore = cancels;
  const auto r = backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner"));
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_EQ(holdState(id), "captured");
  EXPECT_EQ(cancels, cancelsBefore);
}

// The service takes an order, answers it after the backend's time and lists
// its jobs only a minute later: Retry meanwhile finds nothing and says the
// order is being confirmed; nothing is placed twice, nor the hold released.
TEST_F(OrderPlacing, ARetryWhileTheServiceListsTheOrderLateOrdersNothingTwice) {
  env.settings.providerTimeout = std::chrono::milliseconds(300);
  backend.emplace(env.make());
  placeAnswers({{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})",
                 "application/json", {}, std::chrono::milliseconds(1500)}});
  {
    std::lock_guard lock(mutex);
    listsLate = true;
  }
  const std::string id = authorise("ord1");
  confirm(id);
  EXPECT_EQ(place(id).status, 504);
  for (int i = 0; i < 2; ++i) {
    const auto r = place(id);
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderBeingConfirmed");
    EXPECT_TRUE(http::findHeader(r.headers, "Retry-After"));
  }
  const auto givenUp = backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner"));
  EXPECT_EQ(givenUp.status, 409) << "not released while it may be placed: " << givenUp.body;
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(captures + cancels, 0);
  // Listed now: the order is taken as placed, and paid once.
  {
    std::lock_guard lock(mutex);
    listsLate = false;
  }
  const auto r = place(id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(ordersAtTheService(), 1);
  EXPECT_EQ(captures, 1);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

TEST_F(OrderPlacing, AnOrderIsPlacedOnlyUnderAHoldOfThePriceTheServiceQuotesForItsJobs) {
  struct Case {
    const char* what;
    long cents;
    std::string currency, price;
    int status;
    std::string state;
    int jobs = 1;
  };
  const std::vector<Case> cases{
      {"a hold of one cent", 1, "USD", "10.00", 402, "canceled"},
      {"the right amount in another currency", 1000, "EUR", "10.00", 402, "canceled"},
      {"more than the price rounded up", 1002, "USD", "10.009", 402, "canceled"},
      {"a fraction of a cent less than the price", 1000, "USD", "10.009", 402, "canceled"},
      {"the price, rounded up to the cent", 1001, "USD", "10.009", 200, "captured"},
      {"three jobs at half a cent held as one cent", 1, "USD", "0.005", 402, "canceled", 3},
      {"three jobs at half a cent held as two cents", 2, "USD", "0.005", 200, "captured", 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    {
      std::lock_guard lock(mutex);
      price = c.price;
    }
    const std::string order = "ord" + std::to_string(++n);
    const int before = placings();
    const std::string id = authorise(order, c.cents, c.currency);
    confirm(id);
    const auto r = place(id, "owner", order, "p1", c.jobs);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(holdState(id), c.state) << c.what;
    EXPECT_EQ(placings() - before, c.status == 200 ? 1 : 0) << c.what;
    if (c.status == 402) {
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "paymentDoesNotMatchPrice") << c.what;
    }
  }
  EXPECT_EQ(captures, 2);
  EXPECT_EQ(cancels, 5);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

TEST_F(OrderPlacing, NoEndpointCallsItsProviderOnceItsCallerHasGoneAndATimeOutSaysWhatMayHaveHappened) {
  const std::string id = authorise("ord1");
  confirm(id);
  payments.clearRequests();
  translation.clearRequests();
  const json customer{{"orgId", "o1"}, {"name", "Lab"}};
  const json order{{"projectId", "p1"}, {"orderId", "ord1"}, {"paymentId", id}, {"data", jobs("p1", "ord1")}};
  const json authorisation{{"centAmount", 1000}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}};
  struct Case {
    const char* path;
    json body;
  };
  const std::vector<Case> cases{
      {"/api/stripecustomer/v1", customer},
      {"/api/v1/ephemeralkey", {{"customerId", "cus_1"}}},
      {"/api/v1/authorize_payment", authorisation},
      {"/api/v1/cancel_payment", {{"paymentId", id}}},
      {"/api/human_translation/v1/quote", {{"projectId", "p1"}, {"data", jobs("p1", "ord1")}}},
      {"/api/human_translation/v1/jobs", order},
  };
  for (const auto& c : cases) {
    auto r = test::post(c.path, c.body.dump(), "owner");
    r.headers.emplace_back("Idempotency-Key", "ord2");
    r.callerGone = [] { return true; };
    const auto answer = backend->handle(r);
    EXPECT_EQ(answer.status, 503) << c.path << ": " << answer.body;
    EXPECT_EQ(platform::parseJson(answer.body)["errorCode"], "callerGone") << c.path;
  }
  EXPECT_EQ(payments.requestCount() + translation.requestCount(), 0u) << "nothing sent for a caller who has gone";
  EXPECT_EQ(holdState(id), "authorized");

  // A write the payment service took but did not answer in time may have held the payment: the answer says so.
  env.settings.providerTimeout = std::chrono::milliseconds(200);
  backend.emplace(env.make());
  payments.on("POST", "/v1/payment_intents", {200, R"({"id": "pi_9"})", "application/json", {}, std::chrono::milliseconds(1000)});
  auto again = test::post("/api/v1/authorize_payment", authorisation.dump(), "owner");
  again.headers.emplace_back("Idempotency-Key", "ord3");
  const auto late = backend->handle(again);
  EXPECT_EQ(late.status, 504) << late.body;
  EXPECT_NE(late.body.find("may already be held"), std::string::npos) << late.body;
}

}  // namespace
}  // namespace platform::backend
