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
#include <optional>
#include <set>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/Log.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {
constexpr size_t kPreface = 24;  // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
constexpr uint8_t kDataFrame = 0, kHeadersFrame = 1, kRstStreamFrame = 3, kPushPromiseFrame = 5,
                  kWindowUpdateFrame = 8, kContinuationFrame = 9;
constexpr uint8_t kEndStream = 1, kEndHeaders = 4, kPadded = 8;
constexpr uint32_t kCancel = 8, kEnhanceYourCalm = 0xb;
// Streams followed at once: gRPC allows at most maxStreamsPerConnection of them.
constexpr size_t kTrackedStreams = 4096;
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

  mutable platform::Mutex mu;
  // gRPC's fd: the session's number, its client's address
  std::map<int, std::pair<uint64_t, std::string>> addressByFd GUARDED_BY(mu);
  uint64_t sessions GUARDED_BY(mu) = 0;
  size_t open GUARDED_BY(mu) = 0;
  int64_t closedForResets GUARDED_BY(mu) = 0;
  bool stopping GUARDED_BY(mu) = false;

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
    platform::MutexLock lock(owner_->mu);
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
      platform::MutexLock lock(owner_->mu);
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
      self->fromClient_.insert(self->fromClient_.end(), self->in_, self->in_ + n);
      if (!self->takeClientFrames()) return self->goAway();
      if (!self->inject_.empty()) self->pumpToClient();
      if (self->toGrpc_.empty()) return self->fromClient();
      asio::async_write(self->grpc_, asio::buffer(self->toGrpc_), [self](error_code wrote, size_t) {
        if (wrote) return self->close();
        self->toGrpc_.clear();
        self->fromClient();
      });
    });
  }

  void fromGrpc() {
    const size_t had = out_.size();
    out_.resize(had + kChunk);
    grpcReading_ = true;
    grpc_.async_read_some(asio::buffer(out_.data() + had, kChunk), [self = shared_from_this(), had](error_code ec, size_t n) {
      self->grpcReading_ = false;
      self->out_.resize(had + n);
      if (ec) return self->goingAway_ ? void() : self->close();
      self->pumpToClient();
    });
  }

  // Writes to the client what is ready: frames of its own first (refusals,
  // window updates), then gRPC's whole frames, whole header blocks only,
  // so that what this front adds falls between frames; reads gRPC again
  // once nothing waits.
  void pumpToClient() {
    if (writing_) return;
    if (goingAway_) return writeGoAway();
    if (!inject_.empty()) {
      writing_ = true;
      auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(inject_));
      inject_.clear();
      asio::async_write(client_, asio::buffer(*bytes), [self = shared_from_this(), bytes](error_code wrote, size_t) {
        self->writing_ = false;
        if (wrote) return self->close();
        self->pumpToClient();
      });
      return;
    }
    if (grpcReading_) return;
    const size_t whole = wholeFrames();
    if (whole == 0) return fromGrpc();
    writing_ = true;
    asio::async_write(client_, asio::buffer(out_.data(), whole), [self = shared_from_this(), whole](error_code wrote, size_t) {
      self->writing_ = false;
      if (wrote) return self->close();
      self->out_.erase(self->out_.begin(), self->out_.begin() + std::ptrdiff_t(whole));
      self->pumpToClient();
    });
  }

  // The bytes of out_ that end a frame and no header block midway; frames
  // of streams this front refused are dropped on the way (the client has
  // their end already).
  size_t wholeFrames() {
    size_t at = 0, blockStart = 0;
    bool inBlock = false;
    while (out_.size() - at >= 9) {
      const size_t length = (size_t(out_[at]) << 16) | (size_t(out_[at + 1]) << 8) | size_t(out_[at + 2]);
      if (out_.size() - at < 9 + length) break;
      const uint8_t type = out_[at + 3], flags = out_[at + 4];
      const uint32_t stream = streamOf(&out_[at]);
      if (!inBlock && refused_.count(stream) && type != kContinuationFrame && !(type == kHeadersFrame && !(flags & 4))) {
        out_.erase(out_.begin() + std::ptrdiff_t(at), out_.begin() + std::ptrdiff_t(at + 9 + length));
        continue;
      }
      if ((type == kHeadersFrame || type == kPushPromiseFrame) && !(flags & kEndHeaders)) {
        inBlock = true;
        blockStart = at;
      } else if (type == kContinuationFrame && (flags & kEndHeaders)) {
        inBlock = false;
      }
      at += 9 + length;
    }
    return inBlock ? blockStart : at;
  }

  static uint32_t streamOf(const unsigned char* header) {
    return ((uint32_t(header[5]) & 0x7f) << 24) | (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 8) |
           uint32_t(header[8]);
  }

  static void frameHeader(std::vector<unsigned char>& out, size_t length, uint8_t type, uint8_t flags, uint32_t stream) {
    out.insert(out.end(), {uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), type, flags,
                           uint8_t((stream >> 24) & 0x7f), uint8_t(stream >> 16), uint8_t(stream >> 8), uint8_t(stream)});
  }
  static void word(std::vector<unsigned char>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }

  // The client's whole frames, followed: resets counted against the budget
  // (false: over it), and a call whose message is over maxMessageBytes
  // refused here, in words that name the setting, before gRPC reads it.
  bool takeClientFrames() {
    size_t at = 0;
    if (prefaceLeft_ > 0) {
      at = std::min(prefaceLeft_, fromClient_.size());
      prefaceLeft_ -= at;
      toGrpc_.insert(toGrpc_.end(), fromClient_.begin(), fromClient_.begin() + std::ptrdiff_t(at));
    }
    uint64_t credit = 0;
    while (prefaceLeft_ == 0 && fromClient_.size() - at >= 9) {
      const unsigned char* f = &fromClient_[at];
      const size_t length = (size_t(f[0]) << 16) | (size_t(f[1]) << 8) | size_t(f[2]);
      if (fromClient_.size() - at < 9 + length) break;
      const uint8_t type = f[3], flags = f[4];
      const uint32_t stream = streamOf(f);
      bool forward = true;
      if (type == kHeadersFrame) lastStream_ = std::max(lastStream_, stream);
      if (type == kRstStreamFrame) {
        if (!spendReset()) return false;
        messages_.erase(stream);
        forward = !refused_.count(stream);
      }
      if (type == kDataFrame) {
        if (refused_.count(stream)) {
          forward = false;
        } else if (auto big = oversizeMessage(stream, f + 9, length, flags)) {
          refuse(stream, *big);
          forward = false;
        }
        if (!forward) credit += length;
        if (flags & kEndStream) messages_.erase(stream);
      }
      if (forward) toGrpc_.insert(toGrpc_.end(), f, f + 9 + length);
      at += 9 + length;
    }
    fromClient_.erase(fromClient_.begin(), fromClient_.begin() + std::ptrdiff_t(at));
    if (credit > 0) {
      // The connection's window the dropped bytes took, given back: gRPC never saw them.
      frameHeader(inject_, 4, kWindowUpdateFrame, 0, 0);
      word(inject_, uint32_t(std::min<uint64_t>(credit, 0x7fffffff)));
    }
    return true;
  }

  // The length a message of this DATA frame declares, when it is over the limit.
  std::optional<uint64_t> oversizeMessage(uint32_t stream, const unsigned char* payload, size_t length, uint8_t flags) {
    size_t from = 0, to = length;
    if (flags & kPadded) {
      if (length == 0 || payload[0] >= length) return std::nullopt;  // gRPC refuses it as malformed
      from = 1;
      to = length - payload[0];
    }
    if (!messages_.count(stream) && messages_.size() >= kTrackedStreams) messages_.erase(messages_.begin());
    Message& m = messages_[stream];
    for (size_t i = from; i < to;) {
      if (m.left > 0) {
        const size_t skip = size_t(std::min<uint64_t>(m.left, to - i));
        m.left -= skip;
        i += skip;
        continue;
      }
      m.prefix[m.have++] = payload[i++];
      if (m.have < 5) continue;
      m.have = 0;
      m.left = (uint64_t(m.prefix[1]) << 24) | (uint64_t(m.prefix[2]) << 16) | (uint64_t(m.prefix[3]) << 8) |
               uint64_t(m.prefix[4]);
      if (int64_t(m.left) > owner_->limits.maxMessageBytes) return m.left;
    }
    return std::nullopt;
  }

  // The call ends for its client with RESOURCE_EXHAUSTED (a response of
  // trailers alone, its header fields literal: no table of the connection's
  // changes) and for gRPC with a reset.
  void refuse(uint32_t stream, uint64_t bytes) {
    refused_.insert(stream);
    messages_.erase(stream);
    if (refused_.size() > kTrackedStreams) refused_.erase(refused_.begin());
    const std::string why = "the message of " + std::to_string(bytes) + " bytes is larger than the server takes (" +
                            std::to_string(owner_->limits.maxMessageBytes) + " bytes, the setting \"maxMessageBytes\")";
    logLine("refused a call from " + address_ + ": " + why);
    std::vector<unsigned char> block;
    auto field = [&](const std::string& name, const std::string& value) {
      block.push_back(0);
      hpackLength(block, name.size());
      block.insert(block.end(), name.begin(), name.end());
      hpackLength(block, value.size());
      block.insert(block.end(), value.begin(), value.end());
    };
    field(":status", "200");
    field("content-type", "application/grpc");
    field("grpc-status", "8");
    field("grpc-message", why);
    frameHeader(inject_, block.size(), kHeadersFrame, kEndStream | kEndHeaders, stream);
    inject_.insert(inject_.end(), block.begin(), block.end());
    frameHeader(inject_, 4, kRstStreamFrame, 0, stream);
    word(inject_, 0);  // NO_ERROR: the answer is whole; send no more
    frameHeader(toGrpc_, 4, kRstStreamFrame, 0, stream);
    word(toGrpc_, kCancel);
  }

  static void hpackLength(std::vector<unsigned char>& out, size_t n) {
    if (n < 127) {
      out.push_back(uint8_t(n));
      return;
    }
    out.push_back(127);
    n -= 127;
    while (n >= 128) {
      out.push_back(uint8_t(n % 128 + 128));
      n /= 128;
    }
    out.push_back(uint8_t(n));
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
      platform::MutexLock lock(owner_->mu);
      ++owner_->closedForResets;
    }
    logLine("closed the connection of " + address_ + ": it reset streams faster than " +
            std::to_string(owner_->limits.streamResetsPerSecond) + " a second");
    // gRPC sees its end close, and ends the connection's calls.
    error_code ignored;
    grpc_.close(ignored);
    pumpToClient();
  }

  void writeGoAway() {
    if (goAwaySent_) return;
    goAwaySent_ = true;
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
  std::vector<unsigned char> fromClient_, toGrpc_;  // the client's frames not yet whole; what gRPC is to get
  std::vector<unsigned char> out_;                  // gRPC's frames for the client
  std::vector<unsigned char> inject_;               // this front's frames for the client
  bool writing_ = false, grpcReading_ = false, goingAway_ = false, goAwaySent_ = false;
  size_t prefaceLeft_ = kPreface;
  uint32_t lastStream_ = 0;
  struct Message {
    unsigned char prefix[5] = {};
    size_t have = 0;
    uint64_t left = 0;  // of the message's bytes still to come
  };
  std::map<uint32_t, Message> messages_;  // by stream, the oldest first
  std::set<uint32_t> refused_;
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
      platform::MutexLock lock(self->mu);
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
  platform::MutexLock lock(impl_->mu);
  auto it = impl_->addressByFd.find(fd);
  return it == impl_->addressByFd.end() ? std::string() : it->second.second;
}

size_t TlsFront::openConnections() const {
  platform::MutexLock lock(impl_->mu);
  return impl_->open;
}

int64_t TlsFront::closedForResets() const {
  platform::MutexLock lock(impl_->mu);
  return impl_->closedForResets;
}

void TlsFront::stop() {
  {
    platform::MutexLock lock(impl_->mu);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  impl_->io.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  impl_->acceptor.reset();
}

}  // namespace tavrine::server
