#include "server/TlsFront.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/Log.h"

namespace tavrine::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {
constexpr size_t kPreface = 24;  // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
constexpr uint8_t kHeadersFrame = 1, kRstStreamFrame = 3;
constexpr uint32_t kEnhanceYourCalm = 0xb;
constexpr size_t kChunk = 16 << 10;

int eventThreads() { return int(std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u)); }

// The listener's ALPN: HTTP/2 only, as gRPC speaks nothing else.
int selectH2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned inLength,
             void*) {
  for (unsigned i = 0; i < inLength;) {
    const unsigned n = in[i];
    if (i + 1 + n > inLength) break;
    if (n == 2 && in[i + 1] == 'h' && in[i + 2] == '2') {
      *out = in + i + 1;
      *outLength = 2;
      return SSL_TLSEXT_ERR_OK;
    }
    i += 1 + n;
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}
}  // namespace

struct TlsFront::Impl {
  TlsFrontLimits limits;
  Hand hand;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  int port = 0;

  mutable std::mutex mu;  // what follows
  std::map<int, std::pair<uint64_t, std::string>> addressByFd;  // gRPC's fd: the session's number, its client's address
  uint64_t sessions = 0;
  size_t open = 0;
  int64_t closedForResets = 0;
  bool stopping = false;

  std::vector<std::thread> threads;
  // Freed before the members above, and with it the sessions it still holds.
  asio::io_context io{eventThreads()};
  std::unique_ptr<tcp::acceptor> acceptor;

  void accept();
  // Gives the memory a flood left freed back to the system, a moment after
  // the last connection closed for it.
  void trimSoon() {
    if (trimPending.exchange(true)) return;
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
    timer->async_wait([this, timer](error_code ec) {
      trimPending = false;
      if (!ec) ::malloc_trim(0);
    });
  }
  std::atomic<bool> trimPending{false};
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(TlsFront::Impl* owner, tcp::socket socket, std::string address)
      : owner_(owner),
        client_(std::move(socket), owner->tls),
        grpc_(client_.get_executor()),
        deadline_(client_.get_executor()),
        address_(std::move(address)),
        tokens_(2.0 * owner->limits.streamResetsPerSecond),
        refilled_(std::chrono::steady_clock::now()) {}

  ~Connection() {
    std::lock_guard lock(owner_->mu);
    if (goingAway_ && !owner_->stopping) owner_->trimSoon();
    --owner_->open;
    auto it = owner_->addressByFd.find(grpcFd_);
    if (it != owner_->addressByFd.end() && it->second.first == number_) owner_->addressByFd.erase(it);
  }

  void start() {
    asio::dispatch(client_.get_executor(), [self = shared_from_this()] {
      self->deadline_.expires_after(std::chrono::milliseconds(self->owner_->limits.handshakeMs));
      self->deadline_.async_wait([self](error_code ec) {
        if (!ec) self->close();
      });
      self->client_.async_handshake(asio::ssl::stream_base::server, [self](error_code ec) {
        self->deadline_.cancel();
        if (ec) return self->close();
        self->connect();
      });
    });
  }

 private:
  void connect() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return close();
    ::fcntl(pair[1], F_SETFL, ::fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    error_code ec;
    grpc_.assign(asio::local::stream_protocol(), pair[0], ec);
    if (ec) {
      ::close(pair[0]);
      ::close(pair[1]);
      return close();
    }
    grpcFd_ = pair[1];
    {
      std::lock_guard lock(owner_->mu);
      number_ = ++owner_->sessions;
      owner_->addressByFd[grpcFd_] = {number_, address_};
    }
    owner_->hand(pair[1]);
    fromClient();
    fromGrpc();
  }

  void fromClient() {
    client_.async_read_some(asio::buffer(in_), [self = shared_from_this()](error_code ec, size_t n) {
      if (ec) return self->close();
      if (!self->inspect(self->in_, n)) return self->goAway();
      asio::async_write(self->grpc_, asio::buffer(self->in_, n), [self](error_code wrote, size_t) {
        if (wrote) return self->close();
        self->fromClient();
      });
    });
  }

