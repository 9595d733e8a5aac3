// The server as a team runs it: the database going away and coming back,
// settings, ports, and database errors as the clients see them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/BackendOnServer.h"
#include "server/Log.h"
#include "server/Pg.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using namespace std::chrono_literals;

// The run's database stopped, and started again however the test ends.
struct DatabaseDown {
  // Construction begins the outage and the end of the scope closes it. A stop or start that fails
  // is recorded as a test failure but does not end the test.
  DatabaseDown() { EXPECT_TRUE(PgCluster::shared()->stop()); }
  ~DatabaseDown() { resume(); }
  void resume() {
    // The test resumes by hand and the destructor resumes again, so the second call must do
    // nothing. The flag is set before the start, so a start that failed is not tried a second
    // time.
    if (up) return;
    up = true;
    EXPECT_TRUE(PgCluster::shared()->resume());
  }
  // False while this object still owes the cluster a start.
  bool up = false;
};

// Asks about every 100 ms, and once more after the time is up, so a condition that came true
// during the last sleep still counts. The limit does not interrupt done itself: a call that blocks
// makes the whole wait longer than within.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within) {
  auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// Turns the callback form of setData into a blocking call that returns the status. The fields are
// moved into the write, so the lambda is good for one run only.
docdb::Status write(docdb::Database& db, const std::string& path, Map fields) {
  return docdb::test::waitFor([&](docdb::Completion c) { db.document(path).setData(std::move(fields), c); });
}

