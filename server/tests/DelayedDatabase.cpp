/*
 * Relays PostgreSQL connections between two Unix sockets, delivering each chunk a fixed time after
 * it was read. The constructor opens the listening socket, rewrites the connection string to point
 * at it and starts the acceptor thread. For each client that thread connects to the real server
 * and starts two reader and writer pairs, one per direction, which share a locked queue. The
 * destructor joins the acceptor before it stops the links, so the list of links needs no lock.
 */
#include "server/tests/DelayedDatabase.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "testsupport/TestSupport.h"

namespace tavrine::server::test {

namespace {
using Clock = std::chrono::steady_clock;

int unixSocket(const std::string& path, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, because the copy below includes the
  // terminating zero.
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    throw std::runtime_error("socket path too long: " + path);
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int done = listen ? ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)
                          : ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (done != 0 || (listen && ::listen(fd, 128) != 0)) {
    // The reason is read before close, which may overwrite errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error((listen ? "bind " : "connect ") + path + ": " + why);
  }
  return fd;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would end the
    // whole test process.
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}
}  // namespace

// One client's connection: each way, a reader that stamps what it reads
// with when it may leave, and a writer that sends it then.
struct DelayedDatabase::Link {
  struct Way {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::pair<Clock::time_point, std::string>> queued;
    bool ended = false;
    std::thread reader, writer;
  };
  int client = -1, server = -1;
  Way up, down;

  void pump(Way& way, int from, int to, std::chrono::milliseconds delay) {
    way.reader = std::thread([&way, from, delay] {
      std::string buffer(64 * 1024, '\0');
      while (true) {
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        std::lock_guard lock(way.mu);
        if (n <= 0) {
          way.ended = true;
          way.cv.notify_all();
          return;
        }
        // The delay is the same for every chunk, so the queue stays in due order and the writer
        // need only look at the front. With 50 ms, chunks read at 0 and 10 ms leave at 50 and 60
        // ms: delays overlap, they do not add up.
        way.queued.emplace_back(Clock::now() + delay, buffer.substr(0, size_t(n)));
        way.cv.notify_all();
      }
    });
    way.writer = std::thread([&way, to] {
      std::unique_lock lock(way.mu);
      while (true) {
        way.cv.wait(lock, [&] { return way.ended || !way.queued.empty(); });
        // Reached with an empty queue only after the reader ended, so chunks still queued at end
        // of stream are sent first, each when due.
        if (way.queued.empty()) break;
        const auto due = way.queued.front().first;
        if (Clock::now() < due) {
          way.cv.wait_until(lock, due);
          // The queue is looked at afresh, since stop() may have emptied it during the wait.
          continue;
        }
        std::string chunk = std::move(way.queued.front().second);
        way.queued.pop_front();
        // Sending may block; without the lock the reader can go on stamping arrivals on time.
        lock.unlock();
        const bool sent = writeAll(to, chunk.data(), chunk.size());
        lock.lock();
        if (!sent) break;
      }
      ::shutdown(to, SHUT_WR);
    });
  }
  // Shutting both sockets down wakes threads blocked in recv or send. Clearing the queue drops
  // undelivered chunks, so no writer waits for a due time. The descriptors are closed only after
  // the joins, so no thread can use a reused number.
  void stop() {
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    for (Way* w : {&up, &down}) {
      if (w->reader.joinable()) w->reader.join();
      {
        std::lock_guard lock(w->mu);
        w->ended = true;
        w->queued.clear();
        w->cv.notify_all();
      }
      if (w->writer.joinable()) w->writer.join();
    }
    ::close(client);
    ::close(server);
  }
};

DelayedDatabase::DelayedDatabase(const std::string& conninfo, std::chrono::milliseconds oneWay) : oneWay_(oneWay) {
  // "host=<socket folder> ...": the same settings with this proxy's folder.
  const size_t at = conninfo.find("host=");
  if (at == std::string::npos) throw std::runtime_error("no host in " + conninfo);
  const size_t end = conninfo.find(' ', at);
  // For "host=/run/pg dbname=x", at is 0 and end is 12, which gives the 7 characters "/run/pg".
  const std::string host = conninfo.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
  dir_ = tavrine::test::makeTempDir("pgdelay").string();
  target_ = host + "/.s.PGSQL.5432";
  listening_ = dir_ + "/.s.PGSQL.5432";
  listener_ = unixSocket(listening_, true);
  conninfo_ = conninfo.substr(0, at) + "host=" + dir_ + (end == std::string::npos ? "" : conninfo.substr(end));
  acceptor_ = std::thread([this] { accept(); });
}

void DelayedDatabase::accept() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The timeout bounds how long the destructor waits for an idle acceptor, about 100 ms.
    if (::poll(&p, 1, 100) <= 0) continue;  // and look at stopping_ again
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (stopping_) {
      ::close(client);
      return;
    }
    auto link = std::make_shared<Link>();
    link->client = client;
    try {
      link->server = unixSocket(target_, false);
    } catch (const std::exception&) {
      ::close(client);
      continue;
    }
    link->pump(link->up, link->client, link->server, oneWay_);
    link->pump(link->down, link->server, link->client, oneWay_);
    // The threads hold references into the Link, so it must stay at one address; growing the
    // vector moves only the pointers.
    links_.push_back(std::move(link));
  }
}

DelayedDatabase::~DelayedDatabase() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listener_);
  for (auto& l : links_) l->stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace tavrine::server::test