  void fromGrpc() {
    const size_t had = out_.size();
    out_.resize(had + kChunk);
    grpc_.async_read_some(asio::buffer(out_.data() + had, kChunk), [self = shared_from_this(), had](error_code ec, size_t n) {
      self->out_.resize(had + n);
      if (ec) return self->goingAway_ ? void() : self->close();
      // Whole frames only, so that a GOAWAY can follow what was written at any time.
      const size_t whole = self->wholeFrames();
      if (whole == 0) return self->fromGrpc();
      self->writing_ = true;
      asio::async_write(self->client_, asio::buffer(self->out_.data(), whole), [self, whole](error_code wrote, size_t) {
        self->writing_ = false;
        if (wrote) return self->close();
        self->out_.erase(self->out_.begin(), self->out_.begin() + std::ptrdiff_t(whole));
        if (self->goingAway_) return self->writeGoAway();
        self->fromGrpc();
      });
    });
  }

  size_t wholeFrames() const {
    size_t at = 0;
    while (out_.size() - at >= 9) {
      const size_t length = (size_t(out_[at]) << 16) | (size_t(out_[at + 1]) << 8) | size_t(out_[at + 2]);
      if (out_.size() - at < 9 + length) break;
      at += 9 + length;
    }
    return at;
  }

  // Follows the client's frames; false when it resets streams beyond its budget.
  bool inspect(const unsigned char* data, size_t n) {
    size_t i = 0;
    if (prefaceLeft_ > 0) {
      const size_t skip = std::min(prefaceLeft_, n);
      prefaceLeft_ -= skip;
      i = skip;
    }
    while (i < n) {
      if (payloadLeft_ > 0) {
        const size_t skip = std::min<size_t>(payloadLeft_, n - i);
        payloadLeft_ -= skip;
        i += skip;
        continue;
      }
      header_[headerHave_++] = data[i++];
      if (headerHave_ < 9) continue;
      headerHave_ = 0;
      payloadLeft_ = (size_t(header_[0]) << 16) | (size_t(header_[1]) << 8) | size_t(header_[2]);
      const uint32_t stream = ((uint32_t(header_[5]) & 0x7f) << 24) | (uint32_t(header_[6]) << 16) |
                              (uint32_t(header_[7]) << 8) | uint32_t(header_[8]);
      if (header_[3] == kHeadersFrame) lastStream_ = std::max(lastStream_, stream);
      if (header_[3] == kRstStreamFrame && !spendReset()) return false;
    }
    return true;
  }

  bool spendReset() {
    const double rate = owner_->limits.streamResetsPerSecond;
    const auto now = std::chrono::steady_clock::now();
    tokens_ = std::min(2 * rate, tokens_ + rate * std::chrono::duration<double>(now - refilled_).count());
    refilled_ = now;
    tokens_ -= 1;
    return tokens_ >= 0;
  }

  void goAway() {
    if (goingAway_) return;
    goingAway_ = true;
    {
      std::lock_guard lock(owner_->mu);
      ++owner_->closedForResets;
    }
    logLine("closed the connection of " + address_ + ": it reset streams faster than " +
            std::to_string(owner_->limits.streamResetsPerSecond) + " a second");
    // gRPC sees its end close, and ends the connection's calls.
    error_code ignored;
    grpc_.close(ignored);
    if (!writing_) writeGoAway();
  }