TEST(ServerOperationsTest, ADatabaseRestartLosesNoWriteAndWedgesNothing) {
  TAVRINE_REQUIRE_POSTGRES();
  std::string database = PgCluster::shared()->createDatabase();
  TeamServer server(replicaConfig(database));
  // This replica is one the test can end with terminate() while the TeamServer above goes on
  // serving the same database.
  ChildReplica child(database, freePort());
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  auto grant = ids.signInAnonymously();
  // The callback keeps its own copy of the token, so the clients do not depend on grant.
  auto token = [t = grant.idToken] { return t; };
  auto member = openMember(settingsFor({server.port()}), token);
  // A second client, so the snapshots it gets cannot come from the writes waiting inside member.
  auto listener = openMember(settingsFor({server.port()}), token);
  // A team of one (its owner): record, organisation, membership and project.
  ASSERT_TRUE(write(*member, "users/u-me", {{"id", "u-me"}, {"firebaseUserId", grant.account.uid}}).ok());
  // The records form a chain: the signed-in uid belongs to u-me, m1 ties u-me to o1, and p1 names
  // o1. Each write is awaited before the next, so a later record finds the earlier ones stored.
  // Unlike the other servers given clients here, this one is not handed OpenRules.
  ASSERT_TRUE(write(*member, "organizations/o1", {{"id", "o1"}, {"createdBy", "u-me"}}).ok());
  ASSERT_TRUE(write(*member, "membership/m1", {{"id", "m1"}, {"userId", "u-me"}, {"orgId", "o1"}, {"projectId", ""},
                                               {"role", "JTBHmjAf9fIT9aWMgLxD"},
                                               {"invitationStatus", 76}})
                  .ok());
  docdb::test::Recorder<docdb::QuerySnapshot> seen;
  const std::string keys = "projects/p1/translationKeys";
  ASSERT_TRUE(write(*member, "projects/p1", {{"id", "p1"}, {"organizationId", "o1"}}).ok());
  // Registered before the outage, so the same registration has to live through it.
  auto registration = listener->collection(keys).addSnapshotListener(seen.callback());

  RawDocuments raw(server.port(), grant.idToken), rawChild(child.port(), grant.idToken);
  // Each promise is held by this vector and by its callback, so it outlives whichever finishes
  // first, even if an assertion ends the test while writes are still waiting.
  std::vector<std::shared_ptr<std::promise<docdb::Status>>> acks;
  {
    DatabaseDown down;
    // An outage is no bad token: the client tries again.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(raw.get("projects/p1", nullptr, 5s).error_code(), grpc::StatusCode::UNAVAILABLE);
    // A sign-in too: UNAVAILABLE, which the program retries, not an answer about the account.
    try {
      ids.signInAnonymously();
      ADD_FAILURE() << "signed in without a database";
    } catch (const platform::identity::IdentityError& e) {
      EXPECT_EQ(e.code(), platform::identity::IdentityErrorCode::network) << e.what();
    }
    EXPECT_EQ(rawChild.get("projects/p1", nullptr, 5s).error_code(), grpc::StatusCode::UNAVAILABLE);
    // Has to follow the read through rawChild, which needs the child alive, and precede the
    // resume, since the point is ending without a database.
    EXPECT_TRUE(child.terminate(12s)) << "SIGTERM ends a replica whose database is away";
    // Writes made meanwhile wait, and none is given up.
    for (int i = 0; i < 30; ++i) {
      // The acknowledgements are only collected here: waiting for one inside this block would hold
      // back the resume it depends on. The paths run from k0 to k29, so a lost write shows as a
      // count below 30.
      auto ack = std::make_shared<std::promise<docdb::Status>>();
      acks.push_back(ack);
      member->document(keys + "/k" + std::to_string(i))
          .setData({{"basePhrase", "Key " + std::to_string(i)}}, [ack](const docdb::Status& s) { ack->set_value(s); });
    }
    // Keeps the database away for a while after the writes were made, so that they meet the outage
    // and not just its end.
    std::this_thread::sleep_for(1500ms);
    down.resume();
  }
  // Serving again within seconds, without a restart.
  EXPECT_TRUE(eventually([&] { return raw.get("projects/p1", nullptr, 2s).ok(); }, 15s));
  EXPECT_TRUE(eventually(
      [&] {
        // An IdentityError means not yet, and the poll goes on. An exception of another type is
        // not caught here and fails the test.
        try {
          ids.signInAnonymously();
          return true;
        } catch (const platform::identity::IdentityError&) {
          return false;
        }
      },
      15s));
  for (auto& ack : acks) {
    auto future = ack->get_future();
    // The 60 seconds are for each write, not for all 30 together.
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    auto status = future.get();
    EXPECT_TRUE(status.ok()) << status.message();
  }
  docdb::Status st;
  // A newly opened client asks the server, so writes still held inside member cannot make up the
  // number. Since each key has its own path, a write sent twice does not raise the count either.
  auto stored = docdb::test::getDocs(openMember(settingsFor({server.port()}), token)->collection(keys),
                                     docdb::Source::Server, &st);
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(stored.count(), 30u);
  // The change feed started over: the listener saw them all.
  seen.waitUntil([](const docdb::QuerySnapshot& s) { return s.count() == 30; });
  // Removed while seen still exists, because the listener's callback reports to it.
  registration.remove();
}

std::filesystem::path privateFile(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary, closed and flushed at the end of this statement. Writing to an
  // existing path replaces its text, which the cases below use to go through one server.json, and
  // the next line replaces the whole mode with 0600 whatever it was before.
  std::ofstream(path) << text;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path;
}

