#include "server/HttpsListener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <malloc.h>
#include <poll.h>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "server/Log.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// The event threads: TLS handshakes are the most of their work.
constexpr int kEventThreads = 2;
constexpr size_t kMaxHead = 64 << 10;
constexpr int kWriteMs = 30'000;
constexpr unsigned kRequestsPerConnection = 100;
// How often refusals for a limit are logged at most, as one line with their count.
constexpr auto kRefusalLogEvery = std::chrono::seconds(60);
}  // namespace

// A connection that has not sent a whole request head yet (in its TLS
// handshake, or kept alive between requests): when every connection is
// taken, the one waiting longest makes room for a new one.
struct Waiting {
  virtual ~Waiting() = default;
  virtual void evict() = 0;
  std::optional<std::list<std::weak_ptr<Waiting>>::iterator> waitingAt;  // under the listener's lock
};
using WaitingList = std::list<std::weak_ptr<Waiting>>;

struct HttpsListener::Impl {
  HttpsLimits limits;
  Handler handler;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  int port = 0;

  platform::Mutex mu;
  std::map<std::string, size_t> perAddress GUARDED_BY(mu);
  WaitingList waiting GUARDED_BY(mu);  // the longest waiting first
  size_t open GUARDED_BY(mu) = 0;
  size_t peak GUARDED_BY(mu) = 0;  // the most open since memory was last given back
  int64_t refused GUARDED_BY(mu) = 0;
  int64_t refusedUnlogged GUARDED_BY(mu) = 0;
  std::chrono::steady_clock::time_point refusalLogged GUARDED_BY(mu){};
  bool stopping GUARDED_BY(mu) = false;

  platform::Mutex workMu;
  platform::CondVar workCv;
  std::deque<std::function<void()>> work GUARDED_BY(workMu);
  bool workStop GUARDED_BY(workMu) = false;
  std::vector<std::thread> workers;

  std::vector<std::thread> eventThreads;
  // Freed before the members above, and with it the sessions it still
  // holds, which release their counts there.
  asio::io_context io{kEventThreads};
  std::unique_ptr<tcp::acceptor> acceptor;

  void accept();
  // Whether a connection from `address` may stay open; counted when so.
  bool admit(const std::string& address);
  void refusal(const std::string& address, const char* why) EXCLUSIVE_LOCKS_REQUIRED(mu);
  // Gives the memory many connections left freed back to the system, a
  // moment after most of them closed.
  void trimSoon() {
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
    timer->async_wait([timer](beast::error_code ec) {
      if (!ec) ::malloc_trim(0);
    });
  }
  void release(const std::string& address);
  void submit(std::function<void()> task) {
    {
      platform::MutexLock lock(workMu);
      if (workStop) return;
      work.push_back(std::move(task));
    }
    workCv.notifyOne();
  }
  void serveWork() {
    platform::MutexLock lock(workMu);
    for (;;) {
      while (!workStop && work.empty()) workCv.wait(workMu);
      if (workStop) return;
      auto task = std::move(work.front());
      work.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }
};

namespace {

class Session final : public Waiting, public std::enable_shared_from_this<Session> {
 public:
  Session(HttpsListener::Impl* owner, tcp::socket socket, std::string address)
      : owner_(owner), stream_(std::move(socket), owner_->tls), address_(std::move(address)) {}
  ~Session() override {
    served();
    owner_->release(address_);
  }

  void evict() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
  }

