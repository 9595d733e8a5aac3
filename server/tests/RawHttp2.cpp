#include "server/tests/RawHttp2.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/tests/RawTls.h"

namespace tavrine::server::test {

namespace {
constexpr uint8_t kData = 0, kHeaders = 1, kRstStream = 3, kSettings = 4, kPing = 6, kGoaway = 7, kWindowUpdate = 8;

std::string word(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string frame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload) {
  std::string f;
  const size_t n = payload.size();
  f += char(n >> 16);
  f += char(n >> 8);
  f += char(n);
  f += char(type);
  f += char(flags);
  f += char((stream >> 24) & 0x7f);
  f += char(stream >> 16);
  f += char(stream >> 8);
  f += char(stream);
  return f + payload;
}

// A literal header field without indexing, its name new (HPACK), short strings only.
void literal(std::string& block, const std::string& name, const std::string& value) {
  block += char(0);
  block += char(name.size());
  block += name;
  block += char(value.size());
  block += value;
}
}  // namespace

RawHttp2::RawHttp2(int port, const std::string& source) { open(port, source, ""); }

RawHttp2::RawHttp2(int port, uint32_t streamWindow, const std::string& source) {
  open(port, source, std::string("\0\x04", 2) + word(streamWindow));
}

void RawHttp2::open(int port, const std::string& source, const std::string& settings) {
  // TLS writes to a socket the server closed fail with EPIPE, not the signal.
  ::signal(SIGPIPE, SIG_IGN);
  fd_ = connectFrom(source, port);
  // What a constructor that throws leaves is freed here: a client connecting
  // again and again would run out of files.
  auto fail = [this](const std::string& why) {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error(why);
  };
  if (fd_ < 0) fail("cannot connect to port " + std::to_string(port));
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ctx_ = SSL_CTX_new(TLS_client_method());
  static const unsigned char kAlpn[] = {2, 'h', '2'};
  SSL_CTX_set_alpn_protos(ctx_, kAlpn, sizeof kAlpn);
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd_);
  SSL_set_tlsext_host_name(ssl_, "localhost");
  if (SSL_connect(ssl_) != 1) {
    ERR_clear_error();
    fail("no TLS handshake with port " + std::to_string(port));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  if (!send("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + frame(kSettings, 0, 0, settings)))
    fail("the server closed the connection at once");
}

RawHttp2::~RawHttp2() {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
  if (fd_ >= 0) ::close(fd_);
}

bool RawHttp2::send(const std::string& bytes) {
  out_ += bytes;
  return flush();
}

// A write TLS asked to retry must be retried with the same bytes, at least as
// many: the acknowledgements reading finds meanwhile join the end of out_,
// and are never written on their own in the middle of it (TLS ends the
// connection for that, and the server's GOAWAY went unread).
bool RawHttp2::flush() {
  if (flushing_) return !closed_;  // the write under way takes what was added
  flushing_ = true;
  // A server that takes nothing for this long is taken for gone.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!out_.empty() && !closed_) {
    int n = SSL_write(ssl_, out_.data(), int(std::min<size_t>(out_.size(), 1 << 30)));
    if (n > 0) {
      out_.erase(0, size_t(n));
      giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      continue;
    }
    if (std::chrono::steady_clock::now() > giveUp) {
      closed_ = true;
      break;
    }
    int e = SSL_get_error(ssl_, n);
    if (e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) {
      ERR_clear_error();
      drain(0);  // what the server sent before it closed, its GOAWAY among it
      closed_ = true;
      break;
    }
    // Read what the server says meanwhile, so that neither side waits on the other.
    if (!drain(0)) break;
    pollfd p{fd_, short(POLLOUT | POLLIN), 0};
    ::poll(&p, 1, 100);
  }
  flushing_ = false;
  return !closed_;
}

bool RawHttp2::drain(int waitMs) {
  if (closed_) return false;
  if (waitMs > 0) {
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, waitMs);
  }
  char buffer[16384];
  for (;;) {
    int n = SSL_read(ssl_, buffer, sizeof buffer);
    if (n > 0) {
      in_.append(buffer, size_t(n));
      continue;
    }
    int e = SSL_get_error(ssl_, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
    ERR_clear_error();
    closed_ = true;
    break;
  }
  frames();
  return !closed_;
}

void RawHttp2::frames() {
  std::string answers;
  while (in_.size() >= 9) {
    const size_t n = (size_t(uint8_t(in_[0])) << 16) | (size_t(uint8_t(in_[1])) << 8) | uint8_t(in_[2]);
    if (in_.size() < 9 + n) break;
    const uint8_t type = uint8_t(in_[3]), flags = uint8_t(in_[4]);
    if (type == kGoaway && n >= 8) {
      goaway_ = true;
      goawayCode_ = (uint32_t(uint8_t(in_[13])) << 24) | (uint32_t(uint8_t(in_[14])) << 16) |
                    (uint32_t(uint8_t(in_[15])) << 8) | uint8_t(in_[16]);
    }
    const uint32_t stream = ((uint32_t(uint8_t(in_[5])) & 0x7f) << 24) | (uint32_t(uint8_t(in_[6])) << 16) |
                            (uint32_t(uint8_t(in_[7])) << 8) | uint32_t(uint8_t(in_[8]));
    if (type == kData) {
      received_[stream] += int64_t(n);
      if (n > 0) ++dataFrames_[stream];
    }
    if (type == kRstStream || ((type == kHeaders || type == kData) && (flags & 1))) ended_[stream] = true;
    if (type == kSettings && !(flags & 1)) answers += frame(kSettings, 1, 0, "");
    if (type == kPing && !(flags & 1)) answers += frame(kPing, 1, 0, in_.substr(9, n));
    in_.erase(0, 9 + n);
  }
  if (!answers.empty() && !closed_) send(answers);
}

std::string RawHttp2::callHeaders(const std::string& path) {
  std::string block;
  literal(block, ":method", "POST");
  literal(block, ":scheme", "https");
  literal(block, ":path", path);
  literal(block, ":authority", "localhost");
  literal(block, "content-type", "application/grpc");
  literal(block, "te", "trailers");
  return block;
}

int64_t RawHttp2::openStreams(int64_t streams, const std::string& path) {
  const std::string block = callHeaders(path);
  std::string batch;
  int64_t sent = 0;
  for (; sent < streams && nextStream_ < 0x7fffffffu; ++sent, nextStream_ += 2)
    batch += frame(kHeaders, 0x4, nextStream_, block);
  return send(batch) ? sent : 0;
}

int64_t RawHttp2::resetFlood(int64_t pairs, const std::string& path) {
  const std::string block = callHeaders(path);
  const std::string cancel("\0\0\0\x08", 4);
  int64_t sent = 0;
  std::string batch;
  while (sent < pairs && !closed_ && !goaway_) {
    batch.clear();
    // A few hundred pairs a write, as fast as the socket takes them.
    for (int i = 0; i < 256 && sent < pairs && nextStream_ < 0x7fffffffu; ++i, ++sent) {
      batch += frame(kHeaders, 0x4, nextStream_, block);
      batch += frame(kRstStream, 0, nextStream_, cancel);
      nextStream_ += 2;
    }
    if (batch.empty() || !send(batch)) break;
    drain(0);
  }
  return sent;
}

bool RawHttp2::sendFrame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload) {
  return send(frame(type, flags, stream, payload));
}

bool RawHttp2::sendFrameStart(uint32_t length, uint8_t type, uint8_t flags, uint32_t stream, size_t payloadSent) {
  std::string f = frame(type, flags, stream, "");
  f[0] = char(length >> 16);
  f[1] = char(length >> 8);
  f[2] = char(length);
  f.append(payloadSent, '\0');
  return send(f);
}

std::vector<uint32_t> RawHttp2::call(int calls, const std::string& path, const std::string& request,
                                     const std::string& idToken) {
  std::string block = callHeaders(path);
  if (!idToken.empty()) {
    // A literal field whose value may be longer than a short string: HPACK's 7-bit prefix.
    block += char(0);
    block += char(13);
    block += "authorization";
    std::string value = "Bearer " + idToken;
    size_t n = value.size();
    if (n < 127) {
      block += char(n);
    } else {
      block += char(127);
      for (n -= 127; n >= 128; n /= 128) block += char(n % 128 + 128);
      block += char(n);
    }
    block += value;
  }
  const std::string message = std::string(1, '\0') + word(uint32_t(request.size())) + request;
  std::vector<uint32_t> streams;
  std::string batch;
  for (int i = 0; i < calls; ++i, nextStream_ += 2) {
    batch += frame(kHeaders, 0x4, nextStream_, block);
    batch += frame(kData, 0x1, nextStream_, message);
    streams.push_back(nextStream_);
  }
  return send(batch) ? streams : std::vector<uint32_t>{};
}

bool RawHttp2::grant(const std::vector<uint32_t>& streams, uint32_t bytes) {
  std::string batch;
  for (uint32_t s : streams) batch += frame(kWindowUpdate, 0, s, word(bytes));
  batch += frame(kWindowUpdate, 0, 0, word(bytes * uint32_t(streams.size())));
  return send(batch);
}

void RawHttp2::read(int waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!closed_ && std::chrono::steady_clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    drain(int(std::max<int64_t>(1, left.count())));
  }
}

bool RawHttp2::ended(int waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    drain(int(std::max<int64_t>(1, left.count())));
  } while (!goaway_ && !closed_ && std::chrono::steady_clock::now() < until);
  return goaway_ || closed_;
}

}  // namespace tavrine::server::test
