#include "platform/backend/InProcessBackendClient.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/http/HttpError.h"

namespace platform::backend {

namespace {

class InProcessCall final : public http::HttpCall {
 public:
  void cancel() override { cancelled = true; }
  void wait() override {
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }
  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    doneChanged.notify_all();
  }
  std::atomic<bool> cancelled{false};

 private:
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
};

}  // namespace

struct InProcessBackendClient::State {
  std::mutex mutex;
  std::shared_ptr<const Backend> backend;
  std::string unavailable = "the backend is not running";
  std::list<std::thread> workers;
  std::list<std::thread::id> finished;
  bool closing = false;

  // Joins the workers that have ended; called with the mutex held.
  void reap() {
    for (auto id : finished) {
      for (auto it = workers.begin(); it != workers.end(); ++it) {
        if (it->get_id() == id) {
          it->join();
          workers.erase(it);
          break;
        }
      }
    }
    finished.clear();
  }
};

InProcessBackendClient::InProcessBackendClient(std::shared_ptr<http::HttpClient> network)
    : state_(std::make_shared<State>()), network_(std::move(network)) {}

InProcessBackendClient::~InProcessBackendClient() {
  std::list<std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    workers.swap(state_->workers);
  }
  for (auto& w : workers) w.join();
}

void InProcessBackendClient::setUnavailable(std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->unavailable = std::move(reason);
}

void InProcessBackendClient::attach(std::shared_ptr<const Backend> backend) {
  std::lock_guard lock(state_->mutex);
  state_->backend = std::move(backend);
}

std::shared_ptr<http::HttpCall> InProcessBackendClient::start(http::HttpRequest request, http::ResponseCompletion done) {
  if (request.url.rfind(kEmbeddedBackendHost, 0) != 0) return network_->start(std::move(request), std::move(done));
  auto call = std::make_shared<InProcessCall>();
  std::lock_guard lock(state_->mutex);
  state_->reap();
  state_->workers.emplace_back([state = state_, backend = state_->backend, unavailable = state_->unavailable, call, request = std::move(request),
                                done = std::move(done)]() mutable {
    std::optional<http::HttpResponse> response;
    std::exception_ptr error;
    if (!backend) {
      error = std::make_exception_ptr(http::HttpError(http::HttpErrorKind::transport, unavailable));
    } else {
      BackendRequest in{request.method, request.url.substr(kEmbeddedBackendHost.size()), {}, request.headers,
                        std::move(request.body)};
      if (auto q = in.path.find('?'); q != std::string::npos) {
        in.query = in.path.substr(q + 1);
        in.path.resize(q);
      }
      BackendResponse out = backend->handle(in);
      http::HttpResponse answer{out.status, std::move(out.headers), std::move(out.body)};
      if (call->cancelled) {
        error = std::make_exception_ptr(http::HttpError(http::HttpErrorKind::cancelled, "the request was cancelled"));
      } else if (answer.status < request.minStatus || answer.status > request.maxStatus) {
        error = std::make_exception_ptr(http::HttpError(
            http::HttpErrorKind::badStatus, "the backend answered with status " + std::to_string(answer.status), answer));
      } else {
        response = std::move(answer);
      }
    }
    done(std::move(response), error);
    call->finish();
    std::lock_guard lock(state->mutex);
    if (!state->closing) state->finished.push_back(std::this_thread::get_id());
  });
  return call;
}

}  // namespace platform::backend