  void start() {
    waits();
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      beast::get_lowest_layer(self->stream_).expires_after(std::chrono::milliseconds(self->owner_->limits.handshakeMs));
      self->stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
        if (!ec) self->readHead();
      });
    });
  }

 private:
  // In the list of connections waiting, or out of it.
  void waits() {
    platform::MutexLock lock(owner_->mu);
    if (!waitingAt) waitingAt = owner_->waiting.insert(owner_->waiting.end(), std::weak_ptr<Waiting>(shared_from_this()));
  }
  void served() {
    platform::MutexLock lock(owner_->mu);
    if (waitingAt) owner_->waiting.erase(*waitingAt);
    waitingAt.reset();
  }

  void readHead() {
    waits();
    parser_.emplace();
    parser_->header_limit(std::uint32_t(kMaxHead));
    parser_->body_limit(owner_->limits.maxDrained);
    request_ = {};
    request_.remoteAddress = address_;
    beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(owner_->limits.requestHeadMs));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->failed(ec);
      self->headRead();
    });
  }

  void failed(beast::error_code ec) {
    // A head or body that breaks a limit is answered; anything else (a
    // deadline, a client gone) ends the connection.
    if (ec == http::error::body_limit) return answer(tooLarge(), false);
    if (ec == http::error::header_limit) return answer(plain(431, "the request's head is too large"), false);
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category() && ec != http::error::end_of_stream)
      return answer(plain(400, "the request is not HTTP/1.1"), false);
    close();
  }

  void headRead() {
    served();
    auto& head = parser_->get();
    request_.method = std::string(head.method_string());
    request_.target = std::string(head.target());
    for (const auto& field : head) request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    if (head[http::field::expect] == "100-continue") {
      // Written before the body is read, so a client that waits for it sends the body.
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, head.version());
      beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(kWriteMs));
      http::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->readBody();
      });
      return;
    }
    readBody();
  }

  void readBody() {
    beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(owner_->limits.bodyMs));
    readBodyPart();
  }

  void readBodyPart() {
    if (parser_->is_done()) return handle();
    parser_->get().body().data = chunk_;
    parser_->get().body().size = sizeof chunk_;
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->failed(ec);
      const size_t n = sizeof self->chunk_ - self->parser_->get().body().size;
      self->received_ += n;
      if (self->received_ <= self->owner_->limits.maxBody) self->request_.body.append(self->chunk_, n);
      self->readBodyPart();
    });
  }

  void handle() {
    keepAlive_ = parser_->get().keep_alive() && ++served_ < kRequestsPerConnection;
    if (received_ > owner_->limits.maxBody) {
      received_ = 0;
      return answer(tooLarge(), keepAlive_);
    }
    received_ = 0;
    // A client that hangs up shuts its side of the socket: the kernel says so
    // without reading anything a client might send next.
    request_.callerGone = [fd = beast::get_lowest_layer(stream_).socket().native_handle()] {
      pollfd p{fd, POLLRDHUP, 0};
      return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    };
    owner_->submit([self = shared_from_this()] {
      HttpsAnswer out;
      try {
        out = self->owner_->handler(self->request_);
      } catch (const std::exception& e) {
        logLine(std::string("backend: a request failed: ") + e.what());
        out = plain(500, "the backend failed");
      }
      asio::post(self->stream_.get_executor(), [self, out = std::move(out)]() mutable {
        self->answer(std::move(out), self->keepAlive_);
      });
    });
  }

  static HttpsAnswer plain(int status, const std::string& text) {
    HttpsAnswer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", "text/plain");
    a.body = text;
    return a;
  }
  HttpsAnswer tooLarge() const {
    HttpsAnswer a;
    a.status = 413;
    a.headers.emplace_back("Content-Type", "application/json");
    a.body = R"j({"errorNumber":413,"errorCode":"requestTooLarge","errorMessage":"the request is larger than the backend takes ()j" +
             std::to_string(owner_->limits.maxBody >> 20) + R"j( MB)"})j";
    return a;
  }

  void answer(HttpsAnswer out, bool keepAlive) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->result(unsigned(out.status));
    res->version(11);
    for (auto& [name, value] : out.headers) {
      // The framing is this listener's.
      const auto field = http::string_to_field(name);
      if (field == http::field::content_length || field == http::field::transfer_encoding ||
          field == http::field::connection)
        continue;
      res->insert(name, value);
    }
    if (request_.method != "HEAD") res->body() = std::move(out.body);
    res->keep_alive(keepAlive);
    res->prepare_payload();
    if (request_.method == "HEAD") res->content_length(out.body.size());
    beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(kWriteMs));
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (keepAlive) return self->readHead();
      self->close();
    });
  }

  void close() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  HttpsListener::Impl* owner_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string address_;
  beast::flat_buffer buffer_{kMaxHead + (16 << 10)};
  std::optional<http::request_parser<http::buffer_body>> parser_;
  char chunk_[16 << 10];
  size_t received_ = 0;
  unsigned served_ = 0;
  bool keepAlive_ = false;
  HttpsRequest request_;
};

}  // namespace

