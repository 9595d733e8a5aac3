// 50 members writing at once, each listening to what all of them write: on
// the embedded backend (one process, one store) and on the team server (two
// replicas on loopback over TLS, PostgreSQL behind them), in the same run.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"
#include <httplib.h>
#include <libpq-fe.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "docdb.grpc.pb.h"
#include "remote.pb.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/Secrets.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/remote/ServerSettings.h"
#include "server/AccountStanding.h"
#include "server/IdentityServer.h"
#include "server/DocumentStorage.h"
#include "server/Migrations.h"
#include "server/Pg.h"
#include "server/tests/DelayedDatabase.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/RawHttp2.h"
#include "server/tests/RawTls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

using namespace platform::docdb;

namespace {

// A row that has not ended by its deadline hangs: the run ends there with an
// error naming the row (exit status 3), rather than waiting for ever with
// its replicas and cluster.
class RowDeadline {
 public:
  explicit RowDeadline(const char* row, std::chrono::minutes limit = std::chrono::minutes(10))
      : watch_([this, row, limit] {
          std::unique_lock lock(mu_);
          if (cv_.wait_for(lock, limit, [this] { return ended_; })) return;
          std::fprintf(stderr, "%s did not end within %d minutes: it hangs; the run stops here\n", row,
                       int(limit.count()));
          std::fflush(stderr);
          std::_Exit(3);
        }) {}
  ~RowDeadline() {
    {
      std::lock_guard lock(mu_);
      ended_ = true;
    }
    cv_.notify_all();
    watch_.join();
  }
  RowDeadline(const RowDeadline&) = delete;
  RowDeadline& operator=(const RowDeadline&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool ended_ = false;
  std::thread watch_;
};

constexpr int kClients = 50;
constexpr int kWritesEach = 5;

// Counts what the listeners have seen, so the fan-out's end can be waited for.
struct Seen {
  std::mutex mu;
  std::condition_variable cv;
  int64_t deliveries = 0;  // documents seen by all listeners together
  void add(int64_t n) {
    std::lock_guard lock(mu);
    deliveries += n;
    cv.notify_all();
  }
};

void run(benchmark::State& state, const std::function<std::shared_ptr<Database>(int)>& open) {
  std::vector<std::shared_ptr<Database>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(open(i));
  int round = 0;
  for (auto _ : state) {
    std::string room = "rooms/r" + std::to_string(round++) + "/messages";
    Seen seen;
    std::vector<ListenerRegistration> listeners;
    std::vector<std::shared_ptr<std::atomic<int64_t>>> last;
    for (auto& c : clients) {
      auto count = std::make_shared<std::atomic<int64_t>>(0);
      last.push_back(count);
      listeners.push_back(c->collection(room).addSnapshotListener([&seen, count](const QuerySnapshot& s, const Status&) {
        int64_t n = int64_t(s.count());
        int64_t before = count->exchange(n);
        if (n > before) seen.add(n - before);
      }));
    }
    std::atomic<int> acknowledged{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> writers;
    for (int i = 0; i < kClients; ++i)
      writers.emplace_back([&, i] {
        for (int w = 0; w < kWritesEach; ++w)
          clients[size_t(i)]->collection(room).document("c" + std::to_string(i) + "-" + std::to_string(w))
              .setData({{"text", std::string(200, 'x')}, {"client", i}, {"n", w}}, [&](const Status& s) {
                if (s.ok()) ++acknowledged;
              });
      });
    for (auto& t : writers) t.join();
    const int64_t total = int64_t(kClients) * kWritesEach;
    while (acknowledged < total) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto written = std::chrono::steady_clock::now();
    {
      std::unique_lock lock(seen.mu);
      seen.cv.wait(lock, [&] { return seen.deliveries >= total * kClients; });
    }
    auto fannedOut = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(fannedOut - start).count());
    state.counters["all_acknowledged_ms"] = std::chrono::duration<double, std::milli>(written - start).count();
    state.counters["all_delivered_ms"] = std::chrono::duration<double, std::milli>(fannedOut - start).count();
    for (auto& l : listeners) l.remove();
  }
  state.counters["writes"] = double(kClients * kWritesEach);
  for (auto& c : clients) c->close();
}

void BM_FiftyClientsEmbedded(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  auto backend = EmbeddedBackend::open(tavrine::test::makeTempDir("backend"));
  run(state, [&](int) {
    auto db = Database::open(Database::Options{tavrine::test::makeTempDir("client"), backend});
    return db;
  });
}

void BM_FiftyClientsTeamServer(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  std::string database = cluster->createDatabase();
  auto config = test::replicaConfig(database);
  config.databaseConnections = 16;
  // The storage and its fan-out: the rules are measured by the tests, not here.
  TeamServer one(config, std::make_shared<OpenRules>()), two(config, std::make_shared<OpenRules>());
  run(state, [&](int i) { return test::openMember(test::settingsFor({i % 2 ? one.port() : two.port()})); });
}

// A team's load: the argument's number of members (20, 200) writing 500 keys
// each in batches of 25 to one project at once, under the team's rules, while
// 5 more members listen to the keys; against the same rows inserted straight
// into PostgreSQL by as many connections. The listeners are to have seen
// every key within 5 s of the last write (`delivery_lag_ms`), or the row fails.
// The members' programs run in processes of their own, as they run on
// machines of their own: what each client does with every change it is
// sent (every writer is sent every other writer's keys) is not the server's
// time, nor do the server's threads wait behind them.
constexpr int kListeners = 5, kKeysEach = 500, kBatch = 25;
// A writer at work, one batch at a time: its keys (five batches).
constexpr int kKeysEachOneAtATime = 125;
int keysEach(bool oneAtATime) { return oneAtATime ? kKeysEachOneAtATime : kKeysEach; }
constexpr const char* kDeveloper = "X5eclJ9J91RR6ehgvy04";  // may write keys
const std::string kTeamKeys = "projects/p1/translationKeys";

// What the members saw: the writes' time, from the first to the last one
// answered, and the listeners' time after that to have every key.
struct TeamRun {
  bool answered = false;  // every write answered within 5 minutes
  bool all = false;       // every listener saw every key within 120 s
  int failed = 0;         // writes refused
  double writtenMs = 0, lagMs = 0;
  double batchP99Ms = 0;  // a batch's commit to its answer: the highest writers' process's p99
};

// A child process's settings for the replica on `port`, whose certificate is `caFile`.
platform::remote::ServerSettings childSettings(int port, const std::string& caFile) {
  platform::remote::ServerSettings settings;
  settings.address = "ipv4:127.0.0.1:" + std::to_string(port);
  std::ifstream ca(caFile);
  std::stringstream pem;
  pem << ca.rdbuf();
  settings.caCertificatePem = pem.str();
  settings.serverName = "localhost";
  return settings;
}

// The members' processes: this many hold the writers, one more the
// listeners. A program runs on a machine of its own; 200 of them in one
// process would share one gRPC runtime, whose threads read every
// connection of the process in turn, so a writer's answer waited seconds
// behind the others' streams (the replica had written it within a
// millisecond).
constexpr int kWriterProcesses = 8;

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A members' process: connects its programs, says "ready", waits for the
// file `go` to appear, then its writers write (printing "<answered>
// <failed> <first write ms> <last answer ms>", on the monotonic clock
// every process shares) or its listeners listen until they have
// `expected` keys each (printing "<all> <last key seen ms>").
int teamMembersMain(int port, const std::string& caFile, bool writers, bool oneAtATime, const std::string& tokensFile,
                    const std::string& go, int64_t expected) {
  const platform::remote::ServerSettings settings = childSettings(port, caFile);
  std::vector<std::string> numbers, tokens;
  {
    std::ifstream in(tokensFile);
    // "<writer's number> <token>"
    for (std::string line; std::getline(in, line);) {
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      numbers.push_back(line.substr(0, space));
      tokens.push_back(line.substr(space + 1));
    }
  }
  std::vector<std::shared_ptr<Database>> members;
  for (const auto& token : tokens)
    members.push_back(tavrine::server::test::openMember(settings, [token] { return token; }));
  // Each program connected and signed in before the clock starts, as the
  // members of a team at work are.
  {
    Seen read;
    for (auto& m : members)
      m->document("projects/p1").getDocument(Source::Server, [&read](const DocumentSnapshot&, const Status&) { read.add(1); });
    std::unique_lock lock(read.mu);
    read.cv.wait_for(lock, std::chrono::seconds(60), [&] { return read.deliveries >= int64_t(members.size()); });
  }
  Seen seen;
  std::vector<ListenerRegistration> listeners;
  if (!writers)
    for (auto& m : members) {
      auto count = std::make_shared<std::atomic<int64_t>>(0);
      listeners.push_back(m->collection(kTeamKeys).addSnapshotListener([&seen, count](const QuerySnapshot& s, const Status&) {
        int64_t n = int64_t(s.count());
        int64_t before = count->exchange(n);
        if (n > before) seen.add(n - before);
      }));
    }
  std::printf("ready\n");
  std::fflush(stdout);
  // "stop" beside it: another process could not start, and nobody writes.
  const auto stop = std::filesystem::path(go).parent_path() / "stop";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!std::filesystem::exists(go) && std::chrono::steady_clock::now() < giveUp) {
    if (std::filesystem::exists(stop)) std::_Exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!writers) {
    std::unique_lock lock(seen.mu);
    // The writes' 5 minutes at most, and the listeners' 120 s after them.
    const bool all = seen.cv.wait_for(lock, std::chrono::minutes(7),
                                      [&] { return seen.deliveries >= expected * int64_t(members.size()); });
    std::printf("%d %.3f\n", all ? 1 : 0, monotonicMs());
    std::fflush(stdout);
    lock.unlock();
    for (auto& l : listeners) l.remove();
    for (auto& m : members) m->close();
    return 0;
  }
  std::atomic<int64_t> acknowledged{0};
  std::atomic<int> failed{0};
  std::atomic<double> lastAnswer{0};
  std::mutex latencyMu;
  std::vector<double> latencies;  // each batch's, from its commit to its answer
  const int64_t total = int64_t(members.size()) * keysEach(oneAtATime);
  const double first = monotonicMs();
  std::vector<std::thread> threads;
  for (size_t i = 0; i < members.size(); ++i)
    threads.emplace_back([&, i] {
      auto& db = *members[i];
      const std::string& writer = numbers[i];
      for (int b = 0; b < keysEach(oneAtATime) / kBatch; ++b) {
        WriteBatch batch = db.batch();
        for (int k = 0; k < kBatch; ++k) {
          int n = b * kBatch + k;
          batch.setData(db.collection(kTeamKeys).document("w" + writer + "-" + std::to_string(n)),
                        {{"basePhrase", "Key " + std::to_string(n) + " of writer " + writer},
                         {"translations", Map{{"en", Map{{"text", std::string(40, 'x')}}}}},
                         {"tags", Array{"ui", "v2"}}});
        }
        const double committed = monotonicMs();
        auto answered = std::make_shared<std::promise<void>>();
        std::future<void> answer = answered->get_future();
        batch.commit([&, committed, answered](const Status& s) {
          if (s.ok())
            acknowledged += kBatch;
          else
            ++failed;
          const double now = monotonicMs();
          {
            std::lock_guard lock(latencyMu);
            latencies.push_back(now - committed);
          }
          for (double was = lastAnswer.load(); was < now && !lastAnswer.compare_exchange_weak(was, now);) {
          }
          answered->set_value();
        });
        // A writer at work: its next batch once this one is answered.
        if (oneAtATime) answer.wait();
      }
    });
  for (auto& t : threads) t.join();
  while (acknowledged + int64_t(failed) * kBatch < total && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool answered = acknowledged + int64_t(failed) * kBatch >= total;
  double p99 = 0;
  {
    std::lock_guard lock(latencyMu);
    if (!latencies.empty()) {
      std::sort(latencies.begin(), latencies.end());
      p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
  }
  std::printf("%d %d %.3f %.3f %.3f\n", answered ? 1 : 0, failed.load(), first, lastAnswer.load(), p99);
  std::fflush(stdout);
  // A replica that hangs would hang its members' ends too.
  if (!answered) std::_Exit(0);
  for (auto& m : members) m->close();
  return 0;
}

// The team's load from the members' processes: `tokens` of the writers,
// then of the listeners; nullopt when a process gave no answer.
std::optional<TeamRun> teamMembersInTheirProcesses(int port, const std::vector<std::string>& tokens, int writers,
                                                  bool oneAtATime) {
  const auto dir = tavrine::test::makeTempDir("team");
  const auto go = dir / "go";
  const int parts = std::min(kWriterProcesses, writers);
  struct Child {
    FILE* out = nullptr;
    bool writers = true;
  };
  std::vector<Child> children;
  auto start = [&](size_t from, size_t to, bool writing) {
    const auto file = dir / ("tokens" + std::to_string(children.size()));
    {
      std::ofstream out(file);
      for (size_t i = from; i < to; ++i) out << i << " " << tokens[i] << "\n";
    }
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --team-members " +
                                std::to_string(port) + " " + tavrine::server::test::TestTls::get().certificateFile +
                                (!writing ? " listeners " : oneAtATime ? " writers-one-at-a-time " : " writers ") + file.string() + " " + go.string() + " " +
                                std::to_string(int64_t(writers) * keysEach(oneAtATime));
    children.push_back({::popen(command.c_str(), "r"), writing});
  };
  for (int p = 0; p < parts; ++p) start(size_t(writers * p / parts), size_t(writers * (p + 1) / parts), true);
  start(size_t(writers), tokens.size(), false);
  char line[256] = {};
  bool ready = true;
  for (auto& c : children) ready = ready && c.out && std::fgets(line, sizeof line, c.out) && std::string(line) == "ready\n";
  std::optional<TeamRun> run;
  if (!ready) {
    std::ofstream touch(dir / "stop");
  } else {
    {
      std::ofstream touch(go);
    }
    TeamRun r;
    r.answered = true;
    double first = 0, last = 0, seenAll = 0;
    bool all = false, read = true;
    for (auto& c : children) {
      if (!std::fgets(line, sizeof line, c.out)) {
        read = false;
        continue;
      }
      int answered = 0, failed = 0, saw = 0;
      double a = 0, b = 0, p99 = 0;
      if (c.writers && std::sscanf(line, "%d %d %lf %lf %lf", &answered, &failed, &a, &b, &p99) == 5) {
        r.answered = r.answered && answered;
        r.failed += failed;
        r.batchP99Ms = std::max(r.batchP99Ms, p99);
        first = first == 0 ? a : std::min(first, a);
        last = std::max(last, b);
      } else if (!c.writers && std::sscanf(line, "%d %lf", &saw, &a) == 2) {
        all = saw;
        seenAll = a;
      } else {
        read = false;
      }
    }
    if (read) {
      r.writtenMs = last - first;
      r.lagMs = std::max(0.0, seenAll - last);
      r.all = all && r.lagMs <= 120'000;
      run = r;
    }
  }
  for (auto& c : children)
    if (c.out) ::pclose(c.out);
  return run;
}

// A replica of 16 database connections on `database` (the team made on
// `seedDatabase`, the same database reached without a delay), the team's
// `writers` and listeners in their processes: their run, or nullopt with
// the row's error set.
std::optional<TeamRun> teamLoad(benchmark::State& state, const std::string& database, const std::string& seedDatabase,
                                int writers, int clockRemeasureMs, bool deliveryGoal, bool oneAtATime = false) {
  using namespace tavrine::server;
  auto config = test::replicaConfig(database);
  config.databaseConnections = 16;
  config.clockRemeasureMs = clockRemeasureMs;
  // The team's accounts, made at once from one address: no flood.
  config.newAccountsPerHourPerAddress = config.newAccountsPerHourInAll = 1'000'000;
  std::vector<std::string> tokens;
  std::vector<internal::Write> team;
  auto set = [&](const std::string& path, Map fields) {
    internal::Write w;
    w.path = ResourcePath::parse(path);
    w.fields = std::move(fields);
    team.push_back(std::move(w));
  };
  set("organizations/o1", {{"id", "o1"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
  // The accounts made on a replica of the database reached at once (made
  // over a far database, sign-ups wait for each other's round trips), on a
  // few threads; the replica of the row takes their tokens.
  std::vector<std::optional<platform::identity::TokenGrant>> grants(size_t(writers + kListeners));
  std::atomic<int> signInsFailed{0};
  {
    auto making = test::replicaConfig(seedDatabase);
    making.newAccountsPerHourPerAddress = making.newAccountsPerHourInAll = 1'000'000;
    TeamServer maker(making);
    platform::identity::RemoteIdentityService ids(test::settingsFor({maker.port()}));
    std::atomic<size_t> next{0};
    std::vector<std::thread> signing;
    for (int t = 0; t < 16; ++t)
      signing.emplace_back([&] {
        for (size_t i; (i = next++) < grants.size();)
          for (int attempt = 1; !grants[i]; ++attempt) try {
              grants[i] = ids.signInAnonymously();
            } catch (const platform::identity::IdentityError& e) {
              // Counted: a sign-in's wait is this row's business too.
              ++signInsFailed;
              if (attempt == 5) throw;
            }
      });
    for (auto& t : signing) t.join();
  }
  for (int i = 0; i < writers + kListeners; ++i) {
    const auto& grant = *grants[size_t(i)];
    std::string user = "u" + std::to_string(i);
    set("users/" + user, {{"id", user}, {"firebaseUserId", grant.account.uid}});
    set("membership/m" + std::to_string(i), {{"id", "m" + std::to_string(i)}, {"userId", user}, {"orgId", "o1"},
                                             {"projectId", "p1"}, {"role", kDeveloper}, {"invitationStatus", 76}});
    tokens.push_back(grant.idToken);
  }
  {
    Caller seeding;
    seeding.service = true;
    DocumentStorage storage(std::make_shared<PgPool>(seedDatabase, 1), std::make_shared<OpenRules>());
    if (!storage.commit(seeding, internal::encodeCommitRecord("seed", 1, team)).ok()) {
      state.SkipWithError("the team could not be made");
      return std::nullopt;
    }
  }
  TeamServer server(config);
  // A program signing in twice a second meanwhile (a new account each
  // time, through the program's own client): its time, and its failures.
  std::atomic<bool> writing{true};
  std::vector<double> signInMs;
  int signInsRefused = 0;
  std::thread signingIn([&] {
    platform::identity::RemoteIdentityService ids(test::settingsFor({server.port()}));
    while (writing) {
      const auto start = std::chrono::steady_clock::now();
      try {
        ids.signInAnonymously();
        signInMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      } catch (const platform::identity::IdentityError&) {
        ++signInsRefused;
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
    }
  });
  // A member reading a document from the server one call after another
  // meanwhile, through the program's own client: its time and failures.
  std::vector<double> readMs;
  int readsFailed = 0;
  std::thread reading([&] {
    const std::string token = tokens.at(size_t(writers));
    auto reader = test::openMember(test::settingsFor({server.port()}), [token] { return token; });
    while (writing) {
      const auto start = std::chrono::steady_clock::now();
      std::promise<bool> read;
      reader->document("projects/p1").getDocument(Source::Server, [&read](const DocumentSnapshot&, const Status& s) {
        read.set_value(s.ok());
      });
      if (read.get_future().get())
        readMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      else
        ++readsFailed;
      std::this_thread::sleep_until(start + std::chrono::milliseconds(200));
    }
    reader->close();
  });
  auto run = teamMembersInTheirProcesses(server.port(), tokens, writers, oneAtATime);
  writing = false;
  signingIn.join();
  reading.join();
  std::sort(readMs.begin(), readMs.end());
  state.counters["reads_during"] = double(readMs.size());
  state.counters["reads_during_failed"] = readsFailed;
  if (!readMs.empty()) {
    state.counters["read_p50_ms"] = readMs[readMs.size() / 2];
    state.counters["read_p99_ms"] = readMs[std::min(readMs.size() - 1, readMs.size() * 99 / 100)];
  }
  std::sort(signInMs.begin(), signInMs.end());
  state.counters["sign_ins_during"] = double(signInMs.size());
  state.counters["sign_ins_during_failed"] = signInsRefused;
  if (!signInMs.empty()) {
    state.counters["sign_in_p50_ms"] = signInMs[signInMs.size() / 2];
    state.counters["sign_in_p99_ms"] = signInMs[std::min(signInMs.size() - 1, signInMs.size() * 99 / 100)];
  }
  const char* error = !run                 ? "the members' process gave no answer"
                      : !run->answered     ? "the writes were not all answered within 5 minutes: the replica hangs"
                      : run->failed        ? "writes were refused"
                      : !run->all          ? "the listeners did not see every write within 120 s"
                      : deliveryGoal && run->lagMs > 5'000 ? "the listeners saw the last writes more than 5 s after them"
                                           : nullptr;
  if (error) {
    state.SkipWithError(error);
    return std::nullopt;
  }
  // Every listener has every change within 5 s of its commit: of the last
  // commit at least.
  state.counters["listeners_saw_all"] = 1;
  state.counters["delivery_lag_ms"] = run->lagMs;
  if (deliveryGoal) state.counters["delivery_goal_ms"] = 5'000;
  state.counters["all_delivered_ms"] = run->writtenMs + run->lagMs;
  state.counters["batch_p99_ms"] = run->batchP99Ms;
  state.counters["sign_ins_failed"] = signInsFailed.load();
  state.counters["writers"] = writers;
  return run;
}

void BM_TeamLoadAgainstDirectInserts(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  const int kWriters = static_cast<int>(state.range(0));
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  double serverRate = 0, directRate = 0;
  for (auto _ : state) {
    std::string database = cluster->createDatabase();
    // The database's clock read again every 50 ms: its remeasure comes
    // while every connection is out, as it does under a day's load.
    const auto run = teamLoad(state, database, database, kWriters, 50, true);
    if (!run) return;
    const std::string& keys = kTeamKeys;
    const int64_t total = int64_t(kWriters) * kKeysEach;
    double seconds = run->writtenMs / 1'000;
    serverRate = double(total) / seconds;
    state.counters["server_keys_per_s"] = serverRate;

    // The same documents and index rows, straight into a database of the same schema.
    std::string direct = cluster->createDatabase();
    {
      PgConnection c(direct);
      migrate(c);
    }
    auto directStart = std::chrono::steady_clock::now();
    std::vector<std::thread> inserters;
    for (int i = 0; i < kWriters; ++i)
      inserters.emplace_back([&, i] {
        PgConnection c(direct);
        std::string body(200, 'x');
        for (int b = 0; b < kKeysEach / kBatch; ++b) {
          PgTransaction tx(c);
          std::vector<PgParam> docs, fields;
          std::string docSql = "INSERT INTO documents VALUES ", fieldSql = "INSERT INTO document_fields VALUES ";
          int nFields = 0;
          for (int k = 0; k < kBatch; ++k) {
            std::string path = keys + "/w" + std::to_string(i) + "-" + std::to_string(b * kBatch + k);
            docSql += (k ? "," : "") + std::string("($") + std::to_string(docs.size() + 1) + ",$" +
                      std::to_string(docs.size() + 2) + ",$" + std::to_string(docs.size() + 3) + ",$" +
                      std::to_string(docs.size() + 4) + ",1)";
            for (auto v : {path, keys, path.substr(keys.size() + 1), body}) docs.push_back(PgParam::bytes(v));
            // The index rows of the document: its fields, the nested text, the array and its elements.
            for (const char* f : {"basePhrase", "translations", "translations\0en", "tags", "tags", "tags"}) {
              fieldSql += (nFields ? "," : "") + std::string("($") + std::to_string(fields.size() + 1) + ",$" +
                          std::to_string(fields.size() + 2) + ",$" + std::to_string(fields.size() + 3) +
                          ",false,4,NULL,$" + std::to_string(fields.size() + 4) + ")";
              for (auto v : {path, keys, std::string(f), std::string("value")}) fields.push_back(PgParam::bytes(v));
              ++nFields;
            }
          }
          c.exec(docSql, docs);
          c.exec(fieldSql, fields);
          tx.commit();
        }
      });
    for (auto& t : inserters) t.join();
    directRate = double(total) / std::chrono::duration<double>(std::chrono::steady_clock::now() - directStart).count();
    state.counters["direct_keys_per_s"] = directRate;
    state.SetIterationTime(seconds);
  }
  // How many times faster the direct inserts are; the goal is at most 1.5.
  state.counters["ratio"] = directRate / serverRate;
  state.counters["goal"] = 1.5;
}

// The same team's writers with the database `range(1)` ms away each way
// (a proxy holds every byte that long): a commit's round trips to the
// database, not its work there, set the pace. Goal: the documents a second
// that such a database gave 200 writers before (244), from a replica of
// 16 database connections.
void BM_TeamLoadWithDelayedDatabase(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  const int writers = static_cast<int>(state.range(0));
  const auto oneWay = std::chrono::milliseconds(state.range(1));
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr double kGoalDocumentsPerSecond = 244;
  double rate = 0;
  for (auto _ : state) {
    const std::string database = cluster->createDatabase();
    test::DelayedDatabase far(database, oneWay);
    // The listeners' lag is told, not held to the delivery's goal: each
    // change's read checks go to the far database too.
    const auto run =
        teamLoad(state, far.conninfo(), database, writers, int(PgClock::kRemeasure.count()), false, state.range(2) == 1);
    if (!run) return;
    rate = double(int64_t(writers) * keysEach(state.range(2) == 1)) / (run->writtenMs / 1'000);
    state.counters["documents_per_s"] = rate;
    state.SetIterationTime(run->writtenMs / 1'000);
  }
  state.counters["one_way_ms"] = double(oneWay.count());
  state.counters["goal_documents_per_s"] = kGoalDocumentsPerSecond;
  // Met while under 1: at least that rate.
  state.counters["ratio"] = kGoalDocumentsPerSecond / rate;
  state.counters["goal"] = 1;
}

// What a holder of a full port stands to lose, looked up for accounts that
// were never looked up before among `range(0)` accounts in `range(1)`
// organisations (each account a live member of one, the organisations of
// equal size), the database reached at once: a look-up's time. Goal: a few
// ms at the median.
void BM_AccountStandingAmongManyAccounts(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  const int accounts = static_cast<int>(state.range(0)), organisations = static_cast<int>(state.range(1));
  constexpr double kGoalMs = 5;
  constexpr int kLookUps = 1'000;
  double p50 = 0;
  for (auto _ : state) {
    const std::string database = cluster->createDatabase();
    {
      PgConnection c(database);
      migrate(c);
    }
    // The accounts' records, memberships and organisations, on a few threads.
    {
      DocumentStorage storage(std::make_shared<PgPool>(database, 8), std::make_shared<OpenRules>());
      Caller seeding;
      seeding.service = true;
      std::atomic<int> next{0}, failed{0};
      constexpr int kEach = 500;
      const int parts = (accounts + kEach - 1) / kEach;
      std::vector<std::thread> seeders;
      for (int t = 0; t < 8; ++t)
        seeders.emplace_back([&, t] {
          for (int part; (part = next++) < parts;) {
            std::vector<internal::Write> writes;
            auto set = [&](const std::string& path, Map fields) {
              internal::Write w;
              w.path = ResourcePath::parse(path);
              w.fields = std::move(fields);
              writes.push_back(std::move(w));
            };
            for (int i = part * kEach; i < std::min(accounts, (part + 1) * kEach); ++i) {
              const std::string n = std::to_string(i), org = "o" + std::to_string(i % organisations);
              set("users/u" + n, {{"id", "u" + n}, {"firebaseUserId", "account-" + n}});
              set("membership/m" + n, {{"id", "m" + n}, {"userId", "u" + n}, {"orgId", org},
                                       {"role", kDeveloper}, {"invitationStatus", 76}, {"isDeleted", false}});
              if (i < organisations) set("organizations/" + org, {{"id", org}});
            }
            if (!storage.commit(seeding, internal::encodeCommitRecord("seed" + std::to_string(t), part + 1, writes)).ok())
              ++failed;
          }
        });
      for (auto& t : seeders) t.join();
      if (failed) return state.SkipWithError("the accounts could not be made");
      PgConnection c(database);
      c.exec("ANALYZE");
    }
    AccountStanding standing(std::make_shared<PgPool>(database, 1));
    std::vector<double> ms;
    int members = 0;
    for (int i = 0; i < kLookUps; ++i) {
      const auto start = std::chrono::steady_clock::now();
      members += standing.standingOf("account-" + std::to_string(int64_t(i) * 7919 % accounts)).member ? 1 : 0;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (members != kLookUps) return state.SkipWithError("an account of a shared organisation was not found a member");
    std::sort(ms.begin(), ms.end());
    p50 = ms[ms.size() / 2];
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
    state.SetIterationTime(p50 / 1'000);
  }
  state.counters["accounts"] = accounts;
  state.counters["organisations"] = organisations;
  state.counters["ratio"] = p50;
  state.counters["goal"] = kGoalMs;
}

// One member writes 5,000 documents one set at a time while a second member
// listens to the collection: how long until the listener has seen them all,
// against how long the writer's acknowledgements take, from the same start.
// The argument is how many documents the collection holds before: a
// listener whose cost for a change grows with the collection falls behind
// the writer there.
void BM_SingleWritesSeenBySecondMember(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kWrites = 5000;
  const int before = static_cast<int>(state.range(0));
  double acknowledgedMs = 0, seenMs = 0;
  int round = 0;
  for (auto _ : state) {
    std::string database = cluster->createDatabase();
    TeamServer server(test::replicaConfig(database), std::make_shared<OpenRules>());
    auto writer = test::openMember(test::settingsFor({server.port()}));
    auto reader = test::openMember(test::settingsFor({server.port()}));
    std::string keys = "projects/p" + std::to_string(round++) + "/translationKeys";
    {
      std::atomic<int> stored{0}, refused{0};
      const int batches = (before + 499) / 500;
      for (int b = 0; b < batches; ++b) {
        WriteBatch batch = writer->batch();
        for (int k = b * 500; k < std::min(before, (b + 1) * 500); ++k)
          batch.setData(writer->collection(keys).document("held" + std::to_string(k)),
                        {{"basePhrase", "Key " + std::to_string(k)},
                         {"translations", Map{{"en", Map{{"text", std::string(40, 'x')}}}}}});
        batch.commit([&](const Status& s) { ++(s.ok() ? stored : refused); });
      }
      while (stored + refused < batches) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (refused) return state.SkipWithError("the collection could not be filled");
    }
    std::mutex mu;
    std::condition_variable cv;
    size_t seen = 0;
    auto listener = reader->collection(keys).addSnapshotListener([&](const QuerySnapshot& s, const Status&) {
      std::lock_guard lock(mu);
      seen = s.count();
      cv.notify_all();
    });
    // The listener is in place at the server, and holds what the collection
    // held, before the first write.
    reader->collection(keys).getDocuments(Source::Server, [](const QuerySnapshot&, const Status&) {});
    {
      std::unique_lock lock(mu);
      if (!cv.wait_for(lock, std::chrono::seconds(120), [&] { return seen >= size_t(before); }))
        return state.SkipWithError("the listener did not get the collection");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<int> acknowledged{0}, failed{0};
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i)
      writer->collection(keys).document("k" + std::to_string(i))
          .setData({{"basePhrase", "Key " + std::to_string(i)},
                    {"translations", Map{{"en", Map{{"text", std::string(40, 'x')}}}}}},
                   [&](const Status& s) { ++(s.ok() ? acknowledged : failed); });
    while (acknowledged + failed < kWrites) std::this_thread::sleep_for(std::chrono::microseconds(500));
    auto written = std::chrono::steady_clock::now();
    bool all;
    {
      std::unique_lock lock(mu);
      all = cv.wait_for(lock, std::chrono::seconds(300), [&] { return seen >= size_t(before + kWrites); });
    }
    auto delivered = std::chrono::steady_clock::now();
    listener.remove();
    writer->close();
    reader->close();
    if (failed || !all) return state.SkipWithError("writes were refused or not seen");
    acknowledgedMs = std::chrono::duration<double, std::milli>(written - start).count();
    seenMs = std::chrono::duration<double, std::milli>(delivered - start).count();
    state.SetIterationTime(seenMs / 1000);
  }
  state.counters["acknowledged_ms"] = acknowledgedMs;
  state.counters["seen_ms"] = seenMs;
  state.counters["ratio"] = seenMs / acknowledgedMs;
  state.counters["goal"] = 1.5;
}

// A table's rows in COPY's binary form, read with COPY TO: the form the
// server's own storage writes with, so neither side parses text.
std::string copyOut(PGconn* c, const std::string& table) {
  std::string rows;
  PGresult* r = PQexec(c, ("COPY " + table + " TO STDOUT (FORMAT binary)").c_str());
  bool ok = PQresultStatus(r) == PGRES_COPY_OUT;
  PQclear(r);
  if (!ok) return rows;
  char* line;
  int n;
  while ((n = PQgetCopyData(c, &line, 0)) > 0) {
    rows.append(line, size_t(n));
    PQfreemem(line);
  }
  while ((r = PQgetResult(c))) PQclear(r);
  return rows;
}

bool copyIn(PGconn* c, const std::string& table, const std::string& rows) {
  PGresult* r = PQexec(c, ("COPY " + table + " FROM STDIN (FORMAT binary)").c_str());
  bool ok = PQresultStatus(r) == PGRES_COPY_IN;
  PQclear(r);
  if (!ok) return false;
  for (size_t at = 0; at < rows.size(); at += 1 << 20) {
    size_t n = std::min(rows.size() - at, size_t(1) << 20);
    if (PQputCopyData(c, rows.data() + at, int(n)) != 1) return false;
  }
  if (PQputCopyEnd(c, nullptr) != 1) return false;
  while ((r = PQgetResult(c))) {
    ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  return ok;
}

// Ten batches of 500 keys from one member until all are acknowledged (stored
// in PostgreSQL), against COPY of the rows they made into the same tables of
// a fresh database.
void BM_TenBatchesAgainstCopy(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kBatches = 10, kEach = 500;
  const std::vector<std::string> tables = {"documents", "document_fields", "docdb_changes"};
  double serverMs = 0, copyMs = 0;
  for (auto _ : state) {
    std::string database = cluster->createDatabase();
    TeamServer server(test::replicaConfig(database), std::make_shared<OpenRules>());
    auto member = test::openMember(test::settingsFor({server.port()}));
    const std::string keys = "projects/p1/translationKeys";
    std::atomic<int> acknowledged{0}, failed{0};
    auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < kBatches; ++b) {
      WriteBatch batch = member->batch();
      for (int k = 0; k < kEach; ++k) {
        int n = b * kEach + k;
        batch.setData(member->collection(keys).document("k" + std::to_string(n)),
                      {{"basePhrase", "Key " + std::to_string(n)},
                       {"translations", Map{{"en", Map{{"text", std::string(40, 'x')}}}}},
                       {"tags", Array{"ui", "v2"}}});
      }
      batch.commit([&](const Status& s) { ++(s.ok() ? acknowledged : failed); });
    }
    while (acknowledged + failed < kBatches) std::this_thread::sleep_for(std::chrono::microseconds(500));
    serverMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    member->close();
    if (failed) return state.SkipWithError("writes were refused");

    // The same rows, copied into a database of the same schema.
    std::map<std::string, std::string> rows;
    {
      PGconn* from = PQconnectdb(database.c_str());
      for (auto& t : tables) rows[t] = copyOut(from, t);
      PQfinish(from);
    }
    std::string direct = cluster->createDatabase();
    {
      PgConnection c(direct);
      migrate(c);
    }
    PGconn* to = PQconnectdb(direct.c_str());
    bool ok = PQstatus(to) == CONNECTION_OK;
    auto copyStart = std::chrono::steady_clock::now();
    PQclear(PQexec(to, "BEGIN"));
    for (auto& t : tables) ok = ok && copyIn(to, t, rows[t]);
    PGresult* r = PQexec(to, "COMMIT");
    ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - copyStart).count();
    PQfinish(to);
    if (!ok || rows["documents"].empty()) return state.SkipWithError("the rows could not be copied");
    state.SetIterationTime(serverMs / 1000);
  }
  state.counters["server_ms"] = serverMs;
  state.counters["copy_ms"] = copyMs;
  state.counters["ratio"] = serverMs / copyMs;
  state.counters["goal"] = 1.5;
}

// A replica's resident memory (kB) and threads, from /proc.
struct ProcessUse {
  double rssKb = 0, threads = 0, files = 0, cpuSeconds = 0;
};
ProcessUse useOf(pid_t pid) {
  ProcessUse use;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) use.rssKb = std::atof(line.c_str() + 6);
    if (line.rfind("Threads:", 0) == 0) use.threads = std::atof(line.c_str() + 8);
  }
  std::error_code ec;
  for (std::filesystem::directory_iterator it(proc + "/fd", ec), end; !ec && it != end; it.increment(ec)) ++use.files;
  // utime and stime, the 14th and 15th fields (after the name in parentheses).
  std::ifstream statFile(proc + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  if (auto close = stat.rfind(')'); close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14) ticks += std::atof(field.c_str());
    use.cpuSeconds = ticks / double(::sysconf(_SC_CLK_TCK));
  }
  return use;
}

namespace wire = platform::docdb::wire;

// A watch stream on gRPC's callback API, so that thousands need no thread each here either.
class WatchStream final : public grpc::ClientReadReactor<wire::WatchEvent> {
 public:
  using OnEvent = std::function<void(const wire::WatchEvent&)>;
  WatchStream(wire::DocumentService::Stub& stub, const std::string& token, const std::string& clientId, OnEvent onEvent,
              std::function<void()> onDone)
      : onEvent_(std::move(onEvent)), onDone_(std::move(onDone)) {
    ctx_.AddMetadata("authorization", "Bearer " + token);
    req_.set_client_id(clientId);
    stub.async()->Watch(&ctx_, &req_, this);
    StartRead(&event_);
    StartCall();
  }
  void OnReadDone(bool ok) override {
    if (!ok) return;
    onEvent_(event_);
    StartRead(&event_);
  }
  void OnDone(const grpc::Status&) override { onDone_(); }
  void cancel() { ctx_.TryCancel(); }

 private:
  grpc::ClientContext ctx_;
  wire::WatchRequest req_;
  wire::WatchEvent event_;
  OnEvent onEvent_;
  std::function<void()> onDone_;
};

// Channels of their own connections (streams spread over them).
std::vector<std::unique_ptr<wire::DocumentService::Stub>> stubsFor(
    int port, int n, const std::string& caPem = tavrine::server::test::TestTls::get().certificate) {
  std::vector<std::unique_ptr<wire::DocumentService::Stub>> stubs;
  for (int i = 0; i < n; ++i) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = caPem;
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride("localhost");
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    args.SetMaxReceiveMessageSize(-1);
    stubs.push_back(wire::DocumentService::NewStub(
        grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(ssl), args)));
  }
  return stubs;
}

// Counts up, and waits for a count.
struct Counter {
  std::mutex mu;
  std::condition_variable cv;
  int64_t n = 0;
  void add() {
    std::lock_guard lock(mu);
    ++n;
    cv.notify_all();
  }
  bool waitFor(int64_t target, std::chrono::seconds within) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, within, [&] { return n >= target; });
  }
};

// 10,000 watch streams of one account that read nothing after their first
// message, on a replica of its own process, spread as programs hold them:
// no connection with more than the server's 100 streams a connection. Its
// memory and threads with them open, against before; the goal is at most
// 32 kB a stream (gRPC's own state of a call is most of it), and threads
// that do not grow with them.
void BM_TenThousandIdleWatchers(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kStreams = 10'000;
  ProcessUse before, open, closed;
  for (auto _ : state) {
    std::string database = cluster->createDatabase();
    test::ChildReplica replica(database, test::freePort(), ", \"maxWatchStreamsPerAccount\": 20000");
    platform::identity::RemoteIdentityService ids(test::settingsFor({replica.port()}));
    const std::string token = ids.signInAnonymously().idToken;
    auto stubs = stubsFor(replica.port(), 100);
    before = useOf(replica.pid());
    Counter hellos, done;
    std::vector<std::unique_ptr<WatchStream>> streams;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStreams; ++i)
      streams.push_back(std::make_unique<WatchStream>(
          *stubs[size_t(i) % stubs.size()], token, "idle" + std::to_string(i),
          [&, first = std::make_shared<bool>(true)](const wire::WatchEvent&) {
            if (std::exchange(*first, false)) hellos.add();
          },
          [&] { done.add(); }));
    const bool all = hellos.waitFor(kStreams, std::chrono::seconds(120));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    open = useOf(replica.pid());
    for (auto& s : streams) s->cancel();
    done.waitFor(kStreams, std::chrono::seconds(60));
    // The replica lets go of them (and of their memory) once they have ended.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    closed = useOf(replica.pid());
    if (!all) return state.SkipWithError("not every stream was opened");
  }
  state.counters["threads_before"] = before.threads;
  state.counters["threads_open"] = open.threads;
  state.counters["threads_closed"] = closed.threads;
  state.counters["rss_mb_before"] = before.rssKb / 1024;
  state.counters["rss_mb_open"] = open.rssKb / 1024;
  state.counters["rss_mb_closed"] = closed.rssKb / 1024;
  state.counters["ratio"] = (open.rssKb - before.rssKb) / kStreams;  // kB a stream
  state.counters["goal"] = 32;
}

// One key written by a member of a project that 1,000 other members (each
// an account of their own, under the team's rules) watch: the time from the
// commit's start until each watcher has it; the goal is a p99 of 500 ms.
void BM_OneChangeToThousandWatchers(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kWatchers = 1'000;
  constexpr const char* kViewer = "M3zcoFF8IdX6iZCKShX9";
  std::string database = cluster->createDatabase();
  auto config = test::replicaConfig(database);
  config.databaseConnections = 16;
  // The team's accounts, made at once from one address: no flood.
  config.newAccountsPerHourPerAddress = config.newAccountsPerHourInAll = 1'000'000;
  TeamServer server(config);
  platform::identity::RemoteIdentityService ids(test::settingsFor({server.port()}));
  std::vector<internal::Write> team;
  auto set = [&](const std::string& path, Map fields) {
    internal::Write w;
    w.path = ResourcePath::parse(path);
    w.fields = std::move(fields);
    team.push_back(std::move(w));
  };
  set("organizations/o1", {{"id", "o1"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
  std::vector<std::string> tokens;
  for (int i = 0; i <= kWatchers; ++i) {  // the last is the writer
    auto grant = ids.signInAnonymously();
    tokens.push_back(grant.idToken);
    std::string user = "u" + std::to_string(i);
    set("users/" + user, {{"id", user}, {"firebaseUserId", grant.account.uid}});
    set("membership/m" + std::to_string(i), {{"id", "m" + std::to_string(i)}, {"userId", user}, {"orgId", "o1"},
                                             {"projectId", "p1"}, {"role", i < kWatchers ? kViewer : kDeveloper},
                                             {"invitationStatus", 76}});
  }
  {
    Caller seeding;
    seeding.service = true;
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<OpenRules>());
    if (!storage.commit(seeding, internal::encodeCommitRecord("seed", 1, team)).ok())
      return state.SkipWithError("the team could not be made");
  }
  auto stubs = stubsFor(server.port(), 10);
  std::mutex mu;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  std::atomic<int64_t> awaited{-1};
  Counter hellos, arrived, done;
  std::vector<std::unique_ptr<WatchStream>> streams;
  for (int i = 0; i < kWatchers; ++i)
    streams.push_back(std::make_unique<WatchStream>(
        *stubs[size_t(i) % stubs.size()], tokens[size_t(i)], "watcher" + std::to_string(i),
        [&, first = std::make_shared<bool>(true)](const wire::WatchEvent& e) {
          if (std::exchange(*first, false)) return hellos.add();
          if (e.version() != awaited.load() || e.changes_size() == 0) return;
          {
            std::lock_guard lock(mu);
            arrivals.push_back(std::chrono::steady_clock::now());
          }
          arrived.add();
        },
        [&] { done.add(); }));
  if (!hellos.waitFor(kWatchers, std::chrono::seconds(120))) return state.SkipWithError("not every stream was opened");
  test::RawDocuments writer(server.port(), tokens.back());
  std::vector<double> latencies;
  int64_t round = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(mu);
      arrivals.clear();
    }
    {
      std::lock_guard lock(arrived.mu);
      arrived.n = 0;
    }
    // The next commit's version: the team's seed and each round before took one.
    awaited = 2 + round;
    const auto start = std::chrono::steady_clock::now();
    wire::CommitOutcome outcome;
    ++round;
    grpc::Status st = writer.commit("writer", round,
                                    {test::setWrite("projects/p1/translationKeys/k" + std::to_string(round),
                                                    {{"basePhrase", "Key " + std::to_string(round)}})},
                                    &outcome);
    if (!st.ok() || outcome.code() != 0) return state.SkipWithError("the change was refused");
    const bool all = arrived.waitFor(kWatchers, std::chrono::seconds(60));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!all) return state.SkipWithError("not every watcher got the change");
    std::lock_guard lock(mu);
    for (auto t : arrivals) latencies.push_back(std::chrono::duration<double, std::milli>(t - start).count());
  }
  for (auto& s : streams) s->cancel();
  done.waitFor(kWatchers, std::chrono::seconds(60));
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))]; };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = at(1.0);
  state.counters["ratio"] = at(0.99);
  state.counters["goal"] = 500;
}

