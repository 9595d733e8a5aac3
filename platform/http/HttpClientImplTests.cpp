/*
 * Runs the real client against local fake servers, which answer from a prepared table and record
 * what reached them. A test can therefore check both ends: the response or HttpError the caller
 * gets, and the recorded requests, whose count shows whether a refused or cancelled exchange sent
 * anything. Calls made through start report on another thread, so those tests hand the outcome
 * over in a promise or an atomic, which has to outlive the completion. The redirect rules are also
 * tested directly, without a network.
 */
#include "platform/http/HttpClientImpl.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/http/HttpError.h"
#include "platform/http/HttpJson.h"
#include "platform/http/Redirects.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/json/ParseJson.h"

using namespace platform::http;
using platform::http::test::CannedResponse;
using platform::http::test::FakeServer;
using namespace std::chrono_literals;

namespace {

// Gives the HttpError that a request ends with, so a test can check it as a value. An exception of
// another type passes through and fails the test; a success is recorded as a failure, and a
// placeholder is returned so that the caller's checks can go on.
HttpError failureOf(HttpClient& client, HttpRequest request) {
  try {
    client.perform(std::move(request));
  } catch (const HttpError& e) {
    return e;
  }
  ADD_FAILURE() << "the request succeeded";
  return HttpError(HttpErrorKind::transport, "");
}

}  // namespace

TEST(HttpClientImpl, SendsMethodsHeadersAndBodies) {
  FakeServer server;
  HttpClientImpl client;
  struct Case {
    Method method;
    const char* name;
    std::string body;
  } cases[] = {
      {Method::get, "GET", ""},          {Method::post, "POST", "p"},  {Method::put, "PUT", "u"},
      {Method::patch, "PATCH", "pa"},    {Method::del, "DELETE", ""},
  };
  for (const auto& c : cases) {
    server.on(c.name, "/items/1", {200, "ok:" + std::string(c.name), "text/plain"});
    // The answer is registered under the bare path; the query is recorded apart from it and must
    // arrive as written, with %20 still encoded.
    HttpRequest request{.method = c.method, .url = server.url("/items/1?x=1&y=%20"), .body = c.body};
    // The second call differs from the first in the name's case and has to replace its value, so
    // the server is expected to see "replaced".
    request.setHeader("X-Token", "abc").setHeader("x-token", "replaced").setHeader("Content-Type", "text/plain");
    auto response = client.perform(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok:" + std::string(c.name));
    EXPECT_EQ(response.header("content-type"), "text/plain");

    auto seen = server.lastRequest();
    EXPECT_EQ(seen.method, c.name);
    EXPECT_EQ(seen.path, "/items/1");
    EXPECT_EQ(seen.query, "x=1&y=%20");
    EXPECT_EQ(seen.header("X-TOKEN"), "replaced");
    EXPECT_EQ(seen.body, c.body);
  }
  server.on("HEAD", "/items/1", {200, "", "text/plain"});
  EXPECT_EQ(client.perform({.method = Method::head, .url = server.url("/items/1")}).body, "");
}

TEST(HttpClientImpl, JsonBodiesBothWays) {
  FakeServer server;
  server.on("POST", "/translate", {200, R"({"text":"Hallo","count":2})"});
  HttpClientImpl client;
  HttpRequest request{.method = Method::post, .url = server.url("/translate")};
  setJsonBody(request, {{"q", "Hello"}, {"target", "de"}});
  auto response = client.perform(request);

  auto seen = server.lastRequest();
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(platform::parseJson(seen.body), (nlohmann::json{{"q", "Hello"}, {"target", "de"}}));
  auto body = jsonBody(response);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["text"], "Hallo");
  EXPECT_FALSE(jsonBody(HttpResponse{200, {}, "not json"}));
}

TEST(HttpClientImpl, StatusOutsideTheAcceptedRangeFailsWithTheBody) {
  FakeServer server;
  server.on("GET", "/bad", {400, R"({"errorNumber":7,"errorCode":"x","errorMessage":"no"})"});
  server.on("GET", "/gone", {410, ""});
  server.on("GET", "/moved", {201, "made"});
  HttpClientImpl client;

  // 400 lies outside the range accepted by default, yet the server's body has to survive inside
  // the error, so that a caller can read details such as errorNumber 7.
  auto error = failureOf(client, {.url = server.url("/bad")});
  EXPECT_EQ(error.kind(), HttpErrorKind::badStatus);
  EXPECT_EQ(error.status(), 400);
  ASSERT_TRUE(error.response());
  EXPECT_EQ(jsonBody(*error.response()).value()["errorNumber"], 7);
  EXPECT_NE(error.localizedDescription().find("400"), std::string::npos);

  EXPECT_EQ(failureOf(client, {.url = server.url("/unknown")}).status(), 404);
  // A caller may accept more than the 2xx range.
  EXPECT_EQ(client.perform({.url = server.url("/gone"), .maxStatus = 499}).status, 410);
  EXPECT_EQ(client.perform({.url = server.url("/moved")}).body, "made");
}

