// Waits for the database's connections: bounded, never under a lock that a
// holder of a connection needs, so that a replica short of connections
// answers late or unavailable but never hangs.
#include <gtest/gtest.h>

#include <grpcpp/support/status_code_enum.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/RemoteIdentityService.h"
#include "docdb.pb.h"
#include "server/DocumentStorage.h"
#include "server/IdentityServer.h"
#include "server/Migrations.h"
#include "server/Pg.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace pool_wait {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace docdb = platform::docdb;

class PoolWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
    PgConnection c(database);
    migrate(c);
  }
  std::string database;
};

// All connections out: a wait ends at the pool's deadline as a shortage the
// client tries again after, and an idle one is had at once without waiting.
TEST_F(PoolWaitTest, AWaitForAConnectionEndsUnavailableAtItsDeadline) {
  PgPool pool(database, 1, 300ms);
  StderrCapture log;
  EXPECT_FALSE(pool.tryAcquire().has_value()) << "none idle yet: it makes none";
  pool.acquire();
  std::optional<PgPool::Lease> held(pool.tryAcquire());
  ASSERT_TRUE(held.has_value()) << "the idle one";
  EXPECT_FALSE(pool.tryAcquire().has_value());
  const auto start = Clock::now();
  try {
    pool.acquire();
    ADD_FAILURE() << "a connection while the only one is out";
  } catch (const PgError& e) {
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 10s);
    EXPECT_EQ(e.sqlState(), "53300");
    EXPECT_NE(std::string(e.what()).find("\"databaseWaitMs\""), std::string::npos) << e.what();
    const Outcome o = databaseFailure(e, "test");
    EXPECT_EQ(o.code, grpc::StatusCode::UNAVAILABLE) << o.message;
  }
  // Counted as refused reads are: the first of a period in a line at once, the rest in the period's line.
  EXPECT_THROW(pool.acquire(), PgError);
  EXPECT_EQ(pool.waitedOut(), 2);
  const std::string logged = log.text();
  EXPECT_NE(logged.find("ended 1 call(s) that waited longer than \"databaseWaitMs\" (300 ms) for one of the 1 database "
                        "connections"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("test: database error"), std::string::npos) << "no line a call\n" << logged;
  held.reset();
  auto again = pool.tryAcquire();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->exec("SELECT 1::int8").integer(0, 0), 1);
}

// Writers leave a quarter of the connections (at least one, of two or more)
// to the rest: a sign-in or a read gets one while writers wait for theirs.
TEST_F(PoolWaitTest, WritersLeaveAShareOfTheConnectionsToTheRest) {
  struct Case {
    size_t size, writers;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{4, 3}, Case{16, 12}}) {
    SCOPED_TRACE("a pool of " + std::to_string(c.size));
    PgPool pool(database, c.size, 300ms);
    EXPECT_EQ(pool.reserved(), c.size - c.writers);
    std::vector<PgPool::Lease> writing;
    for (size_t i = 0; i < c.writers; ++i) writing.push_back(pool.acquireForWrites());
    try {
      pool.acquireForWrites();
      ADD_FAILURE() << "a writer past the writers' share";
    } catch (const PgError& e) {
      EXPECT_TRUE(e.isPoolWait()) << e.what();
    }
    std::vector<PgPool::Lease> others;
    for (size_t i = c.writers; i < c.size; ++i) others.push_back(pool.acquire());
    EXPECT_THROW(pool.acquire(), PgError) << "every connection out";
    // A writer's connection back: a writer takes it again.
    writing.pop_back();
    writing.push_back(pool.acquireForWrites());
  }
}

