// The program's start, warm, to its first painted window: the program runs
// with `--quit-after 0 --screenshot FILE.bmp` on the offscreen platform over
// a data folder of its own (a first run, not timed, makes it), and the time
// is taken when the image of the shown window is written (inotify). Beside
// it, from the same run, a bare Qt Widgets window doing the same.
//
// BM_StartToFirstWindow: `ratio` = first_window_ms / 300 ms, `goal` 1.

#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both times count in milliseconds from just before the spawn. -1 means the event was never seen,
// so callers test for a negative value before using one.
struct Run {
  double firstWindowMs = -1;
  double exitMs = -1;
};

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the program until it ends; the first time is when `image` in `dir`
// is closed after writing.
Run runOnce(const std::vector<std::string>& argv, const fs::path& home, const fs::path& dir, const std::string& image) {
  // Both fields start at -1, so each early return below reports a failed run without further work.
  Run run;
  fs::remove(dir / image);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return run;
  // The watch is set before the program is spawned, so the closing of the image cannot come too
  // early to be seen. The directory has to exist by now, which BM_StartToFirstWindow sees to.
  inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    static const char* const replaced[] = {"HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=",
                                           "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
    // A prefix match that includes the equals sign drops exactly these variables: HOME= does not
    // take HOMEPAGE= with it. DISPLAY and WAYLAND_DISPLAY are dropped and not set again, while the
    // others get new values below.
    if (std::none_of(std::begin(replaced), std::end(replaced),
                     [&](const char* name) { return entry.rfind(name, 0) == 0; }))
      env.push_back(entry);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  // The pointers lead into the strings of env, so env must not grow or change from here until the
  // spawn. The list ends with a null pointer, as posix_spawn requires; args and argp follow the
  // same pattern.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  // argp[0] is used as a path as it stands, without a search through PATH.
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(watch);
    return run;
  }
  std::array<char, 4096> buffer{};
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A non-zero exit code or death by a signal leaves -1, even when the window's image was
      // written.
      run.exitMs = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? msBetween(start, Clock::now()) : -1;
      break;
    }
    pollfd p{watch, POLLIN, 0};
    // The wait ends as soon as an event arrives and after 1 ms at the latest, so the window's time
    // is taken promptly while the exit is noticed about once a millisecond.
    if (poll(&p, 1, 1) > 0) {
      const auto n = read(watch, buffer.data(), buffer.size());
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // Only the first matching event counts; a second write of the same image does not move the
        // time.
        if (run.firstWindowMs < 0 && event->len > 0 && image == event->name) run.firstWindowMs = msBetween(start, Clock::now());
        // One read can return several events of different lengths. The len field covers the name
        // with its padding, so header plus len leads to the next event.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // A program that hangs is killed after 60 seconds and then waited for, so no zombie stays
    // behind. exitMs remains -1, which marks the run as failed.
    if (msBetween(start, Clock::now()) > 60'000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
  }
  close(watch);
  return run;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 30, 10, 20, 40
// sorts to 10, 20, 30, 40 and gives 25. No values give -1.
double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const auto mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

int sharedLibraries(const std::string& program) {
  FILE* pipe = popen(("ldd " + program + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  int lines = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    // Counts the resolved libraries and the dynamic loader, whose line may have no arrow. Lines
    // with neither mark are passed over.
    if (std::strstr(line, "=>") || std::strstr(line, "ld-linux")) ++lines;
  }
  pclose(pipe);
  return lines;
}

void BM_StartToFirstWindow(benchmark::State& state) {
  // The process id in the name keeps benchmarks that run at the same time out of each other's data
  // folder.
  const auto home = fs::temp_directory_path() / ("tavrine_startup_bench_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "shots");
  const auto shots = home / "shots";
  const std::vector<std::string> program = {TAVRINE_PROGRAM, "--quit-after", "0", "--screenshot",
                                            (shots / "program.bmp").string()};
  const std::vector<std::string> bare = {BARE_WINDOW_PROGRAM, (shots / "bare.bmp").string()};
  // Warm: the data folder, the font cache and the files in the page cache.
  runOnce(program, home, shots, "program.bmp");
  runOnce(bare, home, shots, "bare.bmp");
  std::vector<double> first, exits, bareFirst;
  for (auto _ : state) {
    const auto ours = runOnce(program, home, shots, "program.bmp");
    if (ours.firstWindowMs < 0 || ours.exitMs < 0) {
      state.SkipWithError("the program did not show its window and end cleanly");
      // Leaving the loop early is allowed here only because SkipWithError was called first.
      break;
    }
    first.push_back(ours.firstWindowMs);
    exits.push_back(ours.exitMs);
    // The library wants seconds. With UseManualTime this is the only time reported, so the bare
    // window's run below does not add to it.
    state.SetIterationTime(ours.firstWindowMs / 1000);
    const auto floor = runOnce(bare, home, shots, "bare.bmp");
    // A failed bare run only loses its own sample; it does not stop the benchmark.
    if (floor.firstWindowMs >= 0) bareFirst.push_back(floor.firstWindowMs);
  }
  fs::remove_all(home);
  state.counters["first_window_ms"] = median(first);
  state.counters["exit_ms"] = median(exits);
  state.counters["bare_qt_window_ms"] = median(bareFirst);
  state.counters["shared_libraries"] = sharedLibraries(TAVRINE_PROGRAM);
  // A median of 240 ms gives 0.8, so anything up to 1 meets the goal.
  state.counters["ratio"] = median(first) / 300.0;
  state.counters["goal"] = 1.0;
}

BENCHMARK(BM_StartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::times(15));

}  // namespace

BENCHMARK_MAIN();