TEST(HttpClientImpl, TimeoutsAndTransportErrors) {
  FakeServer server;
  server.on("GET", "/slow", {.body = "late", .delay = 2s});
  HttpClientImpl client;
  EXPECT_EQ(failureOf(client, {.url = server.url("/slow"), .timeout = 200ms}).kind(), HttpErrorKind::timeout);

  int freePort = 0;
  {
    // A server opened and closed again leaves a port number on which nothing is expected to
    // listen, so the connection is refused.
    FakeServer closed;
    freePort = closed.port();
  }
  auto refused = failureOf(client, {.url = "http://127.0.0.1:" + std::to_string(freePort) + "/"});
  EXPECT_EQ(refused.kind(), HttpErrorKind::transport);
  EXPECT_FALSE(refused.localizedDescription().empty());
  EXPECT_EQ(failureOf(client, {.url = ""}).kind(), HttpErrorKind::invalidRequest);
  // Only http and https are spoken.
  EXPECT_EQ(failureOf(client, {.url = "file:///etc/passwd"}).kind(), HttpErrorKind::transport);

  // The line break would start a second header on the wire. It is found while the headers are
  // assembled, before anything is sent.
  HttpRequest injected{.url = server.url("/slow")};
  injected.setHeader("X-A", "1\r\nX-Injected: 2");
  EXPECT_EQ(failureOf(client, injected).kind(), HttpErrorKind::invalidRequest);
  // The one request is the timed-out /slow: the others went to another port or ended before any
  // connection.
  EXPECT_EQ(server.requestCount(), 1u);
}

// A server may send without end (or a small compressed body that inflates
// without end): what passes the request's bound is refused, not held.
TEST(HttpClientImpl, AnAnswerLargerThanTheRequestTakesIsRefused) {
  FakeServer server;
  // 1 << 20 is 1048576 bytes. /fits fills the bound exactly and is accepted; /over has one byte
  // more, which makes the body callback return 0 and curl end the transfer.
  const std::size_t bound = 1 << 20;
  server.on("GET", "/fits", {.body = std::string(bound, 'a'), .contentType = "application/octet-stream"});
  server.on("GET", "/over", {.body = std::string(bound + 1, 'a'), .contentType = "application/octet-stream"});
  server.on("GET", "/zeros", {.body = std::string(8 * bound, '0'), .contentType = "text/plain"});
  HttpClientImpl client;
  EXPECT_EQ(client.perform({.url = server.url("/fits"), .maxResponseBytes = bound}).body.size(), bound);
  for (const char* path : {"/over", "/zeros"}) {
    const auto error = failureOf(client, {.url = server.url(path), .maxResponseBytes = bound});
    EXPECT_EQ(error.kind(), HttpErrorKind::transport) << path;
    EXPECT_NE(error.localizedDescription().find("larger than"), std::string::npos) << error.localizedDescription();
  }
  // Unless asked otherwise, a request takes what any caller reads whole.
  EXPECT_EQ(client.perform({.url = server.url("/zeros")}).body.size(), 8 * bound);
}

TEST(HttpClientImpl, RefusesAnUnverifiedTlsPeer) {
  FakeServer server(FakeServer::Transport::tlsSelfSigned);
  server.on("GET", "/", {200, "secret"});
  HttpClientImpl client;
  auto error = failureOf(client, {.url = server.url("/")});
  EXPECT_EQ(error.kind(), HttpErrorKind::transport);
  EXPECT_NE(error.localizedDescription().find("certificate"), std::string::npos) << error.what();
  // The handshake fails before an HTTP request is written, so the server has none to record.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpClientImpl, CancellationEndsARunningExchange) {
  FakeServer server;
  server.on("GET", "/slow", {.body = "late", .delay = 5s});
  HttpClientImpl client;
  std::promise<std::exception_ptr> outcome;
  auto call = client.start({.url = server.url("/slow")},
                           [&](std::optional<HttpResponse>, std::exception_ptr error) { outcome.set_value(error); });
  while (server.requestCount() == 0) std::this_thread::sleep_for(5ms);
  // The request has arrived by now, so cancel() meets a running transfer and not the check made
  // before it starts.
  auto began = std::chrono::steady_clock::now();
  call->cancel();
  auto error = outcome.get_future().get();
  // curl looks at the cancelled flag through the progress callback, about once a second while
  // idle, hence 2 s here: more than that pause, well under the 5 s delay.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  EXPECT_EQ(asHttpError(error)->kind(), HttpErrorKind::cancelled);
  // The future can be ready while the completion is still inside set_value. The promise is
  // declared after the client and so destroyed before it; waiting here keeps it alive until the
  // completion has returned.
  call->wait();
}