// Another member's calls, one after another while `attacking` holds: each
// call's time, and how many failed (a refusal by the rules is an answer).
struct OthersCalls {
  std::vector<double> ms;
  int failed = 0;
  double at(double q) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[size_t(q * double(ms.size() - 1))];
  }
  void count(benchmark::State& state) {
    state.counters["calls"] = double(ms.size());
    state.counters["failed_calls"] = failed;
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = at(1.0);
    state.counters["ratio"] = at(0.99);
    state.counters["goal"] = 500;
  }
};

// A call that times itself (a program started in a process of its own,
// whose start is not the server's time).
struct Timed {
  bool ok = false;
  double ms = 0;
};
bool okOf(bool ok) { return ok; }
bool okOf(const Timed& t) { return t.ok; }

template <class Call>
void callWhile(const std::atomic<bool>& attacking, OthersCalls& out, Call call, const std::function<void()>& sample) {
  while (attacking) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = call();
    if (!okOf(result)) ++out.failed;
    if constexpr (std::is_same_v<std::decay_t<decltype(result)>, Timed>)
      out.ms.push_back(result.ms);
    else
      out.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    sample();
  }
}

void useCounters(benchmark::State& state, const ProcessUse& before, const ProcessUse& most, const ProcessUse& after) {
  state.counters["threads_before"] = before.threads;
  state.counters["threads_most"] = most.threads;
  state.counters["threads_after"] = after.threads;
  state.counters["rss_mb_before"] = before.rssKb / 1024;
  state.counters["rss_mb_most"] = most.rssKb / 1024;
  state.counters["rss_mb_after"] = after.rssKb / 1024;
}

