/*
 * Runs the client against a real Backend, with fake servers standing for the network and the
 * translation provider. The tests cover where requests are sent and how errors arrive, the
 * caller's time limit, and closing. The last two make the provider slow on purpose and combine
 * elapsed time, the kind of error and the number of requests the provider saw, to show that
 * waiting and sending both stop.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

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
    // Nothing is attached yet, so the request must fail as a transport error, the kind a caller
    // would get from an unreachable server.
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
    // The refusal's body must survive inside the error, since callers read the error code from it.
    EXPECT_NE(e.response()->body.find("\"errorCode\":\"unauthenticated\""), std::string::npos);
  }
  // With the accepted range widened to 100 to 599 the same 401 is an ordinary response and no
  // longer throws.
  request.minStatus = 100;
  request.maxStatus = 599;
  EXPECT_EQ(client.perform(request).status, 401);

  EXPECT_EQ(client.perform({.url = elsewhere.url("/x")}).body, "network");

  // Many at once, each answered once.
  std::vector<std::future<int>> answers;
  // Sixteen threads share the client and the request, which perform() gets to copy; each start
  // also joins workers left by earlier ones.
  for (int i = 0; i < 16; ++i)
    answers.push_back(std::async(std::launch::async, [&] { return client.perform(request).status; }));
  for (auto& a : answers) EXPECT_EQ(a.get(), 401);
}


// Embedded, the program's wait ends at its time limit as over the network,
// and the backend sends nothing more for it.
TEST(InProcessBackendClient, TheCallersTimeLimitEndsTheWaitAndTheProviderCalls) {
  // The provider answers after 3000 ms while the caller waits 200 ms. The 2500 ms bound below lies
  // between them, so it fails if the caller is held until the provider answers.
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
    // The inner scope makes the client's destructor wait for the backend's worker before the
    // provider's requests are counted; counted earlier, a late request could be missed.
    InProcessBackendClient client(std::make_shared<http::HttpClientImpl>());
    client.attach(backend);
    http::HttpRequest request;
    request.method = http::Method::post;
    request.url = std::string(kEmbeddedBackendHost) + "/api/batch_translate/v1";
    request.headers = {{"Authorization", "Bearer token-owner"}, {"Content-Type", "application/json"}};
    // Three target languages make three groups and so up to three provider requests, one after
    // another. The time runs out during the first.
    request.body = R"({"provider": "deepl", "projectId": "p1", "requests": [{"key": "k1", "sourceText": "One",
      "translationTargets": [{"id": "a", "languageCode": "DE"}, {"id": "b", "languageCode": "FR"}, {"id": "c", "languageCode": "IT"}]}]})";
    request.timeout = std::chrono::milliseconds(200);
    try {
      client.perform(request);
    } catch (const http::HttpError& e) {
      failure = e.kind();
    }
    // Measured inside the scope, as the destructor that follows waits for the backend to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2500)) << "not held until the backend ends";
  }  // waits for the backend's worker
  EXPECT_EQ(failure, http::HttpErrorKind::timeout);
  // At most one rather than exactly one: on a slow machine the 200 ms may pass before the first
  // request is sent.
  EXPECT_LE(provider.requestCount(), 1u) << "no language after the first once the caller has gone";
}

// At the program's exit: the embedded call waiting on a provider that does
// not answer ends at once, cancelled, with the provider's call; nothing
// started afterwards reaches the backend or the network.
TEST(InProcessBackendClient, ClosingCancelsTheEmbeddedCallsAndTheNetworksAndRefusesLaterOnes) {
  http::test::FakeServer provider;
  provider.on("POST", "/v2/translate", {200, "{}", "application/json", {}, std::chrono::milliseconds(60000)});
  provider.on("GET", "/x", {200, "network"});
  auto network = std::make_shared<http::HttpClientImpl>();
  test::TestBackend env;
  // The backend sends its provider calls through the same network client that close() closes. With
  // a separate one, the provider's call would go on and close() would wait for it.
  env.http = network;
  env.settings.deepl = {"deepl-secret", provider.url(), 50};
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  test::addMember(*env.store, "owner", "o1", "", tavrine::access::Role::owner);
  InProcessBackendClient client(network);
  client.attach(std::make_shared<Backend>(env.make()));
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = std::string(kEmbeddedBackendHost) + "/api/batch_translate/v1";
  request.headers = {{"Authorization", "Bearer token-owner"}, {"Content-Type", "application/json"}};
  request.body = R"({"provider": "deepl", "projectId": "p1", "requests": [{"key": "k1", "sourceText": "One",
    "translationTargets": [{"id": "a", "languageCode": "DE"}]}]})";
  auto kindOf = [](std::exception_ptr error) -> std::optional<http::HttpErrorKind> {
    if (auto e = http::asHttpError(error)) return e->kind();
    return std::nullopt;
  };
  std::promise<std::exception_ptr> embedded;
  // The loop after this waits until the provider has the request, so that close() meets a call
  // truly in flight and not one yet to be sent.
  client.start(request, [&](std::optional<http::HttpResponse>, std::exception_ptr e) { embedded.set_value(e); });
  while (provider.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const auto began = std::chrono::steady_clock::now();
  client.close();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  auto answered = embedded.get_future();
  // A wait of zero seconds asks only whether the result is there already, which holds because
  // close() joins the workers.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "its completion ran before close() returned";
  EXPECT_EQ(kindOf(answered.get()), http::HttpErrorKind::cancelled);

  // One address of each route, embedded and network, as the two are refused by different clients.
  for (const auto& url : {request.url, provider.url("/x")}) {
    SCOPED_TRACE(url);
    auto later = request;
    later.url = url;
    later.method = url == request.url ? http::Method::post : http::Method::get;
    std::promise<std::exception_ptr> outcome;
    // wait() returns once the completion has run, so the promise is set and outlives its use by
    // the lambda.
    client.start(later, [&](std::optional<http::HttpResponse>, std::exception_ptr e) { outcome.set_value(e); })->wait();
    EXPECT_EQ(kindOf(outcome.get_future().get()), http::HttpErrorKind::cancelled);
  }
  // Still the one request from before closing: this provider also serves "/x", so either later
  // request would have raised the count.
  EXPECT_EQ(provider.requestCount(), 1u);
}

}  // namespace
}  // namespace platform::backend
