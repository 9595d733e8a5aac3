// 50 members writing at once, each listening to what all of them write: on
// the embedded backend (one process, one store) and on the team server (two
// replicas on loopback over TLS, PostgreSQL behind them), in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

using namespace platform::docdb;

namespace {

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
  auto backend = EmbeddedBackend::open(tavrine::test::makeTempDir("backend"));
  run(state, [&](int) {
    auto db = Database::open(Database::Options{tavrine::test::makeTempDir("client"), backend});
    return db;
  });
}

void BM_FiftyClientsTeamServer(benchmark::State& state) {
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

}  // namespace

BENCHMARK(BM_FiftyClientsEmbedded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FiftyClientsTeamServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  tavrine::test::setUpTestEnvironment();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