TEST(ServerOperationsTest, EverySettingIsCheckedAtStart) {
  auto dir = tavrine::test::makeTempDir("settings");
  auto key = privateFile(dir / "key.pem", TestTls::get().key);
  // The same key text as in key.pem, readable by group and others, so the mode alone can be the
  // reason for refusing it.
  auto openKey = dir / "open-key.pem";
  std::ofstream(openKey) << TestTls::get().key;
  std::filesystem::permissions(openKey, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  // Extra is spliced in before the closing brace and so brings its own leading comma. Coming last,
  // it can also override a setting written earlier, as the row with the empty database does.
  // Nothing answers at host=/nowhere, so a file that is accepted also shows that reading settings
  // needs no database.
  auto settings = [&](const std::string& extra, const std::filesystem::path& keyFile) {
    return "{\"certificateFile\": \"" + TestTls::get().certificateFile + "\", \"keyFile\": \"" + keyFile.string() +
           "\", \"database\": \"host=/nowhere dbname=x\", \"dataFolder\": \"" + (dir / "data").string() + "\"" + extra +
           "}";
  };
  // One settings file that must be refused; text becomes the extra of settings().
  struct Case {
    const char* name;
    std::string text;
    std::filesystem::path keyFile;
    const char* named;  // what the error names
  };
  // Apart from its one mistake each file is good, so the error has to be about that mistake. Port
  // 70000 is above 65535, the highest there is. The sign-in row sets two values because 10000 ms
  // is wrong only against a grace of 20000 ms.
  std::vector<Case> cases = {
      {"no connections", ", \"databaseConnections\": 0", key, "databaseConnections"},
      {"connections as text", ", \"databaseConnections\": \"eight\"", key, "databaseConnections"},
      {"a fraction of connections", ", \"databaseConnections\": 2.5", key, "databaseConnections"},
      {"a misspelt setting", ", \"databaseConection\": 4", key, "databaseConection"},
      {"no port", ", \"listen\": \"0.0.0.0\"", key, "listen"},
      {"a port out of range", ", \"listen\": \"0.0.0.0:70000\"", key, "listen"},
      {"an empty database", ", \"database\": \"\"", key, "database"},
      {"one stream a connection", ", \"maxStreamsPerConnection\": 1", key, "maxStreamsPerConnection"},
      {"no resets", ", \"streamResetsPerSecond\": 0", key, "streamResetsPerSecond"},
      {"no document bytes an account", ", \"maxDocumentBytesPerAccount\": 0", key, "maxDocumentBytesPerAccount"},
      {"no document bytes an organisation", ", \"maxDocumentBytesPerOrganization\": 0", key,
       "maxDocumentBytesPerOrganization"},
      {"no wait for a connection", ", \"databaseWaitMs\": 0", key, "databaseWaitMs"},
      {"no file bytes an account", ", \"maxFileBytesPerAccount\": 0", key, "maxFileBytesPerAccount"},
      {"a sign-in deadline within its grace", ", \"signInGraceMs\": 20000, \"signInDeadlineMs\": 10000", key,
       "signInDeadlineMs"},
      {"a key others may read", "", openKey, "chmod 600"},
  };
  for (auto& c : cases) {
    // A setting given twice: the later one counts.
    auto path = privateFile(dir / "server.json", settings(c.text, c.keyFile));
    try {
      ServerConfig::fromFile(path);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::runtime_error& e) {
      // Only the setting's name is looked for, so the wording around it may change. A misspelt
      // name must come back as it was written.
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // The backend's own: its limits read, a misspelt or wrong one named.
  const struct {
    const char* name;
    const char* backend;
    const char* named;  // empty: accepted
  } backends[] = {
      {"its limits", "{\"settingsFile\": \"b.json\", \"maxConnectionsPerAddress\": 7, \"handshakeTimeoutMs\": 500}", ""},
      {"a misspelt limit", "{\"settingsFile\": \"b.json\", \"maxConection\": 5}", "maxConection"},
      {"no time for a handshake", "{\"settingsFile\": \"b.json\", \"handshakeTimeoutMs\": 0}", "handshakeTimeoutMs"},
  };
  for (const auto& b : backends) {
    auto path = privateFile(dir / "server.json", settings(std::string(", \"backend\": ") + b.backend, key));
    try {
      auto read = BackendServerConfig::fromFile(path);
      // Both outcomes go through one loop: a row that is accepted must have an empty name, and one
      // that throws must have a name to find, which the check in the handler makes sure of.
      EXPECT_EQ(*b.named, 0) << b.name << ": accepted";
      ASSERT_TRUE(read);
      EXPECT_EQ(read->limits.maxConnectionsPerAddress, 7u);
      EXPECT_EQ(read->limits.handshakeMs, 500);
      // The row does not set this limit, so setting some limits must leave the others at their
      // defaults.
      EXPECT_EQ(read->limits.maxConnections, 1000u) << "its default";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.named), std::string::npos) << b.name << ": " << e.what();
      EXPECT_NE(*b.named, 0) << b.name << ": " << e.what();
    }
  }
  // A certificate or key that cannot serve says which file and what is wrong.
  auto garbage = privateFile(dir / "garbage.pem", "not a certificate\n");
  auto otherKey = dir / "other-key.pem";
  // A well-formed key that belongs to no certificate here. It gets mode 0600 below, so it passes
  // the checks of format and permissions and fails only on the match. This needs the openssl
  // program; without the file its row would fail for another reason, so the test stops here.
  ASSERT_EQ(std::system(("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " +
                         otherKey.string() + " >/dev/null 2>&1").c_str()),
            0);
  std::filesystem::permissions(otherKey, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto withCertificate = [&](const std::filesystem::path& cert, const std::filesystem::path& keyFile, const std::string& extra) {
    return "{\"certificateFile\": \"" + cert.string() + "\", \"keyFile\": \"" + keyFile.string() +
           "\", \"database\": \"host=/nowhere dbname=x\", \"dataFolder\": \"" + (dir / "data").string() + "\"" +
           extra + "}";
  };
  // Unlike Case, a row may be accepted, and every string in named must appear in the one error.
  struct Tls {
    const char* name;
    std::string text;
    std::vector<std::string> named;  // empty: accepted
  };
  // The garbage file stands once as certificate and once as key, and the two messages must differ.
  // The last two rows show that the server name may match a DNS name or an IP address of the
  // certificate.
  const std::vector<Tls> tls = {
      {"a certificate that is not PEM", withCertificate(garbage, key, ""), {garbage.string(), "not a PEM certificate"}},
      {"a key that is not PEM", withCertificate(TestTls::get().certificateFile, garbage, ""),
       {garbage.string(), "not a PEM private key"}},
      {"another certificate's key", withCertificate(TestTls::get().certificateFile, otherKey, ""),
       {otherKey.string(), "is not the key of", TestTls::get().certificateFile}},
      {"a name the certificate does not carry",
       withCertificate(TestTls::get().certificateFile, key, ", \"serverName\": \"team.example\""),
       {"team.example", "serverName"}},
      {"its name", withCertificate(TestTls::get().certificateFile, key, ", \"serverName\": \"localhost\""), {}},
      {"its address", withCertificate(TestTls::get().certificateFile, key, ", \"serverName\": \"127.0.0.1\""), {}},
  };
  for (const auto& c : tls) {
    auto path = privateFile(dir / "server.json", c.text);
    try {
      ServerConfig::fromFile(path);
      EXPECT_TRUE(c.named.empty()) << c.name << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.named.empty()) << c.name << ": " << e.what();
      for (const auto& n : c.named) EXPECT_NE(std::string(e.what()).find(n), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // A settings file others may read is refused as the key is.
  auto path = privateFile(dir / "server.json", settings("", key));
  EXPECT_NO_THROW(ServerConfig::fromFile(path));
  // Adds one bit and keeps the owner's. The text has just been accepted, so the refusal that
  // follows can only be about the mode.
  std::filesystem::permissions(path, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  EXPECT_THROW(ServerConfig::fromFile(path), std::runtime_error);
  // The program says so and ends, rather than hanging on a database it reaches.
  TAVRINE_REQUIRE_POSTGRES();
  // Writing through privateFile also takes back the group's read bit added above, so the file's
  // mode is not what ends the program. The database named is a real one this time, and exit code 1
  // is expected within 10 seconds.
  privateFile(path, settings(", \"databaseConnections\": 0, \"database\": \"" + PgCluster::shared()->createDatabase() +
                                 "\"",
                             key));
  EXPECT_EQ(runServerUntilExit(path, 10s), 1);
}

// A crash's cause is the log's last line: a fatal signal or an exception nothing caught.
// A replica of an older build refuses a database that replicas of a newer
// one migrated past what it knows, in one line, and touches nothing.
TEST(ServerOperationsTest, AReplicaRefusesADatabaseWhoseSchemaIsNewerThanItKnows) {
  TAVRINE_REQUIRE_POSTGRES();
  const std::string database = PgCluster::shared()->createDatabase();
  ServerConfig config = replicaConfig(database);
  { TeamServer first(config); }
  int64_t newest = 0;
  {
    // By now the first server has migrated the new database and gone. Its newest version is read,
    // not written into the test, so a new migration needs no change here. If it were 12, the added
    // row would say 13, as a newer build's migration would.
    PgConnection c(database);
    newest = c.exec("SELECT max(version)::bigint FROM schema_migrations").integer(0, 0);
    c.exec("INSERT INTO schema_migrations VALUES ($1)", {PgParam::integer(newest + 1)});
  }
  try {
    TeamServer older(config);
    ADD_FAILURE() << "served a schema newer than it knows";
  } catch (const std::runtime_error& e) {
    // The message is compared whole, so a change to its wording in the server needs the same
    // change here.
    EXPECT_EQ(std::string(e.what()), "the database's schema is at version " +
                                         std::to_string(newest + 1) + ", newer than this server knows (" +
                                         std::to_string(newest) +
                                         "): upgrade this replica to the build the others of its database run");
  }
}

TEST(ServerOperationsDeathTest, ACrashSaysWhy) {
  // In this style the death test starts the test program anew for the dying statement instead of
  // only forking, which matters in a process that may have other threads. The crash handling is
  // installed inside each statement, so it stays in the dying child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        logCrashes();
        std::raise(SIGSEGV);
      },
      "tavrine-server: crashed: SIGSEGV");
  // An exception that leaves a thread's function ends the process through std::terminate, so
  // join() does not return. The text of what() has to reach the output.
  EXPECT_DEATH(
      {
        logCrashes();
        std::thread([] { throw std::runtime_error("the disk is gone"); }).join();
      },
      "crashed: an exception nothing caught: the disk is gone");
}

TEST(ServerOperationsTest, ASecondServerOnTheSamePortFailsToStart) {
  TAVRINE_REQUIRE_POSTGRES();
  std::string database = PgCluster::shared()->createDatabase();
  // Chosen once and given to both servers. The first must stay in scope while the second is
  // constructed, as it is what holds the port.
  int port = freePort();
  TeamServer first(replicaConfig(database, port), std::make_shared<OpenRules>());
  EXPECT_THROW(TeamServer(replicaConfig(database, port), std::make_shared<OpenRules>()), std::runtime_error);
}

// A server stopped and started again in one test must find its port free: no
// other test process may claim it and no outgoing connection may take it.
TEST(ServerOperationsTest, TestPortsAreClaimedOnceAcrossProcessesAndLieOutsideTheEphemeralRange) {
  const auto [low, high] = ephemeralPorts();
  std::vector<int> ports{freePort(), freePort()};
  // One pipe brings the child's port to the parent, the other tells the child that it may go.
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // If no port can be had, -1 is sent all the same: the parent is not left blocked in its read,
    // and its range check fails on the value. The child leaves through _exit, so it does not run
    // the test framework's or the parent's cleanup a second time.
    int port = -1;
    try {
      port = freePort();
    } catch (...) {
    }
    char go = 0;
    bool told = ::write(toParent[1], &port, sizeof port) == sizeof port;
    // Holds its claim until the parent has made its own.
    if (told) told = ::read(toChild[0], &go, 1) == 1;
    ::_exit(told ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int childPort = -1;
  ASSERT_EQ(::read(toParent[0], &childPort, sizeof childPort), ssize_t(sizeof childPort));
  ports.push_back(childPort);
  // Claimed while the child still waits for its byte and so still holds its own port. Releasing
  // the child first would let the two claims follow each other, and a port given out twice could
  // be mistaken for one properly reused.
  ports.push_back(freePort());
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);

  // A set drops repeats, so four ports must leave four entries: two from before the fork, one from
  // the child and one from after it.
  EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), ports.size()) << testing::PrintToString(ports);
  for (int port : ports) {
    EXPECT_GE(port, 1024);
    EXPECT_TRUE(port < low || port > high) << port << " is in " << low << "-" << high;
  }
}

// Run by the next test, in a process of its own: the run's cluster, named in
// a file, then nothing until the process is killed.
TEST(PgClusterTest, HeldUntilItsProcessIsKilled) {
  // Without the variable the test skips, so an ordinary run of all tests does not stop here for
  // good.
  const char* out = std::getenv("TAVRINE_PG_HOLD");
  if (!out) GTEST_SKIP() << "run by ATestProcessKilledLeavesNoClusterBehind";
  TAVRINE_REQUIRE_POSTGRES();
  const std::string file(out);
  // The reader waits for the file to exist and then reads it at once. Renaming a finished file
  // into place means it cannot find it empty or half written.
  std::ofstream(file + ".part") << PgCluster::shared()->socketDir();
  std::filesystem::rename(file + ".part", file);
  // pause() returns after a handled signal, hence the loop.
  for (;;) ::pause();
}

TEST(PgClusterTest, ATestProcessKilledLeavesNoClusterBehind) {
  TAVRINE_REQUIRE_POSTGRES();
  // Only the folder exists so far; the appearance of this file is the child's sign that its
  // cluster runs.
  const auto named = tavrine::test::makeTempDir("held-cluster") / "root";
  pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TAVRINE_PG_HOLD", named.c_str(), 1);
    // The child's own test output is thrown away so that it does not mix with this run's. The exec
    // gives it a fresh process image, so it starts a cluster of its own and does not use this
    // process's. If the exec fails, the file never appears and the wait below reports it.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/proc/self/exe", "server_tests", "--gtest_filter=PgClusterTest.HeldUntilItsProcessIsKilled",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(named); }, 60s)) << "the child started a cluster";
  std::string root;
  // Reads up to the first white space, so the folder's path must contain none. The first line of
  // postmaster.pid is the server's process id, and signal 0 below only asks whether that process
  // exists.
  std::ifstream(named) >> root;
  pid_t postmaster = 0;
  std::ifstream(root + "/data/postmaster.pid") >> postmaster;
  EXPECT_GT(postmaster, 0);
  EXPECT_EQ(::kill(postmaster, 0), 0) << "its PostgreSQL runs";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL leaves the child no chance to clean up, so the cluster has to be ended without its
  // help. Both the folder and the process must be gone, and as that takes a moment it is polled
  // for.
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(root) && ::kill(postmaster, 0) != 0; }, 30s))
      << "the cluster of a killed process is stopped and its folder " << root << " removed";
}