// A call's batches go in two round trips to the database (the
// transaction's locks and reads, then everything else with the commit),
// whether they make documents or replace them; the index rows sent with
// the commit are those that COPY writes for a large batch.
TEST_F(PoolWaitTest, ACallsBatchesGoInTwoRoundTripsAndIndexAsCopyDoes) {
  auto pool = std::make_shared<PgPool>(database, 1);
  auto clock = std::make_shared<PgClock>(pool, std::function<int64_t()>{}, 1h);
  clock->nowNs();
  DocumentStorage storage(pool, std::make_shared<OpenRules>(), clock);
  Caller caller;
  caller.uid = "u1";
  auto document = [](int n) {
    return docdb::Map{{"name", "key " + std::to_string(n)}, {"n", int64_t(n)}, {"half", n / 2.0},
                      {"on", n % 2 == 0}, {"tags", docdb::Array{"ui", int64_t(n)}},
                      {"nested", docdb::Map{{"text", "x"}}}};
  };
  auto call = [&](const std::string& collection, int batches, int each, int64_t firstId) {
    std::vector<std::string> records;
    for (int b = 0; b < batches; ++b) {
      std::vector<docdb::internal::Write> writes;
      for (int k = 0; k < each; ++k)
        writes.push_back(setWrite(collection + "/d" + std::to_string(b * each + k), document(b * each + k)));
      records.push_back(docdb::internal::encodeCommitRecord(collection + "-client", firstId + b, writes));
    }
    std::vector<std::string_view> views(records.begin(), records.end());
    const int64_t before = pool->roundTrips();
    size_t answered = 0;
    while (answered < views.size()) {
      const auto outcomes = storage.commitBatches(caller, views, answered);
      for (const auto& o : outcomes) EXPECT_TRUE(o.ok()) << o.message;
      answered += outcomes.size();
    }
    return pool->roundTrips() - before;
  };
  EXPECT_EQ(call("grouped", 8, 25, 1), 2) << "made";
  EXPECT_EQ(call("grouped", 8, 25, 9), 2) << "replaced";
  EXPECT_GT(call("copied", 1, 400, 1), 2) << "a batch of 2,400 index rows by COPY";
  // The same document's index rows either way.
  PgConnection c(database);
  auto rows = [&](const std::string& path) {
    PgResult r = c.exec(
        "SELECT string_agg(encode(field, 'hex') || ' ' || element || ' ' || kind || ' ' || coalesce(num::text, '-') || "
        "' ' || coalesce(encode(txt, 'hex'), '-'), ',' ORDER BY field, element, kind, num, txt) FROM document_fields "
        "WHERE path = $1",
        {PgParam::bytes(ResourcePath::parse(path).canonical())});
    return std::string(r.bytes(0, 0));
  };
  for (int n : {0, 7, 199}) {
    const std::string grouped = rows("grouped/d" + std::to_string(n));
    EXPECT_FALSE(grouped.empty());
    EXPECT_EQ(grouped, rows("copied/d" + std::to_string(n))) << n;
  }
  PgResult count = c.exec("SELECT count(*) FROM document_fields WHERE collection = $1",
                          {PgParam::bytes(ResourcePath::parse("grouped").canonical())});
  EXPECT_EQ(count.integer(0, 0), 200 * 9) << "the replaced documents' old rows gone";
}

