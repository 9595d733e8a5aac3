// Identity and files on the server: one account and one file store for every replica.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/filestore/StorageError.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/User.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/remote/ServerSettings.h"
#include "docdb.pb.h"
#include "remote.pb.h"
#include "platform/identity/internal/IdentityWire.h"
#include "server/IdentityServer.h"
#include "server/Migrations.h"
#include "server/Pg.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace {

using namespace platform::identity;
using namespace platform::filestore;

class IdentityAndFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    std::string database = PgCluster::shared()->createDatabase();
    config = replicaConfig(database);
    one = std::make_unique<TeamServer>(config);
    two = std::make_unique<TeamServer>(config);  // the same data folder, as replicas share it
  }
  ServerConfig config;
  std::unique_ptr<TeamServer> one, two;
};

IdentityErrorCode codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IdentityError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no identity error";
  return IdentityErrorCode::network;
}

// Failed sign-ins counted in the database: two replicas and a restarted one
// see the same counts; a guesser keeps out only their own address.
TEST(SignInLimitsTest, AreSharedByReplicasPerAccountAndAddressAndClearedBySuccess) {
  TAVRINE_REQUIRE_POSTGRES();
  const std::string database = PgCluster::shared()->createDatabase();
  {
    PgConnection c(database);
    migrate(c);
  }
  auto pool = std::make_shared<PgPool>(database, 4);
  std::atomic<std::int64_t> clock{1'900'000'000'000};
  FailureLimitPolicy policy;
  policy.freeFailures = 3;
  policy.addressFreeFailures = 6;
  auto replica = [&] {
    EmbeddedIdentityOptions o;
    o.folder = tavrine::test::makeTempDir("identity");
    o.store = std::make_shared<PgIdentityStore>(pool);
    o.signingKey = std::string(64, 'k');
    o.clockMs = [&] { return clock.load(); };
    o.hashCost = PasswordHashCost::minimum();
    o.limits = policy;
    o.limiter = std::make_shared<PgFailureLimiter>(pool, policy);
    return std::make_unique<EmbeddedIdentityService>(std::move(o));
  };
  auto one = replica(), two = replica();
  for (const char* who : {"owner", "a", "b", "c", "d", "e", "f", "g", "h", "i"})
    one->createAccount(std::string(who) + "@team.example", "right password " + std::string(who));
  EmbeddedIdentityService* replicas[] = {one.get(), two.get()};
  int turn = 0;
  // An attempt on alternating replicas: ok, or the error's code.
  auto attempt = [&](const std::string& who, const std::string& password, const char* address) {
    auto credential = Credential::emailPassword(who + "@team.example", password);
    credential.callerAddress = address;
    try {
      replicas[turn++ % 2]->signInWithCredential(credential);
      return std::optional<IdentityErrorCode>();
    } catch (const IdentityError& e) {
      return std::optional<IdentityErrorCode>(e.code());
    }
  };
  using Code = std::optional<IdentityErrorCode>;
  const Code ok, wrong = IdentityErrorCode::wrongPassword, waits = IdentityErrorCode::tooManyRequests;
  const char* guesser = "203.0.113.9";
  const char* owners = "198.51.100.4";
  struct Step {
    const char* note;
    std::string who, password;
    const char* address;
    Code expected;
  };
  const Step steps[] = {
      {"guess 1", "owner", "guess", guesser, wrong},
      {"guess 2, the other replica", "owner", "guess", guesser, wrong},
      {"guess 3", "owner", "guess", guesser, wrong},
      {"the replicas' counts are one", "owner", "guess", guesser, waits},
      {"even the right password waits from there", "owner", "right password owner", guesser, waits},
      {"the owner from elsewhere is not kept out", "owner", "right password owner", owners, ok},
      {"one address at many accounts: a", "a", "guess", "192.0.2.1", wrong},
      {"b", "b", "guess", "192.0.2.1", wrong},
      {"c", "c", "guess", "192.0.2.1", wrong},
      {"d", "d", "guess", "192.0.2.1", wrong},
      {"e", "e", "guess", "192.0.2.1", wrong},
      {"a success clears the address's count", "f", "right password f", "192.0.2.1", ok},
      {"g, counted afresh", "g", "guess", "192.0.2.1", wrong},
      {"h", "h", "guess", "192.0.2.1", wrong},
  };
  for (const auto& step : steps) EXPECT_EQ(attempt(step.who, step.password, step.address), step.expected) << step.note;
  // Six failures from one address, whatever the accounts: it waits.
  for (const char* who : {"a", "b", "c", "d"}) EXPECT_EQ(attempt(who, "guess", "192.0.2.7"), wrong) << who;
  EXPECT_EQ(attempt("e", "guess", "192.0.2.7"), wrong);
  EXPECT_EQ(attempt("f", "guess", "192.0.2.7"), wrong);
  // It waits for whoever fails there: an unknown account, a wrong password,
  // an account that failed from there; not a right password of an account
  // without failures of its own.
  EXPECT_EQ(attempt("nobody", "guess", "192.0.2.7"), waits);
  EXPECT_EQ(attempt("h", "guess", "192.0.2.7"), waits);
  EXPECT_EQ(attempt("h", "right password h", "192.0.2.7"), waits);
  EXPECT_EQ(attempt("a", "right password a", "192.0.2.7"), waits);
  EXPECT_EQ(attempt("owner", "right password owner", "192.0.2.7"), ok);
  EXPECT_EQ(attempt("g", "guess", "192.0.2.7"), waits);
  // An office behind one address: sixty guesses at addresses of no account
  // keep out the guesser, not a colleague's right password.
  for (int i = 0; i < 60; ++i) EXPECT_NE(attempt("nobody" + std::to_string(i), "guess", "192.0.2.8"), ok) << i;
  EXPECT_EQ(attempt("nobody60", "guess", "192.0.2.8"), waits);
  EXPECT_EQ(attempt("i", "right password i", "192.0.2.8"), ok);
  // A restarted replica forgets nothing; the wait passes.
  one = replica();
  replicas[0] = one.get();
  turn = 0;
  EXPECT_EQ(attempt("owner", "right password owner", guesser), waits);
  clock += 31'000;
  EXPECT_EQ(attempt("owner", "right password owner", guesser), ok);
  EXPECT_EQ(attempt("g", "right password g", "192.0.2.7"), ok);
}