TEST(ServerOperationsTest, DatabaseErrorsAreRetriedOrAnsweredPlainly) {
  TAVRINE_REQUIRE_POSTGRES();
  std::string database = PgCluster::shared()->createDatabase();
  TeamServer server(replicaConfig(database), std::make_shared<OpenRules>());
  // The failures are made inside PostgreSQL by triggers, set up on a connection that bypasses the
  // server. The count is kept in a sequence because nextval is not undone by a rollback: attempts
  // one and two draw 1 and 2 and fail, the third draws 3 and passes. A counter in a table would be
  // rolled back with each attempt and never get there.
  PgConnection admin(database);
  // Two serialization failures, then the commit goes through.
  admin.execScript(
      "CREATE SEQUENCE conflicts; "
      "CREATE FUNCTION conflict() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF nextval('conflicts') <= 2 THEN RAISE EXCEPTION 'could not serialize' USING ERRCODE = '40001'; END IF; "
      "RETURN NEW; END $$; "
      "CREATE TRIGGER conflict BEFORE INSERT ON documents FOR EACH ROW EXECUTE FUNCTION conflict();");
  RawDocuments raw(server.port(), "");
  platform::docdb::wire::CommitOutcome outcome;
  grpc::Status st = raw.commit("c1", 1, {setWrite("notes/a", {{"n", 1}})}, &outcome);
  EXPECT_TRUE(st.ok()) << st.error_message();
  // The call can succeed while its outcome carries a refusal, so both are checked.
  EXPECT_EQ(outcome.code(), 0) << outcome.message();

  // Anything else: a plain message, the database's own words in the log only.
  admin.execScript(
      "CREATE FUNCTION broken() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "RAISE EXCEPTION 'internal detail 4711' USING ERRCODE = 'XX000'; END $$; "
      "CREATE TRIGGER broken BEFORE INSERT ON documents FOR EACH ROW EXECUTE FUNCTION broken();");
  // The first trigger is still in place but its sequence is past 2, so the new one is the only
  // cause of failure.
  st = raw.commit("c1", 2, {setWrite("notes/b", {{"n", 2}})}, &outcome);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message().find("4711"), std::string::npos) << st.error_message();
}

