// What one account, or many strangers together, can take from the others:
// the port's connections, the budgets in all, new accounts, stored bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "docdb.pb.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/FederatedIdentityVerifier.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/remote/ServerSettings.h"
#include "remote.pb.h"
#include "server/DocumentStorage.h"
#include "server/IdentityServer.h"
#include "server/Log.h"
#include "server/Migrations.h"
#include "server/AccessRules.h"
#include "server/Networks.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/RawHttp2.h"
#include "server/tests/RawTls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace account_limits {

using platform::identity::IdentityError;
using platform::identity::IdentityErrorCode;
constexpr const char* kGetDocument = "/platform.docdb.wire.DocumentService/GetDocument";

std::string getRequest(const std::string& path) {
  platform::docdb::wire::GetRequest get;
  platform::docdb::internal::encodePath(ResourcePath::parse(path), get.mutable_path());
  return get.SerializeAsString();
}

// One call on this connection with this token, and whether it was answered within 5 s.
bool answered(RawHttp2& connection, const std::string& token) {
  const auto streams = connection.call(1, kGetDocument, getRequest("notes/n1"), token);
  if (streams.empty()) return false;
  for (int i = 0; i < 50 && !connection.streamEnded(streams[0]); ++i) connection.read(100);
  return connection.streamEnded(streams[0]);
}

class AccountLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
    config = replicaConfig(database);
  }
  std::string database;
  ServerConfig config;
};

// One signed-in guest opens connection after connection, each carrying its
// calls: past maxConnectionsPerAccount its calls are refused, and on a full
// port its connections make room, so that a member's program keeps its
// connection and another member still connects and signs in.
TEST_F(AccountLimitsTest, OneAccountsConnectionsAreCountedAndNeverLockMembersOut) {
  config.maxConnections = 20;
  config.maxConnectionsPerAddress = 1'000;
  config.maxConnectionsPerAccount = 6;
  config.floodLogIntervalMs = 200;
  auto server = std::make_unique<TeamServer>(config);
  const auto guest = server->identity()->signInAnonymously();
  const auto ann = server->identity()->createAccount("ann@example.org", "correct horse 1");
  const auto bob = server->identity()->createAccount("bob@example.org", "correct horse 2");
  makeMember(database, ann.account.uid, "o1");
  makeMember(database, bob.account.uid, "o2");
  StderrCapture log;
  RawHttp2 annsProgram(server->port(), "127.0.0.3");
  ASSERT_TRUE(answered(annsProgram, ann.idToken));

  std::vector<std::unique_ptr<RawHttp2>> guests;
  for (int i = 0; i < 6; ++i) {
    guests.push_back(std::make_unique<RawHttp2>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(answered(*guests.back(), guest.idToken)) << i;
  }
  RawDocuments seventh(server->port(), guest.idToken);
  grpc::Status refused = seventh.get("notes/n1");
  EXPECT_EQ(refused.error_code(), grpc::StatusCode::UNAVAILABLE) << refused.error_message();
  EXPECT_NE(refused.error_message().find("\"maxConnectionsPerAccount\""), std::string::npos) << refused.error_message();
  // One of the six gone, a connection of the guest's is taken again.
  guests.erase(guests.begin());
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return seventh.get("notes/n1").error_code() != grpc::StatusCode::UNAVAILABLE; }));

  // The guest fills the port, its connections making room for its next ones.
  for (int i = 0; i < 40; ++i) {
    try {
      guests.push_back(std::make_unique<RawHttp2>(server->port(), "127.0.0.2"));
      answered(*guests.back(), guest.idToken);
    } catch (const std::runtime_error&) {
    }
    EXPECT_LE(server->openConnections(), 20u + kOnTrial);
  }
  EXPECT_FALSE(annsProgram.ended(0)) << "a member's connection is kept";
  EXPECT_TRUE(answered(annsProgram, ann.idToken));
  // Another member connects and signs in, on a port the guest keeps full.
  platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
  const auto signedIn = ids.signInWithCredential(platform::identity::Credential::emailPassword("bob@example.org", "correct horse 2"));
  RawDocuments bobsProgram(server->port(), signedIn.idToken);
  grpc::Status st = bobsProgram.get("notes/n1");
  EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
  server.reset();  // the last counts logged
  const std::string logged = log.text();
  EXPECT_NE(logged.find("call(s) of accounts with more connections open than \"maxConnectionsPerAccount\""),
            std::string::npos)
      << logged;
}

// 700 accounts, each a member of an organisation it made itself, fill the
// port with four connections each, each account from an address of its
// own: another such member's program still connects, signs in and is
// served, in the place of theirs.
TEST_F(AccountLimitsTest, SevenHundredAccountsFillingThePortStillLetAnotherMemberIn) {
  constexpr int kAccounts = 700, kEach = 4, kThreads = 35;  // each mostly waiting for its answers
  config.maxConnections = kAccounts * kEach;
  config.newConnectionsPerSecond = 100'000;  // the port's room is what is tried here, not the rate
  config.sessionIdleTimeoutMs = 600'000;      // held, as by calls now and then
  config.floodLogIntervalMs = 200;
  TeamServer server(config);
  const auto ann = server.identity()->createAccount("ann@example.org", "correct horse 1");
  makeMember(database, ann.account.uid, "o-ann");
  std::vector<platform::identity::TokenGrant> grants;
  for (int i = 0; i < kAccounts; ++i) grants.push_back(server.identity()->signInAnonymously());
  std::vector<std::vector<std::unique_ptr<RawHttp2>>> held(kThreads);
  std::atomic<int> unanswered{0};
  std::vector<std::thread> openers;
  for (int t = 0; t < kThreads; ++t)
    openers.emplace_back([&, t] {
      for (int i = t; i < kAccounts; i += kThreads) {
        makeMember(database, grants[size_t(i)].account.uid, "o" + std::to_string(i));
        const std::string source = "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(2 + i % 200);
        for (int c = 0; c < kEach; ++c) {
          held[size_t(t)].push_back(std::make_unique<RawHttp2>(server.port(), source));
          // (A call a busy machine left unanswered is asked again.)
          bool served = false;
          for (int attempt = 0; attempt < 3 && !served; ++attempt) served = answered(*held[size_t(t)].back(), grants[size_t(i)].idToken);
          if (!served) ++unanswered;
        }
      }
    });
  for (auto& t : openers) t.join();
  ASSERT_EQ(unanswered.load(), 0);
  ASSERT_EQ(server.openConnections(), size_t(kAccounts * kEach));
  StderrCapture log;
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  const auto signedIn =
      ids.signInWithCredential(platform::identity::Credential::emailPassword("ann@example.org", "correct horse 1"));
  RawDocuments annsProgram(server.port(), signedIn.idToken);
  grpc::Status st = annsProgram.get("notes/n1");
  EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
  EXPECT_LE(server.openConnections(), size_t(kAccounts * kEach));
  EXPECT_TRUE(platform::docdb::test::eventually([&] {
    for (auto& connections : held)
      for (auto& h : connections)
        if (h->ended(0)) return true;
    return false;
  })) << "the holders' connections made room";
  // A holder coming back takes nobody's place before its sign-in: it waits on trial.
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return server.openConnections() == size_t(kAccounts * kEach); }));
  auto closed = [&] {
    int n = 0;
    for (auto& connections : held)
      for (auto& h : connections) n += h->ended(0) ? 1 : 0;
    return n;
  };
  const int closedBefore = closed();
  RawHttp2 again(server.port(), "127.0.1.2");
  EXPECT_FALSE(again.ended(500));
  EXPECT_EQ(closed(), closedBefore);
  st = annsProgram.get("notes/n1");
  EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
}

// A thousand strangers, one connection each from an address of its own,
// each sending a call without a sign-in, fill the port: nobody holds more
// than a newcomer's address would, yet a member's new connection, a sign-in
// and a sign-up all get in, each in the place of a stranger's connection
// that carried no signed-in call within its grace.
TEST_F(AccountLimitsTest, StrangersOfOneConnectionEachFillingThePortMakeRoomForMembersAndNewcomers) {
  constexpr int kStrangers = 1'000, kThreads = 20;
  config.maxConnections = kStrangers;
  config.newConnectionsPerSecond = 100'000;  // the port's room is what is tried here, not the rate
  config.signInGraceMs = 100;
  TeamServer server(config);
  const auto ann = server.identity()->createAccount("ann@example.org", "correct horse 1");
  makeMember(database, ann.account.uid, "o-ann");
  std::vector<std::vector<std::unique_ptr<RawHttp2>>> strangers(kThreads);
  std::vector<std::thread> openers;
  for (int t = 0; t < kThreads; ++t)
    openers.emplace_back([&, t] {
      for (int i = t; i < kStrangers; i += kThreads) {
        const std::string source = "127.1." + std::to_string(1 + i / 200) + "." + std::to_string(2 + i % 200);
        try {
          strangers[size_t(t)].push_back(std::make_unique<RawHttp2>(server.port(), source));
          answered(*strangers[size_t(t)].back(), "");
        } catch (const std::runtime_error&) {
        }
      }
    });
  for (auto& t : openers) t.join();
  ASSERT_EQ(server.openConnections(), size_t(kStrangers));
  RawHttp2 annsProgram(server.port(), "127.0.1.1");
  EXPECT_TRUE(answered(annsProgram, ann.idToken)) << "a member's new connection";
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  EXPECT_FALSE(ids.signInWithCredential(platform::identity::Credential::emailPassword("ann@example.org", "correct horse 1"))
                   .idToken.empty());
  EXPECT_FALSE(ids.createAccount("bea@example.org", "correct horse 2").idToken.empty()) << "a sign-up";
  EXPECT_LE(server.openConnections(), size_t(kStrangers));
  EXPECT_FALSE(annsProgram.ended(0));
  int closed = 0;
  for (auto& connections : strangers)
    for (auto& c : connections) closed += c->ended(0) ? 1 : 0;
  EXPECT_GE(closed, 2) << "strangers' connections made the room";
}

