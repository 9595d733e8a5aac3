#include <gtest/gtest.h>

#include <future>

#include "platform/backend/InProcessBackendClient.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/http/HttpError.h"

namespace platform::backend {
namespace {

TEST(InProcessBackendClient, HandsEmbeddedRequestsToTheBackendAndTheRestToTheNetwork) {
  http::test::FakeServer elsewhere;
  elsewhere.on("GET", "/x", {200, "network"});
  test::TestBackend env;
  auto backend = std::make_shared<Backend>(env.make());
  InProcessBackendClient client(std::make_shared<http::HttpClientImpl>());

  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = std::string(kEmbeddedBackendHost) + "/api/batch_translate/v1?x=1";
  request.body = "{}";
  try {
    client.perform(request);
    FAIL() << "no backend yet";
  } catch (const http::HttpError& e) {
    EXPECT_EQ(e.kind(), http::HttpErrorKind::transport);
  }
  client.attach(backend);
  try {
    client.perform(request);
    FAIL() << "unsigned requests are refused";
  } catch (const http::HttpError& e) {
    EXPECT_EQ(e.kind(), http::HttpErrorKind::badStatus);
    EXPECT_EQ(e.status(), 401);
    EXPECT_NE(e.response()->body.find("\"errorCode\":\"unauthenticated\""), std::string::npos);
  }
  request.minStatus = 100;
  request.maxStatus = 599;
  EXPECT_EQ(client.perform(request).status, 401);

  EXPECT_EQ(client.perform({.url = elsewhere.url("/x")}).body, "network");

  // Many at once, each answered once.
  std::vector<std::future<int>> answers;
  for (int i = 0; i < 16; ++i)
    answers.push_back(std::async(std::launch::async, [&] { return client.perform(request).status; }));
  for (auto& a : answers) EXPECT_EQ(a.get(), 401);
}


// Embedded, the program's wait ends at its time limit as over the network,
// and the backend sends nothing more for it.
TEST(InProcessBackendClient, TheCallersTimeLimitEndsTheWaitAndTheProviderCalls) {
  http::test::FakeServer provider;
  provider.on("POST", "/v2/translate", {200, R"({"translations": [{"text": "x"}]})", "application/json", {},
                                         std::chrono::milliseconds(3000)});
  test::TestBackend env;
  env.settings.deepl = {"deepl-secret", provider.url(), 50};
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  test::addMember(*env.store, "owner", "o1", "", tavrine::access::Role::owner);
  auto backend = std::make_shared<Backend>(env.make());
  std::optional<http::HttpErrorKind> failure;
  const auto began = std::chrono::steady_clock::now();
  {
    InProcessBackendClient client(std::make_shared<http::HttpClientImpl>());
    client.attach(backend);
    http::HttpRequest request;
    request.method = http::Method::post;
    request.url = std::string(kEmbeddedBackendHost) + "/api/batch_translate/v1";
    request.headers = {{"Authorization", "Bearer token-owner"}, {"Content-Type", "application/json"}};
    request.body = R"({"provider": "deepl", "projectId": "p1", "requests": [{"key": "k1", "sourceText": "One",
      "translationTargets": [{"id": "a", "languageCode": "DE"}, {"id": "b", "languageCode": "FR"}, {"id": "c", "languageCode": "IT"}]}]})";
    request.timeout = std::chrono::milliseconds(200);
    try {
      client.perform(request);
    } catch (const http::HttpError& e) {
      failure = e.kind();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2500)) << "not held until the backend ends";
  }  // waits for the backend's worker
  EXPECT_EQ(failure, http::HttpErrorKind::timeout);
  EXPECT_LE(provider.requestCount(), 1u) << "no language after the first once the caller has gone";
}

}  // namespace
}  // namespace platform::backend
