/*
 * Opens blocking loopback sockets bound to a chosen source address and runs TLS over them by hand
 * through OpenSSL. A TlsConnection gets its socket from connectFrom, does the handshake in its
 * constructor and owns both session and descriptor. The receive timeout is state on the socket
 * itself, so a later wait for an answer or for the close replaces the 20 s set at connecting. The
 * loopback probe uses a listener of its own and needs no server.
 */
#include "server/tests/RawTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tavrine::server::test {

int connectFrom(const std::string& source, int port) {
  // An IPv6 source connects to ::1 (the server listening on "[::]"); its
  // network need only be routed to the loopback ("ip -6 route add local
  // <network> dev lo"), not given to it address by address.
  const bool v6 = source.find(':') != std::string::npos;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage from{}, to{};
  socklen_t length = 0;
  bool parsed = false;
  if (v6) {
    auto* f = reinterpret_cast<sockaddr_in6*>(&from);
    auto* t = reinterpret_cast<sockaddr_in6*>(&to);
    f->sin6_family = t->sin6_family = AF_INET6;
    parsed = ::inet_pton(AF_INET6, source.c_str(), &f->sin6_addr) == 1;
    t->sin6_addr = in6addr_loopback;
    t->sin6_port = htons(uint16_t(port));
    length = sizeof(sockaddr_in6);
    int one = 1;
    // Lets bind take an address that no interface holds, which a network merely routed to the
    // loopback needs.
    if (fd >= 0) ::setsockopt(fd, SOL_IP, IP_FREEBIND, &one, sizeof one);
  } else {
    auto* f = reinterpret_cast<sockaddr_in*>(&from);
    auto* t = reinterpret_cast<sockaddr_in*>(&to);
    f->sin_family = t->sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &f->sin_addr);  // else any address
    // True even when inet_pton fails, because the zeroed address then lets the kernel choose the
    // source; bad IPv6 text fails the call instead.
    parsed = true;
    t->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    t->sin_port = htons(uint16_t(port));
    length = sizeof(sockaddr_in);
  }
  // A server that stops answering fails the connect, a read or a write
  // within this, never hangs its caller.
  timeval deadline{20, 0};
  // Must come before connect: on Linux the send timeout also bounds a blocking connect.
  if (fd >= 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &deadline, sizeof deadline);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
  }
  if (fd < 0 || !parsed || ::bind(fd, reinterpret_cast<sockaddr*>(&from), length) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

namespace {
// Whether a connection from `from` reaches the listener at `at`, within a second.
template <class Address>
bool connectsWithin(int family, Address from, Address at) {
  const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof at;
  // `at` comes in with port 0; bind picks a free port and getsockname writes it back for the
  // connect below. Nothing accepts, as the kernel completes connections into the backlog itself.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return false;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  bool reached = false;
  if (fd >= 0 && ::setsockopt(fd, SOL_IP, IP_FREEBIND, &one, sizeof one) == 0 &&
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
      reached = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means the attempt is over: SO_ERROR is 0 for a connection made and, say,
      // ECONNREFUSED for one refused.
      reached = ::poll(&p, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  if (fd >= 0) ::close(fd);
  ::close(listener);
  return reached;
}
}  // namespace

bool reachesLoopback(const std::string& source) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  if (::inet_pton(AF_INET, source.c_str(), &v4.sin_addr) == 1) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connectsWithin(AF_INET, v4, at);
  }
  sockaddr_in6 v6{}, at{};
  v6.sin6_family = at.sin6_family = AF_INET6;
  at.sin6_addr = in6addr_loopback;
  return ::inet_pton(AF_INET6, source.c_str(), &v6.sin6_addr) == 1 && connectsWithin(AF_INET6, v6, at);
}

bool closedWithin(int fd, int ms) {
  if (fd < 0) return false;
  // 1500 ms becomes 1 s and 500000 us. A zero timeval means no timeout to the kernel, so `ms` must
  // be above 0.
  timeval t{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // The next recv gets the full timeout again, so `ms` bounds each silence, not the whole call.
    if (n > 0) continue;
    // A reset counts as closed too, while a timeout means still open.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

TlsConnection::TlsConnection(SSL_CTX* tls, const std::string& source, int port) : fd_(connectFrom(source, port)) {
  if (fd_ < 0) return;
  ssl_ = SSL_new(tls);
  SSL_set_fd(ssl_, fd_);
  connected_ = SSL_connect(ssl_) == 1;
}

TlsConnection::~TlsConnection() {
  // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it.
  if (ssl_) SSL_free(ssl_);
  if (fd_ >= 0) ::close(fd_);
}

bool TlsConnection::send(const std::string& bytes) {
  return connected_ && SSL_write(ssl_, bytes.data(), int(bytes.size())) > 0;
}

std::string TlsConnection::read(int ms, bool* closed) {
  timeval t{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  std::string out;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    const int n = SSL_read(ssl_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, size_t(n));
      // The answer is whole once head, blank line and body are in: with `end` at 60 and a length
      // of 10, at 60 + 4 + 10 = 74 bytes. The 16 skips "Content-Length: "; without that header,
      // reading goes on to the deadline or the close.
      const size_t end = out.find("\r\n\r\n");
      const size_t length = out.find("Content-Length: ");
      if (end != std::string::npos && length != std::string::npos &&
          out.size() >= end + 4 + std::stoul(out.substr(length + 16)))
        break;
      continue;
    }
    const int error = SSL_get_error(ssl_, n);
    if (error == SSL_ERROR_WANT_READ && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Never set to false here, so the caller initialises it.
    if (closed) *closed = true;
    break;
  }
  return out;
}

}  // namespace tavrine::server::test