  void writeGoAway() {
    static const char kText[] = "too many streams reset";
    const uint32_t length = 8 + sizeof kText - 1;
    std::vector<unsigned char> frame = {0, 0, uint8_t(length), 7, 0, 0, 0, 0, 0};
    for (uint32_t v : {lastStream_, kEnhanceYourCalm})
      for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(uint8_t(v >> shift));
    frame.insert(frame.end(), kText, kText + sizeof kText - 1);
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(frame));
    asio::async_write(client_, asio::buffer(*bytes), [self = shared_from_this(), bytes](error_code ec, size_t) {
      if (ec) return self->close();
      self->linger();
    });
  }

  // The client's bytes still coming are read and dropped for a moment: a
  // socket closed with bytes unread resets the connection, and the client
  // would lose the GOAWAY.
  void linger() {
    error_code ignored;
    client_.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
    deadline_.expires_after(std::chrono::seconds(1));
    deadline_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->close();
    });
    discard();
  }

  void discard() {
    client_.next_layer().async_read_some(asio::buffer(in_), [self = shared_from_this()](error_code ec, size_t) {
      if (ec) return self->close();
      self->discard();
    });
  }

  void close() {
    error_code ignored;
    deadline_.cancel();
    grpc_.close(ignored);
    client_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    client_.lowest_layer().close(ignored);
  }

  TlsFront::Impl* owner_;
  asio::ssl::stream<tcp::socket> client_;
  asio::local::stream_protocol::socket grpc_;
  asio::steady_timer deadline_;
  std::string address_;
  int grpcFd_ = -1;
  uint64_t number_ = 0;
  unsigned char in_[kChunk];
  std::vector<unsigned char> out_;
  bool writing_ = false, goingAway_ = false;
  size_t prefaceLeft_ = kPreface, payloadLeft_ = 0, headerHave_ = 0;
  unsigned char header_[9] = {};
  uint32_t lastStream_ = 0;
  double tokens_;
  std::chrono::steady_clock::time_point refilled_;
};

}  // namespace

void TlsFront::Impl::accept() {
  acceptor->async_accept(asio::make_strand(io), [self = this](error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors, say: try again shortly rather than spin.
      auto timer = std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(100));
      timer->async_wait([self, timer](error_code waited) {
        if (!waited) self->accept();
      });
      return;
    }
    error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    std::string address = peerError ? std::string() : peer.address().to_string();
    bool admitted = false;
    {
      std::lock_guard lock(self->mu);
      if (!self->stopping) {
        ++self->open;
        admitted = true;
      }
    }
    if (admitted) {
      socket.set_option(tcp::no_delay(true), peerError);
      std::make_shared<Connection>(self, std::move(socket), std::move(address))->start();
    }
    self->accept();
  });
}

TlsFront::TlsFront(const std::string& certificatePem, const std::string& privateKeyPem, const std::string& host,
                   int port, TlsFrontLimits limits, Hand hand)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->hand = std::move(hand);
  auto& tls = impl_->tls;
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  try {
    tls.use_certificate_chain(asio::buffer(certificatePem));
    tls.use_private_key(asio::buffer(privateKeyPem), asio::ssl::context::pem);
  } catch (const std::exception&) {
    throw std::runtime_error("the server cannot use its certificate or key");
  }
  SSL_CTX_set_alpn_select_cb(tls.native_handle(), selectH2, nullptr);
  error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto found =
      resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + ": no such address");
  const tcp::endpoint endpoint = found.begin()->endpoint();
  impl_->acceptor = std::make_unique<tcp::acceptor>(impl_->io);
  impl_->acceptor->open(endpoint.protocol(), ec);
  // SO_REUSEADDR alone (a restart need not wait out old connections); never
  // SO_REUSEPORT, so a second server on the port fails to bind.
  if (!ec) impl_->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " (" + ec.message() + ")");
  impl_->port = impl_->acceptor->local_endpoint().port();
  impl_->accept();
  for (int i = 0; i < eventThreads(); ++i) impl_->threads.emplace_back([impl = impl_.get()] { impl->io.run(); });
}

TlsFront::~TlsFront() { stop(); }

int TlsFront::port() const { return impl_->port; }

std::string TlsFront::addressOf(const std::string& peer) const {
  if (peer.rfind("fd:", 0) != 0) return {};
  int fd = -1;
  try {
    fd = std::stoi(peer.substr(3));
  } catch (const std::exception&) {
    return {};
  }
  std::lock_guard lock(impl_->mu);
  auto it = impl_->addressByFd.find(fd);
  return it == impl_->addressByFd.end() ? std::string() : it->second.second;
}

size_t TlsFront::openConnections() const {
  std::lock_guard lock(impl_->mu);
  return impl_->open;
}

int64_t TlsFront::closedForResets() const {
  std::lock_guard lock(impl_->mu);
  return impl_->closedForResets;
}

void TlsFront::stop() {
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  impl_->io.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  impl_->acceptor.reset();
}

}  // namespace tavrine::server
