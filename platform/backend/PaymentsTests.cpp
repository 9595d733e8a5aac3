#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/backend/internal/BackendParts.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "testsupport/TestSupport.h"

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

// The providers' client of a backend that waits for them in vain: an answer
// the stand-in marks "X-Answer-Lost" ends as a time-out, as if it never came.
class LosingAnswers final : public http::HttpClient {
 public:
  std::shared_ptr<http::HttpCall> start(http::HttpRequest request, http::ResponseCompletion done) override {
    return inner->start(std::move(request), [done](std::optional<http::HttpResponse> response, std::exception_ptr error) {
      if (response && response->header("X-Answer-Lost"))
        return done(std::nullopt, std::make_exception_ptr(
                                      http::HttpError(http::HttpErrorKind::timeout, "the answer did not come in time")));
      done(std::move(response), error);
    });
  }
  void close() override { inner->close(); }

 private:
  std::shared_ptr<http::HttpClient> inner = std::make_shared<http::HttpClientImpl>();
};

// An order paid for and placed through the backend: the payment service as a
// stand-in that keeps its intents (a repeated idempotency key answers as the
// first), and the translation service that takes or refuses the jobs.
class OrderPlacing : public ::testing::Test {
 protected:
  struct Intent {
    std::string id, key, status = "requires_payment_method";
    long amount = 0;
    std::string currency;
    bool expired = false;  // its authorisation lapses when it is captured
  };
  // A job the translation service took, as its listings show it.
  struct TakenJob {
    std::string number, customData;
    int order = 0;
    std::int64_t ctime = 0;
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
      // Three-decimal currencies to the ten, krónur whole, as the service documents them.
      const bool threeDecimal = made.currency == "kwd" || made.currency == "bhd" || made.currency == "jod" ||
                                made.currency == "omr" || made.currency == "tnd";
      if ((threeDecimal && made.amount % 10) || (made.currency == "isk" && made.amount % 100))
        return CannedResponse{400, R"({"error": {"type": "invalid_request_error", "code": "invalid_charge_amount_no_decimal_compatible", "message": "Invalid amount."}})"};
      if (made.currency == "jpy" && made.amount < 50)
        return CannedResponse{400, R"({"error": {"type": "invalid_request_error", "code": "amount_too_small", "message": "Amount must be at least ¥50 jpy"}})"};
      if (made.amount < 50 && (made.currency == "usd" || made.currency == "eur" || made.currency == "cad"))
        return CannedResponse{400, R"({"error": {"type": "invalid_request_error", "code": "amount_too_small", "message": "Amount must be at least 50 )" + made.currency + R"("}})"};
      intents.push_back(made);
      return answer(made);
    });
    for (int n = 1; n <= 30; ++n) {
      const std::string id = "pi_" + std::to_string(n), path = "/v1/payment_intents/" + id;
      payments.onRequest("GET", path, [this, id](const http::test::RecordedRequest&) { return answer(*intent(id)); });
      for (const char* step : {"capture", "cancel"})
        payments.onRequest("POST", path + "/" + step, [this, id, step](const http::test::RecordedRequest& r) {
          std::lock_guard lock(mutex);
          auto* i = intent(id);
          const std::string key = r.header("Idempotency-Key").value_or("");
          if (auto first = stepAnswers.find(key); first != stepAnswers.end()) return first->second;  // a repeat answers as the first
          const bool capture = std::string(step) == "capture";
          if (capture && captureUnavailable > 0) {
            --captureUnavailable;  // no answer kept: the request did not reach the service's records
            return CannedResponse{503, "Service Unavailable", "text/plain"};
          }
          CannedResponse out;
          if (capture && i->expired) {
            // The card's authorisation lapsed: the service released the intent.
            i->status = "canceled";
            out = CannedResponse{400, R"({"error": {"type": "invalid_request_error", "code": "payment_intent_unexpected_state", "message": "The authorization for this PaymentIntent expired"}})"};
          } else if (i->status != "requires_capture" && !(!capture && i->status == "requires_payment_method")) {
            out = CannedResponse{400, R"({"error": {"type": "invalid_request_error", "message": "This PaymentIntent cannot be changed."}})"};
          } else {
            i->status = capture ? "succeeded" : "canceled";
            ++(capture ? captures : cancels);
            out = answer(*i);
          }
          stepAnswers[key] = out;
          return out;
        });
    }
    placeAnswers({{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})"}});
    // The service as it documents itself: each job priced at `price`; the jobs
    // of an order it answers "ok" to are taken, and listed from then on.
    translation.onRequest("POST", "/v2/translate/service/quote", [this](const http::test::RecordedRequest& r) {
      json jobs = json::object();
      std::unique_lock lock(mutex);
      // Placings that must meet here: each answered once all of them have asked.
      ++quotesAsked;
      quoted.notify_all();
      quoted.wait_for(lock, std::chrono::seconds(20), [this] { return quotesAsked >= quotesTogether; });
      const auto data = platform::parseJson(formValues(r.body)["data"]);
      // Or as its public interface shows it: a list, each price a number, no reference.
      if (!quoteAnswer.empty()) return CannedResponse{200, quoteAnswer};
      json list = json::array();
      for (const auto& [id, job] : data["jobs"].items()) {
        jobs[id] = {{"custom_data", job.value("custom_data", "")}, {"unit_count", 1}, {"credits", price}, {"currency", priceCurrency}};
        list.push_back({{"unit_count", 1}, {"credits", std::stod(price)}, {"eta", 3600}, {"currency", priceCurrency}, {"type", "text"}});
      }
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"jobs", quoteAsList ? list : jobs}}}}.dump()};
    });
    translation.onRequest("POST", "/v2/translate/jobs", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      auto a = placing[std::min(placed++, placing.size() - 1)];
      const auto said = platform::parseJsonOrDiscarded(a.body);
      const bool takes = http::findHeader(a.headers, "X-Lost") == std::nullopt;
      if (said.is_object() && said.value("opstat", "") == "ok" && takes) {
        const int order = said["response"].value("order_id", 0);
        const auto data = platform::parseJson(formValues(r.body)["data"]);
        for (const auto& [id, job] : data["jobs"].items())
          taken.push_back({std::to_string(nextJob++), job.value("custom_data", ""), order, docdb::Timestamp::now().seconds()});
      }
      // Only the mark of an answer that never reaches the backend goes back.
      std::erase_if(a.headers, [](const auto& h) { return h.first == "X-Lost"; });
      return a;
    });
    // The listing: the jobs made after "timestamp_after", oldest first (or
    // newest first), at most "count" of them.
    translation.onRequest("GET", "/v2/translate/jobs", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      if (listingFails) return CannedResponse{503, "Service Unavailable", "text/plain"};
      // A service that stops answering a long listing part way.
      if (listingFailsFrom > 0 && ++listingPages >= listingFailsFrom) return listingFailure;
      json listed = json::array();
      // A service that lists the jobs it took only a while later.
      if (listsLate) return CannedResponse{200, json{{"opstat", "ok"}, {"response", listed}}.dump()};
      auto query = formValues(r.query);
      const std::int64_t after = std::atoll(query["timestamp_after"].c_str());
      const std::size_t count = std::min<std::size_t>(200, std::max(1, std::atoi(query["count"].c_str())));
      std::vector<const TakenJob*> made;
      for (const auto& j : taken)
        if (j.ctime > after) made.push_back(&j);
      std::stable_sort(made.begin(), made.end(), [](const TakenJob* a, const TakenJob* b) { return a->ctime < b->ctime; });
      if (newestFirst) std::reverse(made.begin(), made.end());
      for (std::size_t i = 0; i < made.size() && i < count; ++i)
        listed.push_back({{"job_id", made[i]->number}, {"ctime", made[i]->ctime}});
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", listed}}.dump()};
    });
    translation.onRequest("GET", "/v2/translate/jobs/*", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      json jobs = json::array();
      for (const auto& number : splitNumbers(r.path.substr(std::string("/v2/translate/jobs/").size())))
        if (const TakenJob* j = takenJob(number)) jobs.push_back(serviceJob(*j));
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"jobs", jobs}}}}.dump()};
    });
    translation.onRequest("GET", "/v2/translate/job/*", [this](const http::test::RecordedRequest& r) {
      std::lock_guard lock(mutex);
      const TakenJob* j = takenJob(r.path.substr(std::string("/v2/translate/job/").size()));
      if (!j) return CannedResponse{404, R"({"opstat": "error", "err": {"code": 2350, "msg": "no such job"}})"};
      return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"job", serviceJob(*j)}}}}.dump()};
    });
    backend.emplace(env.make());
  }
  static std::vector<std::string> splitNumbers(const std::string& ids) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at <= ids.size();) {
      const auto comma = std::min(ids.find(',', at), ids.size());
      out.push_back(ids.substr(at, comma - at));
      at = comma + 1;
    }
    return out;
  }
  const TakenJob* takenJob(const std::string& number) {
    for (const auto& j : taken)
      if (j.number == number) return &j;
    return nullptr;
  }
  json serviceJob(const TakenJob& j) {
    return {{"job_id", j.number}, {"custom_data", j.customData}, {"order_id", std::to_string(j.order)},
            {"credits", price}, {"currency", priceCurrency}, {"status", "available"}, {"ctime", j.ctime}};
  }
  // Jobs other organisations placed on the service's account, `secondsAgo` before now, `perSecond` a second.
  void othersPlace(int jobs, std::int64_t secondsAgo, int perSecond = 1) {
    std::lock_guard lock(mutex);
    const std::int64_t now = docdb::Timestamp::now().seconds();
    for (int n = 0; n < jobs; ++n)
      taken.push_back({std::to_string(nextJob++), "o9|~|p9|~|theirs|~|k|~|1|~|fr|~|other", 9000,
                       now - secondsAgo + n / perSecond});
  }
  // The service's answers to placings of `late` (taken) and `lost` (never
  // taken) never reach the backend in its time: its client times them out,
  // whatever the load, and every other answer comes through.
  void serviceAnswersLate() {
    env.http = std::make_shared<LosingAnswers>();
    backend.emplace(env.make());
  }
  static CannedResponse late(int jobs = 1, const std::string& credits = "10.00") {
    return {200,
            json{{"opstat", "ok"}, {"response", {{"job_count", jobs}, {"order_id", 5501}, {"credits_used", credits}, {"currency", "USD"}}}}.dump(),
            "application/json", {{"X-Answer-Lost", "1"}}};
  }
  static CannedResponse lost(int jobs = 1) {
    return {200, json{{"opstat", "ok"}, {"response", {{"job_count", jobs}, {"order_id", 5509}}}}.dump(), "application/json",
            {{"X-Lost", "1"}, {"X-Answer-Lost", "1"}}};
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
    for (const auto& j : taken)
      if (j.customData.rfind("o1|~|", 0) == 0) orders.insert(j.order);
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
  // The order's record as the program stores it: its French job "j1" of the key "k1".
  void storeOrder(const std::string& order) {
    env.store->put("orders/" + order,
                   {{"orgId", Value("o1")},
                    {"projectId", Value("p1")},
                    {"translationsByLanguage",
                     Value(Map{{"fr", Value(Map{{"jobInfos", Value(Map{{"j1", Value(Map{{"keyId", Value("k1")},
                                                                                          {"localeId", Value("fr")},
                                                                                          {"pluralForm", Value("other")}})}})}})}})}});
  }
  std::string holdState(const std::string& id) { return env.store->get("payments/" + id)->at("state").stringValue(); }
  // Every earlier order's jobs delivered: their keys may be ordered again.
  void keysDelivered() {
    std::lock_guard lock(env.store->mutex);
    std::erase_if(env.store->docs, [](const auto& d) { return d.first.rfind("orderClaims/", 0) == 0 || d.first.rfind("orders/", 0) == 0; });
  }
  // The placing of the hold began `seconds` earlier than it did.
  void placingBegan(const std::string& id, std::int64_t seconds) {
    std::lock_guard lock(env.store->mutex);
    auto& hold = env.store->docs["payments/" + id];
    auto since = hold.find("placingSince");
    // A hold never sent has no placing to move.
    if (since == hold.end() || since->second.type() != Value::Type::Timestamp)
      return ADD_FAILURE() << "the hold " << id << " was never being placed";
    since->second = Value(docdb::Timestamp(since->second.timestampValue().seconds() - seconds, 0));
  }

  http::test::FakeServer payments, translation;
  test::TestBackend env;
  std::optional<Backend> backend;
  std::mutex mutex;
  std::condition_variable quoted;
  int quotesAsked = 0, quotesTogether = 0;
  std::vector<Intent> intents;
  std::map<std::string, CannedResponse> stepAnswers;
  int captures = 0, cancels = 0, captureUnavailable = 0;
  std::vector<CannedResponse> placing;
  std::size_t placed = 0;
  std::vector<TakenJob> taken;
  long nextJob = 8000;  // the service's job numbers, never given twice
  bool listingFails = false, listsLate = false, quoteAsList = false, newestFirst = false;
  int listingFailsFrom = 0, listingPages = 0;  // the listing's page (from 1) from which it fails, and the pages asked
  CannedResponse listingFailure{503, "Service Unavailable", "text/plain"};
  std::string quoteAnswer;  // the service's whole answer to a quote, when set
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

// Two orders of the same keys and languages: whichever places them first
// holds them, the other is refused before anything goes to the service, its
// hold released and the keys and the order that holds them named.
TEST_F(OrderPlacing, KeysAnotherLiveOrderHoldsAreRefusedWithTheHoldReleased) {
  env.store->put("projects/p1/translationKeys/k1", {{"key", Value("welcome_title")}});
  auto refusedAsTaken = [&](const BackendResponse& r, const std::string& holder, const std::string& what) {
    EXPECT_EQ(r.status, 409) << what << ": " << r.body;
    const auto body = platform::parseJsonOrDiscarded(r.body);
    EXPECT_EQ(body.value("errorCode", ""), "keysAlreadyOrdered") << what << ": " << r.body;
    const std::string said = body.value("errorMessage", "");
    EXPECT_NE(said.find("\"welcome_title\" in fr"), std::string::npos) << what << ": " << said;
    EXPECT_NE(said.find("the order " + holder), std::string::npos) << what << ": " << said;
  };
  const std::string first = authorise("ord1", 2000);
  confirm(first);
  ASSERT_EQ(place(first, "owner", "ord1", "p1", 2).status, 200);

  // One after the other, by the program or by a member's token naming a new order: refused, released.
  const std::string second = authorise("ord2", 1000);
  confirm(second);
  const int quotes = quotesAsked;
  const auto r = place(second, "owner", "ord2");
  refusedAsTaken(r, "ord1", "a second order of a key");
  EXPECT_NE(r.body.find("The payment was released"), std::string::npos) << r.body;
  EXPECT_EQ(intent(second)->status, "canceled");
  EXPECT_EQ(quotesAsked, quotes) << "refused before the service is asked";
  // Its quote says so too, before any hold.
  const json quote{{"projectId", "p1"}, {"data", jobs("p1", "ord3")}};
  refusedAsTaken(backend->handle(test::post("/api/human_translation/v1/quote", quote.dump(), "owner")), "ord1", "a quote");
  EXPECT_EQ(quotesAsked, quotes);

  // An order the program stored before such records were kept holds its keys as well.
  {
    std::lock_guard lock(env.store->mutex);
    std::erase_if(env.store->docs, [](const auto& d) { return d.first.rfind("orderClaims/", 0) == 0; });
  }
  storeOrder("old");
  env.store->commit({{"orders/old", Map{{"confirmationCode", Value("QX7")}}, true}});
  const std::string third = authorise("ord4", 1000);
  confirm(third);
  refusedAsTaken(place(third, "owner", "ord4"), "QX7 (old)", "keys of a stored order");
  EXPECT_EQ(intent(third)->status, "canceled");
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(captures, 1);

  // Keys whose order the service refused, or whose jobs it delivered, may be ordered again.
  keysDelivered();
  placeAnswers({{200, R"({"opstat": "error", "err": {"code": 2700, "msg": "not enough credits"}})"},
                {200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5502}})"}});
  const std::string refused = authorise("ord5", 1000);
  confirm(refused);
  place(refused, "owner", "ord5");
  EXPECT_EQ(intent(refused)->status, "canceled");
  const std::string again = authorise("ord6", 1000);
  confirm(again);
  EXPECT_EQ(place(again, "owner", "ord6").status, 200);
  EXPECT_EQ(captures, 2);
  // An order the service never confirmed lets its keys go, as its owner is told they may be ordered again.
  {
    std::lock_guard lock(env.store->mutex);
    env.store->docs["payments/" + again]["state"] = Value(std::string("unconfirmed"));
  }
  const std::string after = authorise("ord7", 1000);
  confirm(after);
  EXPECT_EQ(place(after, "owner", "ord7").status, 200);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

TEST_F(OrderPlacing, TwoPlacingsOfTheSameKeysAtOnceOrderThemOnce) {
  // Both have their quote before either places: only the one step that
  // claims the keys can tell them apart.
  quotesTogether = 2;
  const std::string a = authorise("ord1"), b = authorise("ord2");
  confirm(a);
  confirm(b);
  BackendResponse first, second;
  std::thread other([&] { first = place(a, "owner", "ord1"); });
  second = place(b, "owner", "ord2");
  other.join();
  EXPECT_EQ(quotesAsked, 2) << "both went as far as the quote";
  const auto& won = first.status == 200 ? first : second;
  const auto& lost = first.status == 200 ? second : first;
  EXPECT_EQ(won.status, 200) << won.body;
  EXPECT_EQ(lost.status, 409) << lost.body;
  EXPECT_EQ(platform::parseJsonOrDiscarded(lost.body).value("errorCode", ""), "keysAlreadyOrdered") << lost.body;
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(ordersAtTheService(), 1);
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(intent(first.status == 200 ? b : a)->status, "canceled");
}

// The service gives no price after the hold: the hold is released before the answer, which says so.
TEST_F(OrderPlacing, ARefusedQuoteAtPlacingReleasesTheHoldFirst) {
  const std::vector<std::pair<const char*, CannedResponse>> cases{
      {"no price", {200, R"({"opstat": "error", "err": {"code": 1100, "msg": "no"}})"}},
      {"a price for fewer jobs", {200, R"({"opstat": "ok", "response": {"jobs": {}}})"}},
      {"unreachable", {503, "Service Unavailable", "text/plain"}},
  };
  int n = 0;
  for (const auto& [what, answer] : cases) {
    translation.on("POST", "/v2/translate/service/quote", answer);
    const std::string order = "ord" + std::to_string(++n);
    const std::string id = authorise(order);
    confirm(id);
    const auto r = place(id, "owner", order);
    EXPECT_EQ(r.status, 402) << what << ": " << r.body;
    EXPECT_NE(r.body.find("the payment was released"), std::string::npos) << what << ": " << r.body;
    EXPECT_EQ(intent(id)->status, "canceled") << what;
    EXPECT_EQ(holdState(id), "canceled") << what;
  }
  EXPECT_EQ(placings(), 0);
  EXPECT_EQ(cancels, 3);
}

TEST_F(OrderPlacing, APlacingWithoutAnAnswerIsLookedUpAtTheServiceBeforeAnythingIsSentAgain) {
  serviceAnswersLate();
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
      {"taken, answered after the wait: found, not sent again", {late()}, false, 200, 1, 1, 1, "captured"},
      {"never taken: not listed, but not sent again before the settling time", {lost(), prompt}, false, 409, 1, 0, 0, "placing"},
      {"the service cannot tell: nothing sent, the hold kept", {late()}, true, 503, 1, 1, 0, "placing"},
  };
  int n = 0;
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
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
      // Past the settling time the listing still holds none of its jobs: never
      // sent again nor released, and the owner is told whom to ask, about what.
      placingBegan(id, env.settings.orderSettlingTime.count());
      const int cancelsBefore = cancels;
      for (const char* path : {"/api/human_translation/v1/jobs", "/api/v1/cancel_payment"}) {
        r = std::string(path) == "/api/v1/cancel_payment"
                ? backend->handle(test::post(path, json{{"paymentId", id}}.dump(), "owner"))
                : place(id, "owner", order);
        EXPECT_EQ(r.status, 409) << path << ": " << r.body;
        EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderUnconfirmed") << path;
        EXPECT_NE(r.body.find("Ask the service whether it holds the order with the reference \\\"" + order + "\\\""),
                  std::string::npos) << r.body;
      }
      EXPECT_EQ(placings(), 1);
      EXPECT_EQ(ordersAtTheService(), 0);
      EXPECT_EQ(holdState(id), "unconfirmed");
      EXPECT_EQ(cancels, cancelsBefore);
      EXPECT_EQ(backend->handle([&] {
                  auto a = test::post("/api/v1/authorize_payment",
                                      json{{"centAmount", 1000}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
                  a.headers.emplace_back("Idempotency-Key", order);
                  return a;
                }()).status,
                409) << "no second hold while the first may be used";
    }
    for (const auto& b : breaches()) ADD_FAILURE() << b;
  }

  // Given up after a placing without an answer that the service took: the order stays paid, nothing released.
  {
    std::lock_guard lock(mutex);
    taken.clear();
    listingFails = false;
  }
  keysDelivered();
  placeAnswers({late()});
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
  serviceAnswersLate();
  placeAnswers({late()});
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

// The service took the order but lists it neither in time nor after: it stays
// unconfirmed, never placed twice nor released, until the service reports on
// one of its jobs, which settles it and takes its payment once.
TEST_F(OrderPlacing, AnOrderTheServiceNeverListsStaysUnconfirmedUntilAJobCallbackNamesIt) {
  serviceAnswersLate();
  placeAnswers({late()});
  {
    std::lock_guard lock(mutex);
    listsLate = true;
  }
  storeOrder("ord1");
  const std::string id = authorise("ord1");
  confirm(id);
  ASSERT_EQ(place(id).status, 504);
  placingBegan(id, env.settings.orderSettlingTime.count() + 3600);
  auto r = place(id);
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderUnconfirmed");
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(holdState(id), "unconfirmed");

  // The service reports on the order's job: the order is settled and paid, once.
  std::string number;
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(taken.size(), 1u);
    number = taken[0].number;
  }
  BackendRequest callback = test::post("/api/translation_job_callback/v1/gengo", "job=%7B%22job_id%22%3A%22" + number + "%22%7D", "");
  callback.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  callback.query = "orgId=o1&projectId=p1&orderId=ord1&keyId=k1&jobId=j1&localeId=fr&pluralForm=other";
  ASSERT_EQ(backend->handle(callback).status, 200);
  EXPECT_EQ(holdState(id), "captured");
  EXPECT_EQ(captures, 1);
  r = place(id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
  EXPECT_EQ(platform::parseJson(r.body)["response"]["credits_used"], "10.00");
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(captures + cancels, 1);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

// An order of hundreds of jobs whose placing got no answer, on an account
// where others placed many jobs around it: the listing is read page by page
// until the order's own jobs turn up, or read whole, or too long to read.
TEST_F(OrderPlacing, AnOrderOfHundredsOfJobsIsLookedUpPageByPageAndRetriedOrReleased) {
  serviceAnswersLate();
  const CannedResponse taken250 = late(250, "2500.00"), lost250 = lost(250);
  struct Case {
    const char* what;
    CannedResponse answer;
    int before, perSecond;  // others' jobs in the minutes before it, so many a second
    bool release;           // given up instead of retried
    int status;
    std::string code, state;
  };
  const std::vector<Case> cases{
      {"taken, 450 others before it: retried", taken250, 450, 3, false, 200, "", "captured"},
      {"taken, 450 others before it: released", taken250, 450, 3, true, 409, "orderAlreadyPaid", "captured"},
      {"never taken, 450 others: not sent again", lost250, 450, 3, false, 409, "orderUnconfirmed", "unconfirmed"},
      {"never taken, 450 others: not released", lost250, 450, 3, true, 409, "orderUnconfirmed", "unconfirmed"},
      // Past the settling time what cannot be read is no proof either way: unconfirmed, never sent again.
      {"more jobs before it than a request reads", taken250, 4200, 20, false, 409, "orderUnconfirmed", "unconfirmed"},
      {"more jobs of one second before it than a page shows: read past", taken250, 250, 250, true, 409,
       "orderAlreadyPaid", "captured"},
  };
  int n = 0;
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex);
      taken.clear();
    }
    othersPlace(c.before, 200, c.perSecond);
    translation.clearRequests();
    placeAnswers({c.answer});
    const int capturedBefore = captures, cancelsBefore = cancels;
    const std::string order = "ord" + std::to_string(++n);
    const std::string id = authorise(order, 250000);
    confirm(id);
    auto r = place(id, "owner", order, "p1", 250);
    ASSERT_EQ(r.status, 504) << r.body;
    ASSERT_EQ(platform::parseJson(r.body)["errorCode"], "orderOutcomeUnknown") << "sent, its answer lost: " << r.body;
    // Others go on placing jobs after it.
    othersPlace(300, -1, 30);
    placingBegan(id, env.settings.orderSettlingTime.count());
    r = c.release ? backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner"))
                  : place(id, "owner", order, "p1", 250);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (!c.code.empty()) {
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], c.code) << r.body;
    }
    if (c.status == 200) {
      EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
      EXPECT_EQ(platform::parseJson(r.body)["response"]["credits_used"], "2500.00");
      EXPECT_EQ(platform::parseJson(r.body)["response"]["job_count"], 250) << "all the jobs sent, not one page's";
    }
    if (c.code == "orderUnconfirmed") {
      EXPECT_NE(r.body.find("the reference \\\"" + order + "\\\""), std::string::npos) << r.body;
    }
    EXPECT_EQ(placings(), 1);
    EXPECT_EQ(captures - capturedBefore, c.state == "captured" ? 1 : 0);
    EXPECT_EQ(cancels, cancelsBefore);
    EXPECT_EQ(holdState(id), c.state);
    for (const auto& b : breaches()) ADD_FAILURE() << b;
  }
}