// The statements sent with a commit in one round trip: a failure among them
// is the first one's, nothing of the transaction is stored, and the
// connection is as usable as after any failed statement.
TEST(ServerOperationsTest, AFailureAmongStatementsSentWithTheCommitStoresNothing) {
  TAVRINE_REQUIRE_POSTGRES();
  std::string database = PgCluster::shared()->createDatabase();
  // The second connection counts from outside the transaction and so sees committed rows only.
  PgConnection c(database), other(database);
  c.execScript("CREATE TABLE t (k integer PRIMARY KEY)");
  auto count = [&] { return other.exec("SELECT count(*)::bigint FROM t").integer(0, 0); };
  {
    PgTransaction tx(c);
    c.exec("INSERT INTO t VALUES (1)");
    try {
      // The duplicate is the 1 inserted before commitAfter. The insert of 2 ahead of it succeeds
      // at first, yet the count of 0 below shows that it and the 1 were both undone. 23505 is the
      // unique violation itself, not an error that follows from it.
      tx.commitAfter({{"INSERT INTO t VALUES (2)", {}},
                      {"INSERT INTO t VALUES ($1)", {PgParam::integer(1)}},
                      {"INSERT INTO t VALUES (3)", {}}});
      ADD_FAILURE() << "a duplicate key was committed";
    } catch (const PgError& e) {
      EXPECT_EQ(e.sqlState(), "23505") << e.what();
    }
  }
  EXPECT_EQ(count(), 0);
  // The 1 is the number of rows, not the sum. What matters is that the connection still answers
  // once the failed transaction's scope has closed.
  EXPECT_EQ(c.exec("SELECT 41 + 1").rows(), 1);
  {
    PgTransaction tx(c);
    // There is one result for each statement, in the order given, also for the insert that returns
    // no row.
    auto results = tx.commitAfter({{"INSERT INTO t VALUES ($1) RETURNING k::bigint", {PgParam::integer(7)}},
                                   {"INSERT INTO t VALUES (8)", {}}});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].integer(0, 0), 7);
  }
  EXPECT_EQ(count(), 2);
}