// A connection of its own to the replica on `port` (gRPC shares one only
// between channels of the same arguments).
std::shared_ptr<grpc::Channel> connectionOf(int port, int number) {
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = TestTls::get().certificate;
  grpc::ChannelArguments args;
  args.SetSslTargetNameOverride("localhost");
  args.SetInt("tavrine.test.connection", number);
  return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(ssl), args);
}

// A port full of accounts that stand to lose little, one connection each
// (anonymous ones, or each of an organisation of its own), most of them
// from one /16: a member of an organisation another account shares gets
// in, on a new connection and by a program's sign-in, each in the place of
// one of the /16 holding most; a newcomer standing as low takes an
// equal's place. A port full of such members refuses an anonymous
// newcomer, closing none of theirs, and takes in one more member.
TEST_F(AccountLimitsTest, AFullPortTakesAMemberInThePlaceOfWhoeverStandsToLoseLeast) {
  constexpr int kHeld = 24, kFromOneNetwork = 16;
  config.maxConnections = kHeld;
  config.newConnectionsPerSecond = 100'000;  // the port's room is what is tried here, not the rate
  config.sessionIdleTimeoutMs = 600'000;
  platform::identity::TokenGrant ann, bob;
  {
    TeamServer setup(config);
    ann = setup.identity()->createAccount("ann@example.org", "correct horse 1");
    bob = setup.identity()->createAccount("bob@example.org", "correct horse 2");
  }
  makeMember(database, ann.account.uid, "o-team");
  makeMember(database, bob.account.uid, "o-team");
  int connection = 0;  // the channels' numbers, so that none shares another's connection
  for (const bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous holders" : "holders of organisations of their own");
    TeamServer server(config);
    std::vector<std::unique_ptr<RawHttp2>> held;
    for (int i = 0; i < kHeld; ++i) {
      const auto grant =
          anonymous ? server.identity()->signInAnonymously()
                    : server.identity()->createAccount("h" + std::to_string(i) + "@example.org", "correct horse 3");
      if (!anonymous) makeMember(database, grant.account.uid, "o-" + grant.account.uid);
      const std::string source =
          i < kFromOneNetwork ? "127.1.0." + std::to_string(2 + i) : "127." + std::to_string(10 + i) + ".0.2";
      held.push_back(std::make_unique<RawHttp2>(server.port(), source));
      ASSERT_TRUE(answered(*held.back(), grant.idToken)) << i;
    }
    ASSERT_EQ(server.openConnections(), size_t(kHeld));
    RawDocuments bobs(connectionOf(server.port(), ++connection), bob.idToken);
    grpc::Status st = bobs.get("notes/n1");
    EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
    platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
    const auto signedIn =
        ids.signInWithCredential(platform::identity::Credential::emailPassword("ann@example.org", "correct horse 1"));
    RawDocuments anns(connectionOf(server.port(), ++connection), signedIn.idToken);
    st = anns.get("notes/n1");
    EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
    // An equal of the holders: in the place of one of them.
    RawDocuments newcomer(connectionOf(server.port(), ++connection), server.identity()->signInAnonymously().idToken);
    st = newcomer.get("notes/n1");
    EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
    int closed = 0;
    EXPECT_TRUE(platform::docdb::test::eventually([&] {
      closed = 0;
      for (auto& h : held) closed += h->ended(0) ? 1 : 0;
      return closed >= 4;
    })) << closed << " of the holders' connections closed";
    for (int i = 0; i < kHeld; ++i)
      EXPECT_EQ(held[size_t(i)]->ended(0), i < 4) << (i < kFromOneNetwork ? "idle longest of the /16's, " : "a lone /16's, ") << i;
    st = bobs.get("notes/n1");
    EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << "the member keeps his place: " << st.error_message();
  }

  // The port full of members of a shared organisation.
  config.maxConnections = 4;
  TeamServer server(config);
  std::vector<std::unique_ptr<RawHttp2>> members;
  for (int i = 0; i < 4; ++i) {
    const auto grant = server.identity()->createAccount("m" + std::to_string(i) + "@example.org", "correct horse 4");
    makeMember(database, grant.account.uid, "o-team");
    members.push_back(std::make_unique<RawHttp2>(server.port(), "127.2.0." + std::to_string(2 + i)));
    ASSERT_TRUE(answered(*members.back(), grant.idToken)) << i;
  }
  RawDocuments guest(connectionOf(server.port(), ++connection), server.identity()->signInAnonymously().idToken);
  const grpc::Status refused = guest.get("notes/n1");
  EXPECT_EQ(refused.error_code(), grpc::StatusCode::UNAVAILABLE) << refused.error_message();
  EXPECT_NE(refused.error_message().find("stand to lose more"), std::string::npos) << refused.error_message();
  for (auto& m : members) EXPECT_FALSE(m->ended(0));
  RawDocuments bobs(connectionOf(server.port(), ++connection), bob.idToken);
  const grpc::Status st = bobs.get("notes/n1");
  EXPECT_NE(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
  EXPECT_TRUE(platform::docdb::test::eventually([&] {
    return std::any_of(members.begin(), members.end(), [](auto& m) { return m->ended(0); });
  })) << "an equal's place";
}

// A team of five the server has seen before, of an organisation made
// before, works from one office address with two programs each; the rest
// of a full port is held by accounts made now, members of organisations of
// two, one connection from a network of each. Newcomers like them take
// their equals' places, never the office's, though the office's network
// holds most; six of the office's programs coming back together to a full
// port all wait on trial and take new accounts' places; the log names who
// gave way, to whom and why.
TEST_F(AccountLimitsTest, AFullPortKeepsAnOfficeSeenBeforeAgainstNewAccountsOfANetworkEach) {
  constexpr int kOffice = 5, kHeld = 50, kNewcomers = 8, kBack = 6;
  config.maxConnections = 2 * kOffice + kHeld;  // a tenth more on trial: kBack
  config.newConnectionsPerSecond = 100'000;
  config.sessionIdleTimeoutMs = 600'000;
  config.floodLogIntervalMs = 200;
  auto server = std::make_unique<TeamServer>(config);
  std::vector<platform::identity::TokenGrant> office, fresh;
  for (int i = 0; i < kOffice; ++i) {
    office.push_back(server->identity()->createAccount("office" + std::to_string(i) + "@example.org", "correct horse 5"));
    makeMember(database, office.back().account.uid, "o-office");
  }
  for (int i = 0; i < kHeld + kNewcomers + kBack; ++i) {
    fresh.push_back(server->identity()->createAccount("new" + std::to_string(i) + "@example.org", "correct horse 6"));
    makeMember(database, fresh.back().account.uid, "o-new" + std::to_string(i / 2));
  }
  {
    // Seen two days ago, and its organisation stored then.
    PgConnection c(database);
    for (const auto& member : office)
      c.exec("INSERT INTO account_history (account, first_seen) VALUES ($1, now() - interval '2 days') "
             "ON CONFLICT (account) DO UPDATE SET first_seen = excluded.first_seen",
             {PgParam::bytes(member.account.uid)});
    c.exec("UPDATE documents SET made = now() - interval '2 days' WHERE path = 'organizations/o-office'::bytea");
  }
  StderrCapture log;
  constexpr const char* kOfficeAddress = "127.3.0.5";
  std::vector<std::unique_ptr<RawHttp2>> programs;
  for (int i = 0; i < 2 * kOffice; ++i) {
    programs.push_back(std::make_unique<RawHttp2>(server->port(), kOfficeAddress));
    ASSERT_TRUE(answered(*programs.back(), office[size_t(i / 2)].idToken)) << i;
  }
  size_t next = 0;  // of `fresh`
  auto newHolder = [&] {
    const size_t i = next++;
    auto c = std::make_unique<RawHttp2>(server->port(), "127." + std::to_string(20 + i) + ".0.2");
    EXPECT_TRUE(answered(*c, fresh[i].idToken)) << i;
    return c;
  };
  std::vector<std::unique_ptr<RawHttp2>> held;
  for (int i = 0; i < kHeld; ++i) held.push_back(newHolder());
  ASSERT_EQ(server->openConnections(), size_t(2 * kOffice + kHeld));
  auto endedOf = [](const std::vector<std::unique_ptr<RawHttp2>>& connections) {
    int ended = 0;
    for (const auto& c : connections) ended += c->ended(0) ? 1 : 0;
    return ended;
  };
  std::vector<std::unique_ptr<RawHttp2>> newcomers;
  for (int i = 0; i < kNewcomers; ++i) {
    newcomers.push_back(newHolder());
    EXPECT_TRUE(platform::docdb::test::eventually([&] { return endedOf(held) == i + 1; })) << endedOf(held);
  }
  EXPECT_EQ(endedOf(programs), 0) << "the office's connections are kept";
  EXPECT_EQ(endedOf(newcomers), 0) << "each newcomer in an equal's place";
  EXPECT_EQ(server->openConnections(), size_t(2 * kOffice + kHeld));

  // Six of the office's programs gone, their places taken by new accounts,
  // and back at once: all six wait for their calls, then each takes a new
  // account's place.
  programs.resize(2 * kOffice - kBack);
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return server->openConnections() == size_t(2 * kOffice + kHeld - kBack); }));
  for (int i = 0; i < kBack; ++i) newcomers.push_back(newHolder());
  const int endedBefore = endedOf(held) + endedOf(newcomers);
  std::vector<std::unique_ptr<RawHttp2>> back;
  for (int i = 0; i < kBack; ++i) back.push_back(std::make_unique<RawHttp2>(server->port(), kOfficeAddress));
  for (int i = 0; i < kBack; ++i) EXPECT_TRUE(answered(*back[size_t(i)], office[size_t(i % kOffice)].idToken)) << i;
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return endedOf(held) + endedOf(newcomers) == endedBefore + kBack; }))
      << endedOf(held) + endedOf(newcomers) - endedBefore;
  EXPECT_EQ(endedOf(programs) + endedOf(back), 0) << "the office's programs are all served";

  server.reset();  // the last counts logged
  const std::string logged = log.text();
  const std::string displaced = fresh[0].account.uid + " from 127.20.0.2 (first seen in the last hours";
  EXPECT_NE(logged.find("in the place of newcomers standing to lose as much or more"), std::string::npos) << logged;
  EXPECT_NE(logged.find(displaced), std::string::npos) << logged;
}