// The listing fails from its third page on (the service asks for a wait, or
// breaks): within the settling time Retry and release say so with the
// service's wait, after it the order is unconfirmed with its reference, as
// one the listing does not show; once the listing answers again the order is
// found and paid once. Nothing is placed twice nor released.
TEST_F(OrderPlacing, AnOrderWhoseListingKeepsFailingIsUnconfirmedWithItsReferenceAfterTheSettlingTime) {
  serviceAnswersLate();
  struct Case {
    const char* what;
    CannedResponse failure;
    std::optional<std::string> retryAfter;  // passed on within the settling time
  };
  const std::vector<Case> cases{
      {"429 with a wait of a minute", {429, R"({"opstat": "error"})", "application/json", {{"Retry-After", "60"}}}, "60"},
      {"503 with a wait of a minute", {503, "Service Unavailable", "text/plain", {{"Retry-After", "60"}}}, "60"},
      {"500", {500, "Internal Server Error", "text/plain"}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex);
      taken.clear();
      listingFailsFrom = 0;
    }
    othersPlace(450, 200, 3);
    translation.clearRequests();
    placeAnswers({late()});
    const int capturedBefore = captures, cancelsBefore = cancels;
    const std::string order = "ord" + std::to_string(++n);
    const std::string id = authorise(order);
    confirm(id);
    ASSERT_EQ(place(id, "owner", order).status, 504);
    {
      std::lock_guard lock(mutex);
      listingFailsFrom = 3;
      listingPages = 0;
      listingFailure = c.failure;
    }
    // Retry, then release, each reading the listing from its first page.
    auto both = [&] {
      std::vector<BackendResponse> out;
      for (const bool retry : {true, false}) {
        {
          std::lock_guard lock(mutex);
          listingPages = 0;
        }
        out.push_back(retry ? place(id, "owner", order)
                            : backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner")));
      }
      return out;
    };
    for (const auto& r : both()) {
      EXPECT_EQ(r.status, 503) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderOutcomeUnknown") << r.body;
      EXPECT_EQ(http::findHeader(r.headers, "Retry-After"), c.retryAfter);
      // The text names the wait asked for, not only the header.
      const std::string said = platform::parseJson(r.body)["errorMessage"];
      EXPECT_NE(said.find(c.retryAfter ? "try again in " + *c.retryAfter + " seconds" : "try again later"), std::string::npos) << said;
    }
    EXPECT_EQ(holdState(id), "placing");
    placingBegan(id, env.settings.orderSettlingTime.count());
    for (const auto& r : both()) {
      EXPECT_EQ(r.status, 409) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderUnconfirmed") << r.body;
      EXPECT_NE(r.body.find("the reference \\\"" + order + "\\\""), std::string::npos) << r.body;
      EXPECT_NE(r.body.find("could not be read"), std::string::npos) << r.body;
    }
    {
      std::lock_guard lock(mutex);
      EXPECT_GE(listingPages, 3) << "the first two pages were read";
    }
    EXPECT_EQ(holdState(id), "unconfirmed");
    EXPECT_EQ(placings(), 1);
    EXPECT_EQ(captures - capturedBefore, 0);
    // The listing answers again: found, paid once, never sent again.
    {
      std::lock_guard lock(mutex);
      listingFailsFrom = 0;
    }
    const auto r = place(id, "owner", order);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(holdState(id), "captured");
    EXPECT_EQ(placings(), 1);
    EXPECT_EQ(captures - capturedBefore, 1);
    EXPECT_EQ(cancels, cancelsBefore);
    for (const auto& b : breaches()) ADD_FAILURE() << b;
  }
}