bool HttpsListener::Impl::admit(const std::string& address) {
  std::shared_ptr<Waiting> victim;
  {
    platform::MutexLock lock(mu);
    if (stopping) return false;
    if (perAddress[address] >= limits.maxConnectionsPerAddress) {
      refusal(address, "maxConnectionsPerAddress");
      return false;
    }
    if (open >= limits.maxConnections) {
      // Entries of sessions being freed are skipped: they leave the list themselves.
      for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        victim = it->lock();
        if (!victim) continue;
        victim->waitingAt.reset();
        waiting.erase(it);
        break;
      }
      if (!victim) {
        if (perAddress[address] == 0) perAddress.erase(address);
        refusal(address, "maxConnections");
        return false;
      }
      refusal(address, "maxConnections");
    }
    ++open;
    peak = std::max(peak, open);
    ++perAddress[address];
  }
  if (victim) victim->evict();
  return true;
}

void HttpsListener::Impl::refusal(const std::string& address, const char* why) {
  ++refused;
  ++refusedUnlogged;
  const auto now = std::chrono::steady_clock::now();
  if (now - refusalLogged >= kRefusalLogEvery) {
    logLine("backend: refused or closed " + std::to_string(refusedUnlogged) + " connection(s), the last from " +
            address + ": over \"" + why + "\"");
    refusalLogged = now;
    refusedUnlogged = 0;
  }
}

void HttpsListener::Impl::release(const std::string& address) {
  platform::MutexLock lock(mu);
  --open;
  if (peak >= 100 && open <= peak / 4 && !stopping) {
    peak = open;
    trimSoon();
  }
  auto it = perAddress.find(address);
  if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
}

void HttpsListener::Impl::accept() {
  acceptor->async_accept(asio::make_strand(io), [self = this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors, say: try again shortly rather than spin.
      auto timer = std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(100));
      timer->async_wait([self, timer](beast::error_code waited) {
        if (!waited) self->accept();
      });
      return;
    }
    beast::error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    const std::string address = peerError ? std::string("unknown") : peer.address().to_string();
    if (self->admit(address)) {
      std::make_shared<Session>(self, std::move(socket), address)->start();
    } else {
      // Closed at once, so that the kernel's queue of connections to accept stays short.
      beast::error_code ignored;
      socket.close(ignored);
    }
    self->accept();
  });
}

HttpsListener::HttpsListener(const std::string& certificatePem, const std::string& privateKeyPem,
                             const std::string& host, int port, HttpsLimits limits, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  auto& tls = impl_->tls;
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                  asio::ssl::context::single_dh_use);
  try {
    tls.use_certificate_chain(asio::buffer(certificatePem));
    tls.use_private_key(asio::buffer(privateKeyPem), asio::ssl::context::pem);
  } catch (const std::exception&) {
    throw std::runtime_error("the backend cannot read the server's certificate or key");
  }
  beast::error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw std::runtime_error("the backend cannot listen on " + host + ": no such address");
  const tcp::endpoint endpoint = found.begin()->endpoint();
  impl_->acceptor = std::make_unique<tcp::acceptor>(impl_->io);
  impl_->acceptor->open(endpoint.protocol(), ec);
  // SO_REUSEADDR alone (a restart need not wait out old connections); never
  // SO_REUSEPORT, so a second server on the port fails to bind.
  if (!ec) impl_->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("the backend cannot listen on " + host + ":" + std::to_string(port) + " (" + ec.message() +
                             "; is another server using it?)");
  impl_->port = impl_->acceptor->local_endpoint().port();
  impl_->accept();
  for (size_t i = 0; i < std::max<size_t>(1, limits.workers); ++i)
    impl_->workers.emplace_back([impl = impl_.get()] { impl->serveWork(); });
  for (int i = 0; i < kEventThreads; ++i) impl_->eventThreads.emplace_back([impl = impl_.get()] { impl->io.run(); });
}

HttpsListener::~HttpsListener() { stop(); }

int HttpsListener::port() const { return impl_->port; }

size_t HttpsListener::openConnections() const {
  platform::MutexLock lock(impl_->mu);
  return impl_->open;
}

int64_t HttpsListener::refusedConnections() const {
  platform::MutexLock lock(impl_->mu);
  return impl_->refused;
}

void HttpsListener::stop() {
  {
    platform::MutexLock lock(impl_->mu);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  // The requests being handled finish; those waiting for a worker are dropped.
  {
    platform::MutexLock lock(impl_->workMu);
    impl_->workStop = true;
  }
  impl_->workCv.notifyAll();
  for (auto& t : impl_->workers) t.join();
  impl_->io.stop();
  for (auto& t : impl_->eventThreads) t.join();
  {
    platform::MutexLock lock(impl_->workMu);
    impl_->work.clear();
  }
  impl_->acceptor.reset();
}

}  // namespace tavrine::server