using tavrine::server::test::connectFrom;
using tavrine::server::test::reachesLoopback;

// A TLS connection from a loopback address that has sent `bytes`, or none.
SSL* tlsFrom(SSL_CTX* tls, const std::string& source, int port, const std::string& bytes, int* fdOut) {
  const int fd = connectFrom(source, port);
  if (fd < 0) return nullptr;
  SSL* ssl = SSL_new(tls);
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) != 1 || (!bytes.empty() && SSL_write(ssl, bytes.data(), int(bytes.size())) <= 0)) {
    SSL_free(ssl);
    ::close(fd);
    return nullptr;
  }
  *fdOut = fd;
  return ssl;
}

// One call to the backend over a connection of its own from 127.0.0.1: its
// status, or 0. (No select(): the flood's descriptors pass FD_SETSIZE.)
int backendCall(SSL_CTX* tls, int port, const std::string& request) {
  int fd = -1;
  SSL* ssl = tlsFrom(tls, "127.0.0.1", port, request, &fd);
  if (!ssl) return 0;
  timeval t{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  std::string answer;
  char buffer[4096];
  int status = 0;
  for (;;) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, size_t(n));
    const size_t end = answer.find("\r\n\r\n"), length = answer.find("Content-Length: ");
    if (end != std::string::npos && length != std::string::npos &&
        answer.size() >= end + 4 + std::stoul(answer.substr(length + 16))) {
      if (answer.rfind("HTTP/1.1 ", 0) == 0) status = std::atoi(answer.c_str() + 9);
      break;
    }
  }
  SSL_free(ssl);
  ::close(fd);
  return status;
}