// A watch stream lasts as long as its sign-in: a new password, the
// account's deletion and the token's expiry each end it as unauthenticated
// (its program opens it again with the token it has then); another
// account's stream goes on.
TEST(WatchSignInTest, AStreamEndsWithTheSignInItWasOpenedWith) {
  TAVRINE_REQUIRE_POSTGRES();
  auto config = replicaConfig(PgCluster::shared()->createDatabase());
  config.watchRecheckMs = 200;
  config.idTokenLifetimeMs = 4'000;
  TeamServer server(config, std::make_shared<OpenRules>());
  RemoteIdentityService ids(settingsFor({server.port()}));
  struct Case {
    const char* name;
    std::function<void(const TokenGrant&)> act;  // null: nothing happens
    bool ends;
  };
  const std::vector<Case> cases = {
      {"a new password", [&](const TokenGrant& g) { ids.updatePassword(g.idToken, "another password 2"); }, true},
      {"the account deleted", [&](const TokenGrant& g) { ids.deleteAccount(g.idToken); }, true},
      {"nothing (until its token expires)", nullptr, false},
  };
  int n = 0;
  std::vector<std::unique_ptr<RawDocuments>> raws;
  std::vector<std::unique_ptr<RawDocuments::Watch>> watches;
  for (const auto& c : cases) {
    auto grant = ids.createAccount("watcher" + std::to_string(++n) + "@team.example", "first password 1");
    raws.push_back(std::make_unique<RawDocuments>(server.port(), grant.idToken));
    watches.push_back(raws.back()->watch("w" + std::to_string(n)));
    platform::docdb::wire::WatchEvent hello;
    ASSERT_TRUE(watches.back()->next(&hello, std::chrono::seconds(10))) << c.name;
    if (c.act) c.act(grant);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].ends) continue;
    grpc::Status st;
    ASSERT_TRUE(watches[i]->ended(std::chrono::seconds(15), &st)) << cases[i].name;
    EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED) << cases[i].name << ": " << st.error_message();
  }
  EXPECT_FALSE(watches.back()->ended(std::chrono::milliseconds(0))) << "another account's stream goes on";
  // Until its token runs out (4 s).
  grpc::Status last;
  EXPECT_TRUE(watches.back()->ended(std::chrono::seconds(10), &last));
  EXPECT_EQ(last.error_code(), grpc::StatusCode::UNAUTHENTICATED) << last.error_message();
}

