#pragma once
// A local HTTP server for client tests: listens on 127.0.0.1 on a free port,
// records every request and answers with canned responses.
//
//   platform::http::test::FakeServer server;
//   server.on("POST", "/v1/translate", {200, R"({"ok":true})"});
//   client.perform({.method = Method::post, .url = server.url("/v1/translate")});
//   EXPECT_EQ(server.lastRequest().body, ...);
//
// A path without a response gets 404 with an empty body. Safe for concurrent use.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace platform::http::test {

struct RecordedRequest {
  std::string method{};
  std::string path{};  // without the query
  std::string query{};  // the text after "?", empty when none
  Headers headers{};
  std::string body{};

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

struct CannedResponse {
  int status = 200;
  std::string body{};
  std::string contentType = "application/json";
  Headers headers{};
  // Waits this long before answering (for timeout and cancellation tests).
  std::chrono::milliseconds delay{0};
};

class FakeServer {
 public:
  // `tlsSelfSigned` serves https with a fresh self-signed certificate, which a
  // verifying client must refuse.
  enum class Transport { plain, tlsSelfSigned };

  explicit FakeServer(Transport transport = Transport::plain);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Answers every request for method and path with `response`.
  void on(const std::string& method, const std::string& path, CannedResponse response);
  // Answers with the responses in turn; the last one repeats.
  void onSequence(const std::string& method, const std::string& path, std::vector<CannedResponse> responses);
  // Answers with whatever `handler` returns (called on a server thread). A
  // path ending in "*" answers every path it begins that has no route of its own.
  void onRequest(const std::string& method, const std::string& path,
                 std::function<CannedResponse(const RecordedRequest&)> handler);

  int port() const;
  // "http://127.0.0.1:<port>" (or "https://...") followed by `path`.
  std::string url(std::string_view path = "") const;

  std::vector<RecordedRequest> requests() const;
  // The last request; fails the current test when there was none.
  RecordedRequest lastRequest() const;
  size_t requestCount() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http::test
