// tavrine-start: what the desktop entry runs, with the address of a link the
// user opened (an e-mailed tavrine://... link holding a one-time code). It
// takes the address out of its own command line, which every local user
// reads, before anything else; hands it to the Tavrine that runs on the data
// folder over that one's socket, or else starts Tavrine and hands it over a
// pipe; and ends at once, without waiting for Tavrine. So the address is in
// no command line but this one's for its first moments, never in Tavrine's.
// Started without an address it becomes Tavrine.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tavrine/starter/ProgramAddresses.h"
#include "platform/fs/Folders.h"

extern char** environ;

namespace {

void say(const std::string& text) { std::fprintf(stderr, "tavrine-start: %s\n", text.c_str()); }

// The program beside this one (links to this one followed).
std::string programBeside() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, std::size_t(n));
  return path.substr(0, path.rfind('/') + 1) + "Tavrine";
}

// A running program answers once it has read every line before "raise".
constexpr int kAnswerWithinMs = 5000;

enum class HandOver { handed, nobodyListens, unanswered };

HandOver handToTheRunningOne(const std::string& socketPath, const std::string& lines) {
  if (socketPath.empty() || socketPath.size() >= sizeof(sockaddr_un::sun_path)) return HandOver::nobodyListens;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::nobodyListens;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return HandOver::nobodyListens;
  }
  // Nothing is written to another user's listener; the program started
  // instead says that this one is not the user's own.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
      peer.uid != ::geteuid()) {
    ::close(fd);
    return HandOver::nobodyListens;
  }
  const std::string request = lines + "raise\n";
  for (std::size_t at = 0; at < request.size();) {
    const ssize_t n = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return HandOver::nobodyListens;
    }
    at += std::size_t(n);
  }
  std::string answer;
  while (answer.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kAnswerWithinMs);
    if (ready < 0 && errno == EINTR) continue;
    char buffer[64];
    const ssize_t n = ready > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    if (n <= 0) break;
    answer.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return answer.rfind("ok\n", 0) == 0 ? HandOver::handed : HandOver::unanswered;
}

// Starts the program with `args` (the start's own, the addresses taken out)
// and the hand-over lines in a pipe it inherits; does not wait for it.
bool startTheProgram(const std::string& program, int argc, char** argv, const std::string& lines) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  // The lines fit in the pipe (a start is given a few addresses of at most
  // 4 KB); a line that does not fit is not written, nor any after it.
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at) + 1;
    const ssize_t n = ::write(ends[1], lines.data() + at, end - at);
    if (n < 0 && errno == EINTR) continue;
    if (n != ssize_t(end - at)) break;
    at = end;
  }
  ::close(ends[1]);
  if (at < lines.size()) say("too many addresses to hand over: only the first ones were");
  ::fcntl(ends[0], F_SETFD, 0);
  const std::string fd = std::to_string(ends[0]);
  ::setenv(tavrine::kHandOverFdVariable, fd.c_str(), 1);
  std::vector<char*> args{const_cast<char*>(program.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // In a session of its own: it outlives this start and whatever ran it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (error != 0) say("cannot start " + program + ": " + std::strerror(error));
  return error == 0;
}

}  // namespace

int main(int argc, char** argv) {
  tavrine::StartAddresses taken = tavrine::takeProgramAddresses(argc, argv);
  const std::string program = programBeside();
  if (taken.empty()) {
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    say("cannot start " + program + ": " + std::strerror(errno));
    return 127;
  }
  for (const std::size_t length : taken.refused) say("an address was not taken: " + tavrine::whyAddressRefused(length));
  std::string lines = tavrine::handOverLines(taken);
  const std::string socket =
      tavrine::instanceSocketPathFor(platform::fs::dataPath().string(), std::getenv("XDG_RUNTIME_DIR"));
  int status = 0;
  switch (handToTheRunningOne(socket, lines)) {
    case HandOver::handed: break;
    case HandOver::unanswered:
      say("the Tavrine that runs with this data folder did not answer; open the link again once it does");
      status = 1;
      break;
    case HandOver::nobodyListens: status = startTheProgram(program, argc, argv, lines) ? 0 : 1; break;
  }
  // The lines held the address's one-time code.
  std::memset(lines.data(), 0, lines.size());
  for (auto& address : taken.addresses) std::memset(address.data(), 0, address.size());
  return status;
}