// The backend's port (in the replica's process, its default limits) under
// `state.range(1)` connections from 100 loopback addresses: idle TCP
// connections (0) or slow-loris ones (1: TLS, then a request's head a byte
// a second), for 8 s after they are open, while another user from an
// address of their own calls an endpoint (a new connection each time; 401,
// no sign-in). The goal: that user's p99 under 500 ms.
void BM_BackendAttackAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  const bool slow = state.range(0) == 1;
  const int attackers = int(state.range(1));
  ProcessUse before, most, after;
  OthersCalls others;
  int opened = 0;
  for (auto _ : state) {
    const auto dir = tavrine::test::makeTempDir("bench-backend");
    std::ofstream(dir / "backend.json") << "{}";
    std::filesystem::permissions(dir / "backend.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const int backendPort = test::freePort();
    test::ChildReplica replica(cluster->createDatabase(), test::freePort(),
                               ", \"backend\": {\"listen\": \"127.0.0.1:" + std::to_string(backendPort) +
                                   "\", \"settingsFile\": \"" + (dir / "backend.json").string() + "\"}");
    for (int i = 0; i < 200; ++i) {
      int fd = connectFrom("127.0.0.1", backendPort);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
    auto call = [&] {
      return backendCall(tls, backendPort,
                         "POST /api/createapikey/v1 HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
                         "application/json\r\nContent-Length: 2\r\n\r\n{}") == 401;
    };
    call();
    before = most = useOf(replica.pid());
    std::vector<int> fds;
    std::vector<SSL*> ssls;
    for (int i = 0; i < attackers; ++i) {
      int fd = connectFrom("127.0.0." + std::to_string(2 + i % 100), backendPort);
      if (fd < 0) continue;
      fds.push_back(fd);
      if (!slow) continue;
      SSL* ssl = SSL_new(tls);
      SSL_set_fd(ssl, fd);
      const std::string head = "POST /api/createapikey/v1 HTTP/1.1\r\nHost: localhost\r\n";
      if (SSL_connect(ssl) == 1 && SSL_write(ssl, head.data(), int(head.size())) > 0) ssls.push_back(ssl);
      else SSL_free(ssl);
    }
    opened = int(fds.size());
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    std::thread attacker([&] {
      // A byte a second on each slow connection, for 8 s.
      for (int second = 0; second < 8; ++second) {
        for (SSL* ssl : ssls) SSL_write(ssl, "X", 1);
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      attacking = false;
    });
    callWhile(attacking, others, call, [&] {
      ProcessUse now = useOf(replica.pid());
      most.threads = std::max(most.threads, now.threads);
      most.rssKb = std::max(most.rssKb, now.rssKb);
    });
    attacker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (SSL* ssl : ssls) SSL_free(ssl);
    for (int fd : fds) ::close(fd);
    const bool answering = call();
    SSL_CTX_free(tls);
    if (!answering) return state.SkipWithError("the backend stopped answering");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    after = useOf(replica.pid());
  }
  state.counters["attackers_connected"] = opened;
  useCounters(state, before, most, after);
  others.count(state);
}

// A replica of its own process for a flood, capped (3 GB of memory, 20,000
// files, 1,000 threads: past those the row ends, not the machine), and its
// use sampled at most every 100 ms: before, at most, after.
struct FloodedReplica {
  static constexpr double kThreadCap = 1000;
  tavrine::server::test::ChildReplica replica;
  ProcessUse before, most, after;
  bool overCap = false;
  std::chrono::steady_clock::time_point sampled;
  // `everyAddress`: listening on "[::]", IPv6 and IPv4 alike.
  FloodedReplica(const std::string& database, const std::string& settings = {}, bool everyAddress = false)
      : FloodedReplica(database, settings, everyAddress, tavrine::server::test::freePort()) {}
  void sample() {
    const auto now = std::chrono::steady_clock::now();
    if (now - sampled < std::chrono::milliseconds(100)) return;
    sampled = now;
    ProcessUse use = useOf(replica.pid());
    most.threads = std::max(most.threads, use.threads);
    most.rssKb = std::max(most.rssKb, use.rssKb);
    most.files = std::max(most.files, use.files);
    if (use.threads > kThreadCap && !overCap) {
      overCap = true;
      ::kill(replica.pid(), SIGKILL);
    }
  }
  void start() { before = most = useOf(replica.pid()); }
  void finish(benchmark::State& state, double seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    after = useOf(replica.pid());
    useCounters(state, before, most, after);
    state.counters["files_before"] = before.files;
    state.counters["files_most"] = most.files;
    state.counters["files_after"] = after.files;
    // The replica's cores over the flood (its member's calls included).
    state.counters["cpu_cores"] = (after.cpuSeconds - before.cpuSeconds) / std::max(seconds, 0.001);
  }

 private:
  // The later "listen" of the settings is the one read.
  FloodedReplica(const std::string& database, const std::string& settings, bool everyAddress, int port)
      : replica(database, port,
                settings + (everyAddress ? ", \"listen\": \"[::]:" + std::to_string(port) + "\"" : std::string()),
                {uint64_t(3) << 30, 20'000, true}) {}
};

constexpr const char* kGetDocument = "/platform.docdb.wire.DocumentService/GetDocument";

// "member@example.org" ("correct horse 1"), signed up on the flooded
// replica and made the owner of the organisation `org` in `database`.
platform::identity::TokenGrant memberOn(const FloodedReplica& flooded, const std::string& database,
                                        const std::string& org = "o1") {
  platform::identity::RemoteIdentityService ids(tavrine::server::test::settingsFor({flooded.replica.port()}));
  auto grant = ids.createAccount("member@example.org", "correct horse 1");
  tavrine::server::test::makeMember(database, grant.account.uid, org);
  return grant;
}

// One flood of a replica of its own in `database`: a signed-in member reads
// a document one call after another while `addresses` attackers, a thread
// each from 127.0.0.2 on, run `attack(port, source, attacking)`; the flood
// ends once `lasts()` returns. The time and the replica's use go to
// `state`; false (the row skipped) where it passed its cap of threads.
template <class Attack, class Lasts>
bool floodAgainstMember(benchmark::State& state, const std::string& database, OthersCalls& others, int addresses,
                        Attack attack, Lasts lasts) {
  using namespace tavrine::server;
  FloodedReplica flooded(database);
  const int port = flooded.replica.port();
  platform::identity::RemoteIdentityService ids(test::settingsFor({port}));
  test::RawDocuments member(port, ids.signInAnonymously().idToken);
  member.get("notes/n1");
  flooded.start();
  std::atomic<bool> attacking{true};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> attackers;
  for (int i = 0; i < addresses; ++i)
    attackers.emplace_back([&, source = "127.0.0." + std::to_string(2 + i)] { attack(port, source, attacking); });
  std::thread clock([&] {
    lasts();
    attacking = false;
  });
  callWhile(
      attacking, others,
      [&] {
        grpc::Status st = member.get("notes/n1", nullptr, std::chrono::seconds(10));
        return st.ok() || st.error_code() == grpc::StatusCode::PERMISSION_DENIED;
      },
      [&] { flooded.sample(); });
  clock.join();
  for (auto& t : attackers) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  flooded.finish(state, seconds);
  if (flooded.overCap) {
    state.SkipWithError("the replica passed its cap of threads");
    return false;
  }
  const grpc::Status after = member.get("notes/n1", nullptr, std::chrono::seconds(10));
  if (after.ok() || after.error_code() == grpc::StatusCode::PERMISSION_DENIED) return true;
  state.SkipWithError("the replica stopped answering");
  return false;
}

// 20 attackers without a sign-in, each from an address of its own, open
// calls and reset them at once (HEADERS and RST_STREAM) and connect again
// at once after each GOAWAY or refusal, for 10 s, while another member
// reads a document one call after another. The goal: that member's p99
// under 500 ms; the replica's memory, threads, files and cores counted.
void BM_ResetFloodAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kAttackers = 20;
  OthersCalls others;
  std::atomic<int64_t> pairs{0}, connections{0}, refused{0};
  for (auto _ : state) {
    const bool ran = floodAgainstMember(
        state, cluster->createDatabase(), others, kAttackers,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          while (attacking) {
            try {
              test::RawHttp2 connection(port, source);
              ++connections;
              pairs += connection.resetFlood(1'000'000, kGetDocument);
            } catch (const std::exception&) {
              ++refused;
            }
          }
        },
        [] { std::this_thread::sleep_for(std::chrono::seconds(10)); });
    if (!ran) return;
  }
  state.counters["pairs"] = double(pairs);
  state.counters["connections"] = double(connections);
  state.counters["refused_connections"] = double(refused);
  others.count(state);
}

// Sessions from 20 addresses held for 8 s once open, while a signed-in
// member reads a document one call after another: `state.range(1)` of them,
// each TLS, HTTP/2's preface and an empty SETTINGS and then nothing (1), or
// TCP connections that never start TLS (0). Then they go: the replica's
// memory 2 s after (`rss_mb_after`) against before. The goal: the member's
// p99 under 500 ms.
void BM_IdleSessionsAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  const bool tls = state.range(0) == 1;
  const int sessions = int(state.range(1));
  constexpr int kAddresses = 20;
  OthersCalls others;
  std::atomic<int64_t> opened{0}, refused{0};
  for (auto _ : state) {
    std::atomic<int> holding{0};
    const bool ran = floodAgainstMember(
        state, cluster->createDatabase(), others, kAddresses,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          std::vector<std::unique_ptr<test::RawHttp2>> held;
          std::vector<int> fds;
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          for (int n = 0; n < sessions / kAddresses && std::chrono::steady_clock::now() < until;) {
            if (tls) {
              try {
                held.push_back(std::make_unique<test::RawHttp2>(port, source));
                ++n;
                ++opened;
                continue;
              } catch (const std::exception&) {
              }
            } else if (int fd = connectFrom(source, port); fd >= 0) {
              fds.push_back(fd);
              ++n;
              ++opened;
              continue;
            }
            ++refused;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          ++holding;
          while (attacking) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          held.clear();
          for (int fd : fds) ::close(fd);
        },
        [&] {
          while (holding < kAddresses) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          std::this_thread::sleep_for(std::chrono::seconds(8));
        });
    if (!ran) return;
  }
  state.counters["attackers_connected"] = double(opened);
  state.counters["attempts_refused"] = double(refused);
  others.count(state);
}

// 200 connections from 20 addresses, each declaring a DATA frame and
// sending all of it but its last byte: half of 16 MiB - 1 (over the size
// the server announced; 1 MiB of it sent before the server closes), half
// of 16 KiB (within it, held until the frame's deadline), reconnecting for
// 10 s, while a signed-in member reads a document one call after another.
// The goal: the member's p99 under 500 ms.
void BM_HalfSentFramesAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  constexpr int kAddresses = 20, kEach = 10;
  OthersCalls others;
  std::atomic<int64_t> frames{0}, refused{0};
  for (auto _ : state) {
    const bool ran = floodAgainstMember(
        state, cluster->createDatabase(), others, kAddresses,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          std::vector<std::unique_ptr<test::RawHttp2>> held(kEach);
          while (attacking)
            for (int c = 0; c < kEach && attacking; ++c) {
              if (held[size_t(c)] && !held[size_t(c)]->ended(0)) continue;
              held[size_t(c)].reset();
              try {
                auto connection = std::make_unique<test::RawHttp2>(port, source);
                if (c % 2 == 0) connection->sendFrameStart((1u << 24) - 1, 0, 0, 1, 1 << 20);
                else connection->sendFrameStart(16u << 10, 0, 0, 1, (16u << 10) - 1);
                ++frames;
                held[size_t(c)] = std::move(connection);
              } catch (const std::exception&) {
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
            }
        },
        [] { std::this_thread::sleep_for(std::chrono::seconds(10)); });
    if (!ran) return;
  }
  state.counters["frames"] = double(frames);
  state.counters["attempts_refused"] = double(refused);
  others.count(state);
}

