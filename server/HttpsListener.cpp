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
#include <vector>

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
// A body of unknown length (chunked) is counted against the bodies' budget in steps of this.
constexpr size_t kBodyStep = 64 << 10;
}  // namespace

// A connection the listener may close to make room when every connection
// is taken, for a newcomer from an address holding fewer: first the one
// waiting longest without a whole request head (in its TLS handshake, or
// kept alive between requests), then one reading a body, of the address
// holding the most connections, so that no few addresses keep everybody
// else out, nor take a lighter address's connections.
struct Waiting {
  explicit Waiting(std::string from) : address(std::move(from)) {}
  virtual ~Waiting() = default;
  virtual void evict() = 0;
  const std::string address;
  // Under the listener's lock: in its list of those without a request, in
  // its address's list of those reading a body.
  std::optional<std::list<std::weak_ptr<Waiting>>::iterator> waitingAt, readingAt;
};
using WaitingList = std::list<std::weak_ptr<Waiting>>;

struct AddressConnections {
  size_t open = 0;
  WaitingList reading;  // the oldest first
};

struct HttpsListener::Impl {
  HttpsLimits limits;
  Handler handler;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  int port = 0;

  HeadCheck headCheck;

  platform::Mutex mu;
  std::map<std::string, AddressConnections> perAddress GUARDED_BY(mu);
  WaitingList waiting GUARDED_BY(mu);  // the longest waiting first
  size_t open GUARDED_BY(mu) = 0;
  size_t peak GUARDED_BY(mu) = 0;  // the most open since memory was last given back
  size_t bodyBytes GUARDED_BY(mu) = 0;  // of bodies being read or handled
  int64_t refused GUARDED_BY(mu) = 0;
  bool stopping GUARDED_BY(mu) = false;

