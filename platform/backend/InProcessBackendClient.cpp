/*
 * Takes requests addressed to the embedded backend off the network and answers them on threads of
 * its own. Each such request gets two workers sharing one InProcessCall: one runs the backend, the
 * other watches for cancellation and the deadline. Whichever first wins settle() runs the caller's
 * completion, and the other's result is dropped. The shared State holds the threads, the open
 * calls and the closing flags under one mutex; later starts, close() and the destructor join the
 * threads.
 */
#include "platform/backend/InProcessBackendClient.h"

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/http/HttpError.h"
#include "platform/sync/Mutex.h"

namespace platform::backend {

namespace {

// The state shared by the caller, the watching worker and the backend's worker. The flags record
// different moments: settled says that a result was chosen, ran that the completion has returned,
// backendDone that the backend's worker has finished with the call.
class InProcessCall final : public http::HttpCall {
 public:
  void cancel() override {
    MutexLock lock(mutex);
    cancelled = true;
    changed.notifyAll();
  }
  // Returns only after the completion has returned, not once the call is merely cancelled or
  // settled, so a caller may read what its completion wrote.
  void wait() override {
    MutexLock lock(mutex);
    while (!ran) changed.wait(mutex);
  }
  bool isCancelled() {
    MutexLock lock(mutex);
    return cancelled;
  }
  // Whether the caller has stopped waiting: cancelled, or past its time.
  bool callerGone() {
    MutexLock lock(mutex);
    return cancelled || settled || std::chrono::steady_clock::now() >= deadline;
  }
  // Claims the one completion; false when it has run already.
  bool settle() {
    MutexLock lock(mutex);
    if (settled) return false;
    settled = true;
    return true;
  }
  void finished() {
    MutexLock lock(mutex);
    backendDone = true;
    changed.notifyAll();
  }
  // Until the backend answers, the call is cancelled or its time is up;
  // true when the backend answered.
  bool waitForBackend() {
    MutexLock lock(mutex);
    // The loop absorbs wakeups that change nothing. Reading backendDone afterwards lets an answer
    // win that arrived together with the cancellation or the deadline.
    while (!backendDone && !cancelled && changed.waitUntil(mutex, deadline)) {
    }
    return backendDone;
  }
  void completed() {
    MutexLock lock(mutex);
    ran = true;
    changed.notifyAll();
  }

  // Both are written in start() before any worker exists, so they need no lock. Afterwards only
  // the winner of settle() touches done.
  std::chrono::steady_clock::time_point deadline;
  http::ResponseCompletion done;

 private:
  Mutex mutex;
  CondVar changed;
  bool cancelled GUARDED_BY(mutex) = false;
  bool settled GUARDED_BY(mutex) = false;
  bool backendDone GUARDED_BY(mutex) = false;
  bool ran GUARDED_BY(mutex) = false;
};

}  // namespace

struct InProcessBackendClient::State {
  Mutex mutex;
  std::shared_ptr<const Backend> backend GUARDED_BY(mutex);
  std::string unavailable GUARDED_BY(mutex) = "the backend is not running";
  std::list<std::thread> workers GUARDED_BY(mutex);
  // Ids of workers at their very end, each put there by the worker itself, so the join in reap()
  // is brief though the mutex is held.
  std::list<std::thread::id> finished GUARDED_BY(mutex);
  // The calls the backend may still be answering, for close().
  std::list<std::weak_ptr<InProcessCall>> calls GUARDED_BY(mutex);
  bool closing GUARDED_BY(mutex) = false;
  bool closed GUARDED_BY(mutex) = false;

