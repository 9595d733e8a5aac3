/*
 * Runs an httplib server on its own thread and answers from a table of routes keyed by method and
 * path. A request arrives through a catch-all handler, is turned into a RecordedRequest by
 * Impl::handle, then recorded and matched by Impl::answer, whose response is sent after its delay.
 * on and onSequence both wrap their responses in a handler and register it through onRequest. Test
 * threads and server threads share the routes, the recorded requests and the stop flag under one
 * mutex. The destructor ends pending delays before it joins the thread.
 */
#include "platform/http/testserver/FakeServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include "platform/sync/Mutex.h"

namespace platform::http::test {

namespace {

// A certificate for 127.0.0.1 signed by its own key, valid for a day.
std::pair<X509*, EVP_PKEY*> makeSelfSignedCertificate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  // X.509 versions count from zero, so 2 means version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  // This pointer refers to the name inside the certificate, so the entry added next changes the
  // certificate itself. Using the same name as issuer makes it self-issued.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // The signature covers the fields set above, so signing comes last.
  X509_sign(cert, key, EVP_sha256());
  return {cert, key};
}

std::unique_ptr<httplib::Server> makeServer(FakeServer::Transport transport) {
  if (transport == FakeServer::Transport::plain) return std::make_unique<httplib::Server>();
  auto [cert, key] = makeSelfSignedCertificate();
  auto server = std::make_unique<httplib::SSLServer>(cert, key);
  // The server's TLS context holds its own references; these calls drop the ones made here.
  X509_free(cert);
  EVP_PKEY_free(key);
  return server;
}

}  // namespace

struct FakeServer::Impl {
  // Must stay declared before `server`: members are initialized in declaration order, and the
  // reference binds to *owned.
  std::unique_ptr<httplib::Server> owned;
  httplib::Server& server;
  std::thread thread;
  int port = 0;
  std::string scheme;

  explicit Impl(Transport transport)
      : owned(makeServer(transport)),
        server(*owned),
        scheme(transport == Transport::plain ? "http" : "https") {}

  // Guards the stop flag, the records and the routes. port and scheme are set before the server
  // thread starts and stay unchanged, so they are read without it.
  mutable platform::Mutex mutex;
  platform::CondVar stopSignal;
  bool stopping GUARDED_BY(mutex) = false;
  std::vector<RecordedRequest> recorded GUARDED_BY(mutex);
  std::map<std::pair<std::string, std::string>, std::function<CannedResponse(const RecordedRequest&)>> routes
      GUARDED_BY(mutex);

  CannedResponse answer(const RecordedRequest& request) {
    // Copied out under the lock and called after it is released, so a handler may call requests()
    // or on() without deadlock, and a slow one does not hold up other requests.
    std::function<CannedResponse(const RecordedRequest&)> handler;
    {
      platform::MutexLock lock(mutex);
      // Recorded before the lookup, so requests that end in 404 or are still being delayed show up
      // too.
      recorded.push_back(request);
      auto it = routes.find({request.method, request.path});
      if (it != routes.end()) handler = it->second;
      // A route whose path ends in "*" takes the paths it begins, when none is named exactly.
      for (auto r = routes.begin(); !handler && r != routes.end(); ++r) {
        const auto& [method, path] = r->first;
        if (method == request.method && !path.empty() && path.back() == '*' &&
            request.path.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0)
          handler = r->second;
      }
    }
    if (!handler) return CannedResponse{404, "", "text/plain", {}, {}};
    return handler(request);
  }

  void handle(const httplib::Request& req, httplib::Response& res) { handle(req, req.body, res); }
  void handle(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    RecordedRequest request;
    request.method = req.method;
    request.path = req.path;
    auto mark = req.target.find('?');
    // Cut at the first "?", so later ones stay in the query: "/a?b=1?c" gives "b=1?c".
    if (mark != std::string::npos) request.query = req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers) {
      // httplib adds these itself; they did not come from the client.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      request.headers.emplace_back(name, value);
    }
    request.body = body;
    CannedResponse response = answer(request);
    if (response.delay.count() > 0) {
      platform::MutexLock lock(mutex);
      // The deadline is fixed once, so an early wake-up does not lengthen the delay. The wait
      // releases the mutex, letting other requests proceed, and `stopping` cuts it short.
      const auto until = std::chrono::steady_clock::now() + response.delay;
      while (!stopping && stopSignal.waitUntil(mutex, until)) {
      }
    }
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
    res.set_content(response.body, response.contentType);
  }
};