  std::chrono::milliseconds logEvery{60'000};
  std::unique_ptr<CountedLog> overAddress, overAll, slowBodies, overBodies;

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
  // The oldest connection reading a body of the address holding the most
  // connections, when it holds more than `than` and one more. Sessions it
  // looked at and passed over go to `passed`, freed once `mu` is let go.
  std::shared_ptr<Waiting> readerOfHeaviest(size_t than, std::vector<std::shared_ptr<Waiting>>& passed)
      EXCLUSIVE_LOCKS_REQUIRED(mu);
  // Room for `bytes` more of bodies in all; taken when there is.
  bool reserveBody(size_t bytes) {
    platform::MutexLock lock(mu);
    if (bodyBytes + bytes > limits.maxBodyBytesInAll) return false;
    bodyBytes += bytes;
    return true;
  }
  void releaseBody(size_t bytes) {
    platform::MutexLock lock(mu);
    bodyBytes -= std::min(bodyBytes, bytes);
  }
  // The logs' lines of a period, written once it is over.
  void flushLogsEverySecond() {
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
    timer->async_wait([this, timer](beast::error_code ec) {
      if (ec) return;
      for (auto* log : {overAddress.get(), overAll.get(), slowBodies.get(), overBodies.get()}) log->flush();
      flushLogsEverySecond();
    });
  }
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
      : Waiting(address), owner_(owner), stream_(std::move(socket), owner_->tls), address_(std::move(address)) {}
  ~Session() override {
    served();
    owner_->releaseBody(reserved_);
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
    if (readingAt) owner_->perAddress[address_].reading.erase(*readingAt);
    readingAt.reset();
  }
  void readsBody() {
    platform::MutexLock lock(owner_->mu);
    auto& list = owner_->perAddress[address_].reading;
    if (!readingAt) readingAt = list.insert(list.end(), std::weak_ptr<Waiting>(shared_from_this()));
  }

  void readHead() {
    waits();
    parser_.emplace();
    parser_->header_limit(std::uint32_t(kMaxHead));
    parser_->body_limit(owner_->limits.maxDrained);
    request_ = {};
    request_.remoteAddress = address_;
    refusal_.reset();
    inBody_ = false;
    beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(owner_->limits.requestHeadMs));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->failed(ec);
      self->headRead();
    });
  }

  void failed(beast::error_code ec) {
    // A head or body that breaks a limit is answered; anything else (a
    // deadline, a client gone) ends the connection.
    if (discarding_) return close();
    if (ec == http::error::body_limit) return answer(tooLarge(), false);
    if (ec == beast::error::timeout && inBody_) owner_->slowBodies->count(address_);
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
    const auto length = parser_->content_length();
    if (owner_->headCheck && (length ? *length > 0 : parser_->chunked())) {
      // The caller is looked at before its body costs anything to keep.
      beast::get_lowest_layer(stream_).expires_never();
      owner_->submit([self = shared_from_this()] {
        std::optional<HttpsAnswer> refused;
        try {
          refused = self->owner_->headCheck(self->request_);
        } catch (const std::exception& e) {
          logLine(std::string("backend: a request failed: ") + e.what());
          refused = plain(500, "the backend failed");
        }
        asio::post(self->stream_.get_executor(), [self, refused = std::move(refused)]() mutable {
          self->refusal_ = std::move(refused);
          self->headChecked();
        });
      });
      return;
    }
    headChecked();
  }

  void headChecked() {
    if (refusal_) {
      // Answered at once; its body (when its client sends it anyway) is read past, then the connection ends.
      auto out = std::move(*refusal_);
      refusal_.reset();
      return answer(std::move(out), false, parser_->get()[http::field::expect] != "100-continue");
    }
    auto& head = parser_->get();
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
    inBody_ = true;
    bodyStart_ = std::chrono::steady_clock::now();
    readsBody();
    const auto length = parser_->content_length();
    if (!discarding_ && !refusal_ && length && *length > 0 && *length <= owner_->limits.maxBody) {
      if (!reserve(size_t(*length))) return readBodyPart();
      request_.body.reserve(size_t(*length));
    }
    readBodyPart();
  }

  // Counted against the bodies' budget (a refusal when it is spent).
  bool reserve(size_t bytes) {
    if (owner_->reserveBody(bytes)) {
      reserved_ += bytes;
      return true;
    }
    owner_->overBodies->count(address_);
    refusal_ = busy();
    request_.body = std::string();
    return false;
  }

  void readBodyPart() {
    if (parser_->is_done()) return handle();
    // The body's deadline moves with what has come: at least
    // minBodyBytesPerSecond after a start of the head's time.
    const int64_t rate = std::max<int64_t>(1, owner_->limits.minBodyBytesPerSecond);
    beast::get_lowest_layer(stream_).expires_at(
        bodyStart_ + std::chrono::milliseconds(owner_->limits.requestHeadMs) +
        std::chrono::milliseconds(int64_t(received_ + sizeof chunk_) * 1000 / rate));
    parser_->get().body().data = chunk_;
    parser_->get().body().size = sizeof chunk_;
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->failed(ec);
      const size_t n = sizeof self->chunk_ - self->parser_->get().body().size;
      self->received_ += n;
      if (!self->discarding_ && !self->refusal_ && self->received_ <= self->owner_->limits.maxBody) {
        if (self->request_.body.size() + n > self->reserved_ &&
            !self->reserve(std::max(kBodyStep, self->request_.body.size() + n - self->reserved_)))
          return self->readBodyPart();
        self->request_.body.append(self->chunk_, n);
      }
      self->readBodyPart();
    });
  }

  void handle() {
    served();
    inBody_ = false;
    if (discarding_) return close();
    keepAlive_ = parser_->get().keep_alive() && ++served_ < kRequestsPerConnection;
    if (received_ > owner_->limits.maxBody) {
      received_ = 0;
      return answer(tooLarge(), keepAlive_);
    }
    received_ = 0;
    if (refusal_) return answer(std::move(*refusal_), keepAlive_);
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
      // The body's memory is free once its handler is done with it.
      self->request_.body = std::string();
      self->owner_->releaseBody(self->reserved_);
      self->reserved_ = 0;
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
  HttpsAnswer busy() const {
    HttpsAnswer a;
    a.status = 503;
    a.headers.emplace_back("Content-Type", "application/json");
    a.headers.emplace_back("Retry-After", "1");
    a.body = R"j({"errorNumber":503,"errorCode":"busy","errorMessage":"the backend is reading as many requests as it takes at once (the setting \"maxBodyBytesInAll\"); send it again in a moment"})j";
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

  // `thenDrain`: the request's body is read past after the answer, and the connection closed.
  void answer(HttpsAnswer out, bool keepAlive, bool thenDrain = false) {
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
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive, thenDrain](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (thenDrain) {
        self->discarding_ = true;
        return self->readBody();
      }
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
  size_t reserved_ = 0;  // of the bodies' budget, for this request's
  unsigned served_ = 0;
  bool keepAlive_ = false, inBody_ = false, discarding_ = false;
  std::chrono::steady_clock::time_point bodyStart_;
  HttpsRequest request_;
  std::optional<HttpsAnswer> refusal_;  // the answer, once its body is read past
};

}  // namespace