// A project of 40 keys of `keyBytes` each (1 MB unless told) and two
// members of it, seeded past the rules; the members' ID tokens.
std::vector<std::string> seedLargeProject(const std::string& database, int port, size_t keyBytes = 1 << 20) {
  using namespace tavrine::server;
  platform::identity::RemoteIdentityService ids(test::settingsFor({port}));
  std::vector<internal::Write> team;
  auto set = [&](const std::string& path, Map fields) {
    internal::Write w;
    w.path = ResourcePath::parse(path);
    w.fields = std::move(fields);
    team.push_back(std::move(w));
  };
  set("organizations/o1", {{"id", "o1"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
  std::vector<std::string> tokens;
  for (int i = 0; i < 2; ++i) {
    auto grant = ids.signInAnonymously();
    tokens.push_back(grant.idToken);
    const std::string user = "u" + std::to_string(i);
    set("users/" + user, {{"id", user}, {"firebaseUserId", grant.account.uid}});
    set("membership/m" + std::to_string(i), {{"id", "m" + std::to_string(i)}, {"userId", user}, {"orgId", "o1"},
                                             {"projectId", "p1"}, {"role", kDeveloper}, {"invitationStatus", 76}});
  }
  Caller seeding;
  seeding.service = true;
  DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<OpenRules>());
  if (!storage.commit(seeding, internal::encodeCommitRecord("seed", 1, team)).ok()) return {};
  for (int batch = 0; batch < 4; ++batch) {
    team.clear();
    for (int i = 0; i < 10; ++i)
      set("projects/p1/translationKeys/k" + std::to_string(batch * 10 + i),
          {{"basePhrase", std::string(keyBytes, char('a' + i))}});
    if (!storage.commit(seeding, internal::encodeCommitRecord("seed", 2 + batch, team)).ok()) return {};
  }
  return tokens;
}

// One member of a project of 40 keys of 1 MB opens 30 queries of all of
// them on a connection whose streams have a window of 0, and grants each a
// byte a second for 10 s, while the other member reads the project's
// document, one call after another. The goal: that member's p99 under 500 ms.
void BM_SlowReadersAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  OthersCalls others;
  int64_t ended = 0, received = 0;
  for (auto _ : state) {
    const std::string database = cluster->createDatabase();
    FloodedReplica flooded(database);
    const auto tokens = seedLargeProject(database, flooded.replica.port());
    if (tokens.empty()) return state.SkipWithError("the project could not be made");
    test::RawDocuments member(flooded.replica.port(), tokens[1]);
    member.get("projects/p1");
    flooded.start();
    wire::StructuredQuery query;
    internal::encodePath(ResourcePath::parse("projects/p1/translationKeys"), query.mutable_collection());
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    std::thread attacker([&] {
      try {
        test::RawHttp2 slow(flooded.replica.port(), 0, "127.0.0.2");
        const auto streams = slow.call(30, "/platform.docdb.wire.DocumentService/RunQuery", query.SerializeAsString(),
                                       tokens[0]);
        for (int second = 0; second < 10; ++second) {
          slow.grant(streams, 1);
          slow.read(1'000);
        }
        for (uint32_t s : streams) {
          ended += slow.streamEnded(s) ? 1 : 0;
          received += slow.received(s);
        }
      } catch (const std::exception&) {
      }
      attacking = false;
    });
    callWhile(
        attacking, others,
        [&] { return member.get("projects/p1", nullptr, std::chrono::seconds(10)).ok(); },
        [&] { flooded.sample(); });
    attacker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return state.SkipWithError("the replica passed its cap of threads");
    if (!member.get("projects/p1", nullptr, std::chrono::seconds(10)).ok())
      return state.SkipWithError("the replica stopped answering");
    flooded.finish(state, seconds);
  }
  state.counters["streams_refused_or_ended"] = double(ended);
  state.counters["bytes_read"] = double(received);
  others.count(state);
}

// One call of a member on a connection of its own, as a program starting
// makes (a channel of its own, a deadline of 5 s): whether it was answered.
bool callOnNewConnection(int port, const std::string& token, const std::string& path,
                         const std::string& caPem = tavrine::server::test::TestTls::get().certificate) {
  auto stubs = stubsFor(port, 1, caPem);
  grpc::ClientContext ctx;
  ctx.AddMetadata("authorization", "Bearer " + token);
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
  wire::GetRequest req;
  internal::encodePath(ResourcePath::parse(path), req.mutable_path());
  wire::GetResponse resp;
  const grpc::Status st = stubs[0]->GetDocument(&ctx, req, &resp);
  return st.ok() || st.error_code() == grpc::StatusCode::PERMISSION_DENIED;
}

// Twenty new connections a second at most, between the member's calls: its
// address has its own budget of them, which the member is not to spend itself.
struct Paced {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  void wait() {
    last += std::chrono::milliseconds(50);
    std::this_thread::sleep_until(last);
    last = std::max(last, std::chrono::steady_clock::now());
  }
};

// The member's new connections: the share answered, against its goal of 99%.
void countConnections(benchmark::State& state, const OthersCalls& others) {
  const double calls = double(others.ms.size());
  state.counters["connections_ok_pct"] = calls > 0 ? 100 * (calls - others.failed) / calls : 0;
  state.counters["connections_goal_pct"] = 99;
}

// Skips the row for `why`; false, for an iteration to return.
bool skipRow(benchmark::State& state, const char* why) {
  state.SkipWithError(why);
  return false;
}

// A row whose member calls on a new connection each time: each of its
// iterations is `iteration(cluster, member)` (false: it skipped the row),
// then the member's counters are set. False where the row was skipped.
template <class Iteration>
bool rowAgainstNewConnections(benchmark::State& state, Iteration iteration) {
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return skipRow(state, test::PgCluster::unavailableReason().c_str());
  OthersCalls member;
  for (auto _ : state)
    if (!iteration(*cluster, member)) return false;
  member.count(state);
  countConnections(state, member);
  return true;
}

// 200 connections from 20 addresses, each holding a unary call open whose
// request never ends (HEADERS without END_STREAM, no message), connecting
// again and opening another once the replica closes it, for 12 s, on a
// replica whose "requestTimeoutMs" and "sessionIdleTimeoutMs" are 3 s,
// while another member calls on a new connection each time. The goal: the
// member's p99 under 500 ms and 99% of its connections answered.
void BM_HalfOpenCallsAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAddresses = 20, kEach = 10;
  std::atomic<int64_t> calls{0}, closed{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& others) {
    FloodedReplica flooded(cluster.createDatabase(), ", \"requestTimeoutMs\": 3000, \"sessionIdleTimeoutMs\": 3000");
    const int port = flooded.replica.port();
    platform::identity::RemoteIdentityService ids(test::settingsFor({port}));
    const std::string token = ids.signInAnonymously().idToken;
    callOnNewConnection(port, token, "notes/n1");
    flooded.start();
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> attackers;
    for (int a = 0; a < kAddresses; ++a)
      attackers.emplace_back([&, source = "127.0.0." + std::to_string(2 + a)] {
        std::vector<std::unique_ptr<test::RawHttp2>> held(kEach);
        while (attacking) {
          for (auto& c : held) {
            if (c && !c->ended(0)) continue;
            if (c) ++closed;
            c.reset();
            try {
              c = std::make_unique<test::RawHttp2>(port, source);
              if (c->openStreams(1, kGetDocument) == 1) ++calls;
            } catch (const std::exception&) {
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
    std::thread clock([&] {
      std::this_thread::sleep_for(std::chrono::seconds(12));
      attacking = false;
    });
    Paced paced;
    callWhile(attacking, others, [&] { return callOnNewConnection(port, token, "notes/n1"); },
              [&] {
                flooded.sample();
                paced.wait();
              });
    clock.join();
    for (auto& t : attackers) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return skipRow(state, "the replica passed its cap of threads");
    if (!callOnNewConnection(port, token, "notes/n1")) return skipRow(state, "the replica stopped answering");
    flooded.finish(state, seconds);
    return true;
  });
  if (!ran) return;
  state.counters["half_open_calls"] = double(calls);
  state.counters["connections_closed"] = double(closed);
}

// 100 readers of one member's project of 40 keys of 128 kB (5 connections
// on each of 20 addresses, streams of a window of 0), each granting its
// query's answer of 5 MB 1 kB a second and asking again once it is ended or
// refused, for 12 s, on a replica whose "answerWindowMs" is 3 s (its rate
// the default, 64 kB a second) and whose bound per account is out of the
// way (the bound in all, 512 MiB, is the one they meet), while the other
// member reads the project's document on a new connection each time. The
// goal: that member's p99 under 500 ms and 99% of its connections
// answered; `member_query_after`: the member's own query of the project is
// answered once the flood is over.
void BM_SlowReadersAtAKilobyteAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAddresses = 20, kEach = 5;
  std::atomic<int64_t> queries{0}, ended{0}, received{0};
  double queryAfter = 0;
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& others) {
    const std::string database = cluster.createDatabase();
    FloodedReplica flooded(database, ", \"answerWindowMs\": 3000, \"maxAnswerBytesWaiting\": 1073741824");
    const int port = flooded.replica.port();
    const auto tokens = seedLargeProject(database, port, 128 << 10);
    if (tokens.empty()) return skipRow(state, "the project could not be made");
    callOnNewConnection(port, tokens[1], "projects/p1");
    flooded.start();
    wire::StructuredQuery query;
    internal::encodePath(ResourcePath::parse("projects/p1/translationKeys"), query.mutable_collection());
    const std::string request = query.SerializeAsString();
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> readers;
    for (int a = 0; a < kAddresses; ++a)
      readers.emplace_back([&, source = "127.0.0." + std::to_string(2 + a)] {
        struct Reader {
          std::unique_ptr<test::RawHttp2> connection;
          std::vector<uint32_t> streams;
        };
        std::vector<Reader> mine(kEach);
        while (attacking) {
          for (auto& r : mine) {
            try {
              if (!r.connection || r.connection->ended(0)) r.connection = std::make_unique<test::RawHttp2>(port, 0, source);
              if (r.streams.empty() || r.connection->streamEnded(r.streams[0])) {
                if (!r.streams.empty()) {
                  ++ended;
                  received += r.connection->received(r.streams[0]);
                }
                r.streams = r.connection->call(1, "/platform.docdb.wire.DocumentService/RunQuery", request, tokens[0]);
                ++queries;
              } else {
                r.connection->grant(r.streams, 1024);
              }
            } catch (const std::exception&) {
              r.connection.reset();
              r.streams.clear();
            }
          }
          for (int i = 0; i < 10 && attacking; ++i)
            for (auto& r : mine)
              if (r.connection) r.connection->read(20);
        }
      });
    Paced paced;
    callWhile(
        attacking, others, [&] { return callOnNewConnection(port, tokens[1], "projects/p1"); },
        [&] {
          flooded.sample();
          paced.wait();
          if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(12)) attacking = false;
        });
    for (auto& t : readers) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return skipRow(state, "the replica passed its cap of threads");
    {
      auto stubs = stubsFor(port, 1);
      grpc::ClientContext ctx;
      ctx.AddMetadata("authorization", "Bearer " + tokens[1]);
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      wire::QueryResponse answer;
      queryAfter = stubs[0]->RunQuery(&ctx, query, &answer).ok() ? 1 : 0;
    }
    flooded.finish(state, seconds);
    return true;
  });
  if (!ran) return;
  state.counters["queries"] = double(queries);
  state.counters["answers_ended"] = double(ended);
  state.counters["bytes_read"] = double(received);
  state.counters["member_query_after"] = queryAfter;
}

// The backend of a replica of its own process (its default limits) under
// one of two floods from 20 loopback addresses, for 10 s: 1,000
// connections sending a member's valid head and then its body a byte a
// second, each connecting again when it is closed (0); or 300 sending
// bodies of 8 MB with a wrong API key as fast as they can, one after
// another (1). Meanwhile another member from an address of its own calls
// an endpoint with a body, a new connection each call (an answer under 500
// is success). The goal: that member's p99 under 500 ms.
void BM_BackendBodiesAgainstOthersCalls(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  auto* cluster = test::PgCluster::shared();
  if (!cluster) return state.SkipWithError(test::PgCluster::unavailableReason().c_str());
  const bool wrongKey = state.range(0) == 1;
  const int attackers = wrongKey ? 300 : 1'000;
  // Writes to a connection the backend closed fail with EPIPE, not the signal.
  ::signal(SIGPIPE, SIG_IGN);
  OthersCalls others;
  std::atomic<int64_t> connections{0}, answered{0};
  for (auto _ : state) {
    const auto dir = tavrine::test::makeTempDir("bench-backend-bodies");
    std::ofstream(dir / "backend.json") << "{}";
    std::filesystem::permissions(dir / "backend.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const int backendPort = test::freePort();
    FloodedReplica flooded(cluster->createDatabase(), ", \"backend\": {\"listen\": \"127.0.0.1:" +
                                                          std::to_string(backendPort) + "\", \"settingsFile\": \"" +
                                                          (dir / "backend.json").string() + "\"}");
    for (int i = 0; i < 200; ++i) {
      int fd = connectFrom("127.0.0.1", backendPort);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    platform::identity::RemoteIdentityService ids(test::settingsFor({flooded.replica.port()}));
    const std::string attackerToken = ids.signInAnonymously().idToken, memberToken = ids.signInAnonymously().idToken;
    SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
    const std::string memberRequest = "POST /api/batch_translate/v1 HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                                      memberToken + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    auto call = [&] {
      const int status = backendCall(tls, backendPort, memberRequest);
      return status > 0 && status < 500;
    };
    call();
    flooded.start();
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    const auto over = [&] { return std::chrono::steady_clock::now() - start >= std::chrono::seconds(10); };
    std::vector<std::thread> floods;
    if (!wrongKey) {
      const std::string head = "POST /api/batch_translate/v1 HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                               attackerToken + "\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{";
      // 1,000 connections on 10 threads, a byte a second on each; one closed connects again.
      for (int t = 0; t < 10; ++t)
        floods.emplace_back([&, t, head] {
          std::vector<std::pair<SSL*, int>> open(size_t(attackers / 10), {nullptr, -1});
          while (!over()) {
            const auto round = std::chrono::steady_clock::now();
            for (size_t i = 0; i < open.size() && !over(); ++i) {
              auto& [ssl, fd] = open[i];
              if (ssl && SSL_write(ssl, " ", 1) > 0) continue;
              if (ssl) {
                SSL_free(ssl);
                ::close(fd);
              }
              ssl = tlsFrom(tls, "127.0.0." + std::to_string(2 + (t * 100 + int(i)) % 20), backendPort, head, &fd);
              if (ssl) ++connections;
            }
            std::this_thread::sleep_until(round + std::chrono::seconds(1));
          }
          for (auto& [ssl, fd] : open)
            if (ssl) {
              SSL_free(ssl);
              ::close(fd);
            }
        });
    } else {
      const std::string body(8 << 20, 'k');
      const std::string head = "POST /api/v1/projects/p1/keys/import?format=json HTTP/1.1\r\nHost: localhost\r\n"
                               "Authorization: Bearer AAAAAAAAAAAAAAAAAAAA.wrong\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n";
      // 300 senders on 30 threads: each connects, sends its head and its
      // body whole, reads the answer, and starts again.
      for (int t = 0; t < 30; ++t)
        floods.emplace_back([&, t, head, body] {
          while (!over()) {
            for (int i = 0; i < attackers / 30 && !over(); ++i) {
              int fd = -1;
              SSL* ssl = tlsFrom(tls, "127.0.0." + std::to_string(2 + (t * 10 + i) % 20), backendPort, head, &fd);
              if (!ssl) continue;
              ++connections;
              bool failed = false;
              for (size_t sent = 0; sent < body.size() && !failed; sent += 1 << 20)
                failed = SSL_write(ssl, body.data() + sent, 1 << 20) <= 0;
              char answer[512];
              if (SSL_read(ssl, answer, sizeof answer) > 0) ++answered;
              SSL_free(ssl);
              ::close(fd);
            }
          }
        });
    }
    std::thread clock([&] {
      while (!over()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      attacking = false;
    });
    callWhile(attacking, others, call, [&] { flooded.sample(); });
    clock.join();
    for (auto& f : floods) f.join();
    const bool answering = call();
    SSL_CTX_free(tls);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return state.SkipWithError("the replica passed its cap of threads");
    if (!answering) return state.SkipWithError("the backend stopped answering");
    flooded.finish(state, seconds);
  }
  state.counters["attacker_connections"] = double(connections);
  if (wrongKey) state.counters["wrong_key_answers"] = double(answered);
  others.count(state);
}

std::string getRequestOf(const std::string& path) {
  wire::GetRequest get;
  internal::encodePath(ResourcePath::parse(path), get.mutable_path());
  return get.SerializeAsString();
}

// The member's `call`s, one each `every`, while `attacking` holds; then the
// flood's `clock` and `attackers` joined, and its time (from `start`) and
// the replica's use counted. False (the row skipped) where the replica
// passed its cap of threads or stopped answering.
template <class Call>
bool memberThroughFlood(benchmark::State& state, FloodedReplica& flooded, OthersCalls& member,
                        const std::atomic<bool>& attacking, Call call, std::thread& clock,
                        std::vector<std::thread>& attackers, std::chrono::steady_clock::time_point start,
                        std::chrono::milliseconds every = std::chrono::milliseconds(200)) {
  auto next = std::chrono::steady_clock::now();
  callWhile(attacking, member, call, [&] {
    flooded.sample();
    next += every;
    std::this_thread::sleep_until(next);
  });
  clock.join();
  for (auto& t : attackers) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  if (flooded.overCap) return skipRow(state, "the replica passed its cap of threads");
  if (!okOf(call())) return skipRow(state, "the replica stopped answering");
  flooded.finish(state, seconds);
  return true;
}

// The member's calls on new connections, one each `every` (less each
// call's time), made by a process of its own in a session of its own,
// from its start until the bench stops reading: on a busy machine the
// flood's clients, many threads of this process, would take the cores its
// calls need, which on a member's own machine they do not.
class MemberCalls {
 public:
  MemberCalls(int port, const std::string& token, std::chrono::milliseconds every)
      : child_(::popen((std::filesystem::read_symlink("/proc/self/exe").string() + " --member-calls " +
                        std::to_string(port) + " " + tavrine::server::test::TestTls::get().certificateFile + " " +
                        token + " " + std::to_string(every.count()))
                           .c_str(),
                       "r")) {}
  ~MemberCalls() {
    if (child_) ::pclose(child_);  // its next line has no reader: it ends
  }
  MemberCalls(const MemberCalls&) = delete;
  MemberCalls& operator=(const MemberCalls&) = delete;
  // The next call's outcome and time (failed once the process is gone).
  Timed next() {
    Timed t;
    char line[128] = {};
    char outcome[16] = {};
    if (child_ && std::fgets(line, sizeof line, child_) && std::sscanf(line, "%15s %lf", outcome, &t.ms) == 2)
      t.ok = std::string(outcome) == "ok";
    return t;
  }

 private:
  FILE* child_;
};

// The child's side of MemberCalls: prints "ok <ms>" or "failed <ms>" a call.
int memberCallsMain(int port, const std::string& caFile, const std::string& token, int everyMs) {
  ::setsid();
  const std::string ca = childSettings(port, caFile).caCertificatePem;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    const auto began = std::chrono::steady_clock::now();
    const bool ok = callOnNewConnection(port, token, "notes/n1", ca);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // SIGPIPE is ignored here as in the bench: a write with no reader fails.
    if (std::printf("%s %.3f\n", ok ? "ok" : "failed", ms) < 0 || std::fflush(stdout) != 0) return 0;
    next = std::max(next + std::chrono::milliseconds(everyMs), std::chrono::steady_clock::now());
    std::this_thread::sleep_until(next);
  }
}

// One flood of a replica of its own, capped, in `database`: a member of an
// organisation calls on a new connection five times a second from a
// process of its own (well under what its address may: a program connects
// now and then) while `addresses`
// attackers, a thread each from 127.0.0.2 on, run `attack(port, source,
// attacking)`; the flood ends once `lasts()` returns. False (the row
// skipped) where the replica passed its cap of threads or stopped answering.
template <class Attack, class Lasts>
bool floodAgainstNewConnections(benchmark::State& state, const std::string& database, OthersCalls& member,
                                int addresses, Attack attack, Lasts lasts) {
  using namespace tavrine::server;
  FloodedReplica flooded(database);
  const int port = flooded.replica.port();
  const auto grant = memberOn(flooded, database);
  flooded.start();
  std::atomic<bool> attacking{true};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> attackers;
  for (int i = 0; i < addresses; ++i)
    attackers.emplace_back([&, source = "127.0.0." + std::to_string(2 + i)] { attack(port, source, attacking); });
  std::thread clock([&] {
    lasts();
    attacking = false;
  });
  MemberCalls calls(port, grant.idToken, std::chrono::milliseconds(200));
  // The member's process paces its calls itself.
  return memberThroughFlood(
      state, flooded, member, attacking, [&] { return calls.next(); }, clock, attackers, start,
      std::chrono::milliseconds(0));
}

// One anonymous account's 5,200 connections to the replica from 20
// addresses (260 each, under "maxConnectionsPerAddress"), 180 a second
// (under "newConnectionsPerSecond"), each making one call with its token and
// then leaving a call half-open, held 10 s once all are made; a member of
// an organisation connects anew meanwhile. Against one replica: the bench
// runs one (two would each get the same flood).
void BM_OneAccountsConnectionsAgainstNewConnections(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAddresses = 20, kEach = 260;
  std::atomic<int64_t> opened{0}, refused{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& member) {
    std::string guest;
    std::mutex signingIn;
    std::atomic<int> holding{0};
    return floodAgainstNewConnections(
        state, cluster.createDatabase(), member, kAddresses,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          {
            std::lock_guard lock(signingIn);
            if (guest.empty())
              guest = platform::identity::RemoteIdentityService(test::settingsFor({port})).signInAnonymously().idToken;
          }
          const std::string request = getRequestOf("notes/n1");
          std::vector<std::unique_ptr<test::RawHttp2>> held;
          const auto began = std::chrono::steady_clock::now();
          for (int n = 0; n < kEach && attacking; ++n) {
            std::this_thread::sleep_until(began + std::chrono::milliseconds(1000 * n / 9));  // 9 a second
            try {
              auto c = std::make_unique<test::RawHttp2>(port, source);
              const auto streams = c->call(1, kGetDocument, request, guest);
              for (int i = 0; i < 20 && !streams.empty() && !c->streamEnded(streams[0]); ++i) c->read(50);
              c->openStreams(1, kGetDocument);
              held.push_back(std::move(c));
              ++opened;
            } catch (const std::exception&) {
              ++refused;
            }
          }
          ++holding;
          while (attacking) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        [&] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (holding < kAddresses && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          std::this_thread::sleep_for(std::chrono::seconds(10));
        });
  });
  if (!ran) return;
  state.counters["attacker_connections"] = double(opened);
  state.counters["attacker_refused"] = double(refused);
}

// 3,900 TCP connects a second from 100 addresses (39 each, under their own
// "newConnectionsPerSecondPerAddress"), each closed at once, for 10 s, while
// a member of an organisation connects anew.
void BM_ConnectFloodAgainstNewConnections(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAddresses = 100, kEachPerSecond = 39;
  std::atomic<int64_t> connects{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& member) {
    return floodAgainstNewConnections(
        state, cluster.createDatabase(), member, kAddresses,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          const auto began = std::chrono::steady_clock::now();
          for (int64_t n = 0; attacking; ++n) {
            std::this_thread::sleep_until(began + std::chrono::microseconds(1'000'000 * n / kEachPerSecond));
            if (const int fd = connectFrom(source, port); fd >= 0) ::close(fd);
            ++connects;
          }
        },
        [] { std::this_thread::sleep_for(std::chrono::seconds(10)); });
  });
  if (!ran) return;
  state.counters["attacker_connects"] = double(connects);
}

