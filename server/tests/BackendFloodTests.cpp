// What strangers and members can do to the backend's port with requests'
// bodies: send them a byte at a time from a few addresses, send large ones
// without a valid key, send many large ones at once.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/IdentityService.h"
#include "server/BackendOnServer.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawTls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace bodies {

std::string head(const std::string& path, const std::string& authorization, size_t length,
                 const std::string& more = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
         (authorization.empty() ? std::string() : "Authorization: Bearer " + authorization + "\r\n") +
         "Content-Length: " + std::to_string(length) + "\r\n" + more + "\r\n";
}

// The counts of the log's lines that start with `what`, added up.
int64_t loggedCount(const std::string& log, const std::string& what) {
  int64_t total = 0;
  const std::regex line(std::regex_replace(what, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + R"( (\d+) )");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    total += std::stoll((*it)[1]);
  return total;
}

class BackendBodiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    // Writes to a connection the server closed fail with EPIPE, not the signal.
    ::signal(SIGPIPE, SIG_IGN);
    team = std::make_unique<TeamServer>(replicaConfig(PgCluster::shared()->createDatabase()));
    token = team->identity()->createAccount("ann@example.org", "correct horse 1").idToken;
    tls = SSL_CTX_new(TLS_client_method());
  }
  void TearDown() override {
    if (tls) SSL_CTX_free(tls);
  }
  std::unique_ptr<BackendServer> backend(HttpsLimits limits) {
    const auto settingsFile = tavrine::test::makeTempDir("backend-bodies") / "backend.json";
    std::ofstream(settingsFile) << "{}";
    ::chmod(settingsFile.c_str(), 0600);
    BackendServerConfig config;
    config.listen = "127.0.0.1:0";
    config.settingsFile = settingsFile;
    config.certificatePem = TestTls::get().certificate;
    config.privateKeyPem = TestTls::get().key;
    config.limits = limits;
    return std::make_unique<BackendServer>(config, team->identity(), team->documents());
  }
  std::unique_ptr<TeamServer> team;
  std::string token;
  SSL_CTX* tls = nullptr;
};

