#pragma once
// The program's HTTP client when the backend runs in this process: requests
// to kEmbeddedBackendHost are handed to the Backend on a worker thread of
// this client (no socket, so no other user of the machine can reach it);
// every other request goes to the network client. Until a backend is
// attached, embedded requests fail as unreachable. Safe for concurrent use;
// destroying the client waits for its running calls; closing it cancels them
// (and the network client's) first.

#include <memory>
#include <string>
#include <string_view>

#include "platform/http/HttpClient.h"

namespace platform::backend {

class Backend;

inline constexpr std::string_view kEmbeddedBackendHost = "tavrine-backend://embedded";

class InProcessBackendClient final : public http::HttpClient {
 public:
  explicit InProcessBackendClient(std::shared_ptr<http::HttpClient> network);
  ~InProcessBackendClient() override;

  void attach(std::shared_ptr<const Backend> backend);
  // Why there is no backend, for the error of every embedded request.
  void setUnavailable(std::string reason);

  std::shared_ptr<http::HttpCall> start(http::HttpRequest request, http::ResponseCompletion done) override;
  void close() override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<http::HttpClient> network_;
};

}  // namespace platform::backend
