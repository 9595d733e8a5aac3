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

}  // namespace
}  // namespace platform::backend