bool HttpsListener::Impl::admit(const std::string& address) {
  // A session freed here would leave its lists under `mu` (~Session takes
  // it): every one locked below outlives the lock, the victim too.
  std::vector<std::shared_ptr<Waiting>> passed;
  std::shared_ptr<Waiting> victim;
  {
    platform::MutexLock lock(mu);
    if (stopping) return false;
    auto& mine = perAddress[address];
    auto forget = [&]() EXCLUSIVE_LOCKS_REQUIRED(mu) {
      if (mine.open == 0) perAddress.erase(address);
    };
    if (mine.open >= limits.maxConnectionsPerAddress) {
      ++refused;
      overAddress->count(address);
      forget();
      return false;
    }
    if (open >= limits.maxConnections) {
      // Entries of sessions being freed are skipped: they leave the list themselves.
      for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        auto live = it->lock();
        if (!live) continue;
        auto from = perAddress.find(live->address);
        if (from == perAddress.end() || from->second.open <= mine.open + 1) {
          passed.push_back(std::move(live));
          continue;
        }
        victim = std::move(live);
        victim->waitingAt.reset();
        waiting.erase(it);
        break;
      }
      if (!victim) victim = readerOfHeaviest(mine.open, passed);
      ++refused;
      overAll->count(address);
      if (!victim) {
        forget();
        return false;
      }
    }
    ++open;
    peak = std::max(peak, open);
    ++mine.open;
  }
  if (victim) victim->evict();
  return true;
}

std::shared_ptr<Waiting> HttpsListener::Impl::readerOfHeaviest(size_t than,
                                                                std::vector<std::shared_ptr<Waiting>>& passed) {
  // Entries of sessions being freed are skipped: they leave the list themselves.
  std::shared_ptr<Waiting> victim;
  WaitingList* from = nullptr;
  WaitingList::iterator at;
  size_t most = than + 1;
  for (auto& [address, connections] : perAddress) {
    if (connections.open <= most) continue;
    for (auto it = connections.reading.begin(); it != connections.reading.end(); ++it) {
      if (auto live = it->lock()) {
        if (victim) passed.push_back(std::move(victim));
        victim = std::move(live);
        from = &connections.reading;
        at = it;
        most = connections.open;
        break;
      }
    }
  }
  if (victim) {
    victim->readingAt.reset();
    from->erase(at);
  }
  return victim;
}

void HttpsListener::Impl::release(const std::string& address) {
  platform::MutexLock lock(mu);
  --open;
  if (peak >= 100 && open <= peak / 4 && !stopping) {
    peak = open;
    trimSoon();
  }
  auto it = perAddress.find(address);
  if (it != perAddress.end() && --it->second.open == 0) perAddress.erase(it);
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
                             const std::string& host, int port, HttpsLimits limits, Handler handler,
                             HeadCheck headCheck)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->headCheck = std::move(headCheck);
  const std::chrono::milliseconds every(std::max(1, limits.refusalLogMs));
  impl_->overAddress = std::make_unique<CountedLog>("backend: refused", "connection(s) over \"maxConnectionsPerAddress\"", every);
  impl_->overAll = std::make_unique<CountedLog>("backend: refused or closed", "connection(s) over \"maxConnections\"", every);
  impl_->slowBodies = std::make_unique<CountedLog>(
      "backend: closed", "connection(s) whose body came slower than \"minBodyBytesPerSecond\"", every);
  impl_->overBodies = std::make_unique<CountedLog>("backend: answered", "request(s) 503 over \"maxBodyBytesInAll\"", every);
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
  impl_->flushLogsEverySecond();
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
  for (auto* log : {impl_->overAddress.get(), impl_->overAll.get(), impl_->slowBodies.get(), impl_->overBodies.get()})
    log->flush(true);
}

}  // namespace tavrine::server
