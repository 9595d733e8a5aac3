#pragma once
// The gRPC port's TLS, in front of the gRPC server: each connection is
// decrypted here and handed to gRPC over a socket pair, and its client's
// HTTP/2 frames are counted on the way. A client that resets streams faster
// than a server could serve them (opening a call and cancelling it at once,
// over and over) gets GOAWAY and its connection is closed: gRPC's own
// transport would create and tear down a call for each, starving every
// other connection of the replica. Connections are limited in number and
// rate per address and in all, an idle one ends, and a client's frame is
// held whole only up to the size the server announced, for a while.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrine::server {

struct TlsFrontLimits {
  int handshakeMs = 10'000;  // the TLS handshake, from the connection's accept
  // Token buckets (this many a second, and twice as many at once) of the
  // streams a client may reset before the server answered them: per
  // connection, per address and in all. A reconnect refills none but the
  // connection's own; resets of streams the server answered or refused are
  // free (a program closing its listeners at sign-out).
  int streamResetsPerSecond = 100;
  int streamResetsPerSecondPerAddress = 200;
  int streamResetsPerSecondInAll = 1000;
  // New connections, per address and in all, as buckets alike: one over is
  // closed before its handshake (past the budget in all, light addresses
  // come in from a reserve as large; see server/PortAdmission.cpp).
  int newConnectionsPerSecondPerAddress = 100;
  int newConnectionsPerSecond = 200;
  // Connections open at once, in all (fewer when the process may not open
  // three files a connection) and per address. One over its address's
  // closes one of the address's own (one carrying no account's calls
  // first, else one of the account holding the most). One over all of them
  // closes the oldest connection that has carried no account's call within
  // `signInGraceMs` of its opening and has no sign-in under way (a
  // stranger's holds no place from a program that signs in); else it waits
  // on trial, over the port's room (a tenth more at most; 4 per address,
  // and 2 more for each account its connections carried lately, so an
  // office's programs coming back together all wait), until its first
  // call names its account: then it takes the place of the connection
  // whose account stands to lose least, never one that stands to lose
  // more than its own (see `Standing`), or is closed. "Address" is an
  // IPv6 address's /64 for every per-address limit.
  size_t maxConnections = 5000;
  size_t maxConnectionsPerAddress = 500;
  int signInGraceMs = 10'000;
  // A connection that has carried no account's call this long after its
  // handshake is sent GOAWAY and closed, whatever it sends (a sign-in under
  // way then is let finish, for a grace more at most).
  int signInDeadlineMs = 30'000;
  // Connections carrying one account's calls at once: one more is refused
  // its calls (and is not kept).
  size_t maxConnectionsPerAccount = 200;
  // A connection with no call open this long is sent GOAWAY and closed.
  int sessionIdleTimeoutMs = 60'000;
  // A frame, or a header block, begun must be whole within this.
  int frameTimeoutMs = 10'000;
  // A call's request (HEADERS to END_STREAM) must be whole within this, or
  // the call is ended (DEADLINE_EXCEEDED naming the setting). A connection
  // whose open calls all wait for their requests counts as idle.
  int requestTimeoutMs = 60'000;
  // A call whose message declares more bytes is refused here
  // (RESOURCE_EXHAUSTED naming the setting "maxMessageBytes").
  int64_t maxMessageBytes = 64 << 20;
  // How often the floods of each kind are logged (one line a kind).
  int logIntervalMs = 60'000;
};

class TlsFront {
 public:
  // Gets each connection's other end of its socket pair (and owns it from then on).
  using Hand = std::function<void(int fd)>;
  // What an account stands to lose on a full port, as the server has seen
  // it (asked once a connection first carries its calls; may wait for the
  // database). An anonymous account, or one of no organisation another
  // account shares, gives way first; then a member first seen in the last
  // hours whose organisations were all made in the last hours; then one of
  // the two; a member seen before, of an organisation made before, last:
  // whatever network either comes from. A member whose writes another
  // account read stands as one seen before. Among equals, the connection from
  // the widest network holding most of them (an IPv4 /16, then /24, then
  // address; an IPv6 /32, then /48, then /64), then the one idle longest.
  struct HolderStanding {
    bool member = true;  // of an organisation another account shares
    bool seenBefore = false;  // it carried signed-in calls before the last hours
    bool organisationBefore = false;  // an organisation it shares was made before the last hours
    bool writesRead = false;  // another account's watch was sent a change it committed
  };
  // None: every account is such a member, seen and made before.
  using Standing = std::function<HolderStanding(const std::string& account)>;
  // Listens on host:port (port 0: any free one) at once; throws
  // std::runtime_error for a certificate or key it cannot use, and for an
  // address it cannot listen on (one in use is refused: no port is shared).
  TlsFront(const std::string& certificatePem, const std::string& privateKeyPem, const std::string& host, int port,
           TlsFrontLimits limits, Hand hand, Standing standing = {});
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;
  int port() const;
  // The client's address of the connection gRPC names `peer` ("fd:<n>"), or "".
  std::string addressOf(const std::string& peer) const;
  // The connection gRPC names `peer` carries a call of `account`: counted
  // for it (a connection another account's call came on before is counted
  // for this one from now). Empty when taken; otherwise why not, and the
  // call is to be refused: the account has `maxConnectionsPerAccount` other
  // connections open, or the connection waited on trial on a full port
  // whose connections all stand to lose more (it is closed).
  std::string signedIn(const std::string& peer, const std::string& account, bool anonymous = false);
  // A sign-in (an identity call) on the connection gRPC names `peer` began,
  // or ended: while one is under way the connection does not give way
  // first on a full port.
  void signingIn(const std::string& peer, bool begun);
  // These accounts' writes were first read by another account: their
  // connections stand as the standing says from now.
  void writesRead(const std::vector<std::string>& accounts);
  // The bytes of answers (DATA) written to the client of the connection gRPC
  // names `peer` since it opened; -1 for none such.
  int64_t answerBytesSent(const std::string& peer) const;
  // Connections open now; those closed for resetting streams, refused or
  // closed for the limits of connections, closed for their frames, since the start.
  size_t openConnections() const;
  int64_t closedForResets() const;
  int64_t refusedConnections() const;
  int64_t closedForFrames() const;
  // Closes the listening socket and every connection.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
