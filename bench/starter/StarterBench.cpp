// The starter the desktop entry runs with a link's address (tavrine-start),
// from its spawn to its end, which is how long the address can be read in
// its command line at most: handing it to a running program over the socket
// in the data folder (the bench answers as the program does), and starting
// the program beside it (here /bin/true in its place, which the starter does
// not wait for).
//
// `ratio` = median ms / 5 ms, `goal` 1.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kLink = "tavrine://identity/action?mode=verifyEmail&oobCode=bench-code-0123456789";

// A folder of the bench's own, taken away at its end.
struct Folder {
  fs::path path;
  Folder() {
    std::string made = (fs::temp_directory_path() / "tavrine-starter-bench-XXXXXX").string();
    if (::mkdtemp(made.data())) path = made;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Spawns `starter` with the link and waits for its end: milliseconds, -1 on failure.
double runOnce(const fs::path& starter) {
  std::string program = starter.string(), link = kLink;
  char* argv[] = {program.data(), link.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& times) {
  state.counters["starter_ms"] = median(times);
  state.counters["ratio"] = median(times) / 5.0;
  state.counters["goal"] = 1.0;
}

// The address handed to a running program: the bench listens where the
// program does (the data folder's instance.socket) and answers each start.
void BM_StarterHandsTheAddressToTheRunningProgram(benchmark::State& state) {
  Folder data;
  ::setenv("TAVRINE_DATA_DIR", data.path.c_str(), 1);
  const std::string path = (data.path / "instance.socket").string();
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
  if (path.size() >= sizeof address.sun_path ||
      ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 8) != 0) {
    state.SkipWithError("cannot listen where the program does");
    return;
  }
  std::atomic<bool> done{false};
  std::thread answering([&] {
    while (!done) {
      const int peer = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      std::string got;
      char buffer[8192];
      for (ssize_t n; got.find("raise\n") == std::string::npos && (n = ::read(peer, buffer, sizeof buffer)) > 0;)
        got.append(buffer, std::size_t(n));
      [[maybe_unused]] const ssize_t answered = ::write(peer, "ok\n", 3);
      ::close(peer);
    }
  });
  std::vector<double> times;
  for (auto _ : state) {
    const double ms = runOnce(TAVRINE_STARTER);
    if (ms < 0) {
      state.SkipWithError("the starter did not hand the address over");
      break;
    }
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  done = true;
  // Ends the wait in accept.
  ::shutdown(server, SHUT_RDWR);
  answering.join();
  ::close(server);
  report(state, times);
}
BENCHMARK(BM_StarterHandsTheAddressToTheRunningProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::times(200));

// No program runs: the starter starts the one beside it with the address in
// a pipe, and ends without waiting for it.
void BM_StarterStartsTheProgram(benchmark::State& state) {
  Folder data, beside;
  ::setenv("TAVRINE_DATA_DIR", data.path.c_str(), 1);
  const fs::path starter = beside.path / "tavrine-start";
  std::error_code ec;
  fs::copy_file(TAVRINE_STARTER, starter, ec);
  if (!ec) fs::copy_file("/bin/true", beside.path / "Tavrine", ec);
  if (ec) {
    state.SkipWithError("cannot copy the starter and a stand-in for the program");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const double ms = runOnce(starter);
    if (ms < 0) {
      state.SkipWithError("the starter did not start the program");
      break;
    }
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  report(state, times);
}
BENCHMARK(BM_StarterStartsTheProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::times(200));

}  // namespace

BENCHMARK_MAIN();
