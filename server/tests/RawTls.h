#pragma once
// TCP and TLS connections to a loopback port from a loopback address of
// their own (the servers' limits per address tell them apart), for what no
// HTTP client does: a handshake never started, a head or a body a byte at a time.

#include <openssl/ssl.h>

#include <string>

namespace tavrine::server::test {

// A TCP connection to this loopback port from `source` (no TLS yet: it
// waits in its handshake), or -1; from an IPv6 source, to ::1. Its connect, reads and writes fail after
// 20 s without progress.
int connectFrom(const std::string& source, int port);
// Whether connections from `source` (an IPv6 or IPv4 address) reach this
// machine's loopback: its network routed there ("ip -6 route add local
// <network> dev lo"; 127/8 always), looked at within a second.
bool reachesLoopback(const std::string& source);

// Whether the server closed this connection within `ms` (what it sent
// before, read past); one never made was not.
bool closedWithin(int fd, int ms);

// A TLS connection from `source`, the server's certificate unchecked.
class TlsConnection {
 public:
  TlsConnection(SSL_CTX* tls, const std::string& source, int port);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send(const std::string& bytes);
  // The server's answer (its head and body), waiting up to `ms` for it
  // whole; `closed` set where the connection ended first.
  std::string read(int ms, bool* closed = nullptr);

 private:
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
};

}  // namespace tavrine::server::test
