#pragma once
// The gRPC port's TLS, in front of the gRPC server: each connection is
// decrypted here and handed to gRPC over a socket pair, and its client's
// HTTP/2 frames are counted on the way. A client that resets streams faster
// than a server could serve them (opening a call and cancelling it at once,
// over and over) gets GOAWAY and its connection is closed: gRPC's own
// transport would create and tear down a call for each, starving every
// other connection of the replica.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrine::server {

struct TlsFrontLimits {
  int handshakeMs = 10'000;  // the TLS handshake, from the connection's accept
  // A token bucket per connection: this many resets a second, and twice as
  // many at once.
  int streamResetsPerSecond = 100;
  // A call whose message declares more bytes is refused here
  // (RESOURCE_EXHAUSTED naming the setting "maxMessageBytes").
  int64_t maxMessageBytes = 64 << 20;
};

class TlsFront {
 public:
  // Gets each connection's other end of its socket pair (and owns it from then on).
  using Hand = std::function<void(int fd)>;
  // Listens on host:port (port 0: any free one) at once; throws
  // std::runtime_error for a certificate or key it cannot use, and for an
  // address it cannot listen on (one in use is refused: no port is shared).
  TlsFront(const std::string& certificatePem, const std::string& privateKeyPem, const std::string& host, int port,
           TlsFrontLimits limits, Hand hand);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;
  int port() const;
  // The client's address of the connection gRPC names `peer` ("fd:<n>"), or "".
  std::string addressOf(const std::string& peer) const;
  // Connections open now, and those closed for resetting streams since the start.
  size_t openConnections() const;
  int64_t closedForResets() const;
  // Closes the listening socket and every connection.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