// Each sign-in, failure and throttling is one line of the log, naming the
// account and address, never the password.
TEST_F(IdentityAndFilesTest, EverySignInIsOneLogLineWithoutThePassword) {
  one->identity()->createAccount("logged@team.example", "secret password 1");
  IdentityGrpcService service(one->identity(), nullptr);
  auto call = [&](const std::string& password) {
    platform::remote::wire::IdentityRequest req;
    req.set_operation("signInWithCredential");
    platform::identity::internal::toWire(Credential::emailPassword("logged@team.example", password), req.mutable_credential());
    platform::remote::wire::IdentityResponse resp;
    return service.call(nullptr, &req, &resp);
  };
  const std::string log = (tavrine::test::makeTempDir("log") / "stderr").string();
  const int saved = ::dup(2);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  EXPECT_TRUE(call("secret password 1").ok());
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(call("wrong secret " + std::to_string(i)).ok());
  ::dup2(saved, 2);
  ::close(file);
  ::close(saved);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find("sign-in") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("signed in"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("refused"), std::string::npos) << lines[1];
  EXPECT_NE(lines[6].find("throttled"), std::string::npos) << lines[6];
  for (const auto& line : lines) {
    EXPECT_NE(line.find("logged@team.example"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

// Over the wire, the caller's address is the client's own (its TLS
// connection's), for the log and the limits per address.
TEST_F(IdentityAndFilesTest, ASignInOverTheWireNamesTheCallersAddress) {
  one->identity()->createAccount("wire@team.example", "secret password 1");
  const std::string log = (tavrine::test::makeTempDir("log") / "stderr").string();
  const int saved = ::dup(2);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  RemoteIdentityService ids(settingsFor({one->port()}));
  EXPECT_NO_THROW(ids.signInWithCredential(Credential::emailPassword("wire@team.example", "secret password 1")));
  ::dup2(saved, 2);
  ::close(file);
  ::close(saved);
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("address wire@team.example (account"), std::string::npos) << all;
  EXPECT_NE(all.find(" from 127.0.0.1: signed in"), std::string::npos) << all;
}

// Sign-ups, password changes and deletions are a line each, refused ones
// too, naming the account and never the password or a token.
TEST_F(IdentityAndFilesTest, AccountChangesAreLoggedWithoutSecrets) {
  IdentityGrpcService service(one->identity(), nullptr);
  auto call = [&](const std::string& op, std::vector<std::string> args) {
    platform::remote::wire::IdentityRequest req;
    req.set_operation(op);
    for (auto& a : args) req.add_args(a);
    platform::remote::wire::IdentityResponse resp;
    service.call(nullptr, &req, &resp);
    return resp;
  };
  const std::string log = (tavrine::test::makeTempDir("log") / "stderr").string();
  const int saved = ::dup(2);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  auto created = call("createAccount", {"changes@team.example", "first secret 1"});
  call("createAccount", {"changes@team.example", "second secret 2"});
  auto changed = call("updatePassword", {created.grant().id_token(), "third secret 3"});
  call("deleteAccount", {changed.grant().id_token()});
  ::dup2(saved, 2);
  ::close(file);
  ::close(saved);
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string uid = created.grant().account().uid();
  ASSERT_FALSE(uid.empty());
  for (const std::string& expected :
       {"createAccount: account " + uid + " (address changes@team.example)", std::string("createAccount: refused"),
        "updatePassword: account " + uid, "deleteAccount: account " + uid})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
  EXPECT_EQ(all.find("secret"), std::string::npos) << all;
  EXPECT_EQ(all.find(created.grant().id_token()), std::string::npos);
}

// Look-alike addresses are one account's on every replica, and PostgreSQL
// holds the address in its one folded form.
TEST_F(IdentityAndFilesTest, LookAlikeAddressesAreOneAccountInTheDatabase) {
  RemoteIdentityService onOne(settingsFor({one->port()})), onTwo(settingsFor({two->port()}));
  const std::string uid = onOne.createAccount("user@example.com", "right password 1").account.uid;
  for (const char* alike : {"\xEF\xBD\x95ser@example.com",  // fullwidth u
                            "\xEF\xBC\xB5SER@EXAMPLE\xEF\xBC\x8E" "COM"}) {
    EXPECT_EQ(codeOf([&] { onTwo.createAccount(alike, "another password 2"); }), IdentityErrorCode::emailAlreadyInUse)
        << alike;
    EXPECT_EQ(onTwo.signInWithCredential(Credential::emailPassword(alike, "right password 1")).account.uid, uid) << alike;
  }
  PgConnection pg(config.database);
  PgResult keys = pg.exec("SELECT key FROM identity_records WHERE position('example'::bytea in key) > 0");
  std::vector<std::string> found;
  for (int i = 0; i < keys.rows(); ++i) found.emplace_back(keys.bytes(i, 0));
  ASSERT_FALSE(found.empty());
  for (const auto& key : found) {
    EXPECT_NE(key.find("user@example.com"), std::string::npos) << key;
    EXPECT_EQ(key.find("\xEF"), std::string::npos) << key;
  }
}

// The program's server.json names the certificate's name, so replicas
// addressed by IP need nothing in the program's environment.
TEST_F(IdentityAndFilesTest, TheProgramsSettingsNameTheNameTheCertificateIsCheckedAgainst) {
  ::unsetenv("TAVRINE_SERVER");
  ::unsetenv("TAVRINE_SERVER_NAME");
  const std::string address = "ipv4:127.0.0.1:" + std::to_string(one->port()) + ",127.0.0.1:" + std::to_string(two->port());
  std::ofstream(tavrine::test::dataDir() / "server.json")
      << "{\"address\": \"" << address << "\", \"caCertificate\": \"" << TestTls::get().certificateFile
      << "\", \"serverName\": \"localhost\"}";
  auto settings = platform::remote::configuredServer();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->serverName, "localhost");
  RemoteIdentityService ids(*settings);
  EXPECT_FALSE(ids.signInAnonymously().account.uid.empty());
}

// Replicas whose own clocks are ten minutes fast and slow keep the
// database's time: a sign-in block lasts its 30 s, a token its lifetime, a
// commit is dated when it happened, and each one's tokens hold on the other.
TEST(ReplicaClockTest, ReplicasWithClocksOffKeepTheDatabasesTime) {
  TAVRINE_REQUIRE_POSTGRES();
  const std::string database = PgCluster::shared()->createDatabase();
  constexpr int64_t kTenMinutesNs = int64_t(600) * 1'000'000'000;
  auto fastConfig = replicaConfig(database), slowConfig = replicaConfig(database);
  fastConfig.localClockNs = [] { return PgClock::systemNs() + kTenMinutesNs; };
  slowConfig.localClockNs = [] { return PgClock::systemNs() - kTenMinutesNs; };
  TeamServer fast(fastConfig, std::make_shared<OpenRules>()), slow(slowConfig, std::make_shared<OpenRules>());
  PgConnection pg(database);
  auto databaseNowMs = [&] { return pg.exec("SELECT (extract(epoch FROM clock_timestamp()) * 1000)::int8").integer(0, 0); };

  RemoteIdentityService onFast(settingsFor({fast.port()})), onSlow(settingsFor({slow.port()}));
  const TokenGrant made = onFast.createAccount("clock@team.example", "right password 1");
  EXPECT_NEAR(double(made.idTokenExpiresAtMs - databaseNowMs()), 60 * 60'000.0, 20'000.0);
  EXPECT_EQ(onSlow.verifyIdToken(made.idToken).uid, made.account.uid);
  const TokenGrant other = onSlow.signInWithCredential(Credential::emailPassword("clock@team.example", "right password 1"));
  EXPECT_EQ(onFast.verifyIdToken(other.idToken).uid, made.account.uid);

  // The free failures on either replica, then one block of the first delay.
  for (int i = 0; i < 5; ++i) {
    RemoteIdentityService& on = i % 2 ? onSlow : onFast;
    EXPECT_EQ(codeOf([&] { on.signInWithCredential(Credential::emailPassword("clock@team.example", "guess")); }),
              IdentityErrorCode::wrongPassword)
        << i;
  }
  EXPECT_EQ(codeOf([&] { onFast.signInWithCredential(Credential::emailPassword("clock@team.example", "guess")); }),
            IdentityErrorCode::tooManyRequests);
  const int64_t blockedFor = pg.exec("SELECT max(blocked_until) FROM sign_in_limits").integer(0, 0) - databaseNowMs();
  EXPECT_GT(blockedFor, 20'000);
  EXPECT_LE(blockedFor, 31'000);

  for (TeamServer* replica : {&fast, &slow}) {
    auto member = openMember(settingsFor({replica->port()}), [t = made.idToken] { return t; });
    const std::string id = replica == &fast ? "fast" : "slow";
    ASSERT_TRUE(platform::docdb::test::waitFor([&](platform::docdb::Completion c) {
                  member->document("clock/" + id).setData({{"at", platform::docdb::FieldValue::serverTimestamp()}}, c);
                }).ok())
        << id;
    PgResult r = pg.exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes("clock/" + id)});
    ASSERT_EQ(r.rows(), 1) << id;
    platform::docdb::wire::Document stored;
    ASSERT_TRUE(stored.ParseFromString(std::string(r.bytes(0, 0))));
    EXPECT_NEAR(double(stored.update_time().seconds()) * 1000, double(databaseNowMs()), 10'000.0) << id;
  }
}

TEST_F(IdentityAndFilesTest, AnAccountMadeOnOneReplicaWorksOnTheOther) {
  RemoteIdentityService a(settingsFor({one->port()})), b(settingsFor({two->port()}));
  TokenGrant made = a.createAccount("Ann@Example.org", "correct horse 1");
  TokenGrant signedIn = b.signInWithCredential(Credential::emailPassword("ann@example.org", "correct horse 1"));
  EXPECT_EQ(signedIn.account.uid, made.account.uid);
  EXPECT_EQ(b.verifyIdToken(made.idToken).uid, made.account.uid);
  TokenGrant refreshed = a.refresh(signedIn.refreshToken);
  EXPECT_EQ(refreshed.account.uid, made.account.uid);
  b.revokeRefreshToken(signedIn.refreshToken);

  // The service's own errors cross the wire as they are.
  EXPECT_EQ(codeOf([&] { a.refresh(signedIn.refreshToken); }), IdentityErrorCode::invalidRefreshToken);
  EXPECT_EQ(codeOf([&] { b.createAccount("ann@example.org", "another one 2"); }), IdentityErrorCode::emailAlreadyInUse);
  EXPECT_EQ(codeOf([&] { a.signInWithCredential(Credential::emailPassword("ann@example.org", "wrong")); }),
            IdentityErrorCode::wrongPassword);
  EXPECT_EQ(codeOf([&] { b.verifyIdToken("not.a.token"); }), IdentityErrorCode::invalidIdToken);
  // An unreachable server is a network error.
  RemoteIdentityService nowhere(settingsFor({freePort()}));
  EXPECT_EQ(codeOf([&] { nowhere.signInAnonymously(); }), IdentityErrorCode::network);
}

TEST_F(IdentityAndFilesTest, DocumentCallsCarryTheIdTokenAndAForgedOneIsRefused) {
  RemoteIdentityService ids(settingsFor({one->port()}));
  TokenGrant guest = ids.signInAnonymously();
  auto member = openMember(settingsFor({two->port()}), [t = guest.idToken] { return t; });
  auto status = platform::docdb::test::waitFor([&](platform::docdb::Completion c) {
    member->document("notificationTokens/" + guest.account.uid).setData({{"tokens", platform::docdb::Map{}}}, c);
  });
  EXPECT_TRUE(status.ok()) << status.message();

  auto forger = openMember(settingsFor({one->port()}), [] { return std::string("eyJhbGciOiJFZERTQSJ9.e30.AAAA"); });
  status = platform::docdb::test::waitFor(
      [&](platform::docdb::Completion c) { forger->document("notificationTokens/f").setData({{"by", "me"}}, c); });
  EXPECT_EQ(status.code(), platform::docdb::ErrorCode::PermissionDenied);
  EXPECT_FALSE(platform::docdb::test::getDoc(forger->document("notificationTokens/f")).exists()) << "rolled back";
}

// A program started again while the team server's identity service is out
// of reach keeps its signed-in account without a token. Its writes wait for
// the token: sent as nobody's, the server refused them for good and the
// edits were lost.
TEST_F(IdentityAndFilesTest, WritesWaitForTheSignedInUsersTokenInsteadOfGoingAsNobodys) {
  const int identityPort = freePort();
  auto keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  std::string uid;
  {
    auto online = Auth::make(std::make_shared<RemoteIdentityService>(settingsFor({one->port()})), keychain);
    std::promise<std::string> signedIn;
    online->signInAnonymously([&](std::optional<AuthResult> r, std::exception_ptr) {
      signedIn.set_value(r && r->user ? r->user->uid() : std::string());
    });
    uid = signedIn.get_future().get();
    ASSERT_FALSE(uid.empty());
    online->waitUntilIdle();
  }
  // Its token is gone with the program; the identity service is not there yet.
  auto restarted = Auth::make(std::make_shared<RemoteIdentityService>(settingsFor({identityPort})), keychain);
  restarted->waitUntilIdle();
  ASSERT_TRUE(restarted->currentUser()) << "still signed in";
  supplyIdTokensFrom(restarted);
  struct Unset {
    ~Unset() { platform::remote::setIdTokenSupplier({}); }
  } unset;
  auto member = platform::docdb::RemoteBackend::open(tavrine::test::makeTempDir("member"),
                                                     platform::docdb::RemoteBackend::connect(settingsFor({two->port()})));
  auto written = std::make_shared<std::promise<platform::docdb::Status>>();
  member->document("notificationTokens/" + uid).setData({{"tokens", platform::docdb::Map{}}},
                                                        [written](const platform::docdb::Status& s) { written->set_value(s); });
  auto outcome = written->get_future();
  // Its sends meanwhile fail as unavailable: refused as nobody's, the write would be answered at once.
  if (outcome.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
    FAIL() << "answered without the user's token: " << outcome.get().toString();
  EXPECT_EQ(member->pendingWriteCount(), 1u);

  // The identity service answers again: the write goes out as the user's.
  auto later = config;
  later.listen = "127.0.0.1:" + std::to_string(identityPort);
  TeamServer identity(later);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto status = outcome.get();
  EXPECT_TRUE(status.ok()) << status.toString();
  EXPECT_TRUE(platform::docdb::test::getDoc(member->document("notificationTokens/" + uid),
                                            platform::docdb::Source::Server)
                  .exists());
}

// A member whose own clock is ten minutes fast or slow signs in at once
// and writes as themselves: nothing of a sign-in hangs on the member's clock.
TEST_F(IdentityAndFilesTest, AMemberWhoseClockIsTenMinutesOffSignsInAndWrites) {
  const TokenGrant made = RemoteIdentityService(settingsFor({one->port()})).createAccount("late@team.example", "right password 1");
  // The grant says when its token was issued, by the server's clock: the client counts the
  // token's lifetime from its arrival instead of comparing the expiry with a clock of its own.
  EXPECT_LE(std::llabs(made.idTokenIssuedAtMs - PgClock::systemNs() / 1'000'000), 5'000);
  EXPECT_EQ(made.idTokenExpiresAtMs - made.idTokenIssuedAtMs, 3'600'000);
  for (const int64_t offMs : {int64_t(600'000), int64_t(-600'000)}) {
    AuthOptions options;
    options.clockMs = [offMs] { return PgClock::systemNs() / 1'000'000 + offMs; };
    auto auth = Auth::make(std::make_shared<RemoteIdentityService>(settingsFor({one->port()})),
                           std::make_shared<platform::prefs::InMemoryKeychain>(), options);
    const auto started = std::chrono::steady_clock::now();
    std::promise<std::string> signedIn;
    auth->signIn("late@team.example", "right password 1", [&](std::optional<AuthResult> r, std::exception_ptr) {
      signedIn.set_value(r && r->user ? r->user->uid() : std::string());
    });
    const std::string uid = signedIn.get_future().get();
    ASSERT_FALSE(uid.empty()) << offMs;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << offMs;
    supplyIdTokensFrom(auth);
    struct Unset {
      ~Unset() { platform::remote::setIdTokenSupplier({}); }
    } unset;
    auto member = platform::docdb::RemoteBackend::open(
        tavrine::test::makeTempDir("member"), platform::docdb::RemoteBackend::connect(settingsFor({two->port()})));
    auto written = std::make_shared<std::promise<platform::docdb::Status>>();
    member->document("notificationTokens/" + uid)
        .setData({{"tokens", platform::docdb::Map{}}},
                 [written](const platform::docdb::Status& s) { written->set_value(s); });
    auto outcome = written->get_future();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready) << offMs;
    EXPECT_TRUE(outcome.get().ok()) << offMs;
  }
}

template <class T>
std::pair<std::optional<T>, std::exception_ptr> awaitStore(const std::function<void(platform::filestore::Completion<T>)>& start) {
  auto done = std::make_shared<std::promise<std::pair<std::optional<T>, std::exception_ptr>>>();
  auto future = done->get_future();
  start([done](std::optional<T> v, std::exception_ptr e) { done->set_value({std::move(v), e}); });
  return future.get();
}

TEST_F(IdentityAndFilesTest, FilesStoredThroughOneReplicaAreReadThroughTheOther) {
  // A user's own files.
  RemoteIdentityService ids(settingsFor({one->port()}));
  TokenGrant user = ids.signInAnonymously();
  auto token = [t = user.idToken] { return t; };
  RemoteFileStore a(settingsFor({one->port()}), token), b(settingsFor({two->port()}), token);
  const std::string icon = "users/" + user.account.uid + "/icon.png";
  auto put = awaitStore<ObjectMetadata>([&](auto done) { a.putData(icon, Bytes{1, 2, 3}, "image/png", done); });
  ASSERT_TRUE(put.first);
  EXPECT_EQ(put.first->size, 3u);
  auto got = awaitStore<Bytes>([&](auto done) { b.getData(icon, 1024, done); });
  ASSERT_TRUE(got.first);
  EXPECT_EQ(*got.first, (Bytes{1, 2, 3}));
  auto meta = awaitStore<ObjectMetadata>([&](auto done) { b.getMetadata(icon, done); });
  ASSERT_TRUE(meta.first);
  EXPECT_EQ(meta.first->contentType, "image/png");

  struct Case {
    const char* name;
    std::function<std::exception_ptr()> call;
    StorageErrorKind kind;
  };
  std::vector<Case> cases = {
      {"a path out of the store",
       [&] { return awaitStore<ObjectMetadata>([&](auto d) { a.putData("users/" + user.account.uid + "/../../../etc/x", Bytes{1}, "text/plain", d); }).second; },
       StorageErrorKind::invalidPath},
      {"over the size limit", [&] { return awaitStore<Bytes>([&](auto d) { b.getData(icon, 2, d); }).second; },
       StorageErrorKind::sizeLimitExceeded},
      {"missing", [&] { return awaitStore<Bytes>([&](auto d) { b.getData("users/" + user.account.uid + "/none.png", 10, d); }).second; },
       StorageErrorKind::notFound},
  };
  for (auto& c : cases) {
    auto error = asStorageError(c.call());
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), c.kind) << c.name;
  }
  std::promise<std::exception_ptr> deleted;
  b.deleteObject(icon, [&](std::exception_ptr e) { deleted.set_value(e); });
  EXPECT_FALSE(deleted.get_future().get());
  auto gone = awaitStore<ObjectMetadata>([&](auto done) { a.getMetadata(icon, done); });
  ASSERT_TRUE(asStorageError(gone.second));
  EXPECT_EQ(asStorageError(gone.second)->kind(), StorageErrorKind::notFound);

  // Another user's files are not this user's to write, nor anybody's without a token.
  auto other = awaitStore<ObjectMetadata>([&](auto d) { a.putData("users/someone/x.png", Bytes{1}, "image/png", d); });
  EXPECT_FALSE(other.first);
  // Nor is space outside the team's and the users' folders anybody's.
  for (const char* outside : {"elsewhere/x.png", "x.png"}) {
    auto put = awaitStore<ObjectMetadata>([&](auto d) { a.putData(outside, Bytes{1}, "image/png", d); });
    EXPECT_FALSE(put.first) << outside;
  }
  RemoteFileStore anonymous(settingsFor({one->port()}), [] { return std::string(); });
  auto nobody = awaitStore<Bytes>([&](auto d) { anonymous.getData("users/someone/x.png", 10, d); });
  EXPECT_FALSE(nobody.first);
}

// An account's uploads at once, on two replicas that each write with one
// database connection: the files being written count against the limit
// until they are stored, so exactly as many as fit are, and each stored
// file has its row.
TEST(ServerLimitsTest, UploadsAtOnceOverTwoReplicasStoreExactlyWhatFitsTheLimit) {
  TAVRINE_REQUIRE_POSTGRES();
  const std::string database = PgCluster::shared()->createDatabase();
  auto config = replicaConfig(database);
  config.databaseConnections = 1;
  constexpr size_t kFile = 256 << 10;
  config.maxFileBytesPerAccount = 5 * int64_t(kFile) + 100;
  TeamServer one(config, std::make_shared<OpenRules>()), two(config, std::make_shared<OpenRules>());
  TokenGrant user = RemoteIdentityService(settingsFor({one.port()})).signInAnonymously();
  auto token = [t = user.idToken] { return t; };
  RemoteFileStore onOne(settingsFor({one.port()}), token), onTwo(settingsFor({two.port()}), token);
  constexpr int kPuts = 12;
  std::vector<std::future<std::pair<std::optional<ObjectMetadata>, std::exception_ptr>>> puts;
  for (int i = 0; i < kPuts; ++i) {
    auto done = std::make_shared<std::promise<std::pair<std::optional<ObjectMetadata>, std::exception_ptr>>>();
    puts.push_back(done->get_future());
    (i % 2 ? onOne : onTwo)
        .putData("users/" + user.account.uid + "/f" + std::to_string(i) + ".bin", Bytes(kFile, uint8_t(i)),
                 "application/octet-stream",
                 [done](std::optional<ObjectMetadata> m, std::exception_ptr e) { done->set_value({std::move(m), e}); });
  }
  int stored = 0;
  for (auto& f : puts) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto [meta, error] = f.get();
    if (meta) {
      ++stored;
      continue;
    }
    auto refused = asStorageError(error);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), StorageErrorKind::sizeLimitExceeded) << refused->what();
  }
  EXPECT_EQ(stored, 5);
  PgConnection c(database);
  EXPECT_EQ(c.exec("SELECT count(*)::bigint FROM file_objects WHERE owner = $1", {PgParam::text(user.account.uid)})
                .integer(0, 0),
            5);
  EXPECT_EQ(c.exec("SELECT count(*)::bigint FROM file_reservations").integer(0, 0), 0) << "nothing set aside is left";
}