// Clients resetting streams and connecting again when closed, for 15 s:
// 20 from 20 addresses, each resetting 90 streams a second (within its own
// "streamResetsPerSecond" and its address's budget; 1,800 a second
// together, over "streamResetsPerSecondInAll") (0), or 200 from 200
// addresses, each as fast as it can (1); meanwhile a member's connection
// cancels 10 calls a second (`member_resetting_closed`: how often it was
// closed) and a member of an organisation connects anew.
void BM_ResetClientsAgainstNewConnections(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  const bool flat = state.range(0) == 1;
  const int kAddresses = flat ? 200 : 20;
  std::atomic<int64_t> pairs{0}, closed{0}, memberClosed{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& member) {
    return floodAgainstNewConnections(
        state, cluster.createDatabase(), member, kAddresses + 1,
        [&](int port, const std::string& source, const std::atomic<bool>& attacking) {
          // The last thread is the member's, from an address of its own.
          const bool isMember = source == "127.0.0." + std::to_string(2 + kAddresses);
          const int64_t each = isMember ? 1 : flat ? 1'000'000 : 9;
          while (attacking) {
            try {
              test::RawHttp2 client(port, source);
              while (attacking && !client.ended(0)) {
                pairs += client.resetFlood(each, kGetDocument);
                if (!flat || isMember) std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
              if (client.ended(0)) ++(isMember ? memberClosed : closed);
            } catch (const std::exception&) {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
          }
        },
        [] { std::this_thread::sleep_for(std::chrono::seconds(15)); });
  });
  if (!ran) return;
  state.counters["pairs"] = double(pairs);
  state.counters["attackers_closed"] = double(closed);
  state.counters["member_resetting_closed"] = double(memberClosed);
}

// One call of a member on a connection of its own from `source`, answered
// (its stream ended) within 5 s.
bool callOnNewConnectionFrom(int port, const std::string& token, const std::string& source) {
  try {
    tavrine::server::test::RawHttp2 connection(port, source);
    const auto streams = connection.call(1, kGetDocument, getRequestOf("notes/n1"), token);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!streams.empty() && !connection.streamEnded(streams[0]) && !connection.sawGoaway() &&
           std::chrono::steady_clock::now() < until)
      connection.read(2);
    return !streams.empty() && connection.streamEnded(streams[0]);
  } catch (const std::exception&) {
    return false;
  }
}

// How often the member's program starts: each start is two new connections
// (its sign-in's and its reads'), well under a tenth of its address's
// budget, as a program starts now and then.
constexpr auto kProgramStarts = std::chrono::milliseconds(500);

// A member's program starting: a process of its own (so no TLS ticket of
// any earlier connection), which signs in through the client library
// (which tries the server again for up to 5 s, with a backoff from 100 ms
// to 2 s, before it says the server cannot be reached) and then reads a
// document on a channel of its own; its time from before the sign-in.
Timed startingProgram(int port, const std::string& email, const std::string& password) {
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --starting-program " +
                              std::to_string(port) + " " + tavrine::server::test::TestTls::get().certificateFile +
                              " " + email + " '" + password + "'";
  Timed t;
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return t;
  char line[128] = {};
  if (std::fgets(line, sizeof line, child)) {
    char outcome[16] = {};
    if (std::sscanf(line, "%15s %lf", outcome, &t.ms) == 2) t.ok = std::string(outcome) == "ok";
  }
  ::pclose(child);
  return t;
}

