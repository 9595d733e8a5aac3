// Where a sign-in's time goes before Home shows, part by part: the password
// check as the embedded identity service makes it (Argon2id at the cost it
// hashes with), and the keyring's round trip for the session the client
// keeps (the desktop's Secret Service where one is reachable; run it under
// scripts/run-tests' session for a private one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/identity/Account.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/KeychainImpl.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One sign-in with e-mail and password at the service's own cost.
void BM_SignInPasswordCheck(benchmark::State& state) {
  namespace identity = platform::identity;
  const auto folder = std::filesystem::temp_directory_path() / ("signin_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::vector<double> times;
  {
    identity::EmbeddedIdentityOptions options;
    options.folder = folder;
    identity::EmbeddedIdentityService service(options);
    service.createAccount("member@example.com", "a long enough password");
    identity::Credential credential;
    credential.email = "member@example.com";
    credential.password = "a long enough password";
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(service.signInWithCredential(credential));
      times.push_back(msSince(start));
      state.SetIterationTime(times.back() / 1000);
    }
  }
  std::filesystem::remove_all(folder);
  state.counters["password_check_ms"] = median(times);
}
BENCHMARK(BM_SignInPasswordCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The session's item stored and read back, as a sign-in and the next start do.
void BM_SignInKeyringRoundTrip(benchmark::State& state) {
  platform::prefs::KeychainImpl keychain;
  const std::string key = "signin-bench-" + std::to_string(::getpid());
  const std::string item(1500, 's');
  std::vector<double> stores, reads;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    keychain.store(key, item);
    stores.push_back(msSince(start));
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(keychain.read(key));
    reads.push_back(msSince(start));
    state.SetIterationTime((stores.back() + reads.back()) / 1000);
  }
  keychain.remove(key);
  state.counters["store_ms"] = median(stores);
  state.counters["read_ms"] = median(reads);
  // 0: no Secret Service was reachable and the item stayed in memory.
  state.counters["persistent"] = keychain.isPersistent() ? 1 : 0;
}
BENCHMARK(BM_SignInKeyringRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