// A member first seen now, of an organisation made now, whose write a
// teammate's watch was sent, keeps its place on a full port against new
// accounts of a network each; another new member, whose writes only its
// own program's watch was sent, gives way first. Neither was idle less.
TEST_F(AccountLimitsTest, AFullPortKeepsANewMemberWhoseWritesItsTeamReadAgainstNewAccounts) {
  constexpr int kHeld = 20, kNewcomers = 4;  // of organisations of two
  config.maxConnections = 4 + kHeld;
  config.newConnectionsPerSecond = 100'000;
  config.sessionIdleTimeoutMs = 600'000;
  TeamServer server(config);
  auto& ids = *server.identity();
  const auto writer = ids.createAccount("writer@example.org", "correct horse 5");
  const auto quiet = ids.createAccount("quiet@example.org", "correct horse 5");
  const auto reader = ids.createAccount("reader@example.org", "correct horse 5");
  for (const auto* member : {&writer, &quiet, &reader}) makeMember(database, member->account.uid, "o-team");
  std::vector<platform::identity::TokenGrant> fresh;
  for (int i = 0; i < kHeld + kNewcomers; ++i) {
    fresh.push_back(ids.createAccount("new" + std::to_string(i) + "@example.org", "correct horse 6"));
    makeMember(database, fresh.back().account.uid, "o-new" + std::to_string(i / 2));
  }
  {
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
    Caller serverFlow;
    serverFlow.service = true;
    ASSERT_TRUE(storage
                    .commit(serverFlow, platform::docdb::internal::encodeCommitRecord(
                                            "seed", 1, {setWrite("projects/p-team", {{"id", "p-team"}, {"organizationId", "o-team"}})}))
                    .ok());
    // The reader alone was seen before: it keeps its place whatever it reads.
    PgConnection c(database);
    c.exec("INSERT INTO account_history (account, first_seen) VALUES ($1, now() - interval '2 days') "
           "ON CONFLICT (account) DO UPDATE SET first_seen = excluded.first_seen",
           {PgParam::bytes(reader.account.uid)});
  }
  // One key written on a program's own connection, answered.
  auto commit = [](RawHttp2& program, const std::string& token, const std::string& clientId, const std::string& key) {
    platform::docdb::wire::CommitBatches batches;
    batches.add_batches(platform::docdb::internal::encodeCommitRecord(
        clientId, 1, {setWrite("projects/p-team/keys/" + key, {{"text", "Hello"}})}));
    const auto streams = program.call(1, "/platform.docdb.wire.DocumentService/Commit", batches.SerializeAsString(), token);
    for (int i = 0; i < 50 && !streams.empty() && !program.streamEnded(streams[0]); ++i) program.read(100);
    return !streams.empty() && program.streamEnded(streams[0]);
  };
  auto sent = [](RawDocuments::Watch& watch, const std::string& origin) {
    platform::docdb::wire::WatchEvent event;
    while (watch.next(&event, std::chrono::seconds(10)))
      if (event.origin_client() == origin && event.changes_size() > 0) return true;
    return false;
  };
  platform::docdb::wire::WatchEvent hello;
  // The quiet member's own second program is sent its write, and no one else.
  RawDocuments quietsWatching(connectionOf(server.port(), 1), quiet.idToken);
  auto quietsWatch = quietsWatching.watch("quiets-watch");
  ASSERT_TRUE(quietsWatch->next(&hello, std::chrono::seconds(10)));
  RawHttp2 quietsProgram(server.port(), "127.41.0.2");
  ASSERT_TRUE(commit(quietsProgram, quiet.idToken, "quiets-program", "quiet"));
  ASSERT_TRUE(sent(*quietsWatch, "quiets-program"));
  // The writer's is sent to the reader.
  RawDocuments readers(connectionOf(server.port(), 2), reader.idToken);
  auto readersWatch = readers.watch("readers-watch");
  ASSERT_TRUE(readersWatch->next(&hello, std::chrono::seconds(10)));
  RawHttp2 writersProgram(server.port(), "127.40.0.2");
  ASSERT_TRUE(commit(writersProgram, writer.idToken, "writers-program", "written"));
  ASSERT_TRUE(sent(*readersWatch, "writers-program"));
  PgConnection pg(database);
  auto writesRead = [&](const std::string& account) {
    return pg.exec("SELECT count(*) FROM account_reads WHERE account = $1", {PgParam::bytes(account)}).integer(0, 0) > 0;
  };
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return writesRead(writer.account.uid); }));
  EXPECT_FALSE(writesRead(quiet.account.uid)) << "its own program's reads count for nothing";

  std::vector<std::unique_ptr<RawHttp2>> held;
  for (int i = 0; i < kHeld + kNewcomers; ++i) {
    held.push_back(std::make_unique<RawHttp2>(server.port(), "127." + std::to_string(50 + i) + ".0.2"));
    ASSERT_TRUE(answered(*held.back(), fresh[size_t(i)].idToken)) << i;
    if (i < kHeld) continue;
    EXPECT_TRUE(platform::docdb::test::eventually([&] {
      int ended = quietsProgram.ended(0) ? 1 : 0;
      for (const auto& h : held) ended += h->ended(0) ? 1 : 0;
      return ended == i - kHeld + 1;
    })) << "newcomer " << i - kHeld;
  }
  EXPECT_TRUE(quietsProgram.ended(0)) << "the member whose writes nobody else read gives way first";
  EXPECT_FALSE(writersProgram.ended(0)) << "the member whose writes its team read keeps its place";
  EXPECT_FALSE(readersWatch->ended(std::chrono::milliseconds(0)));
}

// An office's five programs (two connections each) starting together, from
// an address this replica never saw, to a port full of new accounts' one
// connection each: its network's places on trial are fewer than its
// connections, and those over them wait for a place rather than be
// refused; all ten are served and take new accounts' places.
TEST_F(AccountLimitsTest, AnOfficesProgramsStartingTogetherAtAFullPortWaitForTheirPlacesOnTrial) {
  constexpr int kOffice = 5, kHeld = 100;  // a tenth of the port on trial: more than the office's network may take
  config.maxConnections = kHeld;
  config.newConnectionsPerSecond = 100'000;
  config.sessionIdleTimeoutMs = 600'000;
  TeamServer server(config);
  std::vector<platform::identity::TokenGrant> office, fresh;
  for (int i = 0; i < kOffice; ++i) {
    office.push_back(server.identity()->createAccount("office" + std::to_string(i) + "@example.org", "correct horse 5"));
    makeMember(database, office.back().account.uid, "o-office");
  }
  for (int i = 0; i < kHeld; ++i) {
    fresh.push_back(server.identity()->createAccount("new" + std::to_string(i) + "@example.org", "correct horse 6"));
    makeMember(database, fresh.back().account.uid, "o-new" + std::to_string(i / 2));
  }
  {
    PgConnection c(database);
    for (const auto& member : office)
      c.exec("INSERT INTO account_history (account, first_seen) VALUES ($1, now() - interval '2 days') "
             "ON CONFLICT (account) DO UPDATE SET first_seen = excluded.first_seen",
             {PgParam::bytes(member.account.uid)});
    c.exec("UPDATE documents SET made = now() - interval '2 days' WHERE path = 'organizations/o-office'::bytea");
  }
  std::vector<std::unique_ptr<RawHttp2>> held;
  for (int i = 0; i < kHeld; ++i) {
    held.push_back(std::make_unique<RawHttp2>(server.port(), "127." + std::to_string(20 + i) + ".0.2"));
    ASSERT_TRUE(answered(*held.back(), fresh[size_t(i)].idToken)) << i;
  }
  ASSERT_EQ(server.openConnections(), size_t(kHeld));

  std::vector<std::unique_ptr<RawHttp2>> programs(2 * kOffice);
  std::vector<std::string> failures(programs.size());
  std::vector<std::thread> starting;
  for (size_t i = 0; i < programs.size(); ++i)
    starting.emplace_back([&, i] {
      try {
        programs[i] = std::make_unique<RawHttp2>(server.port(), "127.3.0.5");
        if (!answered(*programs[i], office[i / 2].idToken)) failures[i] = "not answered";
      } catch (const std::exception& e) {
        failures[i] = e.what();
      }
    });
  for (auto& t : starting) t.join();
  for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(failures[i], "") << i;
  int heldEnded = 0;
  for (const auto& c : held) heldEnded += c->ended(0) ? 1 : 0;
  EXPECT_EQ(heldEnded, 2 * kOffice) << "each of the office's connections in a new account's place";
  for (const auto& p : programs) EXPECT_TRUE(p && !p->ended(0));
}