// The child's side of startingProgram: prints "ok <ms>" or "failed <ms>".
int startingProgramMain(int port, const std::string& caFile, const std::string& email, const std::string& password) {
  // A session of its own, as the replica's: the flood's clients (and
  // whatever keeps the machine busy) share the cores of the bench's.
  ::setsid();
  const platform::remote::ServerSettings settings = childSettings(port, caFile);
  const auto began = std::chrono::steady_clock::now();
  bool ok = false;
  try {
    platform::identity::RemoteIdentityService ids(settings);
    const auto grant =
        ids.signInWithCredential(platform::identity::Credential::emailPassword(email, password));
    tavrine::server::test::RawDocuments program(
        platform::remote::makeChannel(settings, [t = grant.idToken] { return std::optional<std::string>(t); }), "");
    const grpc::Status st = program.get("notes/n1", nullptr, std::chrono::seconds(5));
    ok = st.ok() || st.error_code() == grpc::StatusCode::PERMISSION_DENIED;
  } catch (const std::exception&) {
  }
  std::printf("%s %.3f\n", ok ? "ok" : "failed",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  return 0;
}

// A flood that lasts `lasts` from `start`, while the member
// ("member@example.org") starts its program through it (memberThroughFlood).
bool programStartsThroughFlood(benchmark::State& state, FloodedReplica& flooded, OthersCalls& member,
                               std::atomic<bool>& attacking, std::vector<std::thread>& attackers,
                               std::chrono::steady_clock::time_point start, std::chrono::seconds lasts) {
  std::thread clock([&] {
    std::this_thread::sleep_for(lasts);
    attacking = false;
  });
  const int port = flooded.replica.port();
  return memberThroughFlood(
      state, flooded, member, attacking, [&] { return startingProgram(port, "member@example.org", "correct horse 1"); },
      clock, attackers, start, kProgramStarts);
}

// A row of a flood against a member's program starting: each iteration a
// capped replica of its own (`settings` and `everyAddress` as
// FloodedReplica's), the member made there, and `threads` attackers, each
// running `attack(port, thread, attacking)` for `lasts` while the program
// starts (programStartsThroughFlood). False where the row was skipped.
template <class Attack>
bool programStartsRow(benchmark::State& state, int threads, std::chrono::seconds lasts, Attack attack,
                      const std::string& settings = {}, bool everyAddress = false) {
  return rowAgainstNewConnections(state, [&](tavrine::server::test::PgCluster& cluster, OthersCalls& member) {
    const std::string database = cluster.createDatabase();
    FloodedReplica flooded(database, settings, everyAddress);
    const int port = flooded.replica.port();
    memberOn(flooded, database);
    flooded.start();
    std::atomic<bool> attacking{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> attackers;
    for (int t = 0; t < threads; ++t) attackers.emplace_back([&, t] { attack(port, t, attacking); });
    return programStartsThroughFlood(state, flooded, member, attacking, attackers, start, lasts);
  });
}

// Why an IPv6 row cannot run here.
constexpr const char* kIpv6Loopback =
    "2001::/16 does not reach this machine's loopback: run the bench where it does, as root "
    "`unshare -n sh -c 'ip link set lo up && ip -6 route add local 2001::/16 dev lo && server_bench ...'`";
// Why a row of networks beyond 127/8 cannot run here.
constexpr const char* kOtherNetworks =
    "2001::/16, 2400::/8, 10.0.0.0/8 or 64.0.0.0/2 does not reach this machine's loopback: run the bench where they "
    "do, as root `unshare -n sh -c 'ip link set lo up && ip -6 route add local 2001::/16 dev lo && ip -6 route add "
    "local 2400::/8 dev lo && ip route add local 10.0.0.0/8 dev lo && ip route add local 64.0.0.0/2 dev lo && "
    "server_bench ...'`";

// 5,000 strangers, each one TLS connection from an address of its own
// (0: IPv4 addresses of 127.1.0.0/16; 1: an address in each of 5,000 /64s
// of 2001:db8:5::/48, to a replica listening on "[::]"), opened at 100 a
// second (under "newConnectionsPerSecond"), each sending a call without a
// sign-in at once and then every 50 s (so none is idle), and connecting
// again once the replica closes it, for 70 s, while a member's program
// starts from 127.0.0.1 (no ticket: a process of its own), signs in and
// reads, twice a second. The replica's "maxConnections" is 2,500: closed at
// "signInDeadlineMs" (30 s), strangers at this pace hold some 3,000 at
// once, and the port is full from their 25th second on. The goal: 99 of
// 100 starts, p99 under 500 ms.
void BM_StrangersOfOneConnectionEachAgainstAStartingProgram(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kStrangers = 5'000, kThreads = 50;
  const bool v6 = state.range(0) == 1;
  const auto sourceOf = [v6](int i) {
    if (!v6) return "127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
    char text[40];
    std::snprintf(text, sizeof text, "2001:db8:5:%x::1", unsigned(i));
    return std::string(text);
  };
  if (v6 && !reachesLoopback(sourceOf(0))) return state.SkipWithError(kIpv6Loopback);
  std::atomic<int64_t> opened{0}, refused{0};
  const auto attack = [&](int port, int t, const std::atomic<bool>& attacking) {
    const std::string request = getRequestOf("notes/n1");
    struct Held {
      std::string source;
      std::unique_ptr<test::RawHttp2> connection;
      std::chrono::steady_clock::time_point called;
    };
    std::vector<Held> held;
    for (int i = t; i < kStrangers; i += kThreads) held.push_back({sourceOf(i), nullptr, {}});
    const auto began = std::chrono::steady_clock::now();
    for (size_t n = 0; attacking; n = (n + 1) % held.size()) {
      Held& h = held[n];
      const auto now = std::chrono::steady_clock::now();
      if (h.connection && !h.connection->ended(0)) {
        if (now - h.called > std::chrono::seconds(50)) {
          h.connection->call(1, kGetDocument, request);
          h.called = now;
        }
        if (n == held.size() - 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      // Each thread opens two a second: 100 a second in all.
      std::this_thread::sleep_until(std::max(now, began + std::chrono::milliseconds(500 * int64_t(opened / kThreads))));
      try {
        h.connection = std::make_unique<test::RawHttp2>(port, h.source);
        h.connection->call(1, kGetDocument, request);
        h.called = std::chrono::steady_clock::now();
        ++opened;
      } catch (const std::exception&) {
        h.connection.reset();
        ++refused;
      }
    }
  };
  const bool ran = programStartsRow(state, kThreads, std::chrono::seconds(70), attack, ", \"maxConnections\": 2500", v6);
  if (!ran) return;
  state.counters["attacker_connections"] = double(opened);
  state.counters["attacker_refused"] = double(refused);
}

// 700 accounts made over the wire, each a member of an organisation of its
// own making, from 100 addresses, each holding 8 connections of one replica
// (5,600 tried, "maxConnections" 5,000), each connection having carried one
// call and then idle; held 10 s once all are made, while another member of
// an organisation connects anew five times a second, from an address of its
// own (the accounts are made from 127.0.0.1, the bench's sign-ups' address).
void BM_SelfMadeMembersAgainstNewConnections(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAccounts = 700, kEach = 8, kAddresses = 100;
  std::atomic<int64_t> opened{0}, refused{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& member) {
    const std::string database = cluster.createDatabase();
    FloodedReplica flooded(database, ", \"newAccountsPerHourPerAddress\": 1000000, \"newAccountsPerHourInAll\": 1000000"
                                     ", \"newConnectionsPerSecond\": 100000");
    const int port = flooded.replica.port();
    const auto grant = memberOn(flooded, database, "o-member");
    flooded.start();
    std::atomic<bool> attacking{true};
    std::atomic<int> holding{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> attackers;
    for (int a = 0; a < kAddresses; ++a)
      attackers.emplace_back([&, a] {
        const std::string source = "127.0.2." + std::to_string(2 + a);
        std::vector<std::unique_ptr<test::RawHttp2>> held;
        const std::string request = getRequestOf("notes/n1");
        for (int i = a; i < kAccounts && attacking; i += kAddresses) {
          std::string token;
          try {
            const auto made = platform::identity::RemoteIdentityService(test::settingsFor({port})).signInAnonymously();
            test::makeMember(database, made.account.uid, "o" + std::to_string(i));
            token = made.idToken;
          } catch (const std::exception&) {
            refused += kEach;
            continue;
          }
          for (int n = 0; n < kEach && attacking; ++n) {
            try {
              auto c = std::make_unique<test::RawHttp2>(port, source);
              const auto streams = c->call(1, kGetDocument, request, token);
              for (int r = 0; r < 20 && !streams.empty() && !c->streamEnded(streams[0]); ++r) c->read(50);
              held.push_back(std::move(c));
              ++opened;
            } catch (const std::exception&) {
              ++refused;
            }
          }
        }
        ++holding;
        while (attacking) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      });
    std::thread clock([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (holding < kAddresses && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::this_thread::sleep_for(std::chrono::seconds(10));
      attacking = false;
    });
    return memberThroughFlood(
        state, flooded, member, attacking, [&] { return callOnNewConnectionFrom(port, grant.idToken, "127.0.1.1"); },
        clock,
        attackers, start);
  });
  if (!ran) return;
  state.counters["attacker_connections"] = double(opened);
  state.counters["attacker_refused"] = double(refused);
}

// `state.range(0)` addresses (from 127.0.3.2 on), each making a
// connection `state.range(1)` times a second (under a tenth of its own
// "newConnectionsPerSecondPerAddress"; together over
// "newConnectionsPerSecond"), never resetting, each closed a moment after
// its TLS handshake (`state.range(2)` 1), or at once, TCP only (0), for
// 30 s, while a member's program starts (no ticket: a process of its own),
// signs in and reads, twice a second.
void BM_QuietAddressesAgainstNewConnections(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  const int addresses = int(state.range(0)), perSecond = int(state.range(1));
  const bool tls = state.range(2) == 1;
  constexpr int kThreads = 100;
  std::atomic<int64_t> connections{0}, refused{0};
  const auto attack = [&](int port, int t, const std::atomic<bool>& attacking) {
    // This thread's addresses, each due `perSecond` times a second, spread over the second.
    std::vector<std::string> sources;
    for (int i = t; i < addresses; i += kThreads)
      sources.push_back("127.0." + std::to_string(3 + i / 250) + "." + std::to_string(2 + i % 250));
    const auto began = std::chrono::steady_clock::now();
    const int64_t each = int64_t(sources.size()) * perSecond;
    for (int64_t n = 0; attacking; ++n) {
      std::this_thread::sleep_until(began + std::chrono::microseconds(1'000'000 * n / std::max<int64_t>(1, each)));
      const std::string& source = sources[size_t(n) % sources.size()];
      if (!tls) {
        if (const int fd = connectFrom(source, port); fd >= 0) ::close(fd);
        ++connections;
        continue;
      }
      try {
        test::RawHttp2 c(port, source);
        ++connections;
      } catch (const std::exception&) {
        ++refused;
      }
    }
  };
  const bool ran = programStartsRow(state, kThreads, std::chrono::seconds(30), attack);
  if (!ran) return;
  state.counters["attacker_connections"] = double(connections);
  state.counters["attacker_refused"] = double(refused);
}

// A TLS client's first message (its ClientHello, offering "h2"), as a
// program's would be.
std::string clientHello() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, in, out);
  static const unsigned char kAlpn[] = {2, 'h', '2'};
  SSL_set_alpn_protos(ssl, kAlpn, sizeof kAlpn);
  SSL_set_tlsext_host_name(ssl, "localhost");
  SSL_connect(ssl);  // waits for the server's answer: its first message is written
  std::string hello;
  char buffer[4096];
  for (int n; (n = BIO_read(out, buffer, sizeof buffer)) > 0;) hello.append(buffer, size_t(n));
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  return hello;
}

// 4,000 connections from 1,000 addresses (4 each, from 127.2.0.1 on), each
// trickling a TLS first message a byte at a time: the flood sends 1,000
// bytes a second in all, a byte on each connection every 4 s, and a
// connection the replica closed (at its "handshakeTimeoutMs", or refused)
// is made again at its next turn, for 30 s, while a member's program
// starts (no ticket: a process of its own), signs in and reads, twice a
// second. The goal: 99 of 100 starts, p99 under 500 ms.
void BM_TrickledFirstMessagesAgainstAStartingProgram(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  constexpr int kAddresses = 1'000, kEach = 4, kThreads = 20, kPerSecond = 1'000;
  const std::string hello = clientHello();
  std::atomic<int64_t> connects{0}, failedConnects{0}, bytes{0}, closed{0};
  const auto attack = [&](int port, int t, const std::atomic<bool>& attacking) {
    struct Slot {
      std::string source;
      int fd = -1;
      size_t sent = 0;
    };
    std::vector<Slot> slots;
    for (int a = t; a < kAddresses; a += kThreads)
      for (int c = 0; c < kEach; ++c)
        slots.push_back({"127.2." + std::to_string(a / 250) + "." + std::to_string(1 + a % 250)});
    const auto began = std::chrono::steady_clock::now();
    const int64_t each = kPerSecond / kThreads;
    for (int64_t n = 0; attacking; ++n) {
      std::this_thread::sleep_until(began + std::chrono::microseconds(1'000'000 * n / each));
      Slot& slot = slots[size_t(n) % slots.size()];
      if (slot.fd >= 0) {
        // Anything from the server (an alert) or its end closes this one.
        char peek;
        const ssize_t got = ::recv(slot.fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || slot.sent >= hello.size()) {
          ::close(slot.fd);
          slot.fd = -1;
          ++closed;
        }
      }
      if (slot.fd < 0) {
        slot.fd = connectFrom(slot.source, port);
        slot.sent = 0;
        if (slot.fd < 0) {
          ++failedConnects;
          continue;
        }
        ++connects;
      }
      if (::send(slot.fd, hello.data() + slot.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
        ++slot.sent;
        ++bytes;
      }
    }
    for (Slot& slot : slots)
      if (slot.fd >= 0) ::close(slot.fd);
  };
  const bool ran = programStartsRow(state, kThreads, std::chrono::seconds(30), attack);
  if (!ran) return;
  state.counters["attacker_connects"] = double(connects);
  state.counters["attacker_connects_failed"] = double(failedConnects);
  state.counters["attacker_bytes"] = double(bytes);
  state.counters["attacker_closed"] = double(closed);
}

// One identity call on a connection of its own from `source`: whether it
// was answered with a message (a refusal has none) within 5 s.
bool identityCallFrom(int port, const std::string& source, const platform::remote::wire::IdentityRequest& request) {
  try {
    tavrine::server::test::RawHttp2 connection(port, source);
    const auto streams =
        connection.call(1, "/platform.remote.wire.IdentityService/Call", request.SerializeAsString());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!streams.empty() && !connection.streamEnded(streams[0]) && !connection.sawGoaway() &&
           std::chrono::steady_clock::now() < until)
      connection.read(2);
    return !streams.empty() && connection.streamEnded(streams[0]) && connection.received(streams[0]) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Sign-ups on a capped replica listening on "[::]", with the default
// budgets (60 an hour per network, 600 in all, twice as many at once): one
// IPv6 /32 (2001:db8::/32) rotating its /48s, and their /64s (0), one IPv4
// /8 (10.0.0.0/8) rotating its /16s (1), or one IPv6 /24 (2001:d00::/24)
// rotating its /32s (2), on 4 threads, each sign-up (anonymous) on a
// connection of its own, while 100 newcomers from networks of their own
// (an IPv4 /16 of 127/8, or beside a rotating /8 or /24 a /8 of
// 64.0.0.0/2; an IPv6 /16 of 2400::/8) sign up one after another with an
// address and a password, each on a new connection (no ticket). The goal:
// 99 of the 100 made, p99 under 500 ms.
void BM_SignUpsRotatingNetworksAgainstANewcomer(benchmark::State& state) {
  const RowDeadline deadline(__func__);
  using namespace tavrine::server;
  const bool v4 = state.range(0) == 1, v24 = state.range(0) == 2;
  if (!reachesLoopback("2001:db8:1:1::1") || !reachesLoopback("2400::7") || !reachesLoopback("2463::7") ||
      (v4 && !reachesLoopback("10.1.0.1")) || ((v4 || v24) && !reachesLoopback("64.0.0.7")))
    return state.SkipWithError(kOtherNetworks);
  std::atomic<int64_t> rotatorMade{0}, rotatorRefused{0};
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& newcomers) {
    FloodedReplica flooded(cluster.createDatabase(), {}, true);
    const int port = flooded.replica.port();
    flooded.start();
    std::atomic<bool> rotating{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> rotators;
    for (int t = 0; t < 4; ++t)
      rotators.emplace_back([&, t] {
        platform::remote::wire::IdentityRequest anonymous;
        anonymous.set_operation("signInAnonymously");
        for (int round = 0; rotating; ++round)
          for (int network = t; network < 40 && rotating; network += 4)
            for (int i = 0; i < 120 && rotating; ++i) {
              char source[48];
              const unsigned n = unsigned((round * 40 + network) * 120 + i);
              if (v4) std::snprintf(source, sizeof source, "10.%u.0.%u", n % 256, 1 + (n / 256) % 250);
              else if (v24) std::snprintf(source, sizeof source, "2001:%x::%x", 0xd00 + n % 256, 1 + n / 256);
              else std::snprintf(source, sizeof source, "2001:db8:%x:%x::1", unsigned(network), unsigned(round * 120 + i));
              if (identityCallFrom(port, source, anonymous))
                ++rotatorMade;
              else
                ++rotatorRefused;
            }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::atomic<bool> signingUp{true};
    std::thread clock([&] {
      while (signingUp) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      rotating = false;
    });
    int made = 0;
    const bool ran = memberThroughFlood(
        state, flooded, newcomers, signingUp,
        [&] {
          const int i = made++;
          if (i == 99) signingUp = false;
          platform::remote::wire::IdentityRequest signUp;
          signUp.set_operation("createAccount");
          signUp.add_args("newcomer" + std::to_string(i) + "@example.org");
          signUp.add_args("correct horse " + std::to_string(i));
          // (From /8s of their own beside a /8 or /24 rotating: a /8 is a
          // width of its own; and from IPv6 /16s of their own, another.)
          const std::string v4Source =
              v4 || v24 ? std::to_string(64 + i / 2) + ".0.0.7" : "127." + std::to_string(11 + i) + ".0.7";
          char v6Source[16];
          std::snprintf(v6Source, sizeof v6Source, "24%02x::7", unsigned(i));
          return identityCallFrom(port, i % 2 ? v4Source : std::string(v6Source), signUp);
        },
        clock, rotators, start, std::chrono::milliseconds(20));
    return ran;
  });
  if (!ran) return;
  state.counters["rotator_made"] = double(rotatorMade);
  state.counters["rotator_refused"] = double(rotatorRefused);
}

// Where the holders of a full port come from: IPv4 addresses of one /16;
// an IPv6 /48 each of one /32; an address of each of 5,000 /16s (of
// 64.0.0.0/2).
std::string holderSource(int kind, int i) {
  char text[48];
  if (kind == 2) std::snprintf(text, sizeof text, "2001:db8:%x::1", unsigned(i));
  else if (kind == 3) std::snprintf(text, sizeof text, "%d.%d.0.1", 64 + i / 256, i % 256);
  else std::snprintf(text, sizeof text, "127.1.%d.%d", i / 250, 1 + i % 250);
  return text;
}

// 5,000 accounts, made straight in the database, fill a replica's port
// ("maxConnections" 5,000) with one connection each, each connection
// carrying a signed-in call at once and then every 50 s, and connecting
// again once the replica closes it: anonymous accounts from one /16 (0),
// accounts each the owner of an organisation of its own from one /16 (1),
// anonymous accounts from one IPv6 /32 (2), and from 5,000 /16s (3). Once
// the port is full, a member of an organisation another account made
// calls on a new connection five times a second, 100 times, and then a
// program of that member starts (a process of its own) and signs in. The
// goal: 99 of the member's 100 connections, p99 under 500 ms, and the
// program signed in.
void BM_SignedInAccountsFillingThePortAgainstAMember(benchmark::State& state) {
  const RowDeadline deadline(__func__, std::chrono::minutes(15));
  using namespace tavrine::server;
  constexpr int kAccounts = 5'000, kThreads = 50;
  const int kind = int(state.range(0));
  if (!reachesLoopback(holderSource(kind, 0)) || !reachesLoopback(holderSource(kind, kAccounts - 1)))
    return state.SkipWithError(kOtherNetworks);
  std::atomic<int64_t> opened{0}, refused{0};
  bool started = false;
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls& member) {
    const std::string database = cluster.createDatabase();
    FloodedReplica flooded(database, ", \"newConnectionsPerSecond\": 100000", kind == 2);
    const int port = flooded.replica.port();
    const auto grant = memberOn(flooded, database, "o-team");
    std::vector<std::string> tokens(kAccounts);
    {
      // The accounts straight in the database, as the replicas' identity
      // service keeps them (passwords hashed at the least cost: the row is
      // not about sign-ups), their tokens signed with the replicas' key.
      platform::identity::EmbeddedIdentityOptions options;
      options.folder = tavrine::test::makeTempDir("identity");
      options.store = std::make_shared<PgIdentityStore>(std::make_shared<PgPool>(database, 16));
      std::ifstream keyFile(tavrine::test::dataDir() / "signing-key", std::ios::binary);
      options.signingKey = std::string(std::istreambuf_iterator<char>(keyFile), {});
      options.hashCost = platform::identity::PasswordHashCost::minimum();
      platform::identity::EmbeddedIdentityService maker(std::move(options));
      test::makeMember(database, maker.signInAnonymously().account.uid, "o-team");  // who invited the member
      std::vector<std::thread> makers;
      for (int t = 0; t < 16; ++t)
        makers.emplace_back([&, t] {
          for (int i = t; i < kAccounts; i += 16) {
            if (kind == 1) {
              const auto made = maker.createAccount("h" + std::to_string(i) + "@example.org", "correct horse 2");
              test::makeMember(database, made.account.uid, "o-" + made.account.uid);
              tokens[size_t(i)] = made.idToken;
            } else {
              tokens[size_t(i)] = maker.signInAnonymously().idToken;
            }
          }
        });
      for (auto& t : makers) t.join();
    }
    flooded.start();
    std::atomic<bool> attacking{true};
    std::atomic<int> filled{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> holders;
    for (int t = 0; t < kThreads; ++t)
      holders.emplace_back([&, t] {
        const std::string request = getRequestOf("notes/n1");
        struct Held {
          int account;
          std::unique_ptr<test::RawHttp2> connection;
          std::chrono::steady_clock::time_point called;
        };
        std::vector<Held> held;
        for (int i = t; i < kAccounts; i += kThreads) held.push_back({i, nullptr, {}});
        bool counted = false;
        for (size_t n = 0; attacking; n = (n + 1) % held.size()) {
          Held& h = held[n];
          const auto now = std::chrono::steady_clock::now();
          if (n == 0 && !counted && std::all_of(held.begin(), held.end(), [](const Held& x) { return x.connection != nullptr; })) {
            counted = true;
            ++filled;
          }
          if (h.connection && !h.connection->ended(0)) {
            if (now - h.called > std::chrono::seconds(50)) {
              h.connection->call(1, kGetDocument, request, tokens[size_t(h.account)]);
              h.called = now;
            }
            if (n == held.size() - 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
          }
          try {
            h.connection = std::make_unique<test::RawHttp2>(port, holderSource(kind, h.account));
            h.connection->call(1, kGetDocument, request, tokens[size_t(h.account)]);
            h.called = std::chrono::steady_clock::now();
            ++opened;
          } catch (const std::exception&) {
            h.connection.reset();
            ++refused;
          }
        }
      });
    std::thread clock([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
      while (filled < kThreads && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::this_thread::sleep_for(std::chrono::seconds(3));
      attacking = false;
    });
    // The member calls once the port is full.
    while (filled < kThreads && std::chrono::steady_clock::now() - start < std::chrono::seconds(180))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> calling{true};
    callWhile(calling, member, [&] { return callOnNewConnectionFrom(port, grant.idToken, "127.0.9.9"); }, [&] {
      flooded.sample();
      if (member.ms.size() >= 100) calling = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    started = startingProgram(port, "member@example.org", "correct horse 1").ok;
    attacking = false;
    clock.join();
    for (auto& h : holders) h.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return skipRow(state, "the replica passed its cap of threads");
    flooded.finish(state, seconds);
    return true;
  });
  if (!ran) return;
  state.counters["holder_connections"] = double(opened);
  state.counters["holder_refused"] = double(refused);
  state.counters["program_signed_in"] = started ? 1 : 0;
}

// Where the holder `i` of `holders` in organisations of fifty comes from:
// an IPv4 /16 of its own of 127/8 (up to 240 of them), else an IPv6 /32 of
// its own of 2001::/16.
std::string organisationHolderSource(int holders, int i) {
  if (holders <= 240) return "127." + std::to_string(10 + i) + ".0.1";
  char text[48];
  std::snprintf(text, sizeof text, "2001:%x::1", unsigned(0x1000 + i));
  return text;
}

// `holders` accounts in organisations of fifty (each a member beside 49
// others), made now straight in the database, fill a replica's port
// ("maxConnections" as many) with one connection each from a network of
// its own, carrying a signed-in call at once and then every 50 s, and
// connecting again 1 s after the replica closes it. A team of five the
// server saw two days ago, of an organisation made then, works from one
// address (127.0.0.1), each member's program (the project's own client) on
// connections of its own: once each has read the project (their start,
// `team_start_ms`), the owner writes one key a second, 60 times (10 in the
// smoke), the four others listen to the keys, and all five read the
// project's document from the server once a second. The goal: every change
// delivered to every member within 5 s, 99 % of the reads served, their
// p99 under 500 ms.
void BM_TeamFromOneAddressAgainstOrganisationsOfFifty(benchmark::State& state) {
  const RowDeadline deadline(__func__, std::chrono::minutes(15));
  using namespace tavrine::server;
  const int holders = int(state.range(0));
  constexpr int kThreads = 50, kTeam = 5;
  const int writes = bench::smoke() ? 10 : 60;
  const bool v6 = holders > 240;
  if (v6 && (!reachesLoopback(organisationHolderSource(holders, 0)) ||
             !reachesLoopback(organisationHolderSource(holders, holders - 1))))
    return state.SkipWithError(kIpv6Loopback);
  std::atomic<int64_t> opened{0}, refused{0};
  OthersCalls reads;
  std::vector<double> lags;
  int64_t changes = 0, lateOrLost = 0;
  double teamStartMs = 0;
  const bool ran = rowAgainstNewConnections(state, [&](test::PgCluster& cluster, OthersCalls&) {
    const std::string database = cluster.createDatabase();
    FloodedReplica flooded(database,
                           ", \"maxConnections\": " + std::to_string(holders) + ", \"newConnectionsPerSecond\": 100000",
                           v6);
    const int port = flooded.replica.port();
    std::vector<std::string> tokens(size_t(holders + kTeam));
    std::vector<std::string> uids(tokens.size());
    {
      // The accounts straight in the database, as the replicas' identity
      // service keeps them (passwords hashed at the least cost), their
      // tokens signed with the replicas' key.
      platform::identity::EmbeddedIdentityOptions options;
      options.folder = tavrine::test::makeTempDir("identity");
      options.store = std::make_shared<PgIdentityStore>(std::make_shared<PgPool>(database, 16));
      std::ifstream keyFile(tavrine::test::dataDir() / "signing-key", std::ios::binary);
      options.signingKey = std::string(std::istreambuf_iterator<char>(keyFile), {});
      options.hashCost = platform::identity::PasswordHashCost::minimum();
      platform::identity::EmbeddedIdentityService maker(std::move(options));
      std::vector<std::thread> makers;
      for (int t = 0; t < 16; ++t)
        makers.emplace_back([&, t] {
          for (size_t i = size_t(t); i < tokens.size(); i += 16) {
            const auto made = maker.createAccount("a" + std::to_string(i) + "@example.org", "correct horse 2");
            tokens[i] = made.idToken;
            uids[i] = made.account.uid;
          }
        });
      for (auto& t : makers) t.join();
      // The organisations of fifty, and the team's (the last five) with its project.
      DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<OpenRules>());
      Caller seeding;
      seeding.service = true;
      for (size_t first = 0; first < tokens.size();) {
        const bool team = first == size_t(holders);
        const size_t end = team ? tokens.size() : std::min<size_t>(first + 50, size_t(holders));
        const std::string org = team ? "o-team" : "o-h" + std::to_string(first / 50);
        std::vector<internal::Write> writes;
        auto set = [&](const std::string& path, Map fields) {
          internal::Write w;
          w.path = ResourcePath::parse(path);
          w.fields = std::move(fields);
          writes.push_back(std::move(w));
        };
        set("organizations/" + org, {{"id", org}});
        if (team) set("projects/p-team", {{"id", "p-team"}, {"organizationId", org}});
        for (size_t i = first; i < end; ++i) {
          const std::string user = "u" + std::to_string(i), membership = "m" + std::to_string(i);
          set("users/" + user, {{"id", user}, {"firebaseUserId", uids[i]}});
          set("membership/" + membership, {{"id", membership}, {"userId", user}, {"orgId", org},
                                           {"projectId", team ? "p-team" : ""}, {"role", kDeveloper},
                                           {"invitationStatus", 76}});
        }
        if (!storage.commit(seeding, internal::encodeCommitRecord("seed-" + org, 1, writes)).ok())
          return skipRow(state, "the organisations could not be made");
        first = end;
      }
      // The team as the server saw it two days ago.
      PgConnection c(database);
      for (size_t i = size_t(holders); i < tokens.size(); ++i)
        c.exec("INSERT INTO account_history (account, first_seen) VALUES ($1, now() - interval '2 days') "
               "ON CONFLICT (account) DO UPDATE SET first_seen = excluded.first_seen",
               {PgParam::bytes(uids[i])});
      c.exec("UPDATE documents SET made = now() - interval '2 days' WHERE path = 'organizations/o-team'::bytea");
      // Its statistics as a database that grew to this has them: planned
      // without, a membership's query scans for a second, not milliseconds.
      c.exec("ANALYZE");
    }
    flooded.start();
    std::atomic<bool> holding{true};
    std::atomic<int> filled{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        const std::string request = getRequestOf("notes/n1");
        struct Held {
          int account;
          std::unique_ptr<test::RawHttp2> connection;
          std::chrono::steady_clock::time_point called, closed;
        };
        std::vector<Held> held;
        for (int i = t; i < holders; i += kThreads) held.push_back({i, nullptr, {}, {}});
        if (held.empty()) return ++filled, void();
        bool counted = false;
        for (size_t n = 0; holding; n = (n + 1) % held.size()) {
          Held& h = held[n];
          const auto now = std::chrono::steady_clock::now();
          if (n == 0 && !counted && std::all_of(held.begin(), held.end(), [](const Held& x) { return x.connection != nullptr; })) {
            counted = true;
            ++filled;
          }
          if (n == held.size() - 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (h.connection && !h.connection->ended(0)) {
            if (now - h.called > std::chrono::seconds(50)) {
              h.connection->call(1, kGetDocument, request, tokens[size_t(h.account)]);
              h.called = now;
            }
            continue;
          }
          // Back 1 s after a close.
          if (h.connection) {
            h.connection.reset();
            h.closed = now;
          }
          if (now - h.closed < std::chrono::seconds(1)) continue;
          try {
            h.connection = std::make_unique<test::RawHttp2>(port, organisationHolderSource(holders, h.account));
            h.connection->call(1, kGetDocument, request, tokens[size_t(h.account)]);
            h.called = std::chrono::steady_clock::now();
            ++opened;
          } catch (const std::exception&) {
            h.connection.reset();
            h.closed = std::chrono::steady_clock::now();
            ++refused;
          }
        }
      });
    while (filled < kThreads && std::chrono::steady_clock::now() - start < std::chrono::seconds(180))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (filled < kThreads) {
      holding = false;
      for (auto& t : threads) t.join();
      return skipRow(state, "the holders did not fill the port");
    }
    // The team, from 127.0.0.1.
    const auto settings = test::settingsFor({port});
    std::vector<std::shared_ptr<Database>> team;
    for (int m = 0; m < kTeam; ++m)
      team.push_back(test::openMember(settings, [token = tokens[size_t(holders + m)]] { return token; }));
    std::mutex mu;
    std::vector<std::chrono::steady_clock::time_point> written(static_cast<size_t>(writes));
    std::vector<std::map<int, std::chrono::steady_clock::time_point>> seen(kTeam);
    std::vector<ListenerRegistration> listeners;
    for (int m = 1; m < kTeam; ++m)
      listeners.push_back(team[size_t(m)]->collection("projects/p-team/translationKeys")
                              .addSnapshotListener([&, m](const QuerySnapshot& s, const Status&) {
                                const auto now = std::chrono::steady_clock::now();
                                std::lock_guard lock(mu);
                                for (const auto& d : s.documents)
                                  seen[size_t(m)].emplace(std::stoi(d.documentID().substr(1)), now);
                              }));
    // Each program's first read (its connections made on the full port) is
    // its start, told apart: the row's reads are those of programs at work.
    const auto starting = std::chrono::steady_clock::now();
    for (int m = 0; m < kTeam; ++m) {
      auto done = std::make_shared<std::promise<void>>();
      team[size_t(m)]->document("projects/p-team").getDocument(Source::Server, [done](const DocumentSnapshot&, const Status&) {
        done->set_value();
      });
      done->get_future().wait_for(std::chrono::seconds(30));
    }
    teamStartMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - starting).count();
    std::atomic<bool> reading{true};
    std::vector<std::thread> readers;
    for (int m = 0; m < kTeam; ++m)
      readers.emplace_back([&, m] {
        for (auto next = std::chrono::steady_clock::now(); reading; next += std::chrono::seconds(1)) {
          std::this_thread::sleep_until(next);
          auto done = std::make_shared<std::promise<bool>>();
          const auto began = std::chrono::steady_clock::now();
          team[size_t(m)]->document("projects/p-team").getDocument(Source::Server, [done](const DocumentSnapshot& d, const Status& st) {
            done->set_value(st.ok() && d.exists());
          });
          auto answer = done->get_future();
          const bool ok = answer.wait_for(std::chrono::seconds(15)) == std::future_status::ready && answer.get();
          std::lock_guard lock(mu);
          reads.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
          if (!ok) ++reads.failed;
        }
      });
    for (int w = 0; w < writes; ++w) {
      {
        std::lock_guard lock(mu);
        written[size_t(w)] = std::chrono::steady_clock::now();
      }
      team[0]->document("projects/p-team/translationKeys/k" + std::to_string(w)).setData({{"basePhrase", "Key " + std::to_string(w)}});
      flooded.sample();
      std::this_thread::sleep_until(written[size_t(w)] + std::chrono::seconds(1));
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    reading = false;
    for (auto& r : readers) r.join();
    for (auto& l : listeners) l.remove();
    {
      std::lock_guard lock(mu);
      for (int m = 1; m < kTeam; ++m)
        for (int w = 0; w < writes; ++w) {
          ++changes;
          const auto it = seen[size_t(m)].find(w);
          const double lag = it == seen[size_t(m)].end()
                                 ? 1e9
                                 : std::chrono::duration<double, std::milli>(it->second - written[size_t(w)]).count();
          lags.push_back(std::min(lag, 1e9));
          if (lag > 5'000) ++lateOrLost;
        }
    }
    for (auto& db : team) db->close();
    holding = false;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (flooded.overCap) return skipRow(state, "the replica passed its cap of threads");
    flooded.finish(state, seconds);
    return true;
  });
  if (!ran) return;
  reads.count(state);
  countConnections(state, reads);
  state.counters["reads_ok_pct"] = state.counters["connections_ok_pct"];
  state.counters["reads_goal_pct"] = 99;
  state.counters.erase("connections_ok_pct");
  state.counters.erase("connections_goal_pct");
  std::sort(lags.begin(), lags.end());
  state.counters["changes"] = double(changes);
  state.counters["changes_over_5s_or_lost"] = double(lateOrLost);
  state.counters["delivery_p99_ms"] = lags.empty() ? 0.0 : lags[size_t(0.99 * double(lags.size() - 1))];
  state.counters["holder_connections"] = double(opened);
  state.counters["holder_refused"] = double(refused);
  state.counters["team_start_ms"] = teamStartMs;
}

}  // namespace

BENCHMARK(BM_OneAccountsConnectionsAgainstNewConnections)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_SelfMadeMembersAgainstNewConnections)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_TeamFromOneAddressAgainstOrganisationsOfFifty)->Arg(200)->Arg(5'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_SignedInAccountsFillingThePortAgainstAMember)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_StrangersOfOneConnectionEachAgainstAStartingProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_TrickledFirstMessagesAgainstAStartingProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_QuietAddressesAgainstNewConnections)
    ->Args({200, 9, 1})
    ->Args({2'000, 1, 1})
    ->Args({200, 9, 0})
    ->Args({2'000, 1, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_SignUpsRotatingNetworksAgainstANewcomer)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_ConnectFloodAgainstNewConnections)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_ResetClientsAgainstNewConnections)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_SlowReadersAgainstOthersCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_SlowReadersAtAKilobyteAgainstOthersCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_HalfOpenCallsAgainstOthersCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_BackendBodiesAgainstOthersCalls)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_ResetFloodAgainstOthersCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_IdleSessionsAgainstOthersCalls)->Args({1, 7'000})->Args({0, 10'000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_HalfSentFramesAgainstOthersCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_BackendAttackAgainstOthersCalls)->Args({1, 500})->Args({0, 10'000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_TenThousandIdleWatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_OneChangeToThousandWatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));
BENCHMARK(BM_SingleWritesSeenBySecondMember)->Arg(0)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
// Five runs of a second or so each: the median row is the one to read.
BENCHMARK(BM_TenBatchesAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1))->Repetitions(bench::times(5));
BENCHMARK(BM_AccountStandingAmongManyAccounts)->Args({50'000, 10'000})->Args({100'000, 20'000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_TeamLoadAgainstDirectInserts)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_TeamLoadWithDelayedDatabase)->Args({200, 50, 0})->Args({200, 50, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
BENCHMARK(BM_FiftyClientsEmbedded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(2));
BENCHMARK(BM_FiftyClientsTeamServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(2));

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--member-calls")
    return memberCallsMain(std::atoi(argv[2]), argv[3], argv[4], std::atoi(argv[5]));
  if (argc == 6 && std::string(argv[1]) == "--starting-program")
    return startingProgramMain(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
  if (argc == 8 && std::string(argv[1]) == "--team-members")
    return teamMembersMain(std::atoi(argv[2]), argv[3], std::string(argv[4]).starts_with("writers"),
                           std::string(argv[4]) == "writers-one-at-a-time", argv[5], argv[6], std::atoll(argv[7]));
  tavrine::test::setUpTestEnvironment();
  // A peer that hangs up ends a write with EPIPE, not this process and its replicas.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