// A failure a retry can mend apart from one it cannot: the client gives up
// on the second kind alone, hears which change it was, and what it sent
// after that change is stored.
TEST(ServerOperationsTest, AFailureNoRetryMendsEndsTheBatchAloneAndNamesIt) {
  TAVRINE_REQUIRE_POSTGRES();
  std::string database = PgCluster::shared()->createDatabase();
  TeamServer server(replicaConfig(database), std::make_shared<OpenRules>());
  // The prefix "fail-" is five bytes long, so the state starts at byte 6: "fail-54000" raises
  // 54000. Texts without the prefix go through, which lets one trigger serve both the refused and
  // the accepted writes below.
  PgConnection admin(database);
  // A text "fail-<state>" makes its index row fail with that state.
  admin.execScript(
      "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE t text; BEGIN "
      "IF NEW.txt IS NOT NULL AND position('fail-'::bytea in NEW.txt) = 1 THEN "
      "t := convert_from(substring(NEW.txt from 6), 'UTF8'); "
      "RAISE EXCEPTION 'detail 4711' USING ERRCODE = t; END IF; RETURN NEW; END $$; "
      "CREATE TRIGGER failing BEFORE INSERT ON document_fields FOR EACH ROW EXECUTE FUNCTION failing();");
  struct Case {
    const char* state;
    grpc::StatusCode expected;
    // Whether the message must contain the document's path; when false, it must not.
    bool namesTheChange;
  };
  const Case cases[] = {
      {"54000", grpc::StatusCode::RESOURCE_EXHAUSTED, true},   // a limit of the database
      {"22001", grpc::StatusCode::INVALID_ARGUMENT, true},     // a value it cannot hold
      {"23505", grpc::StatusCode::FAILED_PRECONDITION, true},  // a conflict with what it holds
      {"40001", grpc::StatusCode::ABORTED, false},             // conflicts every time: retried
      {"53100", grpc::StatusCode::UNAVAILABLE, false},         // a full disk passes
      {"XX000", grpc::StatusCode::INTERNAL, false},
  };
  RawDocuments raw(server.port(), "");
  int64_t batch = 0;
  for (const auto& c : cases) {
    platform::docdb::wire::CommitOutcome outcome;
    grpc::Status st = raw.commit("c1", ++batch, {setWrite("notes/x", {{"t", std::string("fail-") + c.state}})}, &outcome);
    // A failure may arrive as the call's own status or as the code within a successful call's
    // outcome. Both are folded into one number, so the table needs a single expected code for each
    // state.
    const int code = st.ok() ? outcome.code() : st.error_code();
    const std::string message = st.ok() ? outcome.message() : st.error_message();
    EXPECT_EQ(code, c.expected) << c.state << ": " << message;
    EXPECT_EQ(message.find("notes/x") != std::string::npos, c.namesTheChange) << c.state << ": " << message;
    EXPECT_EQ(message.find("4711"), std::string::npos) << message;
  }

  // Through the program's client: a change the server refuses for good
  // (over a limit, a value it cannot hold) is rolled back, said and dropped,
  // not resent; the ones behind it are stored.
  auto member = openMember(settingsFor({server.port()}));
  // Guards rejected, since the handler may be called on another thread than the one that reads the
  // list.
  std::mutex mu;
  std::vector<docdb::Status> rejected;
  member->setWriteRejectionHandler([&](const docdb::Status& s) {
    std::lock_guard lock(mu);
    rejected.push_back(s);
  });
  const std::pair<const char*, docdb::ErrorCode> refusals[] = {{"54000", docdb::ErrorCode::ResourceExhausted},
                                                               {"22001", docdb::ErrorCode::InvalidArgument}};
  for (const auto& [state, code] : refusals) {
    // The state is part of both paths, so the second round does not meet documents left by the
    // first.
    const std::string over = std::string("notes/over-") + state, after = std::string("notes/after-") + state;
    std::promise<docdb::Status> overDone, afterDone;
    member->document(over).setData({{"t", std::string("fail-") + state}}, [&](const docdb::Status& s) { overDone.set_value(s); });
    // Sent without waiting for the write before it, so that it is already behind the refused one
    // when the refusal comes.
    member->document(after).setData({{"t", "fine"}}, [&](const docdb::Status& s) { afterDone.set_value(s); });
    auto overStatus = overDone.get_future();
    auto afterStatus = afterDone.get_future();
    ASSERT_EQ(overStatus.wait_for(20s), std::future_status::ready) << state;
    ASSERT_EQ(afterStatus.wait_for(20s), std::future_status::ready) << state;
    auto refused = overStatus.get();
    EXPECT_EQ(refused.code(), code) << state << ": " << refused.message();
    EXPECT_NE(refused.message().find(over), std::string::npos) << refused.message();
    EXPECT_TRUE(afterStatus.get().ok()) << state;
    {
      std::lock_guard lock(mu);
      // Exactly one: the refused write is reported once and the one behind it not at all. The list
      // is emptied afterwards so that the next state counts from zero.
      ASSERT_EQ(rejected.size(), 1u) << state;
      EXPECT_EQ(rejected[0].code(), code) << state;
      rejected.clear();
    }
    EXPECT_EQ(member->pendingWriteCount(), 0u) << state << ": dropped, not sent again";
    EXPECT_TRUE(member->writeStatus().ok()) << member->writeStatus().message();
    // Looks in the table itself, so the result does not rest on what the client believes: the
    // later write has its row, and the refused one left none.
    EXPECT_EQ(admin.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes(after)}).integer(0, 0), 1);
    EXPECT_EQ(admin.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes(over)}).integer(0, 0), 0);
  }
}

}  // namespace
}  // namespace tavrine::server::test