  // Joins the workers that have ended.
  void reap() EXCLUSIVE_LOCKS_REQUIRED(mutex) {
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
    // A call expires once both workers and the caller have let go of it, so the list doesn't grow
    // with every request served.
    calls.remove_if([](const std::weak_ptr<InProcessCall>& c) { return c.expired(); });
  }
};

InProcessBackendClient::InProcessBackendClient(std::shared_ptr<http::HttpClient> network)
    : state_(std::make_shared<State>()), network_(std::move(network)) {}

InProcessBackendClient::~InProcessBackendClient() {
  std::list<std::thread> workers;
  {
    MutexLock lock(state_->mutex);
    // From here on the workers no longer report to finished: their threads have left the list and
    // are joined below.
    state_->closing = true;
    workers.swap(state_->workers);
  }
  // Joined without the mutex, because each worker takes it as its last step and would otherwise
  // block forever.
  for (auto& w : workers) w.join();
}

void InProcessBackendClient::close() {
  std::list<std::thread> workers;
  std::list<std::weak_ptr<InProcessCall>> calls;
  {
    MutexLock lock(state_->mutex);
    state_->closed = true;
    state_->closing = true;
    workers.swap(state_->workers);
    calls.swap(state_->calls);
  }
  // The callers hear at once; the backend, told its callers are gone, ends
  // its answers sooner once the network's calls are cancelled too.
  for (auto& weak : calls)
    if (auto call = weak.lock()) call->cancel();
  network_->close();
  for (auto& w : workers) w.join();
}

void InProcessBackendClient::setUnavailable(std::string reason) {
  MutexLock lock(state_->mutex);
  state_->unavailable = std::move(reason);
}

void InProcessBackendClient::attach(std::shared_ptr<const Backend> backend) {
  MutexLock lock(state_->mutex);
  // A call copies the pointer when it starts, so a change here reaches later calls only and
  // running ones keep their backend alive.
  state_->backend = std::move(backend);
}

std::shared_ptr<http::HttpCall> InProcessBackendClient::start(http::HttpRequest request, http::ResponseCompletion done) {
  if (request.url.rfind(kEmbeddedBackendHost, 0) != 0) return network_->start(std::move(request), std::move(done));
  auto call = std::make_shared<InProcessCall>();
  call->deadline = std::chrono::steady_clock::now() + request.timeout;
  call->done = std::move(done);
  // The caller's wait ends at its time limit or cancellation, as over the
  // network; the backend is told and starts no provider call after it.
  auto complete = [](InProcessCall& c, std::optional<http::HttpResponse> response, std::exception_ptr error) {
    if (!c.settle()) return;
    // Moved out so that whatever the completion holds is released when it returns, not when the
    // last owner of the call goes.
    auto done = std::move(c.done);
    done(std::move(response), error);
    c.completed();
  };
  MutexLock lock(state_->mutex);
  state_->reap();
  if (state_->closed) {
    // Closed for good: cancelled without reaching the backend.
    state_->workers.emplace_back([call, complete] {
      complete(*call, std::nullopt,
               std::make_exception_ptr(http::HttpError(http::HttpErrorKind::cancelled, "the request was cancelled")));
    });
    return call;
  }
  state_->calls.push_back(call);
  // The watcher. It alone can end the caller's wait while the backend is still busy, and it ends
  // without a word when the backend answered.
  state_->workers.emplace_back([state = state_, call, complete] {
    if (!call->waitForBackend()) {
      complete(*call, std::nullopt,
               std::make_exception_ptr(call->isCancelled()
                                           ? http::HttpError(http::HttpErrorKind::cancelled, "the request was cancelled")
                                           : http::HttpError(http::HttpErrorKind::timeout, "the backend did not answer in time")));
    }
    MutexLock lock(state->mutex);
    if (!state->closing) state->finished.push_back(std::this_thread::get_id());
  });
  state_->workers.emplace_back([state = state_, backend = state_->backend, unavailable = state_->unavailable, call, complete,
                                request = std::move(request)]() mutable {
    std::optional<http::HttpResponse> response;
    std::exception_ptr error;
    if (!backend) {
      error = std::make_exception_ptr(http::HttpError(http::HttpErrorKind::transport, unavailable));
    } else {
      // For "/api/batch_translate/v1?x=1" after the host, path becomes "/api/batch_translate/v1"
      // and query "x=1". The callback lets the backend ask whether anybody still waits.
      BackendRequest in{request.method, request.url.substr(kEmbeddedBackendHost.size()), {}, request.headers,
                        std::move(request.body), [call] { return call->callerGone(); }};
      if (auto q = in.path.find('?'); q != std::string::npos) {
        in.query = in.path.substr(q + 1);
        in.path.resize(q);
      }
      BackendResponse out = backend->handle(in);
      http::HttpResponse answer{out.status, std::move(out.headers), std::move(out.body)};
      if (call->isCancelled()) {
        error = std::make_exception_ptr(http::HttpError(http::HttpErrorKind::cancelled, "the request was cancelled"));
      } else if (answer.status < request.minStatus || answer.status > request.maxStatus) {
        // The error carries the whole answer, so the caller can still read the body of a refused
        // request.
        error = std::make_exception_ptr(http::HttpError(
            http::HttpErrorKind::badStatus, "the backend answered with status " + std::to_string(answer.status), answer));
      } else {
        response = std::move(answer);
      }
    }
    // Completion comes before finished(): the other way round the watcher could leave early, and a
    // late answer could no longer be cut off by the deadline.
    complete(*call, std::move(response), error);
    call->finished();
    MutexLock lock(state->mutex);
    if (!state->closing) state->finished.push_back(std::this_thread::get_id());
  });
  return call;
}

}  // namespace platform::backend
