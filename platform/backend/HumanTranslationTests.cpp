/*
 * Posts job callbacks to the backend and checks that the stored order changes only as far as the
 * translation service itself bears the call out. The caller's body merely names a job; the backend
 * then asks the fake service about it, compares the answer with the parts in the query, and writes
 * status and text from that answer. The fixture seeds one order and plays the service, and the
 * tests read the order back after calls. The last test covers the limits on how often the service
 * is asked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/tests/BackendTestSupport.h"

namespace platform::backend {
namespace {

using nlohmann::json;

const char* const kAddress =
    "/api/translation_job_callback/v1/gengo";
// These seven values and their order match kJobId, where they are joined by |~|. Change both
// together: a service answer naming ord2 against this query gets 403.
const char* const kQuery = "orgId=o1&projectId=p1&orderId=ord1&keyId=k1&jobId=10001&localeId=de_DE&pluralForm=other";
const char* const kJobId = "o1|~|p1|~|ord1|~|k1|~|10001|~|de_DE|~|other";

class JobCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    env.settings.gengo.publicKey = "public-key";
    env.settings.gengo.privateKey = "private-key";
    env.settings.gengo.url = service.url();
    // Status 4 and the absent translation are the untouched state. Accepted callbacks leave 30 or
    // 22, so any write shows.
    Map job{{"keyId", Value("k1")}, {"localeId", Value("de_DE")}, {"pluralForm", Value("other")},
            {"status", Value(std::int64_t{4})}};
    // The job is filed under 10001, the jobId of the query. The service knows the same job as 77,
    // the number sent in the body.
    env.store->put("orders/ord1",
                   {{"orgId", Value("o1")},
                    {"projectId", Value("p1")},
                    {"translationsByLanguage",
                     Value(Map{{"de_DE", Value(Map{{"langId", Value("de_DE")},
                                                   {"jobInfos", Value(Map{{"10001", Value(job)}})}})}})}});
  }
  // The service's own account of job 77.
  void serviceSays(const std::string& customData, const std::string& status, int httpStatus = 200) {
    // The handler runs later, during the callback, so it captures its values by copy. The body
    // always carries "Hallo Welt", whatever the status.
    service.onRequest("GET", "/v2/translate/job/77", [=](const http::test::RecordedRequest&) {
      json job{{"job_id", "77"}, {"custom_data", customData}, {"status", status}, {"body_tgt", "Hallo Welt"}};
      return http::test::CannedResponse{httpStatus, json{{"opstat", "ok"}, {"response", {{"job", job}}}}.dump()};
    });
  }
  // Builds a new backend for each call, so repeated calls for job 77 are not answered with 429.
  // Settings changed between calls take effect as well.
  BackendResponse call(const std::string& body, const std::string& query = kQuery) {
    BackendRequest r = test::post(kAddress, body, "");
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    r.query = query;
    return env.make().handle(r);
  }
  // The stored job of the order.
  Map storedJob() {
    auto order = env.store->get("orders/ord1");
    return order->at("translationsByLanguage").mapValue().at("de_DE").mapValue().at("jobInfos").mapValue().at("10001").mapValue();
  }

  // Declared before env, so it is destroyed after it and the address held in the settings outlives
  // the backend's environment.
  http::test::FakeServer service;
  test::TestBackend env;
};

TEST_F(JobCallback, AnApprovedJobTheServiceConfirmsIsStoredInItsOrder) {
  serviceSays(kJobId, "approved");
  auto r = call("job=" + std::string("%7B%22job_id%22%3A%2277%22%2C%22status%22%3A%22approved%22%7D"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(storedJob().at("status"), Value(std::int64_t{30}));
  // The posted job holds no text at all, so this can only come from the service's reply.
  EXPECT_EQ(storedJob().at("translation"), Value("Hallo Welt")) << "the service's text, not the caller's";
  // The service was asked with the team's signed keys.
  ASSERT_EQ(service.requestCount(), 1u);
  const auto asked = service.requests().front();
  EXPECT_NE(asked.query.find("api_key=public-key"), std::string::npos);
  EXPECT_NE(asked.query.find("api_sig="), std::string::npos);
  EXPECT_EQ(asked.query.find("private-key"), std::string::npos);
}

TEST_F(JobCallback, NothingTheServiceDoesNotConfirmIsStored) {
  struct Case {
    const char* name;
    std::string customData, status, query, body;
    // serviceStatus is what the fake service answers to the backend; expected is what the backend
    // answers to the caller.
    int serviceStatus, expected;
  };
  const std::string sent = "job=%7B%22job_id%22%3A77%7D";
  // In the p2 case the query and the service agree, so the comparison passes and the 404 comes
  // from the stored order belonging to p1. A service failure, be it 401 or 500, reaches the caller
  // as 502.
  const std::vector<Case> cases = {
      {"another order's job", "o1|~|p1|~|ord2|~|k1|~|10001|~|de_DE|~|other", "approved", kQuery, sent, 200, 403},
      {"no job named", kJobId, "approved", kQuery, "job=%7B%7D", 200, 400},
      {"a job number that is no number", kJobId, "approved", kQuery, "job=%7B%22job_id%22%3A%2277%2F..%22%7D", 200, 400},
      {"an address without its parts", kJobId, "approved", "orgId=o1", sent, 200, 400},
      {"another project's order", "o1|~|p2|~|ord1|~|k1|~|10001|~|de_DE|~|other", "approved",
       "orgId=o1&projectId=p2&orderId=ord1&keyId=k1&jobId=10001&localeId=de_DE&pluralForm=other", sent, 200, 404},
      {"the service refuses the keys", kJobId, "approved", kQuery, sent, 401, 502},
      {"the service is down", kJobId, "approved", kQuery, sent, 500, 502},
  };
  // The order is not reset between cases, so a wrongful write would also fail the cases after it.
  for (const auto& c : cases) {
    serviceSays(c.customData, c.status, c.serviceStatus);
    auto r = call(c.body, c.query);
    EXPECT_EQ(r.status, c.expected) << c.name << ": " << r.body;
    EXPECT_EQ(storedJob().at("status"), Value(std::int64_t{4})) << c.name;
    EXPECT_FALSE(storedJob().count("translation")) << c.name;
  }
  // A job still being worked on is in progress, without a translation.
  serviceSays(kJobId, "reviewable");
  ASSERT_EQ(call(sent).status, 200);
  EXPECT_EQ(storedJob().at("status"), Value(std::int64_t{22}));
  EXPECT_FALSE(storedJob().count("translation"));
  // Without the service's keys nothing can be confirmed.
  env.settings.gengo.privateKey.clear();
  EXPECT_EQ(call(sent).status, 503);
}

// Anyone may call the address: a job nested a hundred thousand arrays deep is
// no job, and the backend is still there for the next call.
TEST_F(JobCallback, ADeeplyNestedJobIsNoJob) {
  serviceSays(kJobId, "approved");
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // Names job 77 in well-formed JSON with 200,000 brackets, so neither a missing number nor broken
  // syntax explains the 400.
  BackendRequest r = test::post(kAddress, R"({"job":{"job_id":"77","notes":)" + deep + "}}", "");
  r.query = kQuery;
  const auto answer = env.make().handle(r);
  EXPECT_EQ(answer.status, 400) << answer.body;
  EXPECT_EQ(service.requestCount(), 0u);
  ASSERT_EQ(call("job=%7B%22job_id%22%3A77%7D").status, 200);
  EXPECT_EQ(storedJob().at("status"), Value(std::int64_t{30}));
}


TEST_F(JobCallback, AJobIsAskedAboutAtMostOnceInAWhile) {
  serviceSays(kJobId, "reviewable");
  // One backend serves the whole test, because the limits must carry over from call to call; the
  // fixture's call() would start afresh.
  auto backend = env.make();
  auto callback = [&](const std::string& number) {
    BackendRequest r = test::post(kAddress, "job=%7B%22job_id%22%3A" + number + "%7D", "");
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    r.query = kQuery;
    return backend.handle(r);
  };
  EXPECT_EQ(callback("77").status, 200);
  for (int i = 0; i < 5; ++i) {
    auto again = callback("77");
    EXPECT_EQ(again.status, 429) << again.body;
    EXPECT_TRUE(http::findHeader(again.headers, "Retry-After"));
  }
  // Six callbacks, one request: the five repeats were turned away before reaching the service.
  EXPECT_EQ(service.requestCount(), 1u) << "one signed request for the flood";
  // Another job is not held up by it.
  EXPECT_NE(callback("78").status, 429);
  EXPECT_EQ(service.requestCount(), 2u);

  // Another number each time, from one address: that address's allowance runs out.
  auto from = [&](const std::string& address, int number) {
    BackendRequest r = test::post(kAddress, "job=%7B%22job_id%22%3A" + std::to_string(number) + "%7D", "");
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    r.query = kQuery;
    r.remoteAddress = address;
    return backend.handle(r);
  };
  service.clearRequests();
  int refused = 0;
  // Every number is new, so the limit per job never applies and only the address's allowance
  // counts. Of 100 calls 60 pass and 40 get 429.
  for (int n = 1000; n < 1100; ++n) refused += from("203.0.113.9", n).status == 429;
  EXPECT_EQ(refused, 40);
  EXPECT_EQ(service.requestCount(), 60u) << "a signed request per allowed call only";
  EXPECT_NE(from("198.51.100.4", 2000).status, 429) << "another address goes on";
}

}  // namespace
}  // namespace platform::backend
