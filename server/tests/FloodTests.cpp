// What one connection can do to a replica's other callers: streams opened
// and reset as fast as a socket takes them; and to the backend's: connections
// left idle, and requests sent a byte at a time.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "docdb.pb.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/BackendOnServer.h"
#include "server/TlsFront.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/RawHttp2.h"
#include "server/tests/RawTls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace {

size_t threadsOfThisProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

constexpr const char* kGetDocument = "/platform.docdb.wire.DocumentService/GetDocument";

class FloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
  }
  // A replica allowing every call, held so that a test can stop it and read
  // the counts it logs last.
  static std::unique_ptr<TeamServer> openReplica(const ServerConfig& config) {
    return std::make_unique<TeamServer>(config, std::make_shared<OpenRules>());
  }
  // Stops the replica and checks that what it logged holds each of `texts`.
  static void expectLoggedOnStop(std::unique_ptr<TeamServer>& replica, StderrCapture& log,
                                 std::initializer_list<std::string> texts) {
    replica.reset();
    const std::string logged = log.text();
    for (const std::string& text : texts) EXPECT_NE(logged.find(text), std::string::npos) << text << "\n" << logged;
  }
  std::string database;
};

TEST_F(FloodTest, AConnectionResettingStreamsIsClosedAndOthersAreServedMeanwhile) {
  ServerConfig config = replicaConfig(database);
  config.floodLogIntervalMs = 200;
  TeamServer server(config, std::make_shared<OpenRules>());
  RawDocuments member(server.port(), "");
  ASSERT_TRUE(member.commit("member", 1, {setWrite("notes/n1", {{"text", "kept"}})}).ok());
  ASSERT_TRUE(member.get("notes/n1").ok());
  const size_t before = threadsOfThisProcess();
  StderrCapture log;

  std::atomic<bool> flooding{true};
  int64_t sent = 0;
  bool closed = false, goaway = false;
  std::thread attacker([&] {
    RawHttp2 connection(server.port());
    sent = connection.resetFlood(200'000, "/platform.docdb.wire.DocumentService/GetDocument");
    closed = connection.ended(5'000);
    goaway = connection.sawGoaway();
    flooding = false;
  });
  size_t most = before;
  int calls = 0, failed = 0;
  while (flooding) {
    platform::docdb::wire::GetResponse got;
    grpc::Status st = member.get("notes/n1", &got, std::chrono::seconds(5));
    ++calls;
    if (!st.ok() || !got.result().exists()) ++failed;
    most = std::max(most, threadsOfThisProcess());
  }
  attacker.join();
  EXPECT_TRUE(closed) << "the connection sent " << sent << " pairs and was not closed";
  EXPECT_TRUE(goaway);
  EXPECT_EQ(server.connectionsClosedForResets(), 1);
  EXPECT_LT(sent, 200'000) << "closed before the flood's end";
  EXPECT_GT(calls, 0);
  EXPECT_EQ(failed, 0) << "of " << calls << " calls of another member";
  // A bound, not a count: gRPC's executors may start a few threads a core,
  // never one a call (the connection opened hundreds before it was closed).
  EXPECT_LT(most, before + 100) << "threads before " << before;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a line of the log's interval
  const std::string logged = log.text();
  EXPECT_NE(
      logged.find("the gRPC port closed 1 connection(s) that reset streams faster than \"streamResetsPerSecond\""),
      std::string::npos)
      << logged;
  EXPECT_NE(logged.find("most from 127.0.0.1 (1)"), std::string::npos) << logged;
}

// A client cancels calls now and then (a listener removed, a deadline
// passed): a burst within the budget keeps its connection.
TEST_F(FloodTest, ResetsWithinTheBudgetKeepTheConnection) {
  ServerConfig config = replicaConfig(database);
  config.streamResetsPerSecond = 50;  // 100 at once
  TeamServer server(config, std::make_shared<OpenRules>());
  RawHttp2 connection(server.port());
  EXPECT_EQ(connection.resetFlood(90, "/platform.docdb.wire.DocumentService/GetDocument"), 90);
  EXPECT_FALSE(connection.ended(500));
  EXPECT_EQ(server.connectionsClosedForResets(), 0);
  // More than a full budget: closed however long the wait above took to refill it.
  connection.resetFlood(200, "/platform.docdb.wire.DocumentService/GetDocument");
  EXPECT_TRUE(connection.ended(5'000)) << "past the budget";
  EXPECT_EQ(server.connectionsClosedForResets(), 1);
}

// A client that reconnects after each GOAWAY starts with its address's
// budget as it left it: only another address has a budget of its own.
TEST_F(FloodTest, ReconnectingRefillsNoBudgetOfItsAddress) {
  ServerConfig config = replicaConfig(database);
  config.streamResetsPerSecond = 1000;
  config.streamResetsPerSecondPerAddress = 50;  // 100 at once
  config.newConnectionsPerSecondPerAddress = 2;  // 4 at once
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string path = "/platform.docdb.wire.DocumentService/GetDocument";
  const auto start = std::chrono::steady_clock::now();
  {
    RawHttp2 first(server.port(), "127.0.0.4");
    EXPECT_EQ(first.resetFlood(90, path), 90);
    EXPECT_FALSE(first.ended(300));
  }
  RawHttp2 again(server.port(), "127.0.0.4");
  again.resetFlood(90, path);
  EXPECT_TRUE(again.ended(5'000)) << "the address's budget was spent before";
  EXPECT_EQ(server.connectionsClosedForResets(), 1);
  RawHttp2 other(server.port(), "127.0.0.5");
  EXPECT_EQ(other.resetFlood(90, path), 90);
  EXPECT_FALSE(other.ended(300)) << "an address of its own";

  // New connections: four at once and two a second, the two above among
  // them; those over are closed before their handshake.
  int connected = 2;
  for (int i = 0; i < 20; ++i) {
    try {
      RawHttp2 next(server.port(), "127.0.0.4");
      ++connected;
    } catch (const std::runtime_error&) {
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(connected, 4 + int(2 * seconds) + 1) << "in " << seconds << " s";
  EXPECT_EQ(server.connectionsRefused(), 22 - connected);
  EXPECT_NO_THROW(RawHttp2(server.port(), "127.0.0.6"));
}

// A program cancels the listeners the server answered (all at once at
// sign-out) and streams the server refused: none is a reset flood, however
// small the budget.
TEST_F(FloodTest, CancellingAnsweredOrRefusedStreamsIsNoFlood) {
  ServerConfig config = replicaConfig(database);
  config.streamResetsPerSecond = 5;  // 10 at once
  config.maxMessageBytes = 1 << 20;
  TeamServer server(config, std::make_shared<OpenRules>());
  RawDocuments member(server.port(), "");
  {
    std::vector<std::unique_ptr<RawDocuments::Watch>> listeners;
    for (int i = 0; i < 60; ++i) listeners.push_back(member.watch("listener" + std::to_string(i)));
    platform::docdb::wire::WatchEvent first;
    for (auto& l : listeners) ASSERT_TRUE(l->next(&first, std::chrono::seconds(10)));
  }
  EXPECT_TRUE(member.get("notes/n1").ok()) << "the connection still serves";

  RawHttp2 connection(server.port());
  const std::string headers = [] {
    std::string block;
    for (auto [name, value] : {std::pair<std::string, std::string>{":method", "POST"},
                               {":scheme", "https"},
                               {":path", "/platform.docdb.wire.DocumentService/GetDocument"},
                               {":authority", "localhost"},
                               {"content-type", "application/grpc"},
                               {"te", "trailers"}}) {
      block += char(0);
      block += char(name.size());
      block += name;
      block += char(value.size());
      block += value;
    }
    return block;
  }();
  // Each declares a message over maxMessageBytes: refused by the server, then cancelled.
  for (uint32_t stream = 1; stream < 2 * 40; stream += 2) {
    ASSERT_TRUE(connection.sendFrame(1, 4, stream, headers));
    ASSERT_TRUE(connection.sendFrame(0, 0, stream, std::string("\0\x7f\xff\xff\xff", 5)));
    ASSERT_FALSE(connection.ended(20));
    ASSERT_TRUE(connection.sendFrame(3, 0, stream, std::string("\0\0\0\x08", 4)));
  }
  EXPECT_FALSE(connection.ended(500));
  EXPECT_EQ(server.connectionsClosedForResets(), 0);
}

// Sessions that finish TLS and then say nothing: an address holds at most
// its share, the port at most its limit, the oldest strangers' sessions make
// room for newcomers, and a member's connection, one of few, is never the
// one closed.
TEST_F(FloodTest, IdleSessionsFillNoMoreThanTheirShareAndMembersKeepTheirs) {
  ServerConfig config = replicaConfig(database);
  config.maxConnections = 20;
  config.maxConnectionsPerAddress = 8;
  config.floodLogIntervalMs = 200;
  TeamServer server(config);
  StderrCapture log;
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  const auto grant = ids.signInAnonymously();
  RawDocuments member(server.port(), grant.idToken);
  ASSERT_TRUE(member.get("notes/n1").error_code() != grpc::StatusCode::UNAVAILABLE);

  std::vector<std::unique_ptr<RawHttp2>> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(std::make_unique<RawHttp2>(server.port(), "127.0.0.2"));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(idle[size_t(i)]->ended(5'000)) << "the oldest of the address, " << i;
  for (int i = 4; i < 12; ++i) EXPECT_FALSE(idle[size_t(i)]->ended(0)) << i;
  for (int a = 3; a < 6; ++a)
    for (int i = 0; i < 8; ++i) {
      try {
        idle.push_back(std::make_unique<RawHttp2>(server.port(), "127.0.0." + std::to_string(a)));
      } catch (const std::runtime_error&) {
      }
      EXPECT_LE(server.openConnections(), 20u + kOnTrial);
    }
  EXPECT_TRUE(member.get("notes/n1").error_code() != grpc::StatusCode::UNAVAILABLE) << "the member's connection kept";
  // A newcomer still gets in, and signs in.
  RawHttp2 newcomer(server.port(), "127.0.0.9");
  EXPECT_FALSE(newcomer.ended(300));
  EXPECT_FALSE(ids.signInAnonymously().idToken.empty());
  EXPECT_LE(server.openConnections(), 20u + kOnTrial);
  EXPECT_GE(server.connectionsRefused(), 4 + 12 - int(kOnTrial));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string logged = log.text();
  EXPECT_NE(logged.find("connection(s) over \"maxConnections\" or \"maxConnectionsPerAddress\""), std::string::npos)
      << logged;
  EXPECT_NE(logged.find("most from 127.0.0.2 ("), std::string::npos) << logged;
}

// A session with no call open ends after its idle time (a GOAWAY that
// says no error); one with a call open stays.
TEST_F(FloodTest, AnIdleSessionEnds) {
  ServerConfig config = replicaConfig(database);
  config.sessionIdleTimeoutMs = 1'000;
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string token = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  RawHttp2 idle(server.port());
  RawDocuments member(server.port(), token);
  auto watch = member.watch("member");
  EXPECT_TRUE(idle.ended(10'000));
  EXPECT_TRUE(idle.sawGoaway());
  EXPECT_EQ(idle.goawayCode(), 0u);
  EXPECT_FALSE(watch->ended(std::chrono::milliseconds(1'500))) << "its connection holds a call";
}

// A call whose request never ends (HEADERS without END_STREAM) is ended at
// its deadline, and keeps no connection open: one that only ever holds such
// calls, opening a new one again and again, is idle, and ends so.
TEST_F(FloodTest, CallsWhoseRequestNeverEndsAreEndedAndKeepNoConnectionOpen) {
  ServerConfig config = replicaConfig(database);
  config.requestTimeoutMs = 1'000;
  config.sessionIdleTimeoutMs = 3'000;
  config.floodLogIntervalMs = 200;
  auto replica = openReplica(config);
  const int port = replica->port();
  const std::string token = replica->identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  StderrCapture log;
  RawDocuments member(port, token);
  auto watch = member.watch("member");
  const auto start = std::chrono::steady_clock::now();
  RawHttp2 once(port, "127.0.0.2"), again(port, "127.0.0.3");
  ASSERT_EQ(once.openStreams(1, kGetDocument), 1);
  while (!again.ended(400) && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
    again.openStreams(1, kGetDocument);
  const auto ended = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(again.sawGoaway());
  EXPECT_EQ(again.goawayCode(), 0u) << "closed as idle";
  EXPECT_GE(ended, std::chrono::milliseconds(2'500));
  EXPECT_LT(ended, std::chrono::seconds(8));
  EXPECT_TRUE(once.ended(5'000));
  EXPECT_TRUE(once.streamEnded(1)) << "its call ended at the request's deadline";
  EXPECT_FALSE(watch->ended(std::chrono::milliseconds(100))) << "a member's call keeps its connection";
  expectLoggedOnStop(replica, log, {"call(s) whose request was not sent whole within \"requestTimeoutMs\""});
}

// A header block over its cap ends the connection as soon as it passes the
// cap, long before its deadline, in words that say so.
TEST_F(FloodTest, AHeaderBlockOverItsCapEndsTheConnectionAtOnce) {
  ServerConfig config = replicaConfig(database);
  config.frameTimeoutMs = 60'000;
  auto replica = openReplica(config);
  StderrCapture log;
  RawHttp2 connection(replica->port());
  ASSERT_FALSE(connection.ended(200));
  // One literal field of 1 MiB (HPACK), in frames of 16 KiB.
  const size_t size = 1 << 20;
  std::string block("\0\x05x-pad\x7f", 8);
  size_t n = size - 127;
  for (; n >= 128; n /= 128) block += char(n % 128 + 128);
  block += char(n);
  block += std::string(size, 'a');
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < block.size() && !connection.ended(0); at += 16 << 10)
    connection.sendFrame(at == 0 ? 1 : 9, at + (16 << 10) >= block.size() ? 4 : 0, 1, block.substr(at, 16 << 10));
  EXPECT_TRUE(connection.ended(5'000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(connection.sawGoaway());
  EXPECT_EQ(connection.goawayCode(), 0xbu);
  EXPECT_EQ(replica->connectionsClosedForFrames(), 1);
  expectLoggedOnStop(replica, log,
                     {"closed 1 connection(s) for a frame over the size the server announced, a header block over 256 KiB"});
}

// A signed-in newcomer to a full port takes the place of a connection of
// the address holding most (its one idle longest) among accounts that
// stand as low as its own; one that never signs in waits on trial and
// takes nobody's place, and an address with as many waiting as it may is
// refused, which the log says with the accounts that hold the connections.
TEST_F(FloodTest, AFullPortMakesRoomFromTheAddressHoldingMostForASignedInNewcomerOnly) {
  ServerConfig config = replicaConfig(database);
  config.maxConnections = 4;
  config.signInGraceMs = config.signInDeadlineMs = 600'000;  // no stranger's grace ends here
  config.floodLogIntervalMs = 200;
  auto replica = openReplica(config);
  const auto ann = replica->identity()->createAccount("ann@example.org", "correct horse 1");
  const auto bob = replica->identity()->createAccount("bob@example.org", "correct horse 2");
  const auto cy = replica->identity()->createAccount("cy@example.org", "correct horse 3");
  StderrCapture log;
  platform::docdb::wire::GetRequest get;
  platform::docdb::internal::encodePath(ResourcePath::parse("notes/n1"), get.mutable_path());
  // One call signed in, answered within 5 s.
  auto signIn = [&](RawHttp2& connection, const std::string& token) {
    const auto streams = connection.call(1, kGetDocument, get.SerializeAsString(), token);
    for (int i = 0; i < 50 && streams.size() == 1 && !connection.streamEnded(streams[0]); ++i) connection.read(100);
    return streams.size() == 1 && connection.streamEnded(streams[0]);
  };
  std::vector<std::unique_ptr<RawHttp2>> held;
  for (const auto& [source, token] : {std::pair{"127.0.0.2", ann.idToken}, std::pair{"127.0.0.2", ann.idToken},
                                      std::pair{"127.0.0.2", ann.idToken}, std::pair{"127.0.0.3", bob.idToken}}) {
    held.push_back(std::make_unique<RawHttp2>(replica->port(), source));
    ASSERT_TRUE(signIn(*held.back(), token)) << "connection " << held.size() << " answered, signed in" << (held.back()->ended(0) ? " (closed)" : "");
  }
  RawHttp2 cys(replica->port(), "127.0.0.4");
  ASSERT_TRUE(signIn(cys, cy.idToken));
  EXPECT_TRUE(held[0]->ended(2'000)) << "the idlest of the address holding most";
  std::vector<std::unique_ptr<RawHttp2>> strangers;
  for (size_t i = 0; i < kOnTrial; ++i) {
    strangers.push_back(std::make_unique<RawHttp2>(replica->port(), "127.0.0.5"));
    EXPECT_FALSE(strangers.back()->ended(300)) << i;
  }
  for (size_t i = 1; i < held.size(); ++i) EXPECT_FALSE(held[i]->ended(0)) << i;
  bool refused = false;
  try {
    RawHttp2 newcomer(replica->port(), "127.0.0.5");
    refused = newcomer.ended(2'000);
  } catch (const std::runtime_error&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(cys.ended(0));
  expectLoggedOnStop(replica, log,
                     {"refused 1 new connection(s): all of its \"maxConnections\" are open, none of them a stranger's "
                      "past \"signInGraceMs\", and as many more as it lets wait for their sign-ins wait in the last ",
                      "most from 127.0.0.5 (1); the accounts holding most: "});
}

// Frames over the size the server announced end the connection before they
// are held; a frame or a header block begun and never finished ends it
// after its deadline.
TEST_F(FloodTest, FramesTooLargeOrNeverFinishedEndTheConnection) {
  ServerConfig config = replicaConfig(database);
  config.frameTimeoutMs = 1'000;
  auto replica = openReplica(config);
  TeamServer& server = *replica;
  StderrCapture log;
  struct Case {
    const char* what;
    uint32_t length;
    uint8_t type, flags;
    size_t sent;
    uint32_t code;  // of the GOAWAY
  };
  const Case cases[] = {
      {"a DATA frame declaring 16 MiB - 1", (1u << 24) - 1, 0, 0, 100'000, 6},
      {"a DATA frame of 16 KiB + 1", (16u << 10) + 1, 0, 0, 10, 6},
      {"a DATA frame of 16 KiB half sent", 16u << 10, 0, 0, 8 << 10, 0xb},
      {"a HEADERS frame half sent", 200, 1, 4, 100, 0xb},
      {"a header block never ended", 0, 1, 0, 0, 0xb},
  };
  int n = 0;
  for (const Case& c : cases) {
    RawHttp2 connection(server.port());
    ASSERT_FALSE(connection.ended(200)) << c.what;  // the server's settings read
    connection.sendFrameStart(c.length, c.type, c.flags, 1, c.sent);
    EXPECT_TRUE(connection.ended(10'000)) << c.what;
    EXPECT_TRUE(connection.sawGoaway()) << c.what;
    EXPECT_EQ(connection.goawayCode(), c.code) << c.what;
    EXPECT_EQ(server.connectionsClosedForFrames(), ++n) << c.what;
  }
  // A frame of the size the server takes is whole in time, and served.
  RawDocuments member(server.port(), "");
  EXPECT_TRUE(member.commit("member", 1, {setWrite("notes/n1", {{"text", std::string(100'000, 'x')}})}).ok());
  expectLoggedOnStop(replica, log,
                     {"the gRPC port closed 5 connection(s) for a frame over the size the server announced"});
}

// Calls opened and left open: the connection's budget of streams holds
// them; a client that opens more than the server allows (a protocol error:
// the server said how many) loses its connection, and another member is
// served meanwhile.
TEST_F(FloodTest, AConnectionOpeningMoreStreamsThanAllowedIsClosed) {
  ServerConfig config = replicaConfig(database);
  config.maxStreamsPerConnection = 10;
  TeamServer server(config, std::make_shared<OpenRules>());
  RawDocuments member(server.port(), "");
  ASSERT_TRUE(member.commit("member", 1, {setWrite("notes/n1", {{"text", "kept"}})}).ok());
  RawHttp2 connection(server.port());
  ASSERT_FALSE(connection.ended(500));  // the server's settings read
  EXPECT_EQ(connection.openStreams(10, "/platform.docdb.wire.DocumentService/GetDocument"), 10);
  EXPECT_FALSE(connection.ended(500)) << "within the budget";
  connection.openStreams(1, "/platform.docdb.wire.DocumentService/GetDocument");
  EXPECT_TRUE(connection.ended(5'000)) << "one over it";
  platform::docdb::wire::GetResponse got;
  EXPECT_TRUE(member.get("notes/n1", &got).ok());
  EXPECT_TRUE(got.result().exists());
}

// The team's backend with connection limits, its settings in `folder`.
std::unique_ptr<BackendServer> floodedBackend(TeamServer& team, const std::string& folder, HttpsLimits limits) {
  const auto settingsFile = tavrine::test::makeTempDir(folder) / "backend.json";
  std::ofstream(settingsFile) << "{}";
  ::chmod(settingsFile.c_str(), 0600);
  BackendServerConfig config;
  config.listen = "127.0.0.1:0";
  config.settingsFile = settingsFile;
  config.certificatePem = TestTls::get().certificate;
  config.privateKeyPem = TestTls::get().key;
  config.limits = limits;
  return std::make_unique<BackendServer>(config, team.identity(), team.documents());
}

// A TLS connection from `source` that has sent the start of a request's head and no more.
std::unique_ptr<TlsConnection> startSlowRequest(SSL_CTX* tls, const char* source, int port) {
  auto slow = std::make_unique<TlsConnection>(tls, source, port);
  slow->send("POST /api/createapikey/v1 HTTP/1.1\r\nHost: localhost\r\nX-Slow: ");
  return slow;
}

// The limits of connections, per address and in all. Their deadlines are far
// off here, so that none ends a connection while the counts are read.
TEST_F(FloodTest, TheBackendAnswersOthersWhileConnectionsIdleOrSendTheirRequestsSlowly) {
  TeamServer team(replicaConfig(database));
  HttpsLimits limits;
  limits.handshakeMs = 600'000;
  limits.requestHeadMs = 600'000;
  limits.maxConnectionsPerAddress = 20;
  limits.maxConnections = 25;
  auto backend = floodedBackend(team, "backend-flood", limits);

  // Idle: TCP alone, from one address, past its limit.
  StderrCapture log;
  std::vector<int> idle;
  for (int i = 0; i < 30; ++i) idle.push_back(connectFrom("127.0.0.2", backend->port()));
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return backend->refusedConnections() >= 10; }));
  EXPECT_EQ(backend->refusedConnections(), 10) << "the idle ones over the address's limit";
  const std::string logged = log.text();
  EXPECT_NE(logged.find("backend: refused 1 connection(s) over \"maxConnectionsPerAddress\", from 127.0.0.2 (1)"),
            std::string::npos)
      << logged;
  // Slow: TLS done, then a request's head that never ends. Past the limit
  // of all connections, each new one closes the one waiting longest.
  SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
  std::vector<std::unique_ptr<TlsConnection>> slow;
  for (int i = 0; i < 10; ++i) slow.push_back(startSlowRequest(tls, "127.0.0.3", backend->port()));
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return backend->openConnections() == 25; }))
      << backend->openConnections() << " open";
  EXPECT_EQ(backend->refusedConnections(), 15);

  // Another user, meanwhile: answered each time (401: no sign-in).
  httplib::SSLClient client("127.0.0.1", backend->port());
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(5, 0);
  for (int i = 0; i < 10; ++i) {
    auto answer = client.Post("/api/createapikey/v1", "{}", "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 401);
  }
  // Those that go are freed: only the other user's stays.
  for (int fd : idle)
    if (fd >= 0) ::close(fd);
  slow.clear();
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return backend->openConnections() <= 1; }))
      << backend->openConnections() << " still open";
  SSL_CTX_free(tls);
}

// The deadlines end a connection that never shakes hands and one whose request's head never ends.
TEST_F(FloodTest, TheBackendEndsConnectionsThatIdleOrSendTheirRequestsSlowly) {
  TeamServer team(replicaConfig(database));
  HttpsLimits limits;
  limits.handshakeMs = 1'000;
  limits.requestHeadMs = 1'000;
  auto backend = floodedBackend(team, "backend-deadlines", limits);
  std::vector<int> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(connectFrom("127.0.0.2", backend->port()));
  SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
  std::vector<std::unique_ptr<TlsConnection>> slow;
  for (int i = 0; i < 3; ++i) slow.push_back(startSlowRequest(tls, "127.0.0.3", backend->port()));
  for (int fd : idle) EXPECT_TRUE(fd >= 0 && closedWithin(fd, 5'000));
  for (auto& s : slow) EXPECT_TRUE(closedWithin(s->fd(), 5'000));
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return backend->openConnections() == 0; }))
      << backend->openConnections() << " still open";
  slow.clear();
  for (int fd : idle)
    if (fd >= 0) ::close(fd);
  SSL_CTX_free(tls);
}

// The port looks at a connection's first message before any TLS work: one
// that never sends it whole (nothing, part of a record's header, a record
// cut short) is closed at the handshake's deadline and counted no longer.
TEST_F(FloodTest, AConnectionThatNeverSendsItsFirstMessageWholeIsClosedAtTheHandshakesDeadline) {
  TlsFrontLimits limits;
  limits.handshakeMs = 500;
  TlsFront front(TestTls::get().certificate, TestTls::get().key, "127.0.0.1", 0, limits, [](int fd) { ::close(fd); });
  const std::string sent[] = {"", std::string("\x16\x03", 2), std::string("\x16\x03\x01\x02\x00\x01", 6)};
  std::vector<int> fds;
  for (const std::string& bytes : sent) {
    const int fd = connectFrom("127.0.0.2", front.port());
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) {
      ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    fds.push_back(fd);
  }
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return front.openConnections() == 3; }));
  for (size_t i = 0; i < fds.size(); ++i) EXPECT_TRUE(closedWithin(fds[i], 5'000)) << "sent " << sent[i].size() << " bytes";
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return front.openConnections() == 0; }))
      << front.openConnections() << " still counted";
  for (int fd : fds) ::close(fd);

  // One that leaves midway is counted no longer at once, not at the deadline.
  limits.handshakeMs = 60'000;
  TlsFront patient(TestTls::get().certificate, TestTls::get().key, "127.0.0.1", 0, limits, [](int fd) { ::close(fd); });
  for (const std::string& bytes : sent) {
    const int fd = connectFrom("127.0.0.2", patient.port());
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) {
      ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    EXPECT_TRUE(platform::docdb::test::eventually([&] { return patient.openConnections() == 1; }));
    ::close(fd);
    EXPECT_TRUE(platform::docdb::test::eventually([&] { return patient.openConnections() == 0; }))
        << "left after " << bytes.size() << " bytes";
  }
}

// A second server on a port in use fails to start, for the backend as for gRPC.
TEST_F(FloodTest, ASecondServerOnAPortInUseIsRefused) {
  TeamServer first(replicaConfig(database));
  EXPECT_THROW(TeamServer(replicaConfig(database, first.port())), std::runtime_error);
  const auto settingsFile = tavrine::test::makeTempDir("backend-port") / "backend.json";
  std::ofstream(settingsFile) << "{}";
  ::chmod(settingsFile.c_str(), 0600);
  BackendServerConfig config;
  config.listen = "127.0.0.1:0";
  config.settingsFile = settingsFile;
  config.certificatePem = TestTls::get().certificate;
  config.privateKeyPem = TestTls::get().key;
  BackendServer backend(config, first.identity(), first.documents());
  config.listen = "127.0.0.1:" + std::to_string(backend.port());
  EXPECT_THROW(BackendServer(config, first.identity(), first.documents()), std::runtime_error);
}

}  // namespace
}  // namespace tavrine::server::test