// A file waiting to be written holds no database connection: with the
// file store's one thread held up (by a reader of an object whose content
// type is a pipe nobody writes yet) and one connection, an upload waits
// behind it while the replica's other calls are answered.
TEST(ServerLimitsTest, AnUploadWaitingForTheFileStoreHoldsNoDatabaseConnection) {
  TAVRINE_REQUIRE_POSTGRES();
  const std::string database = PgCluster::shared()->createDatabase();
  auto config = replicaConfig(database);
  config.databaseConnections = 1;
  config.databaseWaitMs = 1000;
  TeamServer server(config, std::make_shared<OpenRules>());
  TokenGrant user = RemoteIdentityService(settingsFor({server.port()})).signInAnonymously();
  auto token = [t = user.idToken] { return t; };
  // Each client makes one call at a time: one reads, the other uploads.
  RemoteFileStore reader(settingsFor({server.port()}), token), writer(settingsFor({server.port()}), token);
  const std::string folder = "users/" + user.account.uid + "/";
  const auto root = config.dataFolder / "files";
  std::filesystem::create_directories(root / "objects" / folder);
  std::filesystem::create_directories(root / "types" / folder);
  std::ofstream(root / "objects" / folder / "held.bin") << "x";
  const auto pipe = root / "types" / folder / "held.bin";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The pipe's writer opens it as the store's thread does (their opens wait
  // for each other) and writes only when told, however the test ends: the
  // store's thread must go on for the replica to stop.
  std::promise<void> opened, go;
  std::thread feeder([&, wait = go.get_future()] {
    int fd = ::open(pipe.c_str(), O_WRONLY);
    opened.set_value();
    wait.wait();
    if (fd < 0) return;
    const char type[] = "text/plain\n";
    EXPECT_EQ(::write(fd, type, sizeof type - 1), ssize_t(sizeof type - 1));
    ::close(fd);
  });
  struct Release {
    std::promise<void>& go;
    std::thread& feeder;
    const std::filesystem::path& pipe;
    std::future<void> opened;
    bool done = false;
    void operator()() {
      if (done) return;
      done = true;
      // A store that never read it: the feeder's open is let go here.
      int fd = -1;
      if (opened.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      go.set_value();
      feeder.join();
      if (fd >= 0) ::close(fd);
    }
    ~Release() { (*this)(); }
  } release{go, feeder, pipe, opened.get_future()};
  std::promise<void> read;
  reader.getMetadata(folder + "held.bin", [&](std::optional<ObjectMetadata>, std::exception_ptr) { read.set_value(); });
  auto readDone = read.get_future();
  ASSERT_EQ(release.opened.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the store reads the pipe";
  std::promise<std::pair<std::optional<ObjectMetadata>, std::exception_ptr>> put;
  writer.putData(folder + "new.bin", Bytes(1000, 7), "application/octet-stream",
                 [&](std::optional<ObjectMetadata> m, std::exception_ptr e) { put.set_value({std::move(m), e}); });
  auto putDone = put.get_future();
  PgConnection c(database);
  ASSERT_TRUE(platform::docdb::test::eventually(
      [&] { return c.exec("SELECT count(*)::bigint FROM file_reservations").integer(0, 0) == 1; }, 10'000))
      << "the upload was counted and waits for the file store";
  EXPECT_EQ(readDone.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the store is held up";
  RawDocuments raw(server.port(), user.idToken);
  for (int i = 0; i < 3; ++i) {
    grpc::Status got = raw.get("notes/n" + std::to_string(i));
    EXPECT_TRUE(got.ok()) << got.error_message();
  }
  release();
  ASSERT_EQ(readDone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(putDone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(putDone.get().first) << "the upload is stored once the store goes on";
  EXPECT_EQ(c.exec("SELECT count(*)::bigint FROM file_reservations").integer(0, 0), 0);
}

// The watch streams of one account are counted over every replica; a
// replica that stops takes its streams out of the count.
TEST(ServerLimitsTest, TheWatchStreamLimitIsTheAccountsOverEveryReplica) {
  TAVRINE_REQUIRE_POSTGRES();
  auto config = replicaConfig(PgCluster::shared()->createDatabase());
  config.maxWatchStreamsPerAccount = 2;
  TeamServer one(config, std::make_shared<OpenRules>());
  auto two = std::make_unique<TeamServer>(config, std::make_shared<OpenRules>());
  const std::string token = RemoteIdentityService(settingsFor({one.port()})).signInAnonymously().idToken;
  RawDocuments onOne(one.port(), token), onTwo(two->port(), token);
  platform::docdb::wire::WatchEvent hello;
  auto first = onOne.watch("s1");
  auto second = onTwo.watch("s2");
  ASSERT_TRUE(first->next(&hello, std::chrono::seconds(10)));
  ASSERT_TRUE(second->next(&hello, std::chrono::seconds(10)));
  for (auto* replica : {&onOne, &onTwo}) {
    auto over = replica->watch("s3");
    grpc::Status st;
    ASSERT_TRUE(over->ended(std::chrono::seconds(10), &st));
    EXPECT_EQ(st.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << st.error_message();
  }
  two.reset();
  auto again = onOne.watch("s4");
  EXPECT_TRUE(again->next(&hello, std::chrono::seconds(10))) << "the stopped replica's stream no longer counts";
}

// Each limit is a setting, and what goes over it is refused with
// RESOURCE_EXHAUSTED naming it; what stays under goes on.
TEST(ServerLimitsTest, WhatGoesOverALimitIsRefusedNamingIt) {
  TAVRINE_REQUIRE_POSTGRES();
  auto config = replicaConfig(PgCluster::shared()->createDatabase());
  config.maxFileBytesPerAccount = 1000;
  config.maxWatchStreamsPerAccount = 2;
  config.maxMessageBytes = 1 << 20;
  TeamServer server(config, std::make_shared<OpenRules>());
  RemoteIdentityService ids(settingsFor({server.port()}));
  TokenGrant user = ids.signInAnonymously();
  auto token = [t = user.idToken] { return t; };
  RemoteFileStore files(settingsFor({server.port()}), token);
  const std::string folder = "users/" + user.account.uid + "/";
  struct Put {
    const char* name;
    std::string path;
    size_t bytes;
    bool stored;
  };
  const Put puts[] = {
      {"under the limit", folder + "a.bin", 600, true},
      {"over it with the first", folder + "b.bin", 600, false},
      {"the first replaced, larger", folder + "a.bin", 900, true},
      {"what is left", folder + "c.bin", 100, true},
      {"a byte over", folder + "d.bin", 1, false},
  };
  for (const auto& p : puts) {
    auto put = awaitStore<ObjectMetadata>([&](auto d) { files.putData(p.path, Bytes(p.bytes, 7), "application/octet-stream", d); });
    EXPECT_EQ(bool(put.first), p.stored) << p.name;
    if (!p.stored) {
      auto error = asStorageError(put.second);
      ASSERT_TRUE(error) << p.name;
      EXPECT_EQ(error->kind(), StorageErrorKind::sizeLimitExceeded) << p.name;
      EXPECT_NE(std::string(error->what()).find("maxFileBytesPerAccount"), std::string::npos) << error->what();
    }
  }

  // Watch streams: two of the account's, not a third, until one ends.
  RawDocuments raw(server.port(), user.idToken);
  platform::docdb::wire::WatchEvent hello;
  auto first = raw.watch("s1");
  auto second = raw.watch("s2");
  ASSERT_TRUE(first->next(&hello, std::chrono::seconds(10)));
  ASSERT_TRUE(second->next(&hello, std::chrono::seconds(10)));
  auto third = raw.watch("s3");
  grpc::Status st;
  ASSERT_TRUE(third->ended(std::chrono::seconds(10), &st));
  EXPECT_EQ(st.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  EXPECT_NE(st.error_message().find("maxWatchStreamsPerAccount"), std::string::npos) << st.error_message();
  first.reset();
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return server.openWatchStreams() == 1; }, 10'000));
  auto again = raw.watch("s4");
  EXPECT_TRUE(again->next(&hello, std::chrono::seconds(10))) << "a stream that ended makes room";

  // A message over the limit: refused alone; the program's changes after it are stored.
  auto member = openMember(settingsFor({server.port()}), token);
  std::promise<platform::docdb::Status> over, after;
  member->document("notes/huge").setData({{"t", std::string(1'200'000, 'x')}},
                                          [&](const platform::docdb::Status& s) { over.set_value(s); });
  member->document("notes/small").setData({{"t", "x"}}, [&](const platform::docdb::Status& s) { after.set_value(s); });
  auto overStatus = over.get_future();
  auto afterStatus = after.get_future();
  ASSERT_EQ(overStatus.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(afterStatus.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const platform::docdb::Status refused = overStatus.get();
  EXPECT_EQ(refused.code(), platform::docdb::ErrorCode::ResourceExhausted);
  EXPECT_NE(refused.message().find("\"maxMessageBytes\""), std::string::npos) << refused.message();
  EXPECT_TRUE(afterStatus.get().ok());
}

}  // namespace
}  // namespace tavrine::server::test