TEST(HttpClientImpl, DestroyingTheClientCancelsItsCalls) {
  FakeServer server;
  server.on("GET", "/slow", {.delay = 5s});
  // Outlives the client, whose destructor waits for the completion that writes to it.
  std::promise<std::exception_ptr> outcome;
  {
    HttpClientImpl client;
    // The returned handle is dropped at once; the client's list and the worker thread keep the
    // call alive.
    client.start({.url = server.url("/slow")},
                 [&](std::optional<HttpResponse>, std::exception_ptr error) { outcome.set_value(error); });
    while (server.requestCount() == 0) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(asHttpError(outcome.get_future().get())->kind(), HttpErrorKind::cancelled);
}

// Closing (the program's exit) waits for no answer: the running call ends
// cancelled before close() returns, and a later one never leaves.
TEST(HttpClientImpl, ClosingCancelsTheRunningCallsAndEveryLaterOne) {
  FakeServer server;
  server.on("GET", "/never", {.delay = 60s});
  HttpClientImpl client;
  std::promise<std::exception_ptr> outcome;
  client.start({.url = server.url("/never")},
               [&](std::optional<HttpResponse>, std::exception_ptr error) { outcome.set_value(error); });
  while (server.requestCount() == 0) std::this_thread::sleep_for(5ms);
  auto began = std::chrono::steady_clock::now();
  client.close();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  auto ended = outcome.get_future();
  // A wait of zero asks whether the result is already there: close() must not return before the
  // completion has run.
  ASSERT_EQ(ended.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(asHttpError(ended.get())->kind(), HttpErrorKind::cancelled);
  // A call started after closing is marked cancelled before its thread begins, so it ends ahead of
  // any network work and the count below stays at 1.
  EXPECT_EQ(failureOf(client, {.url = server.url("/never")}).kind(), HttpErrorKind::cancelled);
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(FakeServer, AnswersInSequenceAndRecordsConcurrentRequests) {
  FakeServer server;
  // The last answer of a sequence repeats: the three requests below get 503, 200 and 200.
  server.onSequence("GET", "/flaky", {{503, "busy"}, {200, "fine"}});
  HttpClientImpl client;
  EXPECT_EQ(failureOf(client, {.url = server.url("/flaky")}).status(), 503);
  EXPECT_EQ(client.perform({.url = server.url("/flaky")}).body, "fine");
  EXPECT_EQ(client.perform({.url = server.url("/flaky")}).body, "fine");

  server.clearRequests();
  server.onRequest("POST", "/echo", [](const auto& request) { return CannedResponse{201, request.body}; });
  std::vector<std::shared_ptr<HttpCall>> calls;
  // Completions run on their calls' own threads, possibly at once, so the counter is atomic. Each
  // compares the body with its own index, which catches an answer delivered to the wrong call.
  std::atomic<int> created{0};
  for (int i = 0; i < 8; ++i) {
    calls.push_back(client.start({.method = Method::post, .url = server.url("/echo"), .body = std::to_string(i)},
                                 [&, i](std::optional<HttpResponse> response, std::exception_ptr) {
                                   if (response && response->body == std::to_string(i)) ++created;
                                 }));
  }
  // The completions write to the counter, so all have to finish before it is read or leaves scope.
  for (auto& call : calls) call->wait();
  EXPECT_EQ(created, 8);
  EXPECT_EQ(server.requestCount(), 8u);
}

TEST(HttpClientImpl, RedirectsCarryNoSecretNoBodyAndNeverLeaveHttps) {
  struct Case {
    const char* what;
    HttpRequest request;
    const char* from;
    const char* to;
    bool follows;
  } cases[] = {
      {"a plain read", {.url = "https://a.example/x"}, "https://a.example/x", "https://b.example/y", true},
      {"a plain read, http up to https", {.url = "http://a.example/x"}, "http://a.example/x", "https://a.example/x", true},
      {"https down to http", {.url = "https://a.example/x"}, "https://a.example/x", "http://a.example/x", false},
      {"another scheme", {.url = "http://a.example/x"}, "http://a.example/x", "ftp://a.example/x", false},
      {"credentials in the target", {.url = "http://a.example/x"}, "http://a.example/x", "http://u:p@b.example/", false},
      {"a body", {.method = Method::post, .url = "https://a.example/x", .body = "code_verifier=v"}, "https://a.example/x",
       "https://a.example/y", false},
      {"a post without a body", {.method = Method::post, .url = "https://a.example/x"}, "https://a.example/x",
       "https://a.example/y", false},
      {"a key in the address", {.url = "https://a.example/x?key=k"}, "https://a.example/x?key=k", "https://a.example/y", false},
      {"a signature in the address", {.url = "https://a.example/x?a=1&api_sig=s"}, "https://a.example/x", "https://a.example/y", false},
      {"an authorization code", {.url = "http://127.0.0.1/cb?state=s&code=c"}, "http://127.0.0.1/cb", "http://127.0.0.1/y", false},
      {"an authorization request's public challenge", {.url = "https://a.example/authorize?client_id=c&code_challenge=x&state=s"},
       "https://a.example/authorize", "http://127.0.0.1/cb?state=s", false},
      {"the same, over http", {.url = "http://a.example/authorize?client_id=c&code_challenge=x&state=s"},
       "http://a.example/authorize", "http://127.0.0.1/cb?state=s", true},
      {"credentials in the address", {.url = "https://u:p@a.example/x"}, "https://u:p@a.example/x", "https://a.example/y", false},
  };
  // The request and the address being left are separate arguments because they differ after a
  // first hop. In the signature case the second has no query, yet the answer is no: the secret in
  // the request's own address still counts.
  for (const auto& c : cases) EXPECT_EQ(mayFollowRedirect(c.request, c.from, c.to), c.follows) << c.what;
  // A header whose name says nothing, such as X-Anything, stops the redirect too, while the Accept
  // and User-Agent set further down do not.
  for (const char* header : {"Authorization", "X-Goog-Api-Key", "Cookie", "Api-Key", "X-Anything"}) {
    HttpRequest keyed{.url = "https://a.example/x"};
    keyed.setHeader(header, "secret");
    EXPECT_FALSE(mayFollowRedirect(keyed, "https://a.example/x", "https://a.example/y")) << header;
  }
  HttpRequest negotiated{.url = "https://a.example/x"};
  negotiated.setHeader("Accept", "application/json").setHeader("User-Agent", "Tavrine");
  EXPECT_TRUE(mayFollowRedirect(negotiated, "https://a.example/x", "https://b.example/y"));
}

TEST(HttpClientImpl, ARedirectOfARequestWithASecretIsAnsweredNotFollowed) {
  FakeServer elsewhere;
  // Answers exist here for both methods, so a redirect followed by mistake would succeed and show
  // up in the count.
  elsewhere.on("GET", "/landing", {200, "arrived", "text/plain"});
  elsewhere.on("POST", "/landing", {200, "arrived", "text/plain"});
  FakeServer server;
  for (const char* method : {"GET", "POST"})
    server.on(method, "/moved", {307, "", "text/plain", {{"Location", elsewhere.url("/landing")}}});
  HttpClientImpl client;

  // A 307 asks for the same method and body again, so following it would hand the key and the text
  // to the other server.
  HttpRequest keyed{.method = Method::post, .url = server.url("/moved"), .body = R"({"q":["private text"]})"};
  keyed.setHeader("X-Goog-Api-Key", "the-key");
  auto refused = failureOf(client, keyed);
  EXPECT_EQ(refused.kind(), HttpErrorKind::badStatus);
  EXPECT_EQ(refused.status(), 307);
  EXPECT_NE(refused.localizedDescription().find("not followed"), std::string::npos);
  // A caller that takes every status reads the redirect itself.
  keyed.minStatus = 100;
  // With 100 to 599 accepted, the same unfollowed 307 is returned as an ordinary response.
  keyed.maxStatus = 599;
  EXPECT_EQ(client.perform(keyed).status, 307);
  HttpRequest bearer{.url = server.url("/moved")};
  bearer.setHeader("Authorization", "Bearer token");
  EXPECT_EQ(failureOf(client, bearer).status(), 307);
  EXPECT_EQ(failureOf(client, {.url = server.url("/moved?access_token=t")}).status(), 307);
  EXPECT_EQ(elsewhere.requestCount(), 0u) << "nothing reached the other host";

  // A plain read is followed.
  auto plain = client.perform({.url = server.url("/moved")});
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, "arrived");
  EXPECT_EQ(plain.header("Content-Type"), "text/plain");
  EXPECT_EQ(elsewhere.requestCount(), 1u);
}