// A placing without an answer, whatever others place around it and whichever
// way the service sorts its listing, is settled within the settling time:
// found and captured, or unconfirmed by its reference until a job callback
// names it; never placed twice nor released.
TEST_F(OrderPlacing, ATimedOutOrderIsSettledWhateverOthersPlaceAndHoweverTheListingIsSorted) {
  serviceAnswersLate();
  env.settings.orderSettlingTime = std::chrono::seconds(600);
  backend.emplace(env.make());
  enum class Others { oneSecondBefore, teamsOwnBurstBefore, justAfter, inItsOwnSecond };
  struct Case {
    const char* what;
    Others others;
    int count;
    bool newestFirst, release;
    std::string state;  // once the settling time is over
  };
  const std::vector<Case> cases{
      {"250 of others' jobs in one second before it", Others::oneSecondBefore, 250, false, false, "captured"},
      {"the team's own 250-job order a minute before", Others::teamsOwnBurstBefore, 250, false, true, "captured"},
      {"listed newest first, 150 others after it", Others::justAfter, 150, true, false, "captured"},
      {"listed newest first, 210 others after it", Others::justAfter, 210, true, false, "unconfirmed"},
      {"listed newest first, 210 others after it, given up", Others::justAfter, 210, true, true, "unconfirmed"},
      {"250 of others' jobs in its own second ahead of its own", Others::inItsOwnSecond, 250, false, false, "unconfirmed"},
  };
  int n = 0;
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    SCOPED_TRACE(c.what);
    const std::string order = "burst" + std::to_string(++n);
    {
      std::lock_guard lock(mutex);
      taken.clear();
      newestFirst = c.newestFirst;
    }
    if (c.others == Others::oneSecondBefore) othersPlace(c.count, 100, c.count);
    if (c.others == Others::teamsOwnBurstBefore) {
      std::lock_guard lock(mutex);
      const std::int64_t minuteAgo = docdb::Timestamp::now().seconds() - 60;
      for (int j = 0; j < c.count; ++j)
        taken.push_back({std::to_string(nextJob++),
                         "o1|~|p1|~|earlier|~|k" + std::to_string(j) + "|~|j1|~|fr|~|other", 5400, minuteAgo});
    }
    storeOrder(order);
    translation.clearRequests();
    placeAnswers({late(3, "30.00")});
    const int capturedBefore = captures, cancelsBefore = cancels;
    const std::string id = authorise(order, 3000);
    confirm(id);
    ASSERT_EQ(place(id, "owner", order, "p1", 3).status, 504);
    std::string number;  // the order's first job at the service
    {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(taken.empty());
      const TakenJob ours = taken.back();
      for (const auto& j : taken)
        if (j.customData.find("|~|" + order + "|~|k1|~|") != std::string::npos) number = j.number;
      if (c.others == Others::inItsOwnSecond) {
        // Listed before its own, in the very second the service made them.
        std::vector<TakenJob> theirs;
        for (int j = 0; j < c.count; ++j)
          theirs.push_back({std::to_string(nextJob++), "o9|~|p9|~|theirs|~|k|~|1|~|fr|~|other", 9000, ours.ctime});
        taken.insert(taken.begin(), theirs.begin(), theirs.end());
      }
    }
    ASSERT_FALSE(number.empty());
    if (c.others == Others::justAfter) othersPlace(c.count, -1, 30);

    // Within the settling time: being confirmed, or found.
    auto r = place(id, "owner", order, "p1", 3);
    if (c.state == "captured") {
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["response"]["job_count"], 3);
    } else {
      EXPECT_EQ(r.status, 409) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderBeingConfirmed") << r.body;
    }
    // Past it: a defined state for Retry and release alike.
    placingBegan(id, env.settings.orderSettlingTime.count());
    r = c.release ? backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", id}}.dump(), "owner"))
                  : place(id, "owner", order, "p1", 3);
    EXPECT_EQ(holdState(id), c.state);
    if (c.state == "captured") {
      EXPECT_EQ(r.status, c.release ? 409 : 200) << r.body;
      EXPECT_EQ(captures - capturedBefore, 1);
    } else {
      EXPECT_EQ(r.status, 409) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderUnconfirmed") << r.body;
      EXPECT_NE(r.body.find("the reference \\\"" + order + "\\\""), std::string::npos) << r.body;
      EXPECT_EQ(captures, capturedBefore);
      // The service reports on one of its jobs: settled, and paid once.
      BackendRequest callback =
          test::post("/api/translation_job_callback/v1/gengo", "job=%7B%22job_id%22%3A%22" + number + "%22%7D", "");
      callback.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
      callback.query = "orgId=o1&projectId=p1&orderId=" + order + "&keyId=k1&jobId=j1&localeId=fr&pluralForm=other";
      const auto called = backend->handle(callback);
      EXPECT_EQ(called.status, 200) << called.body;
      EXPECT_EQ(holdState(id), "captured");
      r = place(id, "owner", order, "p1", 3);
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(platform::parseJson(r.body)["response"]["job_count"], 3);
      EXPECT_EQ(captures - capturedBefore, 1);
    }
    EXPECT_EQ(placings(), 1) << "never placed twice";
    EXPECT_EQ(cancels, cancelsBefore);
    for (const auto& b : breaches()) ADD_FAILURE() << b;
  }
}

