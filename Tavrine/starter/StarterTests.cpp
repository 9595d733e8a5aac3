// The starter the desktop entry runs (tavrine-start), run as the desktop
// runs it: with a running program's socket to hand the address to, or with a
// stand-in for the program beside it, which records what it was started with.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/Folders.h"
#include "testsupport/TestSupport.h"

extern char** environ;

namespace {

const std::string kCode = "one-time-code-7c1e";
const std::string kLink = "identity/action?mode=verifyEmail&oobCode=" + kCode;

// A starter run with `args`, its output (both streams) in a pipe.
struct Started {
  pid_t pid = -1;
  int out = -1;
  Started(const std::filesystem::path& starter, const std::vector<std::string>& args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> storage{starter.string()};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid, starter.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
  }
  ~Started() {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::close(out);
  }
  // Its exit status and what it said, once it ended (a program it started
  // holds the pipe on, so it is read only as far as it is filled).
  std::pair<int, std::string> end() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    std::string said;
    char buffer[512];
    for (pollfd p{out, POLLIN, 0}; ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);) {
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, std::size_t(n));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
  }
};

// Whether `fd` becomes readable within half a minute.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 30000) == 1;
}

// The starter hands the address to the program that runs on the data folder
// over its socket, as one line, its scheme in lower case (a refused one as
// its length), then asks it to come forward, and ends once it answered;
// while it waits, its command line holds no address.
TEST(Starter, HandsTheAddressToTheRunningProgramAndEndsOnceItAnswered) {
  const struct {
    const char* name;
    std::string address;
    std::string lines;  // what the running program is handed
  } rows[] = {
      {"a link", "tavrine://" + kLink, "open tavrine://" + kLink + "\nraise\n"},
      {"in upper case", "TAVRINE://" + kLink, "open tavrine://" + kLink + "\nraise\n"},
      {"too long", "Tavrine://" + kLink + std::string(5000, 'x'), "refused " + std::to_string(10 + kLink.size() + 5000) + "\nraise\n"},
  };
  const std::string path = (platform::fs::dataPath() / "instance.socket").string();
  ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path)) << path;
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(server, 4), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Started starter(TAVRINE_STARTER, {row.address});
    ASSERT_TRUE(readable(server));
    const int peer = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    std::string got;
    while (got.find("raise\n") == std::string::npos && readable(peer)) {
      char buffer[8192];
      const ssize_t n = ::read(peer, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, std::size_t(n));
    }
    EXPECT_EQ(got, row.lines);
    const std::string commandLine = tavrine::test::readFile("/proc/" + std::to_string(starter.pid) + "/cmdline");
    EXPECT_EQ(commandLine.find(kCode), std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.find("://"), std::string::npos) << commandLine;
    ASSERT_EQ(::write(peer, "ok\n", 3), 3);
    const auto [status, said] = starter.end();
    ::close(peer);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find(kCode), std::string::npos) << said;
    if (std::string(row.name) == "too long") {
      EXPECT_NE(said.find("Tavrine opens none longer than 4,096"), std::string::npos) << said;
    }
  }
  ::close(server);
  ::unlink(path.c_str());
}

// With no program running, the starter starts the one beside it (here a
// stand-in that records what it got) in a session of its own and ends
// without waiting for it; the program has the addresses from a pipe, never
// among its arguments, which are the start's others. Without an address the
// starter becomes the program.
TEST(Starter, StartsTheProgramWithTheAddressesOverAPipeNeverInItsArguments) {
  const auto folder = tavrine::test::makeTempDir("starter");
  const auto starter = folder / "tavrine-start";
  std::filesystem::copy_file(TAVRINE_STARTER, starter);
  // It waits for "go" (the starter has ended by then), then records its
  // process, session, arguments and what the pipe held.
  tavrine::test::writeFile(folder / "Tavrine",
                           "#!/bin/sh\n"
                           "at=$(dirname \"$0\")\n"
                           "i=0; while [ ! -e \"$at/go\" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
                           ": > \"$at/args.tmp\"; for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$at/args.tmp\"; done\n"
                           "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > \"$at/process.tmp\"\n"
                           "if [ -n \"$TAVRINE_HAND_OVER_FD\" ]; then eval \"cat <&$TAVRINE_HAND_OVER_FD\"; else echo none; fi"
                           " > \"$at/handed.tmp\"\n"
                           "for f in args process handed; do mv \"$at/$f.tmp\" \"$at/$f\"; done\n");
  ::chmod((folder / "Tavrine").c_str(), 0755);
  const std::size_t tooLong = 10 + kLink.size() + 5000;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string programArgs, handed;
  } rows[] = {
      {"a link", {"--quit-after", "tavrine://" + kLink, "5"}, "--quit-after\n5\n", "open tavrine://" + kLink + "\n"},
      {"in mixed case", {"TaVrInE://" + kLink}, "", "open tavrine://" + kLink + "\n"},
      {"too long", {"tavrine://" + kLink + std::string(5000, 'x')}, "", "refused " + std::to_string(tooLong) + "\n"},
      {"none", {"--quit-after", "5"}, "--quit-after\n5\n", "none\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* f : {"go", "args", "process", "handed"}) std::filesystem::remove(folder / f);
    const bool becomes = std::string(row.name) == "none";
    if (becomes) tavrine::test::writeFile(folder / "go", "");
    Started started(starter, row.args);
    const pid_t pid = started.pid;
    const auto [status, said] = started.end();
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find(kCode), std::string::npos) << said;
    tavrine::test::writeFile(folder / "go", "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(folder / "handed") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(folder / "handed"));
    EXPECT_EQ(tavrine::test::readFile(folder / "args"), row.programArgs);
    EXPECT_EQ(tavrine::test::readFile(folder / "handed"), row.handed);
    const std::string process = tavrine::test::readFile(folder / "process");
    const pid_t program = pid_t(std::stol(process));
    const pid_t session = pid_t(std::stol(process.substr(process.find(' ') + 1)));
    if (becomes) {
      EXPECT_EQ(program, pid) << "the starter did not become the program";
    } else {
      EXPECT_NE(program, pid);
      EXPECT_EQ(session, program) << "the program is not in a session of its own";
    }
  }
}

}  // namespace
