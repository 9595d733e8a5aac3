#pragma once
// An HTTPS/1.1 listener driven by events: a connection costs a socket and a
// little memory until its request is whole, never a thread, so slow or idle
// connections hold nothing others need. Each whole request is handed to a
// few worker threads; its answer is written by the event threads again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrine::server {

struct HttpsLimits {
  int handshakeMs = 10'000;     // the TLS handshake, from the connection's accept
  int requestHeadMs = 10'000;   // a request's line and headers, from when the listener waits for it
  // A body arrives at this rate at least, after a start of `requestHeadMs`;
  // one slower is ended (a body of a byte a second within about 11 s).
  int64_t minBodyBytesPerSecond = 16 << 10;
  size_t maxConnections = 1000;  // open at once, over all addresses
  size_t maxConnectionsPerAddress = 100;
  // A body larger than `maxBody` is read to its end (up to `maxDrained`,
  // beyond which the connection is closed after the answer) and refused
  // (413) without reaching the handler, so its sender reads the refusal.
  size_t maxBody = 8 << 20;
  size_t maxDrained = 64 << 20;
  // The bodies being read and handled, over all connections: one that
  // would go over is read past and answered 503, to be sent again.
  size_t maxBodyBytesInAll = 256 << 20;
  size_t workers = 16;
  // How often refusals of one kind are logged at most (one line with their count).
  int refusalLogMs = 60'000;
};

struct HttpsRequest {
  std::string method;
  std::string target;  // as sent: the path and the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddress;  // the client's IP address
  // Whether the client has closed its side of the connection (hung up) since
  // it sent the request; for the handler, while it runs.
  std::function<bool()> callerGone;
};

struct HttpsAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class HttpsListener {
 public:
  using Handler = std::function<HttpsAnswer(HttpsRequest&)>;
  // Looks at a request's head (no body yet) on a worker: a refusal is
  // answered without the body being kept (read past, up to `maxDrained`).
  using HeadCheck = std::function<std::optional<HttpsAnswer>(const HttpsRequest&)>;
  // Listens on host:port (port 0: any free one) at once; throws
  // std::runtime_error for a key or certificate it cannot use and for an
  // address it cannot listen on (one in use is refused: no port is shared).
  HttpsListener(const std::string& certificatePem, const std::string& privateKeyPem, const std::string& host, int port,
                HttpsLimits limits, Handler handler, HeadCheck headCheck = {});
  ~HttpsListener();
  HttpsListener(const HttpsListener&) = delete;
  HttpsListener& operator=(const HttpsListener&) = delete;
  int port() const;
  // Connections open now, and those refused or closed for a limit since the start.
  size_t openConnections() const;
  int64_t refusedConnections() const;
  // Closes the listening socket and every connection; waits for the requests being handled.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