// The service took the order, then the payment service refused its capture:
// the order is placed and unpaid, said so, and a new payment of its amount
// pays it, once, without placing it again.
TEST_F(OrderPlacing, ACaptureRefusedAfterPlacingLeavesTheOrderUnpaidUntilANewPaymentOfItsAmountPaysIt) {
  const std::string first = authorise("ord1");
  confirm(first);
  {
    std::lock_guard lock(mutex);
    intent(first)->expired = true;
  }
  auto r = place(first);
  EXPECT_EQ(r.status, 402) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "orderPlacedUnpaid");
  const std::string said = platform::parseJson(r.body)["errorMessage"];
  EXPECT_NE(said.find("placed and unpaid"), std::string::npos) << said;
  EXPECT_NE(said.find("The authorization for this PaymentIntent expired"), std::string::npos) << said;
  EXPECT_NE(said.find("Pay 10.00 USD"), std::string::npos) << said;
  EXPECT_EQ(holdState(first), "unpaid");
  // Retry, release and another amount: nothing placed again, nothing called paid.
  auto authorisation = [&](long cents) {
    auto a = test::post("/api/v1/authorize_payment",
                        json{{"centAmount", cents}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
    a.headers.emplace_back("Idempotency-Key", "ord1");
    return backend->handle(a);
  };
  for (const auto& refused : {place(first), backend->handle(test::post("/api/v1/cancel_payment", json{{"paymentId", first}}.dump(), "owner")),
                              authorisation(1200)}) {
    EXPECT_EQ(platform::parseJson(refused.body)["errorCode"], "orderPlacedUnpaid") << refused.body;
    EXPECT_EQ(refused.body.find("paid already"), std::string::npos) << refused.body;
  }
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(captures, 0);

  // A new authorisation of the same amount pays it; the payment service is
  // down once while it is taken, which Retry finishes.
  const std::string second = authorise("ord1");
  ASSERT_NE(second, first);
  confirm(second);
  {
    std::lock_guard lock(mutex);
    captureUnavailable = 100;
  }
  r = place(second);
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "paymentNotTakenYet") << r.body;
  EXPECT_EQ(holdState(second), "placed");
  {
    std::lock_guard lock(mutex);
    captureUnavailable = 0;
  }
  r = place(second);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["response"]["order_id"], 5501);
  EXPECT_EQ(holdState(second), "captured");
  EXPECT_EQ(place(first).status, 200) << "the first payment's Retry sees the order paid";
  EXPECT_EQ(authorisation(1000).status, 409);
  EXPECT_EQ(platform::parseJson(authorisation(1000).body)["errorCode"], "orderAlreadyPaid");
  EXPECT_EQ(placings(), 1);
  EXPECT_EQ(ordersAtTheService(), 1);
  EXPECT_EQ(captures, 1);
  for (const auto& b : breaches()) ADD_FAILURE() << b;
}