// A connection that carries calls, none of them signed in, is closed at
// its sign-in deadline though it is never idle; a signed-in program's is
// kept, and so is one whose sign-in is under way until it ends.
TEST_F(AccountLimitsTest, AConnectionCarryingNoSignedInCallIsClosedAtItsDeadlineWhateverItSends) {
  config.signInGraceMs = 100;
  config.signInDeadlineMs = 1'000;
  config.floodLogIntervalMs = 200;
  auto server = std::make_unique<TeamServer>(config);
  const auto ann = server->identity()->createAccount("ann@example.org", "correct horse 1");
  makeMember(database, ann.account.uid, "o-ann");
  StderrCapture log;
  RawHttp2 stranger(server->port(), "127.0.0.2");
  RawHttp2 member(server->port(), "127.0.0.3");
  ASSERT_TRUE(answered(member, ann.idToken));
  bool strangerEnded = false;
  for (int i = 0; i < 200 && !strangerEnded; ++i) {
    answered(stranger, "");
    strangerEnded = stranger.ended(50);
  }
  EXPECT_TRUE(strangerEnded) << "the stranger's connection, never idle, closed";
  EXPECT_TRUE(stranger.sawGoaway());
  EXPECT_TRUE(answered(member, ann.idToken));
  EXPECT_FALSE(member.ended(0)) << "the member's connection kept";
  server.reset();  // the last counts logged
  EXPECT_NE(log.text().find("connection(s) that carried no signed-in call within \"signInDeadlineMs\""),
            std::string::npos)
      << log.text();
}

// A program's watch connection carries its signed-in watch stream alone:
// it is counted for its account, against maxConnectionsPerAccount, and
// outlives the sign-in deadline.
TEST_F(AccountLimitsTest, AWatchOnlyConnectionIsCountedForItsAccountAndOutlivesTheSignInDeadline) {
  config.signInGraceMs = 100;
  config.signInDeadlineMs = 1'000;
  config.maxConnectionsPerAccount = 1;
  TeamServer server(config);
  const auto ann = server.identity()->createAccount("ann@example.org", "correct horse 1");
  makeMember(database, ann.account.uid, "o-ann");
  RawDocuments watching(connectionOf(server.port(), 1), ann.idToken);
  auto watch = watching.watch("anns-program");
  platform::docdb::wire::WatchEvent event;
  ASSERT_TRUE(watch->next(&event, std::chrono::seconds(10)));
  RawDocuments calls(connectionOf(server.port(), 2), ann.idToken);
  const grpc::Status refused = calls.get("notes/n1");
  EXPECT_EQ(refused.error_code(), grpc::StatusCode::UNAVAILABLE) << refused.error_message();
  EXPECT_NE(refused.error_message().find("\"maxConnectionsPerAccount\""), std::string::npos) << refused.error_message();
  grpc::Status ended;
  EXPECT_FALSE(watch->ended(std::chrono::milliseconds(2'500), &ended)) << ended.error_message();
}

// An identity call presenting a valid ID token as its argument counts its
// connection for the token's account, as a signed-in call does: against
// maxConnectionsPerAccount, and past the sign-in deadline. A bad token or
// one whose sign-ins ended claims nothing: its connection is a stranger's.
TEST_F(AccountLimitsTest, AnIdentityCallPresentingAValidTokenCountsItsConnectionForTheTokensAccount) {
  config.signInGraceMs = 100;
  config.signInDeadlineMs = 1'000;
  config.maxConnectionsPerAccount = 1;
  TeamServer server(config);
  auto& ids = *server.identity();
  const auto eve = ids.createAccount("eve@example.org", "correct horse 5");
  ids.updatePassword(eve.idToken, "correct horse 6");  // her sessions ended
  struct Case {
    std::string op, token;
    std::vector<std::string> more;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"lookup", ids.createAccount("ann@example.org", "correct horse 1").idToken, {}, true},
      {"verifyIdToken", ids.createAccount("bob@example.org", "correct horse 2").idToken, {}, true},
      {"updateDisplayName", ids.createAccount("cat@example.org", "correct horse 3").idToken, {"Cat"}, true},
      {"sendEmailVerification", ids.signInAnonymously().idToken, {}, true},  // refused: no address to verify
      {"lookup", eve.idToken, {}, false},
      {"lookup", "not.a.token", {}, false},
  };
  std::vector<std::unique_ptr<RawHttp2>> connections;
  for (size_t i = 0; i < cases.size(); ++i) {
    platform::remote::wire::IdentityRequest request;
    request.set_operation(cases[i].op);
    request.add_args(cases[i].token);
    for (const auto& arg : cases[i].more) request.add_args(arg);
    connections.push_back(std::make_unique<RawHttp2>(server.port(), "127.0.0." + std::to_string(10 + i)));
    const auto streams =
        connections.back()->call(1, "/platform.remote.wire.IdentityService/Call", request.SerializeAsString());
    ASSERT_EQ(streams.size(), 1u);
    for (int t = 0; t < 50 && !connections.back()->streamEnded(streams[0]); ++t) connections.back()->read(100);
    ASSERT_TRUE(connections.back()->streamEnded(streams[0])) << cases[i].op;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].valid) continue;
    RawDocuments another(connectionOf(server.port(), int(i) + 1), cases[i].token);
    const grpc::Status refused = another.get("notes/n1");
    EXPECT_EQ(refused.error_code(), grpc::StatusCode::UNAVAILABLE) << cases[i].op << ": " << refused.error_message();
    EXPECT_NE(refused.error_message().find("\"maxConnectionsPerAccount\""), std::string::npos) << cases[i].op;
  }
  for (size_t i = 0; i < cases.size(); ++i)
    if (!cases[i].valid) {
      EXPECT_TRUE(connections[i]->ended(10'000)) << "a stranger's, closed at its deadline: " << i;
    }
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i].valid) {
      EXPECT_FALSE(connections[i]->ended(0)) << cases[i].op << " outlives the deadline";
    }
}

// A plain TCP connect from `source` and its close: a new connection spent.
void connectAndClose(const std::string& source, int port) {
  const int fd = connectFrom(source, port);
  if (fd >= 0) ::close(fd);
}

// A member's program, with no ticket (a program starting), connecting
// `times` from `source` once `every`, each connection carrying a call
// signed in with `token`: how many of its connections were refused or
// closed unanswered.
int memberRefused(int port, int times, std::chrono::milliseconds every, const std::string& token,
                  const std::string& source = "127.0.1.1") {
  int refused = 0;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    try {
      RawHttp2 member(port, source);
      if (!answered(member, token)) ++refused;
    } catch (const std::runtime_error&) {
      ++refused;
    }
    next += every;
    std::this_thread::sleep_until(next);
  }
  return refused;
}