FakeServer::FakeServer(Transport transport) : impl_(std::make_unique<Impl>(transport)) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  // Bodies read here: httplib's own reading refuses a form body over 8 KB.
  auto reading = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    std::string body;
    read([&body](const char* data, std::size_t size) {
      body.append(data, size);
      return true;
    });
    impl_->handle(req, body, res);
  };
  // httplib sends HEAD requests to the Get handlers as well. They keep "HEAD" as their method, so
  // they need a route of their own.
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", reading);
  impl_->server.Put(".*", reading);
  impl_->server.Patch(".*", reading);
  impl_->server.Delete(".*", handler);
  impl_->server.Options(".*", handler);
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("the fake server cannot listen on 127.0.0.1");
  // Started after the handlers and port are in place. The loop below waits until the server runs,
  // so a test can connect as soon as the constructor returns.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
  {
    // Set under the mutex and before notifyAll, so a delayed handler cannot miss it between its
    // check and its wait. Otherwise join() could last as long as the longest delay.
    platform::MutexLock lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopSignal.notifyAll();
  impl_->server.stop();
  impl_->thread.join();
}

void FakeServer::on(const std::string& method, const std::string& path, CannedResponse response) {
  onRequest(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeServer::onSequence(const std::string& method, const std::string& path,
                            std::vector<CannedResponse> responses) {
  // With an empty list, size() - 1 in the handler would wrap around and index past the end.
  if (responses.empty()) throw std::invalid_argument("onSequence needs at least one response");
  struct Sequence {
    platform::Mutex mutex;
    size_t next GUARDED_BY(mutex) = 0;
  };
  // answer() copies the handler for each call; shared pointers make the copies use one counter and
  // one list.
  auto sequence = std::make_shared<Sequence>();
  auto shared = std::make_shared<std::vector<CannedResponse>>(std::move(responses));
  // Called under no lock of ours, possibly from several server threads.
  onRequest(method, path, [sequence, shared](const RecordedRequest&) {
    platform::MutexLock lock(sequence->mutex);
    // With two responses the indexes run 0, 1, 1, 1: `next` keeps growing and min holds it at the
    // last one.
    size_t index = std::min(sequence->next, shared->size() - 1);
    ++sequence->next;
    return (*shared)[index];
  });
}

void FakeServer::onRequest(const std::string& method, const std::string& path,
                           std::function<CannedResponse(const RecordedRequest&)> handler) {
  platform::MutexLock lock(impl_->mutex);
  // Registering the same method and path again replaces the earlier handler.
  impl_->routes[{method, path}] = std::move(handler);
}

int FakeServer::port() const { return impl_->port; }

std::string FakeServer::url(std::string_view path) const {
  return impl_->scheme + "://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

std::vector<RecordedRequest> FakeServer::requests() const {
  platform::MutexLock lock(impl_->mutex);
  return impl_->recorded;
}

RecordedRequest FakeServer::lastRequest() const {
  platform::MutexLock lock(impl_->mutex);
  if (impl_->recorded.empty()) {
    // Marks the test as failed without ending it; the caller goes on with an empty request.
    ADD_FAILURE() << "the fake server has received no request";
    return {};
  }
  return impl_->recorded.back();
}

size_t FakeServer::requestCount() const {
  platform::MutexLock lock(impl_->mutex);
  return impl_->recorded.size();
}

void FakeServer::clearRequests() {
  platform::MutexLock lock(impl_->mutex);
  impl_->recorded.clear();
}

}  // namespace platform::http::test