// Below the payment service's least charge the backend refuses the
// authorisation by name, before the payment service is asked.
TEST_F(OrderPlacing, AnAmountBelowThePaymentServicesLeastChargeIsRefusedByName) {
  struct Case {
    long units;  // of the currency's smallest unit
    const char* currency;
    int status;
    const char* code = "amountBelowMinimumCharge";
  };
  int n = 0;
  const char* const inSteps = "invalidRequest";
  for (const auto& c : std::vector<Case>{{2, "USD", 400}, {49, "EUR", 400}, {50, "CAD", 200}, {29, "GBP", 400}, {30, "GBP", 200},
                                         {49, "JPY", 400}, {50, "JPY", 200}, {500, "ISK", 200}, {5, "ISK", 400, inSteps},
                                         {5120, "KWD", 200}, {5124, "KWD", 400, inSteps}}) {
    payments.clearRequests();
    auto a = test::post("/api/v1/authorize_payment",
                        json{{"centAmount", c.units}, {"currencyCode", c.currency}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
    a.headers.emplace_back("Idempotency-Key", "ord" + std::to_string(++n));
    const auto r = backend->handle(a);
    EXPECT_EQ(r.status, c.status) << c.units << " " << c.currency << ": " << r.body;
    if (c.status == 400) {
      EXPECT_EQ(platform::parseJson(r.body)["errorCode"], c.code) << r.body;
      EXPECT_EQ(payments.requestCount(), 0u);
    }
  }
  // Yen are charged whole: a true 3 yen is said as such.
  auto yen = test::post("/api/v1/authorize_payment",
                        json{{"centAmount", 3}, {"currencyCode", "JPY"}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
  yen.headers.emplace_back("Idempotency-Key", "ord-yen");
  EXPECT_EQ(platform::parseJson(backend->handle(yen).body)["errorMessage"],
            "the payment service charges no less than 50 JPY, and the order comes to 3 JPY; add keys or languages to "
            "the order to reach it");
  // A 3-job order at half a cent a job comes to 2 cents.
  {
    std::lock_guard lock(mutex);
    price = "0.005";
  }
  auto a = test::post("/api/v1/authorize_payment",
                      json{{"centAmount", 2}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}.dump(), "owner");
  a.headers.emplace_back("Idempotency-Key", "ord-small");
  const auto r = backend->handle(a);
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["errorMessage"],
            "the payment service charges no less than 0.50 USD, and the order comes to 0.02 USD; add keys or languages "
            "to the order to reach it");
}

TEST_F(OrderPlacing, AnOrderIsPlacedOnlyUnderAHoldOfThePriceTheServiceQuotesForItsJobs) {
  struct Case {
    const char* what;
    long cents;
    std::string currency, price;
    int status;
    std::string state;
    int jobs = 1;
    bool listed = false;  // the quote as a list, prices as numbers, no references
    std::string quotedIn = "";  // the price's currency when not the hold's
  };
  const std::vector<Case> cases{
      {"a hold of sixty cents", 60, "USD", "10.00", 402, "canceled"},
      // Each currency in its smallest unit: yen whole, dinars in thousandths to the ten, krónur whole.
      {"three jobs at 100 yen held as 300 yen", 300, "JPY", "100", 200, "captured", 3},
      {"three jobs at 100 yen held as if yen had cents", 30000, "JPY", "100", 402, "canceled", 3},
      {"three jobs at 1.234 dinars held as 3.710", 3710, "KWD", "1.234", 200, "captured", 3},
      {"three jobs at 1.234 dinars held as 3.700", 3700, "KWD", "1.234", 402, "canceled", 3},
      {"three jobs at 150.5 krónur held as 452", 45200, "ISK", "150.5", 200, "captured", 3},
      {"the right amount in another currency", 1000, "EUR", "10.00", 402, "canceled", 1, false, "USD"},
      {"more than the price rounded up", 1002, "USD", "10.009", 402, "canceled"},
      {"a fraction of a cent less than the price", 1000, "USD", "10.009", 402, "canceled"},
      {"the price, rounded up to the cent", 1001, "USD", "10.009", 200, "captured"},
      {"three jobs at 17.5 cents held as 52 cents", 52, "USD", "0.175", 402, "canceled", 3},
      {"three jobs at 17.5 cents held as 53 cents", 53, "USD", "0.175", 200, "captured", 3},
      {"the service's quote as a list, held as 53 cents", 53, "USD", "0.175", 200, "captured", 3, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    keysDelivered();  // each case orders the same keys anew
    {
      std::lock_guard lock(mutex);
      price = c.price;
      priceCurrency = c.quotedIn.empty() ? c.currency : c.quotedIn;
      quoteAsList = c.listed;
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
  EXPECT_EQ(captures, 6);
  EXPECT_EQ(cancels, 7);

  // The texts say each amount in its currency's units.
  struct Said {
    long units;
    const char* currency;
    const char* price;
    std::string text;
  };
  for (const auto& c : std::vector<Said>{{30000, "JPY", "100", "holds 30000 JPY but the service prices its jobs at 300 JPY"},
                                         {3700, "KWD", "1.234", "holds 3.700 KWD but the service prices its jobs at 3.710 KWD"}}) {
    keysDelivered();
    {
      std::lock_guard lock(mutex);
      price = c.price;
      priceCurrency = c.currency;
      quoteAsList = false;
    }
    const std::string order = "said" + std::to_string(++n);
    const std::string id = authorise(order, c.units, c.currency);
    confirm(id);
    const auto r = place(id, "owner", order, "p1", 3);
    EXPECT_NE(r.body.find(c.text), std::string::npos) << r.body;
  }

  // The service's documentation's own example of a quote, as the program's tests read it too.
  {
    std::lock_guard lock(mutex);
    quoteAnswer = tavrine::test::readFixture("platform/backend/testdata/human-translation-quote.json");
  }
  keysDelivered();
  const std::string id = authorise("documented", 1700);
  confirm(id);
  const auto r = place(id, "owner", "documented", "p1", 2);
  EXPECT_EQ(r.status, 200) << "16.20 and 0.80 USD, held as 17.00: " << r.body;
  EXPECT_EQ(holdState(id), "captured");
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