// Strangers from four addresses, each within its own budget, spend the new
// connections of all many times over: a member who connects now and then
// still gets in every time, and the strangers are the ones refused.
TEST_F(AccountLimitsTest, NewConnectionsOverTheBudgetInAllAreRefusedToThoseWhoSpentMost) {
  config.newConnectionsPerSecond = 20;  // 40 at once
  config.newConnectionsPerSecondPerAddress = 200;
  TeamServer server(config, std::make_shared<OpenRules>());
  std::atomic<bool> flooding{true};
  std::vector<std::thread> strangers;
  for (int a = 2; a < 6; ++a)
    strangers.emplace_back([&, source = "127.0.0." + std::to_string(a)] {
      while (flooding) {
        connectAndClose(source, server.port());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // up to 100 a second each
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string token = server.identity()->signInAnonymously().idToken;
  int refused = 0;
  for (int i = 0; i < 15; ++i) {
    try {
      RawHttp2 member(server.port(), "127.0.0.9");
      if (!answered(member, token)) ++refused;
    } catch (const std::runtime_error&) {
      ++refused;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(refused, 0) << "of the member's 15 connections";
  EXPECT_GT(server.connectionsRefused(), 50) << "the strangers pay for the budget in all";
}

// Strangers from forty addresses, each under a tenth of its own budget,
// spend the budget in all of new connections and its reserve many times
// over. A program that was served before presents the ticket it was given
// (the program's own client library keeps it) and gets in every time,
// though it connects as often as each of them does (far more often than
// the half of the reserve kept for its address lets it).
TEST_F(AccountLimitsTest, AProgramServedBeforeComesInByItsTicketWhileStrangersSpendTheBudgetInAll) {
  config.newConnectionsPerSecond = 1;  // 2 at once
  config.newConnectionsPerSecondPerAddress = 200;
  config.floodLogIntervalMs = 200;
  auto server = std::make_unique<TeamServer>(config, std::make_shared<OpenRules>());
  const std::string token = server->identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  const auto settings = settingsFor({server->port()});
  StderrCapture log;
  auto connectAndCall = [&] {
    RawDocuments program(platform::remote::makeChannel(settings, [&] { return std::optional<std::string>(token); }), "");
    return program.get("notes/n1", nullptr, std::chrono::seconds(3));
  };
  ASSERT_TRUE(connectAndCall().ok()) << "served once, and given a ticket";
  std::atomic<bool> flooding{true};
  std::vector<std::thread> strangers;
  for (int a = 2; a < 42; ++a)
    strangers.emplace_back([&, source = "127.0.1." + std::to_string(a)] {
      while (flooding) {
        connectAndClose(source, server->port());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int failed = 0;
  for (int i = 0; i < 20; ++i) {
    const grpc::Status st = connectAndCall();
    if (!st.ok()) ++failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(failed, 0) << "of the program's 20 new connections";
  EXPECT_GT(server->connectionsRefused(), 100) << "the strangers pay for the budget in all";
  server.reset();  // the last counts logged
  EXPECT_NE(log.text().find("new connection(s) over \"newConnectionsPerSecond\" by the tickets of programs"),
            std::string::npos)
      << log.text();
}

// Forty addresses start connecting at once, each 50 times a second: in
// their first moments each has tried only a few times, yet they do not
// drain the reserve of new connections, which stays for a member who
// connects from the flood's first moment on.
TEST_F(AccountLimitsTest, AFloodStartingTogetherLeavesTheReserveToAMemberFromItsFirstMoment) {
  config.newConnectionsPerSecond = 50;  // 100 at once, and as many in the reserve
  TeamServer server(config, std::make_shared<OpenRules>());
  std::atomic<bool> flooding{true};
  std::vector<std::thread> strangers;
  for (int a = 2; a < 42; ++a)
    strangers.emplace_back([&, source = "127.0.3." + std::to_string(a)] {
      while (flooding) {
        connectAndClose(source, server.port());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  const std::string token = server.identity()->signInAnonymously().idToken;
  const int refused = memberRefused(server.port(), 10, std::chrono::milliseconds(100), token);
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(refused, 0) << "of the member's 10 connections";
  EXPECT_GT(server.connectionsRefused(), 100) << "the strangers pay for the budget in all";
}

// Forty addresses that never sign in connect five times a second each,
// TCP only (under a tenth of their own budgets), and spend the budget in
// all many times over, each having come in once with a TLS handshake
// before, or never having sent a first message: the reserve is a starting
// program's, which has no ticket yet, and it gets in every time.
TEST_F(AccountLimitsTest, AStartingProgramGetsInWhileAddressesThatNeverSignInSpendTheBudgetInAll) {
  config.newConnectionsPerSecond = 20;  // 40 at once, and as many in the reserve
  for (const bool handshake : {true, false}) {
    SCOPED_TRACE(handshake ? "came in once with a handshake" : "only ever TCP");
    TeamServer server(config, std::make_shared<OpenRules>());
    const std::string token = server.identity()->signInAnonymously().idToken;
    auto sourceOf = [](int a) { return "127.0.4." + std::to_string(a); };
    for (int a = 2; a < 42 && handshake; ++a) {
      RawHttp2 once(server.port(), sourceOf(a));
      ASSERT_FALSE(once.ended(0)) << a;
    }
    std::atomic<bool> flooding{true};
    std::vector<std::thread> strangers;
    const auto start = std::chrono::steady_clock::now();
    for (int a = 2; a < 42; ++a)
      strangers.emplace_back([&, a, source = sourceOf(a)] {
        // Each at its own moment of the 200 ms: the budget never fills up between them.
        for (auto next = start + std::chrono::milliseconds(5 * a); flooding; next += std::chrono::milliseconds(200)) {
          std::this_thread::sleep_until(next);
          connectAndClose(source, server.port());
        }
      });
    const int refused = memberRefused(server.port(), 20, std::chrono::milliseconds(150), token);
    flooding = false;
    for (auto& t : strangers) t.join();
    EXPECT_EQ(refused, 0) << "of the starting program's 20 connections";
    EXPECT_GT(server.connectionsRefused(), 100) << "the strangers pay for the budget in all";
  }
}

// Four hundred addresses never seen before start connecting together,
// each once a second (TCP only, far under its own budget): at its first
// try each is as light a spender as a program starting, and until each has
// come in once they would share the whole reserve of new connections. A
// program whose address signed in before keeps half of it, and gets in
// every time from the flood's first moment on.
TEST_F(AccountLimitsTest, AFloodOfFreshAddressesLeavesAProgramThatSignedInBeforeItsHalfOfTheReserve) {
  constexpr int kAddresses = 400, kThreads = 8;
  config.newConnectionsPerSecond = 20;  // 40 at once, and as many in the reserve
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string token = server.identity()->signInAnonymously().idToken;
  ASSERT_EQ(memberRefused(server.port(), 1, std::chrono::milliseconds(0), token), 0) << "signed in before the flood";
  std::atomic<bool> flooding{true};
  std::vector<std::thread> strangers;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < kThreads; ++t)
    strangers.emplace_back([&, t] {
      // This thread's addresses in turn, each once a second.
      constexpr int kEach = kAddresses / kThreads;
      for (int n = 0; flooding; ++n) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * n / kEach));
        const int a = t * kEach + n % kEach;
        connectAndClose("127.0." + std::to_string(8 + a / 200) + "." + std::to_string(2 + a % 200), server.port());
      }
    });
  const int refused = memberRefused(server.port(), 20, std::chrono::milliseconds(150), token);
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(refused, 0) << "of the program's 20 connections";
  EXPECT_GT(server.connectionsRefused(), 200) << "the strangers pay for the budget in all";
}

// A hundred addresses each connecting once a second, far under their own
// budgets, are each a light spender of the budget in all: together they
// come in no faster than it and its reserve allow, and a program served
// before still comes in by its ticket every time.
TEST_F(AccountLimitsTest, ManyAddressesConnectingSeldomComeInNoFasterThanTheBudgetInAllAndItsReserve) {
  constexpr int kRate = 10, kAddresses = 100, kRounds = 4;
  config.newConnectionsPerSecond = kRate;  // twice as many at once, and as many again in the reserve
  config.newConnectionsPerSecondPerAddress = 200;
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string token = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  const auto settings = settingsFor({server.port()});
  auto connectAndCall = [&] {
    RawDocuments program(platform::remote::makeChannel(settings, [&] { return std::optional<std::string>(token); }), "");
    return program.get("notes/n1", nullptr, std::chrono::seconds(3));
  };
  ASSERT_TRUE(connectAndCall().ok()) << "served once, and given a ticket";
  std::atomic<int> letIn{0}, done{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> strangers;
  for (int a = 0; a < kAddresses; ++a)
    strangers.emplace_back([&, a, source = "127.0.2." + std::to_string(2 + a)] {
      // Each at its own moment of the second.
      auto next = start + std::chrono::milliseconds(1000 * a / kAddresses);
      for (int round = 0; round < kRounds; ++round) {
        std::this_thread::sleep_until(next);
        next += std::chrono::seconds(1);
        try {
          RawHttp2 stranger(server.port(), source);
          if (!stranger.ended(0)) ++letIn;
        } catch (const std::runtime_error&) {
        }
      }
      ++done;
    });
  int failed = 0;
  while (done < kAddresses) {
    if (!connectAndCall().ok()) ++failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (auto& t : strangers) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(failed, 0) << "of the program's new connections";
  // Each of the two buckets: full at once, then its rate.
  EXPECT_LE(letIn, 2 * (2 * kRate + kRate * seconds)) << "of " << kAddresses * kRounds << " in " << seconds << " s";
}

// Forty addresses reset streams as fast as they can, each connecting again
// at once when closed: their first connections spend the budget in all of
// new connections, and being closed for their resets then costs them the
// reserve, which stays for a member connecting meanwhile from the flood's
// first moment on.
TEST_F(AccountLimitsTest, ClientsClosedForTheirResetsLeaveTheReserveOfNewConnectionsToOthers) {
  config.newConnectionsPerSecond = 20;  // 40 at once, and as many in the reserve
  TeamServer server(config, std::make_shared<OpenRules>());
  std::atomic<bool> flooding{true};
  std::vector<std::thread> strangers;
  for (int a = 2; a < 42; ++a)
    strangers.emplace_back([&, source = "127.0.0." + std::to_string(a)] {
      while (flooding) {
        try {
          RawHttp2 client(server.port(), source);
          client.resetFlood(1'000'000, kGetDocument);
        } catch (const std::runtime_error&) {
          // Refused, each tries about as often as the member does: their shares look alike.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      }
    });
  const std::string token = server.identity()->signInAnonymously().idToken;
  const int refused = memberRefused(server.port(), 20, std::chrono::milliseconds(150), token);
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(refused, 0) << "of the member's 20 connections";
  EXPECT_GT(server.connectionsClosedForResets(), 40) << "the strangers were closed for their resets";
  EXPECT_GT(server.connectionsRefused(), 100) << "and refused for the budget in all";
}

// Where IPv6 sources of 2001::/16 can connect to this machine's loopback.
enum class Ipv6Loopback {
  here,         // the test goes on
  ranThere,     // in a network namespace of its own, whose outcome is checked
  unavailable,  // neither (the test is skipped)
};
Ipv6Loopback ipv6Loopback() {
  if (reachesLoopback("2001:db8::1")) return Ipv6Loopback::here;
  if (std::getenv("TAVRINE_IPV6_NAMESPACE")) {
    ADD_FAILURE() << "2001::/16 does not reach the loopback of the namespace made for it";
    return Ipv6Loopback::ranThere;
  }
  // A namespace takes root ("unshare -n"); its loopback is this test's alone.
  if (std::system("unshare -n true > /dev/null 2>&1") != 0) return Ipv6Loopback::unavailable;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string command =
      "TAVRINE_IPV6_NAMESPACE=1 unshare -n sh -c 'ip link set lo up && ip -6 route add local 2001::/16 dev lo && "
      "exec \"$0\" --gtest_filter=\"$1\"' " +
      std::filesystem::read_symlink("/proc/self/exe").string() + " " + test->test_suite_name() + "." + test->name();
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test in its network namespace: " << status;
  return Ipv6Loopback::ranThere;
}

// One IPv6 /32 connecting from a fresh /64 (16 of each of its /48s) at
// every try, as fast as it can, spends the budget in all of new connections
// many times over: each /64 tries once and would look the lightest of
// spenders, but its /48 and /32 do not, and the reserve stays for programs
// starting from networks of their own, IPv4 and IPv6, who get in every time.
TEST_F(AccountLimitsTest, ANetworkTryingFromAFreshSixtyFourEachTimeLeavesTheReserveToOthers) {
  switch (ipv6Loopback()) {
    case Ipv6Loopback::here:
      break;
    case Ipv6Loopback::ranThere:
      return;
    case Ipv6Loopback::unavailable:
      GTEST_SKIP() << "IPv6 sources need 2001::/16 routed to the loopback, or root for a network namespace";
  }
  config.listen = "[::]" + config.listen.substr(config.listen.rfind(':'));
  config.newConnectionsPerSecond = 20;  // 40 at once, and as many in the reserve
  TeamServer server(config, std::make_shared<OpenRules>());
  std::atomic<bool> flooding{true};
  std::atomic<int64_t> tries{0};
  std::vector<std::thread> strangers;
  for (int t = 0; t < 4; ++t)
    strangers.emplace_back([&] {
      while (flooding) {
        const auto n = unsigned(tries++);
        char source[48];
        std::snprintf(source, sizeof source, "2001:db8:%x:%x::1", (n / 16) % 0x10000, n % 0x10000);
        connectAndClose(source, server.port());
      }
    });
  const std::string token = server.identity()->signInAnonymously().idToken;
  const int refused = memberRefused(server.port(), 10, std::chrono::milliseconds(150), token) +
                      memberRefused(server.port(), 10, std::chrono::milliseconds(150), token, "2001:1000::7");
  flooding = false;
  for (auto& t : strangers) t.join();
  EXPECT_EQ(refused, 0) << "of the programs' 20 connections";
  EXPECT_GT(server.connectionsRefused(), 100) << "the strangers pay for the budget in all, of " << tries << " tries";
}

// Six clients from six addresses, each resetting streams within its own
// budgets and reconnecting when closed, spend the resets of all together:
// those spending most are closed; a member cancelling a few calls a second
// keeps its connection.
TEST_F(AccountLimitsTest, ResetsOverTheBudgetInAllCloseOnlyTheConnectionsThatSpentMost) {
  config.streamResetsPerSecond = 300;
  config.streamResetsPerSecondPerAddress = 300;
  config.streamResetsPerSecondInAll = 100;  // the six spend up to 960 a second
  TeamServer server(config, std::make_shared<OpenRules>());
  std::atomic<bool> flooding{true};
  std::atomic<int> closed{0};
  std::vector<std::thread> clients;
  for (int a = 2; a < 8; ++a)
    clients.emplace_back([&, source = "127.0.0." + std::to_string(a)] {
      while (flooding) {
        try {
          RawHttp2 client(server.port(), source);
          while (flooding && !client.ended(0)) {
            client.resetFlood(16, kGetDocument);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          if (client.ended(0)) ++closed;
        } catch (const std::runtime_error&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RawHttp2 member(server.port(), "127.0.0.9");
  for (int i = 0; i < 15 && !member.ended(0); ++i) {
    member.resetFlood(1, kGetDocument);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(member.ended(0)) << "the member's connection, 5 resets a second";
  flooding = false;
  for (auto& t : clients) t.join();
  EXPECT_GT(closed.load(), 0) << "the budget in all still closes those who spend it";
}

// What `f` answers, or "waits <seconds>" when it is refused for the accounts
// made, or the words of another refusal.
template <class F>
std::string unlessTooManyAccounts(F f) {
  try {
    return f();
  } catch (const IdentityError& e) {
    if (e.code() == IdentityErrorCode::tooManyAccounts) return "waits " + e.argument().value_or("");
    if (e.code() == IdentityErrorCode::tooManyAccountsInAll) return "all waits " + e.argument().value_or("");
    return e.what();
  }
}

// The code last sent to `phone` through the outbox folder `folder`.
std::string codeSentTo(const std::filesystem::path& folder, const std::string& phone) {
  std::string code;
  for (const auto& m : platform::identity::FolderMessageOutbox(folder).messages())
    if (m.kind == platform::identity::OutboxMessage::Kind::phoneCode && m.recipient == phone) code = m.code;
  return code;
}

// A provider whose access token is the person's subject.
class TokenNamesThePerson final : public platform::identity::FederatedIdentityVerifier {
 public:
  platform::identity::FederatedIdentity verify(const platform::identity::Credential& credential) override {
    return {credential.accessToken.value_or(""), std::nullopt, false, std::nullopt};
  }
};

// Accounts made per network and in all: an IPv6 address counts by its /64,
// /48 and /32, an IPv4 one by itself, its /24 and /16, each with a
// network's budget (a holder of a large allocation is one spender however
// it rotates); a refusal spends nothing and says how long to wait. Once all
// of the budget in all is spent, the networks that spent it wait, and one
// that made none still makes one, from a reserve. Phone and provider
// sign-ins that make an account spend the same budgets; one into an
// account that exists is never refused, and a refused one makes nothing
// and leaves its phone code usable.
TEST_F(AccountLimitsTest, AccountsMadeAreLimitedPerNetworkAndInAll) {
  struct Network {
    const char* address;
    std::vector<std::string> networks;
    const char* holder;  // of connections, on a full port
  } networks[] = {{"203.0.113.7", {"203.0.113.7", "203.0.113.0/24", "203.0.0.0/16"}, "203.0.113.7"},
                  {"2001:db8:1:2:3:4:5:6", {"2001:db8:1:2::/64", "2001:db8:1::/48", "2001:db8::/32"}, "2001:db8:1::/48"},
                  {"2001:db8:1:2::", {"2001:db8:1:2::/64", "2001:db8:1::/48", "2001:db8::/32"}, "2001:db8:1::/48"},
                  {"2001:db8:1:ff00::1", {"2001:db8:1:ff00::/64", "2001:db8:1::/48", "2001:db8::/32"}, "2001:db8:1::/48"},
                  {"::ffff:198.51.100.4", {"198.51.100.4", "198.51.100.0/24", "198.51.0.0/16"}, "198.51.100.4"},
                  {"", {}, ""}};
  for (const auto& n : networks) {
    EXPECT_EQ(PgNewAccountLimiter::networksOf(n.address), n.networks) << n.address;
    EXPECT_EQ(holderOf(n.address), n.holder) << n.address;
  }

  {
    PgConnection first(database);
    migrate(first);
  }
  auto pool = std::make_shared<PgPool>(database, 1);
  PgNewAccountLimiter limiter(pool, nullptr, 2, 3);  // 4 at once per network, 6 in all
  auto spend = [&](const std::string& address) {
    return unlessTooManyAccounts([&] {
      limiter.spend(address);
      return std::string("made");
    });
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spend("2001:db8:1:2::" + std::to_string(i + 1)), "made") << i;
  // Another address of the same /64 waits half an hour (two an hour), however often it asks;
  // so does another /64 of its /48, and another /48 of its /32.
  EXPECT_EQ(spend("2001:db8:1:2:ffff::9"), "waits 1800");
  EXPECT_EQ(spend("2001:db8:1:2:ffff::9"), "waits 1800");
  EXPECT_EQ(spend("2001:db8:1:3::1"), "waits 1800");
  EXPECT_EQ(spend("2001:db8:2::1"), "waits 1800");
  EXPECT_EQ(spend("10.1.1.3"), "made");
  EXPECT_EQ(spend("10.1.2.3"), "made");
  // All six of all spent: the networks that spent it wait (three an hour),
  // however many /64s, /48s or /24s they rotate through.
  EXPECT_EQ(spend("10.1.3.3"), "waits 1200") << "its /16 made two";
  // (The budgets refill meanwhile: a second may have gone from the wait.)
  for (int i = 4; i < 12; ++i) {
    EXPECT_THAT(spend("2001:db8:1:" + std::to_string(i) + "::1"), ::testing::AnyOf("waits 1800", "waits 1799")) << i;
    EXPECT_THAT(spend("2001:db8:" + std::to_string(i) + "::1"), ::testing::AnyOf("waits 1800", "waits 1799")) << i;
    EXPECT_THAT(spend("10.1." + std::to_string(i) + ".3"), ::testing::AnyOf("waits 1200", "waits 1199")) << i;
    // Nor does a fresh /16 of their /8 take from the reserve: light at /16, not at /8;
    // nor a fresh /32 of the IPv6 /24, or a fresh /24 of its /16.
    EXPECT_THAT(spend("10." + std::to_string(100 + i) + ".2.3"), ::testing::AnyOf("waits 1200", "waits 1199")) << i;
    EXPECT_THAT(spend("2001:d" + std::to_string(10 + i) + "::1"), ::testing::AnyOf("waits 1200", "waits 1199")) << i;
    EXPECT_THAT(spend("2001:" + std::to_string(1000 + i) + "::1"), ::testing::AnyOf("waits 1200", "waits 1199")) << i;
  }
  // Networks that made nothing still make one each, six in all, then wait for the others too.
  const char* newcomers[] = {"198.51.100.4", "2a00:db9:2::1", "203.0.113.7", "2c0f:dba:3:1::1", "172.16.2.3", "100.64.2.3"};
  for (const char* n : newcomers) EXPECT_EQ(spend(n), "made") << n;
  EXPECT_THAT(spend("2610:dbb:4::1"), ::testing::AnyOf("all waits 1200", "all waits 1199"));
  EXPECT_THAT(spend("198.51.100.5"), ::testing::AnyOf("waits 1200", "waits 1199")) << "its /24 made one";
  // The words say whose budget refused.
  for (auto [address, words] :
       {std::pair{"2610:dbb:4::1", "Too many accounts were made on this server lately. Try again in 2"},
        std::pair{"10.1.12.3", "Too many accounts were made from your network lately. Try again in 2"}}) {
    try {
      limiter.spend(address);
      ADD_FAILURE() << address << " made an account";
    } catch (const PgNewAccountLimiter::Refused& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(words)) << address;
      EXPECT_NE(e.why().find("\"newAccountsPerHourInAll\""), std::string::npos) << e.why();
    }
  }
  try {
    limiter.spend("2001:db8:77::1");
    ADD_FAILURE() << "another /48 of the /32 made an account";
  } catch (const PgNewAccountLimiter::Refused& e) {
    EXPECT_EQ(e.why(), "over \"newAccountsPerHourPerAddress\" (network 2001:db8::/32)");
  }

  // The identity service on a database of its own, asking budgets of 2 at
  // once per network and 4 in all before a sign-in makes an account.
  const std::string own = PgCluster::shared()->createDatabase();
  {
    PgConnection first(own);
    migrate(first);
  }
  auto ownPool = std::make_shared<PgPool>(own, 2);
  auto budgets = std::make_shared<PgNewAccountLimiter>(ownPool, nullptr, 1, 2);
  auto store = std::make_shared<PgIdentityStore>(ownPool);
  platform::identity::EmbeddedIdentityOptions options;
  options.folder = tavrine::test::makeTempDir("identity");
  options.store = store;
  options.federatedVerifiers["github.com"] = std::make_shared<TokenNamesThePerson>();
  options.beforeNewAccount = [budgets](const std::string& address) { budgets->spend(address); };
  platform::identity::EmbeddedIdentityService service(options);
  std::map<std::string, platform::identity::Credential> unused;  // phone codes sent and not yet used
  auto signIn = [&](const std::string& who, const std::string& from) {
    using platform::identity::Credential;
    const bool federated = who.starts_with("github:");
    if (!federated && !unused.count(who)) {
      const std::string id = service.sendPhoneVerificationCode(who);
      unused[who] = Credential::phoneCode(id, codeSentTo(options.folder / "outbox", who));
    }
    Credential credential = federated ? Credential::federated("github.com", std::nullopt, who.substr(7)) : unused[who];
    credential.callerAddress = from;
    return unlessTooManyAccounts([&] {
      const bool isNew = service.signInWithCredential(credential).isNewUser;
      unused.erase(who);
      return std::string(isNew ? "new" : "signed in");
    });
  };
  struct Row {
    const char* who;  // a phone number, or "github:" and the person
    const char* from;
    const char* outcome;
  } rows[] = {{"+15550100001", "203.0.113.7", "new"},
              {"github:ann", "203.0.113.7", "new"},  // the network's two spent
              {"+15550100002", "203.0.113.7", "waits 3600"},
              {"github:bob", "203.0.113.7", "waits 3600"},
              {"+15550100001", "203.0.113.7", "signed in"},
              {"github:ann", "203.0.113.7", "signed in"},
              {"+15550100002", "198.51.100.4", "new"},  // with the code refused before
              {"github:cy", "192.0.2.1", "new"},        // the fourth of all
              {"github:dee", "192.0.2.2", "waits 1800"},
              {"+15550100003", "192.0.2.3", "waits 1800"},
              {"github:eve", "2001:db8:5::1", "new"}};  // a network that made none
  for (const auto& r : rows) EXPECT_EQ(signIn(r.who, r.from), r.outcome) << r.who << " from " << r.from;
  EXPECT_EQ(store->keysWithPrefix("a/").size(), 5u) << "accounts made";
  for (const char* key : {"f/github.com/bob", "f/github.com/dee", "p/+15550100003"})
    EXPECT_FALSE(store->get(key)) << key << " was made";
}

// Over the wire a refusal reaches the program as its own kind of error, in
// plain words saying when to try again, and the log says who was refused,
// whether it was a sign-up, an anonymous sign-in or a new phone number's.
TEST_F(AccountLimitsTest, ARefusedSignUpSaysWhenToTryAgain) {
  using platform::identity::Credential;
  config.newAccountsPerHourPerAddress = 1;  // 2 at once
  TeamServer server(config);
  const std::filesystem::path outbox = config.dataFolder / "identity" / "outbox";
  // A phone account made in process, where only the budget of all counts.
  const std::string id = server.identity()->sendPhoneVerificationCode("+15550100001");
  server.identity()->signInWithCredential(Credential::phoneCode(id, codeSentTo(outbox, "+15550100001")));
  StderrCapture log;
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  auto phoneCode = [&](const std::string& phone) {
    const std::string sent = ids.sendPhoneVerificationCode(phone);
    return Credential::phoneCode(sent, codeSentTo(outbox, phone));
  };
  ids.signInAnonymously();
  ids.createAccount("first@example.org", "correct horse 1");
  const Credential refusedCode = phoneCode("+15550100002");
  struct Row {
    const char* how;
    std::function<void()> makeAccount;
    const char* logged;
  } rows[] = {
      {"sign-up", [&] { ids.createAccount("second@example.org", "correct horse 2"); },
       "createAccount: refused: over \"newAccountsPerHourPerAddress\" (network 127.0.0.1) from 127.0.0.1"},
      {"anonymous", [&] { ids.signInAnonymously(); }, "sign-in (signInAnonymously): anonymous from 127.0.0.1: refused: over"},
      {"phone", [&] { ids.signInWithCredential(refusedCode); },
       "sign-in (signInWithCredential): phone code from 127.0.0.1: refused: over"}};
  for (const auto& r : rows) {
    try {
      r.makeAccount();
      ADD_FAILURE() << r.how << " made an account past the limit";
    } catch (const IdentityError& e) {
      EXPECT_EQ(e.code(), IdentityErrorCode::tooManyAccounts) << r.how;
      EXPECT_STREQ(e.what(), "Too many accounts were made from your network lately. Try again in 60 minutes.") << r.how;
    }
  }
  // The phone account that exists still signs in from the spent network.
  EXPECT_FALSE(ids.signInWithCredential(phoneCode("+15550100001")).isNewUser);
  const std::string logged = log.text();
  for (const auto& r : rows) EXPECT_NE(logged.find(r.logged), std::string::npos) << r.how << "\n" << logged;
  // The refused code made nothing and is not used up.
  EXPECT_TRUE(server.identity()->signInWithCredential(refusedCode).isNewUser);
}

// Everything allowed, and the organisation of a document its path's first two names.
class OrganisationRules final : public OpenRules {
 public:
  std::string organisationOf(const ResourcePath& path, const Map&, const DocumentLookup&) const override {
    return path.segments().size() > 2 && path.segments()[0] == "organizations" ? path.segments()[1] : std::string();
  }
};

// The bytes of the documents an account made, and of an organisation's,
// are bounded: a batch that would go over is refused whole with
// RESOURCE_EXHAUSTED naming the setting, nothing of it stored; what a
// deletion or a smaller version frees counts at once.
TEST_F(AccountLimitsTest, StoredBytesAreBoundedPerAccountAndOrganisationAndABatchIsAllOrNothing) {
  config.maxDocumentBytesPerAccount = 30'000;
  config.maxDocumentBytesPerOrganization = 45'000;
  TeamServer server(config, std::make_shared<OrganisationRules>());
  const std::string ann = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  const std::string bob = server.identity()->createAccount("bob@example.org", "correct horse 2").idToken;
  RawDocuments asAnn(server.port(), ann), asBob(server.port(), bob);
  const std::string tenK(10'000, 'a');
  int64_t batch = 0;
  auto commit = [&](RawDocuments& who, std::vector<platform::docdb::internal::Write> writes) {
    platform::docdb::wire::CommitOutcome outcome;
    grpc::Status st = who.commit(&who == &asAnn ? "ann" : "bob", ++batch, writes, &outcome);
    return st.ok() ? outcome.code() == 0 ? std::string("stored") : outcome.message() : st.error_message();
  };
  auto exists = [&](const std::string& path) {
    platform::docdb::wire::GetResponse got;
    return asAnn.get(path, &got).ok() && got.result().exists();
  };
  EXPECT_EQ(commit(asAnn, {setWrite("notes/a1", {{"t", tenK}}), setWrite("notes/a2", {{"t", tenK}})}), "stored");
  const std::string over = commit(asAnn, {setWrite("notes/a3", {{"t", "small"}}), setWrite("notes/a4", {{"t", tenK}})});
  EXPECT_NE(over.find("the setting \"maxDocumentBytesPerAccount\""), std::string::npos) << over;
  EXPECT_NE(over.find("the change to notes/a3 and 1 more cannot be stored"), std::string::npos) << over;
  EXPECT_FALSE(exists("notes/a3")) << "nothing of a refused batch lands";
  EXPECT_FALSE(exists("notes/a4"));
  // A smaller version, then a deletion, give bytes back.
  EXPECT_EQ(commit(asAnn, {setWrite("notes/a1", {{"t", "small"}})}), "stored");
  EXPECT_EQ(commit(asAnn, {setWrite("notes/a4", {{"t", tenK}})}), "stored");
  EXPECT_EQ(commit(asAnn, {deleteWrite("notes/a4"), deleteWrite("notes/a2")}), "stored");
  // Bob growing a document Ann made counts for Ann.
  EXPECT_EQ(commit(asBob, {setWrite("notes/a1", {{"t", tenK + tenK}})}), "stored");
  EXPECT_NE(commit(asBob, {setWrite("notes/a1", {{"t", tenK + tenK + tenK + tenK}})}).find("made by the account"),
            std::string::npos);

  // An organisation's documents, whoever made them.
  EXPECT_EQ(commit(asBob, {setWrite("organizations/o1/notes/b1", {{"t", tenK + tenK}})}), "stored");
  EXPECT_EQ(commit(asAnn, {deleteWrite("notes/a1")}), "stored");
  EXPECT_EQ(commit(asAnn, {setWrite("organizations/o1/notes/a1", {{"t", tenK + tenK}})}), "stored");
  const std::string full = commit(asAnn, {setWrite("organizations/o1/notes/a2", {{"t", std::string(5'000, 'a')}})});
  EXPECT_NE(full.find("the documents of the organisation o1 would hold"), std::string::npos) << full;
  EXPECT_NE(full.find("the setting \"maxDocumentBytesPerOrganization\""), std::string::npos) << full;
  EXPECT_EQ(commit(asAnn, {setWrite("organizations/o2/notes/a2", {{"t", "small"}})}), "stored") << "another one's";
}

// A stranger's flood of reads the rules refuse: each refused, the first
// logged with its rule, the rest counted rather than a line each.
TEST_F(AccountLimitsTest, AFloodOfRefusedReadsIsCountedNotLoggedLineByLine) {
  TeamServer server(config);
  const auto grant = server.identity()->createAccount("eve@example.org", "correct horse 9");
  const std::string token = grant.idToken, eveUid = grant.account.uid;
  RawDocuments eve(server.port(), token);
  StderrCapture log;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(eve.get("organizations/o1").error_code(), grpc::StatusCode::PERMISSION_DENIED);
  const std::string logged = log.text();
  size_t lines = 0;
  for (size_t at = logged.find("refused a read of organizations/o1"); at != std::string::npos;
       at = logged.find("refused a read of organizations/o1", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << logged;
  EXPECT_NE(logged.find("refused 1 read(s) the rules do not allow, from " + eveUid + " (1)"), std::string::npos)
      << logged;
  // Past the three named, the rest are other accounts.
  StderrCapture counted;
  CountedLog reads("refused", "read(s) the rules do not allow", std::chrono::seconds(60), "accounts");
  for (const char* who : {"a", "b", "b", "c", "c", "c", "d", "e", "f"}) reads.count(who);  // "a" in a line at once
  reads.flush(true);
  const std::string period = counted.text();
  EXPECT_NE(period.find("refused 8 read(s) the rules do not allow in the last 0 s, most from c (3), b (2), d (1) "
                        "and 2 from other accounts"),
            std::string::npos)
      << period;
}

// Writers of one organisation on two replicas at once, racing for its last
// bytes: the count stays one number, what the documents hold, never over
// the limit; each batch lands whole or not at all, and a refused one sent
// again gets its refusal again.
TEST_F(AccountLimitsTest, WritersOfOneOrganisationOnTwoReplicasShareOneCountThatNeverGoesOver) {
  constexpr int64_t kLimit = 60'000;
  constexpr int kWriters = 8, kBatches = 6;
  config.maxDocumentBytesPerOrganization = kLimit;
  TeamServer one(config, std::make_shared<OrganisationRules>());
  TeamServer two(config, std::make_shared<OrganisationRules>());
  std::atomic<int> stored{0}, refused{0};
  std::vector<std::string> failures(kWriters);
  std::vector<std::pair<std::string, int64_t>> refusedBatch(kWriters);
  std::vector<std::string> refusedMessage(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      TeamServer& replica = w % 2 ? one : two;
      const std::string token =
          replica.identity()->createAccount("w" + std::to_string(w) + "@example.org", "correct horse " + std::to_string(w)).idToken;
      RawDocuments as(replica.port(), token);
      const std::string client = "c" + std::to_string(w);
      for (int b = 1; b <= kBatches; ++b) {
        const std::string doc = "organizations/o1/notes/w" + std::to_string(w) + "-" + std::to_string(b);
        platform::docdb::wire::CommitOutcome outcome;
        grpc::Status st = as.commit(client, b, {setWrite(doc + "a", {{"t", std::string(800, 'a')}}),
                                                setWrite(doc + "b", {{"t", std::string(800, 'b')}})}, &outcome);
        if (!st.ok()) {
          failures[size_t(w)] = st.error_message();
        } else if (outcome.code() == 0) {
          ++stored;
        } else {
          ++refused;
          refusedBatch[size_t(w)] = {doc, b};
          refusedMessage[size_t(w)] = outcome.message();
          EXPECT_NE(outcome.message().find("maxDocumentBytesPerOrganization"), std::string::npos) << outcome.message();
        }
      }
      // Sent again (its answer lost): answered alike, nothing applied.
      if (refusedBatch[size_t(w)].second) {
        platform::docdb::wire::CommitOutcome again;
        const auto& [doc, b] = refusedBatch[size_t(w)];
        ASSERT_TRUE(as.commit(client, b, {setWrite(doc + "a", {{"t", std::string(800, 'a')}}),
                                          setWrite(doc + "b", {{"t", std::string(800, 'b')}})}, &again)
                        .ok());
        EXPECT_EQ(again.message(), refusedMessage[size_t(w)]);
      }
    });
  for (auto& t : writers) t.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_GT(stored.load(), 0);
  EXPECT_GT(refused.load(), 0) << "the writers together go over";
  PgConnection c(database);
  const int64_t held =
      c.exec("SELECT coalesce(sum(bytes), 0)::int8 FROM documents WHERE org = 'o1'").integer(0, 0);
  PgResult counted = c.exec("SELECT bytes FROM document_bytes WHERE holder = 'o:o1'");
  ASSERT_EQ(counted.rows(), 1);
  EXPECT_EQ(counted.integer(0, 0), held) << "the count is what the documents hold";
  EXPECT_LE(held, kLimit);
  EXPECT_EQ(c.exec("SELECT count(*)::int8 FROM documents WHERE org = 'o1'").integer(0, 0), 2 * stored.load())
      << "each batch whole or not at all";
}

}  // namespace account_limits
}  // namespace tavrine::server::test
