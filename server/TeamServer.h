#pragma once
// One replica of the team server: the document, identity and file services
// over gRPC with TLS, on one PostgreSQL database. Replicas keep no state of
// their own but the files' contents (under the data folder, shared by every
// replica: a network folder), so several serve one team behind the clients'
// load balancing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/AccessRules.h"

namespace platform::identity {
class IdentityService;
}

namespace tavrine::server {

struct ServerConfig {
  std::string listen = "0.0.0.0:7443";  // port 0: any free one (see port())
  std::string certificatePem;           // the server's certificate chain
  std::string privateKeyPem;
  std::string database;                 // a libpq connection string
  std::filesystem::path dataFolder;     // file contents
  size_t databaseConnections = 8;
  // How long a call waits for one of them while all are out; then it fails
  // as unavailable and its client tries again.
  int databaseWaitMs = 10'000;
  // How often the database's clock is read again (tests make it due at
  // every call).
  int clockRemeasureMs = 5'000;
  // The ID tokens' signing key, shared by every replica; empty:
  // <dataFolder>/identity-signing-key, made at first start.
  std::filesystem::path signingKeyFile;
  // A session ends after this many days without a refresh.
  int refreshTokenIdleDays = 90;
  // Limits, each refused with RESOURCE_EXHAUSTED naming its setting: the
  // largest message a call may send (a commit of the largest batch the
  // program sends, 16 MiB, with margin), the bytes one account's files may
  // hold, the watch streams one account may keep open, and what a watch
  // stream may have waiting for its client (one that falls behind further
  // is ended, and its client reads again from where it was).
  int64_t maxMessageBytes = 64 << 20;
  int64_t maxFileBytesPerAccount = int64_t(1) << 30;
  // What the documents one account made, and those of one organisation,
  // may hold together (server/DocumentStorage.h).
  int64_t maxDocumentBytesPerAccount = int64_t(1) << 30;
  int64_t maxDocumentBytesPerOrganization = int64_t(4) << 30;
  // Accounts made (sign-ups and anonymous sign-ins) an hour from one
  // address (an IPv6 one by its /64) and in all, over every replica; twice
  // as many at once.
  int newAccountsPerHourPerAddress = 60;
  int newAccountsPerHourInAll = 600;
  int maxWatchStreamsPerAccount = 100;
  int64_t watchQueueBytes = 16 << 20;
  // The calls one connection may have open at once (HTTP/2's concurrent
  // streams; a client queues those beyond), and the streams its client may
  // reset a second (twice as many at once): a connection over that is sent
  // GOAWAY and closed.
  int maxStreamsPerConnection = 100;
  int streamResetsPerSecond = 100;
  // The gRPC port's floods (server/TlsFront.h): resets of unanswered
  // streams and new connections a second, per address and in all (twice as
  // many at once, a reconnect refilling none); connections open at once, in
  // all and per address (one over closes the oldest not signed in); an idle
  // connection's end, a frame's time to arrive whole, and a call's request's.
  int streamResetsPerSecondPerAddress = 200;
  int streamResetsPerSecondInAll = 1000;
  int newConnectionsPerSecondPerAddress = 100;
  int newConnectionsPerSecond = 200;
  int maxConnections = 5000;
  int maxConnectionsPerAddress = 500;
  // Connections one account's calls may come on at once, on one replica.
  int maxConnectionsPerAccount = 200;
  // A connection that has carried no signed-in call (nor has a sign-in
  // under way) this long after it opened is the first to make room on a
  // full port; one that has carried none `signInDeadlineMs` after its
  // handshake is closed, whatever it sends.
  int signInGraceMs = 10'000;
  int signInDeadlineMs = 30'000;
  int sessionIdleTimeoutMs = 60'000;
  int frameTimeoutMs = 10'000;
  int requestTimeoutMs = 60'000;
  // Query answers waiting for their clients to read them (an answer is
  // whole in memory until then): an account's and a connection's, and all
  // of them together; a query that would go over is refused, unless
  // nothing else of its account waits. An answer read slower than
  // `minAnswerBytesPerSecond` over a window of `answerWindowMs` is ended.
  int64_t maxAnswerBytesWaiting = 64 << 20;
  int64_t maxAnswerBytesInAll = 512 << 20;
  int64_t minAnswerBytesPerSecond = 64 << 10;
  int answerWindowMs = 30'000;
  // How often watch streams' tokens are checked again (a password changed,
  // a sign-out everywhere, a deleted account end them); each also ends
  // when its token expires, and before it would receive a change.
  int watchRecheckMs = 10'000;
  // How often the gRPC port's floods are logged (a line a kind).
  int floodLogIntervalMs = 60'000;
  // How long an ID token is good for.
  int64_t idTokenLifetimeMs = 60 * 60'000;
  // The replica's own clock, nanoseconds since 1970 (tests set one off by
  // minutes); the times it keeps are PostgreSQL's, read against it.
  std::function<int64_t()> localClockNs;
  // The name clients check the certificate against (the programs'
  // "serverName"); when set, the certificate must carry it.
  std::string serverName;
  // Where the certificate and key came from, for the messages about them.
  std::string certificateSource = "the certificate", keySource = "the private key";
  // Reads the settings file (JSON: "listen", "certificateFile", "keyFile",
  // "database", "dataFolder", "databaseConnections" from 1 to 1000, "databaseWaitMs",
  // "signingKeyFile", "refreshTokenIdleDays", "serverName", "maxMessageBytes",
  // "maxFileBytesPerAccount", "maxWatchStreamsPerAccount", "watchQueueBytes",
  // "maxStreamsPerConnection", "streamResetsPerSecond", "maxAnswerBytesWaiting",
  // "maxAnswerBytesInAll", "minAnswerBytesPerSecond", "answerWindowMs", the
  // documents', accounts' and the gRPC port's limits above under their names); throws
  // std::runtime_error naming the setting that is missing, unknown or wrong,
  // for a settings or key file that others than its owner may read, and for
  // a certificate or key that is not PEM or a key that does not match.
  static ServerConfig fromFile(const std::filesystem::path& file);
  // Throws std::runtime_error naming the setting that is wrong.
  void validate() const;
  // Throws std::runtime_error saying which file is wrong and how: not a
  // PEM certificate or key, a key of another certificate, a certificate
  // that does not carry serverName.
  void checkCertificate() const;
};

class TeamServer {
 public:
  // Migrates the database and starts serving; throws std::runtime_error.
  // Null rules: the team's rules (TeamRules).
  explicit TeamServer(ServerConfig config, std::shared_ptr<const AccessRules> rules = nullptr);
  ~TeamServer();
  int port() const;
  // What the team's backend service works on (server/BackendOnServer.h).
  std::shared_ptr<platform::identity::IdentityService> identity() const;
  std::shared_ptr<class DocumentStorage> documents() const;
  // The watch streams open, and the bytes of changes waiting in them.
  size_t openWatchStreams() const;
  int64_t watchQueuedBytes() const;
  // Connections closed for resetting streams too fast, since the start.
  int64_t connectionsClosedForResets() const;
  // Of the gRPC port: connections refused or closed for its limits of
  // connections, closed for their frames, since the start; and open now.
  int64_t connectionsRefused() const;
  int64_t connectionsClosedForFrames() const;
  size_t openConnections() const;
  // The bytes of query answers waiting for their clients now, and those
  // answers ended for being read too slowly, since the start.
  int64_t answerBytesWaiting() const;
  int64_t answersEndedForSlowness() const;
  void wait();
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