// A writer's lone batches under the team's rules: once the rules' lookups
// of its last commit are known, each goes in two round trips, those
// lookups locked and read with its documents; what they read is as it is
// then, so a membership taken away between two batches refuses the second.
TEST_F(PoolWaitTest, AWritersLoneBatchesGoInTwoRoundTripsOnceItsRulesLookupsAreKnown) {
  auto pool = std::make_shared<PgPool>(database, 1);
  auto clock = std::make_shared<PgClock>(pool, std::function<int64_t()>{}, 1h);
  clock->nowNs();
  DocumentStorage storage(pool, std::make_shared<TeamRules>(), clock);
  Caller service;
  service.service = true;
  auto membership = [](bool deleted) {
    return setWrite("membership/m1", {{"id", "m1"}, {"userId", "u1"}, {"orgId", "o1"}, {"projectId", "p1"},
                                      {"role", "X5eclJ9J91RR6ehgvy04"}, {"invitationStatus", 76}, {"isDeleted", deleted}});
  };
  ASSERT_TRUE(storage
                  .commit(service, docdb::internal::encodeCommitRecord(
                                       "seed", 1,
                                       {setWrite("organizations/o1", {{"id", "o1"}}),
                                        setWrite("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}}),
                                        setWrite("users/u1", {{"id", "u1"}, {"firebaseUserId", "account-1"}}),
                                        membership(false)}))
                  .ok());
  Caller writer;
  writer.uid = "account-1";
  int64_t batchId = 0;
  auto lone = [&](int64_t* roundTrips) {
    std::vector<docdb::internal::Write> writes;
    for (int k = 0; k < 25; ++k)
      writes.push_back(setWrite("projects/p1/translationKeys/b" + std::to_string(batchId) + "-" + std::to_string(k),
                                {{"basePhrase", "Key " + std::to_string(k)}}));
    const std::string record = docdb::internal::encodeCommitRecord("writer-client", ++batchId, writes);
    const int64_t before = pool->roundTrips();
    const Outcome o = storage.commit(writer, record);
    *roundTrips = pool->roundTrips() - before;
    return o;
  };
  int64_t first = 0, next = 0;
  ASSERT_TRUE(lone(&first).ok());
  EXPECT_GT(first, 2) << "the first asks the rules' lookups one by one";
  for (int b = 0; b < 3; ++b) {
    const Outcome o = lone(&next);
    EXPECT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(next, 2) << "batch " << b;
  }
  ASSERT_TRUE(storage.commit(service, docdb::internal::encodeCommitRecord("seed", 2, {membership(true)})).ok());
  const Outcome refused = lone(&next);
  EXPECT_EQ(refused.code, grpc::StatusCode::PERMISSION_DENIED) << "written by a member no more: " << refused.message;
  ASSERT_TRUE(storage.commit(service, docdb::internal::encodeCommitRecord("seed", 3, {membership(false)})).ok());
  EXPECT_TRUE(lone(&next).ok()) << "a member again";
}

// Records read outside the identity lock by many threads at once: each
// thread has its own record's value (none for a record never written),
// though their reads share round trips.
TEST_F(PoolWaitTest, RecordsReadByManyThreadsAtOnceAreEachTheirOwn) {
  auto pool = std::make_shared<PgPool>(database, 4);
  PgIdentityStore store(pool);
  platform::identity::IdentityStore::Batch batch;
  constexpr int kThreads = 24, kReads = 20;
  for (int i = 0; i < kThreads; i += 2) batch.Put("a/account-" + std::to_string(i), "value " + std::to_string(i));
  store.write(batch);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kReads; ++i) {
        const auto value = store.get("a/account-" + std::to_string(t));
        if (t % 2 == 0 ? value != "value " + std::to_string(t) : value.has_value()) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(pool->roundTrips(), int64_t(1 + kThreads * kReads));
}

// The budgets of new accounts and the counts of failed sign-ins lock their
// rows and write them in two round trips (every sign-up and sign-in of
// every replica waits on those rows, and the database may be far away),
// and a sign-in reads its account unlocked. Many sign-ups at once from one
// network never wait on each other in a circle, and spend its budget
// exactly.
TEST_F(PoolWaitTest, SignUpsAndSignInsTakeFewRoundTripsAndManyAtOnceSpendTheBudgetExactly) {
  auto pool = std::make_shared<PgPool>(database, 8);
  auto clock = std::make_shared<PgClock>(pool, std::function<int64_t()>{}, 1h);
  clock->nowMs();
  auto roundTrips = [&](auto f) {
    const int64_t before = pool->roundTrips();
    f();
    return pool->roundTrips() - before;
  };
  PgNewAccountLimiter newAccounts(pool, clock, 5, 1'000);  // 10 at once a network
  EXPECT_EQ(roundTrips([&] { newAccounts.spend("10.1.2.3"); }), 2);
  for (int i = 1; i < 10; ++i) newAccounts.spend("10.1.2.3");
  EXPECT_EQ(roundTrips([&] { EXPECT_THROW(newAccounts.spend("10.1.2.3"), PgNewAccountLimiter::Refused); }), 2);

  std::atomic<int> made{0}, refused{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        try {
          newAccounts.spend("10.9." + std::to_string(t) + "." + std::to_string(1 + i));
          ++made;
        } catch (const PgNewAccountLimiter::Refused&) {
          ++refused;
        } catch (const std::exception&) {
          ++failed;  // a deadlock, say
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 10) << "the /16's budget";
  EXPECT_EQ(refused.load(), 70);
  EXPECT_EQ(failed.load(), 0);

  platform::identity::EmbeddedIdentityOptions options;
  options.folder = tavrine::test::makeTempDir("identity");
  options.store = std::make_shared<PgIdentityStore>(pool);
  options.limiter = std::make_shared<PgFailureLimiter>(pool, platform::identity::FailureLimitPolicy{}, clock);
  options.hashCost = platform::identity::PasswordHashCost::minimum();
  platform::identity::EmbeddedIdentityService identity(std::move(options));
  EXPECT_EQ(roundTrips([&] { identity.signInAnonymously(); }), 1) << "no identity lock";
  EXPECT_LE(roundTrips([&] { identity.createAccount("ann@example.org", "correct horse 1"); }), 5);
  auto credential = platform::identity::Credential::emailPassword("ann@example.org", "correct horse 1");
  credential.callerAddress = "10.1.2.3";
  EXPECT_LE(roundTrips([&] { identity.signInWithCredential(credential); }), 10);
}

// The identity store's lock holds a connection; what its holder reads and
// writes meanwhile goes over that one, never a second one that those
// waiting for the lock may hold.
TEST_F(PoolWaitTest, TheIdentityStoresLockHolderNeedsNoSecondConnection) {
  auto pool = std::make_shared<PgPool>(database, 1, 30s);
  PgIdentityStore store(pool);
  const auto start = Clock::now();
  store.lock();
  platform::identity::IdentityStore::Batch batch;
  batch.Put("k/1", "one");
  store.write(batch);
  EXPECT_EQ(store.get("k/1").value_or(""), "one");
  EXPECT_EQ(store.keysWithPrefix("k/"), std::vector<std::string>{"k/1"});
  store.unlock();
  EXPECT_LT(Clock::now() - start, 10s);
  // Let go, others use the pool again.
  EXPECT_EQ(store.get("k/1").value_or(""), "one");
}

// The clock due at every call, one caller holding the pool's only
// connection and dating on it while others date without one: nobody waits
// for the other.
TEST_F(PoolWaitTest, TheClockIsReadWithoutWaitingForAConnectionAnotherHolds) {
  auto pool = std::make_shared<PgPool>(database, 1, 60s);
  PgClock clock(pool, {}, 1ms);
  const int64_t first = clock.nowNs();
  EXPECT_LT(std::llabs(first - PgClock::systemNs()), int64_t(60'000'000'000)) << "the database's time";
  std::atomic<bool> holding{false}, done{false};
  std::atomic<int64_t> slowestMs{0};
  std::thread holder([&] {
    auto lease = pool->acquire();
    holding = true;
    for (int i = 0; i < 200; ++i) {
      clock.nowNs(&*lease);
      std::this_thread::sleep_for(1ms);
    }
    done = true;
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  int calls = 0;
  while (!done) {
    const auto start = Clock::now();
    const int64_t t = clock.nowNs();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (ms > slowestMs) slowestMs = ms;
    EXPECT_LT(std::llabs(t - PgClock::systemNs()), int64_t(60'000'000'000));
    ++calls;
  }
  holder.join();
  EXPECT_GT(calls, 0);
  EXPECT_LT(slowestMs.load(), 5'000) << "a caller without a connection waited for one";
}

// Commits stuck behind locks hold every writers' connection, and more of
// them every call thread they may have and the queue: a sign-in still goes
// through, at once, on the connections and threads writers leave.
TEST_F(PoolWaitTest, ASignInAndAReadGoThroughWhileCommitsHoldEveryWritersConnectionAndThread) {
  constexpr int kWriters = 24;  // past the 16 call threads of a replica of four connections
  auto config = replicaConfig(database);
  config.databaseConnections = 4;
  config.databaseWaitMs = 120'000;  // the stuck commits wait, none gives up meanwhile
  config.newAccountsPerHourPerAddress = config.newAccountsPerHourInAll = 100'000;
  TeamServer server(config);
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  std::vector<std::shared_ptr<docdb::Database>> members;
  for (int i = 0; i < kWriters; ++i) {
    auto grant = ids.signInAnonymously();
    members.push_back(openMember(settingsFor({server.port()}), [t = grant.idToken] { return t; }));
  }
  // Each member's document locked as a commit locks it, until let go.
  PgConnection blocker(database);
  for (int i = 0; i < kWriters; ++i)
    blocker.exec("SELECT pg_advisory_lock(hashtextextended(encode($1::bytea, 'hex'), 7443))",
                 {PgParam::bytes(ResourcePath::parse("stuck/d" + std::to_string(i)).canonical())});
  std::mutex mu;
  std::condition_variable cv;
  int answered = 0;
  for (int i = 0; i < kWriters; ++i) {
    docdb::WriteBatch batch = members[size_t(i)]->batch();
    batch.setData(members[size_t(i)]->document("stuck/d" + std::to_string(i)), {{"n", int64_t(i)}});
    batch.commit([&](const docdb::Status&) {
      std::lock_guard lock(mu);
      ++answered;
      cv.notify_all();
    });
  }
  // Every writers' connection waits on the locks.
  PgConnection look(database);
  for (auto until = Clock::now() + 60s; Clock::now() < until;) {
    PgResult r = look.exec("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    if (r.integer(0, 0) >= int64_t(config.databaseConnections - 1)) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NO_THROW(ids.signInAnonymously()) << "a sign-in queued behind the stuck commits";
  {
    // Answered, whatever the rules say of it: not queued behind the commits.
    auto grant = ids.signInAnonymously();
    auto reader = openMember(settingsFor({server.port()}), [t = grant.idToken] { return t; });
    std::promise<docdb::ErrorCode> read;
    reader->document("projects/none").getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot&,
                                                                           const docdb::Status& s) {
      read.set_value(s.code());
    });
    auto answer = read.get_future();
    ASSERT_EQ(answer.wait_for(60s), std::future_status::ready) << "a read queued behind the stuck commits";
    EXPECT_NE(answer.get(), docdb::ErrorCode::Unavailable);
    reader->close();
  }
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(answered, 0) << "the commits were stuck meanwhile";
  }
  blocker.exec("SELECT pg_advisory_unlock_all()");
  std::unique_lock lock(mu);
  EXPECT_TRUE(cv.wait_for(lock, 120s, [&] { return answered == kWriters; })) << answered << " answered";
  lock.unlock();
  for (auto& m : members) m->close();
}

// A team's writers on a replica of two connections, the clock due at every
// call and members watching: every batch is stored and seen, and the replica
// answers throughout.
TEST_F(PoolWaitTest, ManyWritersAndWatchersOnTwoConnectionsNeverHangTheReplica) {
  constexpr int kWriters = 10, kWatchers = 3, kBatches = 8, kBatch = 5;
  auto config = replicaConfig(database);
  config.databaseConnections = 2;
  config.clockRemeasureMs = 1;
  config.newAccountsPerHourPerAddress = config.newAccountsPerHourInAll = 100'000;
  TeamServer server(config);
  platform::identity::RemoteIdentityService ids(settingsFor({server.port()}));
  std::vector<docdb::internal::Write> team = {
      setWrite("organizations/o1", {{"id", "o1"}}),
      setWrite("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}})};
  std::vector<std::shared_ptr<docdb::Database>> members;
  for (int i = 0; i < kWriters + kWatchers; ++i) {
    auto grant = ids.signInAnonymously();
    const std::string user = "u" + std::to_string(i), membership = "m" + std::to_string(i);
    team.push_back(setWrite("users/" + user, {{"id", user}, {"firebaseUserId", grant.account.uid}}));
    // A developer of the project: may write its keys.
    team.push_back(setWrite("membership/" + membership,
                            {{"id", membership}, {"userId", user}, {"orgId", "o1"}, {"projectId", "p1"},
                             {"role", "X5eclJ9J91RR6ehgvy04"}, {"invitationStatus", 76}}));
    members.push_back(openMember(settingsFor({server.port()}), [t = grant.idToken] { return t; }));
  }
  {
    Caller seeding;
    seeding.service = true;
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<OpenRules>());
    ASSERT_TRUE(storage.commit(seeding, docdb::internal::encodeCommitRecord("seed", 1, team)).ok());
  }
  const std::string keys = "projects/p1/translationKeys";
  const int64_t total = int64_t(kWriters) * kBatches * kBatch;
  std::mutex mu;
  std::condition_variable cv;
  int64_t seen = 0, acknowledged = 0;
  std::vector<std::string> failures;
  std::vector<docdb::ListenerRegistration> listeners;
  for (int i = kWriters; i < kWriters + kWatchers; ++i) {
    auto count = std::make_shared<int64_t>(0);
    listeners.push_back(members[size_t(i)]->collection(keys).addSnapshotListener(
        [&, count](const docdb::QuerySnapshot& s, const docdb::Status&) {
          std::lock_guard lock(mu);
          if (int64_t(s.count()) <= *count) return;
          seen += int64_t(s.count()) - *count;
          *count = int64_t(s.count());
          cv.notify_all();
        }));
  }
  for (int i = 0; i < kWriters; ++i) {
    auto& db = *members[size_t(i)];
    for (int b = 0; b < kBatches; ++b) {
      docdb::WriteBatch batch = db.batch();
      for (int k = 0; k < kBatch; ++k)
        batch.setData(db.collection(keys).document("w" + std::to_string(i) + "-" + std::to_string(b * kBatch + k)),
                      {{"basePhrase", "Key " + std::to_string(k)}, {"tags", docdb::Array{"ui"}}});
      batch.commit([&](const docdb::Status& s) {
        std::lock_guard lock(mu);
        if (s.ok())
          acknowledged += kBatch;
        else
          failures.push_back(s.message());
        cv.notify_all();
      });
    }
  }
  {
    std::unique_lock lock(mu);
    EXPECT_TRUE(cv.wait_for(lock, 120s, [&] { return acknowledged + int64_t(failures.size()) * kBatch >= total; }))
        << acknowledged << " of " << total << " written: the replica hangs";
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(cv.wait_for(lock, 120s, [&] { return seen >= total * kWatchers; }))
        << seen << " of " << total * kWatchers << " seen";
  }
  for (auto& l : listeners) l.remove();
  for (auto& m : members) m->close();
}

// Lone batches of several writers that wait for the one writers' connection
// share a transaction when it comes free: its two round trips, each batch
// with its own version and answer, given only once it is committed. One the
// rules refuse is refused alone and its refusal kept; one the database
// refuses (over its account's bytes) makes them go again one call at a
// time; a transaction that fails stores none of them, and each sent again
// is stored once.
TEST_F(PoolWaitTest, WritersBatchesWaitingTogetherShareATransactionEachWithItsOwnAnswer) {
  constexpr int kWriters = 6;
  auto pool = std::make_shared<PgPool>(database, 2);
  ASSERT_EQ(pool->writersShare(), 1u);
  auto clock = std::make_shared<PgClock>(pool, std::function<int64_t()>{}, 1h);
  clock->nowNs();
  DocumentByteLimits limits;
  limits.perAccount = 100'000;
  DocumentStorage storage(pool, std::make_shared<TeamRules>(), clock, limits);
  Caller service;
  service.service = true;
  std::vector<docdb::internal::Write> team{setWrite("organizations/o1", {{"id", "o1"}}),
                                           setWrite("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}})};
  // The last writer's membership is gone: the rules refuse its batches.
  for (int i = 0; i < kWriters; ++i) {
    const std::string n = std::to_string(i);
    team.push_back(setWrite("users/u" + n, {{"id", "u" + n}, {"firebaseUserId", "account-" + n}}));
    team.push_back(setWrite("membership/m" + n, {{"id", "m" + n}, {"userId", "u" + n}, {"orgId", "o1"},
                                                 {"projectId", "p1"}, {"role", "X5eclJ9J91RR6ehgvy04"},
                                                 {"invitationStatus", 76}, {"isDeleted", i == kWriters - 1}}));
  }
  ASSERT_TRUE(storage.commit(service, docdb::internal::encodeCommitRecord("seed", 1, team)).ok());
  std::vector<int64_t> nextId(kWriters, 1);
  auto batchOf = [&](int writer, size_t textBytes = 40) {
    std::vector<docdb::internal::Write> writes;
    const std::string id = std::to_string(nextId[size_t(writer)]);
    for (int k = 0; k < 25; ++k)
      writes.push_back(setWrite("projects/p1/translationKeys/w" + std::to_string(writer) + "-" + id + "-" +
                                    std::to_string(k),
                                {{"basePhrase", "Key " + std::to_string(k)},
                                 {"translations", docdb::Map{{"en", docdb::Map{{"text", std::string(k ? 40 : textBytes, 'x')}}}}}}));
    return docdb::internal::encodeCommitRecord("client-" + std::to_string(writer), nextId[size_t(writer)]++, writes);
  };
  auto callerOf = [](int writer) {
    Caller c;
    c.uid = "account-" + std::to_string(writer);
    return c;
  };
  // Each record committed on a thread of its own (by writer i, or by
  // callers[i]) while the writers' connection is held, queued in their
  // order and let go once all of them wait; `meanwhile` runs then, before
  // any is answered.
  std::atomic<int> answered{0};
  auto together = [&](const std::vector<std::string>& records, const std::function<void()>& meanwhile = {},
                      const std::vector<Caller>& callers = {}) {
    std::vector<Outcome> outcomes(records.size());
    std::optional<PgPool::Lease> held(pool->acquireForWrites());
    answered = 0;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < records.size(); ++i) {
      threads.emplace_back([&, i] {
        outcomes[i] = storage.commit(callers.empty() ? callerOf(int(i)) : callers[i], records[i]);
        ++answered;
      });
      for (auto until = Clock::now() + 30s; storage.callsWaitingToWrite() <= i && Clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(storage.callsWaitingToWrite(), records.size());
    held.reset();
    if (meanwhile) meanwhile();
    for (auto& t : threads) t.join();
    return outcomes;
  };
  PgConnection look(database);
  auto stored = [&](int writer) {
    return look
        .exec("SELECT count(*) FROM documents WHERE collection = $1 AND doc_id LIKE $2",
              {PgParam::bytes(ResourcePath::parse("projects/p1/translationKeys").canonical()),
               PgParam::bytes("w" + std::to_string(writer) + "-%")})
        .integer(0, 0);
  };
  auto versionOf = [](const Outcome& o) {
    docdb::wire::CommitResponse answer;
    EXPECT_TRUE(answer.ParseFromString(o.response));
    return answer.version();
  };

  {
    SCOPED_TRACE("their first batches: what the rules read is not known yet");
    std::vector<std::string> records;
    for (int i = 0; i < kWriters; ++i) records.push_back(batchOf(i));
    const int64_t before = pool->roundTrips();
    const auto outcomes = together(records);
    const int64_t roundTrips = pool->roundTrips() - before;
    EXPECT_GT(roundTrips, 2);
    EXPECT_LE(roundTrips, 8) << "a round trip for each read of the rules in turn, for all the calls at once";
    for (int i = 0; i < kWriters; ++i) {
      EXPECT_EQ(outcomes[size_t(i)].code, i + 1 < kWriters ? 0 : int(grpc::StatusCode::PERMISSION_DENIED))
          << outcomes[size_t(i)].message;
      EXPECT_EQ(stored(i), i + 1 < kWriters ? 25 : 0);
    }
  }
  {
    SCOPED_TRACE("together, the transaction's commit held back");
    // The changes' inserts wait for a lock held here: the transaction's last round trip stays open.
    look.execScript(
        "CREATE FUNCTION held_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM "
        "pg_advisory_xact_lock_shared(4242); RETURN NULL; END $$; CREATE TRIGGER held_commit AFTER INSERT ON "
        "docdb_changes FOR EACH STATEMENT EXECUTE FUNCTION held_commit()");
    PgConnection holder(database);
    holder.exec("SELECT pg_advisory_lock(4242)");
    std::vector<std::string> records;
    for (int i = 0; i < kWriters; ++i) records.push_back(batchOf(i));
    const int64_t before = pool->roundTrips();
    const auto outcomes = together(records, [&] {
      for (auto until = Clock::now() + 30s; Clock::now() < until; std::this_thread::sleep_for(1ms))
        if (look.exec("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242 AND NOT granted")
                .integer(0, 0) > 0)
          break;
      EXPECT_EQ(answered.load(), 0) << "answered before the commit";
      holder.exec("SELECT pg_advisory_unlock(4242)");
    });
    look.execScript("DROP TRIGGER held_commit ON docdb_changes; DROP FUNCTION held_commit()");
    EXPECT_EQ(pool->roundTrips() - before, 2) << "the calls' batches in one transaction";
    std::set<int64_t> versions;
    for (int i = 0; i + 1 < kWriters; ++i) {
      ASSERT_TRUE(outcomes[size_t(i)].ok()) << outcomes[size_t(i)].message;
      versions.insert(versionOf(outcomes[size_t(i)]));
      EXPECT_EQ(stored(i), 50) << i;
    }
    EXPECT_EQ(versions.size(), size_t(kWriters - 1)) << "each its own version";
    EXPECT_EQ(*versions.rbegin() - *versions.begin(), kWriters - 2) << "one after the other";
    const Outcome& refused = outcomes.back();
    EXPECT_EQ(refused.code, grpc::StatusCode::PERMISSION_DENIED) << refused.message;
    EXPECT_EQ(stored(kWriters - 1), 0);
    const Outcome again = storage.commit(callerOf(kWriters - 1), records.back());
    EXPECT_EQ(again.code, refused.code);
    EXPECT_EQ(again.message, refused.message) << "the refusal kept";
  }
  {
    SCOPED_TRACE("one of them over its account's bytes");
    std::vector<std::string> records;
    for (int i = 0; i + 1 < kWriters; ++i) records.push_back(batchOf(i, i == 2 ? 120'000 : 40));
    const auto outcomes = together(records);
    for (int i = 0; i + 1 < kWriters; ++i) {
      if (i == 2) {
        EXPECT_EQ(outcomes[size_t(i)].code, grpc::StatusCode::RESOURCE_EXHAUSTED) << outcomes[size_t(i)].message;
        EXPECT_EQ(stored(i), 50) << "none of it";
      } else {
        EXPECT_TRUE(outcomes[size_t(i)].ok()) << outcomes[size_t(i)].message;
        EXPECT_EQ(stored(i), 75) << i;
      }
    }
  }
  {
    SCOPED_TRACE("the database fails them");
    look.execScript(
        "CREATE FUNCTION failed_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'going away' "
        "USING ERRCODE = '57P01'; END $$; CREATE TRIGGER failed_commit AFTER INSERT ON docdb_changes FOR EACH "
        "STATEMENT EXECUTE FUNCTION failed_commit()");
    std::vector<std::string> records;
    for (int i = 0; i + 1 < kWriters; ++i) records.push_back(batchOf(i));
    for (const Outcome& o : together(records)) EXPECT_EQ(o.code, grpc::StatusCode::UNAVAILABLE) << o.message;
    for (int i = 0; i + 1 < kWriters; ++i) EXPECT_EQ(stored(i), i == 2 ? 50 : 75) << "none of them stored";
    look.execScript("DROP TRIGGER failed_commit ON docdb_changes; DROP FUNCTION failed_commit()");
    // Sent again, twice: each stored once, the second answered from what is stored.
    auto version = [&] { return look.exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0); };
    for (const Outcome& o : together(records)) EXPECT_TRUE(o.ok()) << o.message;
    const int64_t versionBefore = version();
    for (const Outcome& o : together(records)) EXPECT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(version(), versionBefore) << "applied twice";
    for (int i = 0; i + 1 < kWriters; ++i) EXPECT_EQ(stored(i), i == 2 ? 75 : 100) << i;
  }
  {
    SCOPED_TRACE("a membership taken away by a call ahead of its member's");
    const std::vector<std::string> records{
        docdb::internal::encodeCommitRecord(
            "seed", 2,
            {setWrite("membership/m0", {{"id", "m0"}, {"userId", "u0"}, {"orgId", "o1"}, {"projectId", "p1"},
                                        {"role", "X5eclJ9J91RR6ehgvy04"}, {"invitationStatus", 76}, {"isDeleted", true}})}),
        batchOf(0), batchOf(1)};
    const auto outcomes = together(records, {}, {service, callerOf(0), callerOf(1)});
    EXPECT_TRUE(outcomes[0].ok()) << outcomes[0].message;
    EXPECT_EQ(outcomes[1].code, grpc::StatusCode::PERMISSION_DENIED) << "judged by the membership as it was: "
                                                                      << outcomes[1].message;
    EXPECT_TRUE(outcomes[2].ok()) << outcomes[2].message;
    EXPECT_EQ(stored(0), 100);
    EXPECT_EQ(stored(1), 125);
  }
}

}  // namespace pool_wait
}  // namespace tavrine::server::test