// Members' bodies a few bytes a second from 20 addresses take every
// connection: a caller from another address still gets in (one of the
// heaviest address's is closed for it), and each slow body ends at its rate's
// deadline, counted in the log with the addresses that sent most. The two
// are seen on servers of their own: how long 40 handshakes take on a busy
// machine is then no part of either.
TEST_F(BackendBodiesTest, SlowBodiesFromAFewAddressesNeitherHoldThePortNorOutliveTheirRate) {
  const auto openSlowBodies = [&](BackendServer& server, std::vector<std::unique_ptr<TlsConnection>>& slow) {
    for (int i = 0; i < 40; ++i) {
      const std::string source = "127.0.0." + std::to_string(2 + i % 20);
      slow.push_back(std::make_unique<TlsConnection>(tls, source, server.port()));
      if (!slow.back()->send(head("/api/batch_translate/v1", token, 1000) + "{")) return false;
    }
    return true;
  };
  {
    SCOPED_TRACE("the port full of slow bodies");
    HttpsLimits limits;
    limits.maxConnections = 40;
    limits.requestHeadMs = 600'000;  // no slow body ends before the caller comes
    StderrCapture log;
    auto server = backend(limits);
    std::vector<std::unique_ptr<TlsConnection>> slow;
    ASSERT_TRUE(openSlowBodies(*server, slow));
    ASSERT_TRUE(platform::docdb::test::eventually([&] { return server->openConnections() == 40; }))
        << server->openConnections();
    httplib::SSLClient other("127.0.0.1", server->port());
    other.enable_server_certificate_verification(false);
    other.set_read_timeout(5, 0);
    auto answer = other.Post("/api/createapikey/v1", "{}", "application/json");
    EXPECT_TRUE(answer && answer->status == 401) << (answer ? std::to_string(answer->status) : httplib::to_string(answer.error()));
    server.reset();
    const std::string logged = log.text();
    EXPECT_EQ(loggedCount(logged, "backend: refused or closed"), 1) << logged;
    EXPECT_EQ(loggedCount(logged, "backend: closed"), 0) << "no slow body ended by its rate yet\n" << logged;
  }

  SCOPED_TRACE("slow bodies at their rate's deadline");
  HttpsLimits limits;
  limits.maxConnections = 40;
  limits.requestHeadMs = 1'000;  // a body of 1 kB at 16 kB/s: ended about 2 s after its head
  StderrCapture log;
  auto server = backend(limits);
  std::vector<std::unique_ptr<TlsConnection>> slow;
  // Those opened first may end before the last is open: each has a deadline of its own.
  ASSERT_TRUE(openSlowBodies(*server, slow));
  std::atomic<bool> sending{true};
  std::thread trickle([&] {
    while (sending) {
      for (auto& c : slow) c->send(" ");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // Every one ended: one still open when the server stops is never counted
  // in the log. The trickle would keep bodies without a rate's deadline
  // open for good.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return server->openConnections() == 0; }, 10'000))
      << server->openConnections() << " still open";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "ended by their rate";
  sending = false;
  trickle.join();
  server.reset();
  // The first is logged at once, the rest in one line at the stop (the log's
  // period is a minute), so that each address's two are counted together.
  const std::string logged = log.text();
  EXPECT_EQ(loggedCount(logged, "backend: closed"), 40) << logged;
  EXPECT_EQ(loggedCount(logged, "backend: refused or closed"), 0) << logged;
  EXPECT_NE(logged.find("whose body came slower than \"minBodyBytesPerSecond\""), std::string::npos) << logged;
  EXPECT_TRUE(std::regex_search(logged, std::regex(R"(most from 127\.0\.0\.\d+ \(2\), 127\.0\.0\.\d+ \(2\), 127\.0\.0\.\d+ \(2\) and \d+ from other addresses)")))
      << logged;
}

// A full port makes room for a newcomer only from an address holding more
// than the newcomer's: a heavy address's new connection never closes a
// lighter one's.
TEST_F(BackendBodiesTest, AFullPortMakesRoomOnlyFromAHeavierAddress) {
  HttpsLimits limits;
  limits.maxConnections = 4;
  limits.handshakeMs = 60'000;
  auto server = backend(limits);
  std::vector<int> heavy, light;
  for (int i = 0; i < 3; ++i) heavy.push_back(connectFrom("127.0.0.2", server->port()));
  light.push_back(connectFrom("127.0.0.3", server->port()));
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return server->openConnections() == 4; }));
  light.push_back(connectFrom("127.0.0.3", server->port()));  // 1 against 3: the heavy address's oldest goes
  EXPECT_TRUE(closedWithin(heavy[0], 3'000));
  const int more = connectFrom("127.0.0.2", server->port());  // 2 against 2: refused itself
  EXPECT_TRUE(closedWithin(more, 3'000));
  for (int fd : light) EXPECT_FALSE(closedWithin(fd, 300));
  EXPECT_FALSE(closedWithin(heavy[1], 100));
  EXPECT_EQ(server->openConnections(), 4u);
  for (int fd : heavy) ::close(fd);
  for (int fd : light) ::close(fd);
  ::close(more);
}

// A full port whose connections come and go on their own (clients that
// connect and hang up before their handshake, from addresses holding as
// many as each other, so that a newcomer's search for room passes over
// them) keeps answering another caller.
TEST_F(BackendBodiesTest, AFullPortWhoseConnectionsEndOnTheirOwnStillAnswersOthers) {
  HttpsLimits limits;
  limits.maxConnections = 40;
  auto server = backend(limits);
  std::atomic<bool> churning{true};
  std::vector<std::thread> churn;
  for (int a = 0; a < 8; ++a)
    churn.emplace_back([&, source = "127.0.0." + std::to_string(2 + a)] {
      std::vector<int> ring(10, -1);
      for (size_t i = 0; churning; i = (i + 1) % ring.size()) {
        if (ring[i] >= 0) ::close(ring[i]);
        ring[i] = connectFrom(source, server->port());
      }
      for (int fd : ring)
        if (fd >= 0) ::close(fd);
    });
  httplib::SSLClient other("127.0.0.1", server->port());
  other.enable_server_certificate_verification(false);
  other.set_connection_timeout(5, 0);
  other.set_read_timeout(5, 0);
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto answer = other.Post("/api/createapikey/v1", "{}", "application/json");
    if (answer && answer->status == 401) ++answered;
  }
  churning = false;
  for (auto& t : churn) t.join();
  EXPECT_EQ(answered, 20);
  EXPECT_GT(server->refusedConnections(), 0) << "the port was full";
}

// A caller without a valid ID token or API key, or for no endpoint, is
// answered on its request's head: its body is never waited for.
TEST_F(BackendBodiesTest, ACallerRefusedOnItsHeadIsAnsweredBeforeItsBodyIsSent) {
  auto server = backend({});
  const struct {
    std::string path, authorization;
    const char* status;
  } cases[] = {
      {"/api/batch_translate/v1", "", " 401 "},
      {"/api/batch_translate/v1", "forged", " 401 "},
      {"/api/v1/projects/p1/keys/import?format=json", "AAAAAAAAAAAAAAAAAAAA.wrong", " 401 "},
      {"/api/v1/projects/p1/keys/import?format=json", "", " 401 "},
      {"/api/no/such/endpoint", token, " 404 "},
  };
  for (const auto& c : cases) {
    TlsConnection connection(tls, "127.0.0.2", server->port());
    ASSERT_TRUE(connection.send(head(c.path, c.authorization, 8 << 20)));
    const std::string answer = connection.read(3'000);
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1") + c.status, 0), 0u) << c.path << " " << c.authorization << ": " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  }
  // A valid caller's body is read and handled.
  TlsConnection member(tls, "127.0.0.2", server->port());
  ASSERT_TRUE(member.send(head("/api/batch_translate/v1", token, 2) + "{}"));
  EXPECT_EQ(member.read(3'000).rfind("HTTP/1.1 400 ", 0), 0u) << "no provider named: read, then refused";
}

// Bodies being read count against one budget for all connections: one
// that would go over it is read past and answered 503 with Retry-After.
TEST_F(BackendBodiesTest, TheBodiesBeingReadAreBoundedInAll) {
  HttpsLimits limits;
  limits.maxBodyBytesInAll = 1 << 20;
  limits.requestHeadMs = 30'000;
  auto server = backend(limits);
  const size_t size = 700 << 10;
  TlsConnection first(tls, "127.0.0.2", server->port());
  ASSERT_TRUE(first.send(head("/api/batch_translate/v1", token, size) + "{"));
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return server->openConnections() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its head checked, its body started
  const std::string body = "{\"text\": \"" + std::string(size - 12, 'a') + "\"}";
  {
    TlsConnection second(tls, "127.0.0.3", server->port());
    ASSERT_TRUE(second.send(head("/api/batch_translate/v1", token, size) + body));
    const std::string answer = second.read(5'000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << answer.substr(0, 400);
    EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos);
    EXPECT_NE(answer.find("maxBodyBytesInAll"), std::string::npos);
  }
  ASSERT_TRUE(first.send(body.substr(1)));
  EXPECT_EQ(first.read(5'000).rfind("HTTP/1.1 400 ", 0), 0u) << "the first, whole, handled";
  TlsConnection third(tls, "127.0.0.3", server->port());
  ASSERT_TRUE(third.send(head("/api/batch_translate/v1", token, size) + body));
  EXPECT_EQ(third.read(5'000).rfind("HTTP/1.1 400 ", 0), 0u) << "the budget given back";
}

}  // namespace bodies
}  // namespace tavrine::server::test
