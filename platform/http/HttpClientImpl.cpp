#include "platform/http/HttpClientImpl.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/HttpError.h"
#include "platform/http/Redirects.h"
#include "platform/sync/Mutex.h"

namespace platform::http {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CallState : HttpCall {
  HttpRequest request;
  std::string authorityPem;  // "" for the system's authorities
  ResponseCompletion done;
  std::atomic<bool> cancelled{false};
  Mutex mutex;
  CondVar finishedSignal;
  bool finished GUARDED_BY(mutex) = false;
  std::thread thread;

  void cancel() override { cancelled = true; }

  void wait() override {
    MutexLock lock(mutex);
    while (!finished) finishedSignal.wait(mutex);
  }

  bool isFinished() {
    MutexLock lock(mutex);
    return finished;
  }

  void run();
};

// curl hands the body over inflated, so the bound holds for what a small
// compressed answer grows to as well.
struct BodySink {
  std::string* body;
  std::size_t max;
  bool over = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (n > sink->max - std::min(sink->max, sink->body->size())) {
    sink->over = true;
    return 0;  // ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<Headers*>(user);
  std::string_view line(data, size * count);
  // A new status line starts the headers of the next response of a redirect chain.
  if (line.starts_with("HTTP/")) headers->clear();
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto trim = [](std::string_view v) {
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
      return std::string(v);
    };
    headers->emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CallState*>(user)->cancelled.load() ? 1 : 0;
}

HttpResponse exchange(CallState& call) {
  const HttpRequest& request = call.request;
  if (request.url.empty()) throw HttpError(HttpErrorKind::invalidRequest, "The request has no address.");
  if (call.cancelled) throw HttpError(HttpErrorKind::cancelled, "The request was cancelled.");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, SlistDeleter> headerList;
  if (!curl) throw HttpError(HttpErrorKind::transport, "The request could not be prepared.");
  CURL* h = curl.get();

  HttpResponse response;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed below, one by one, where the request allows it.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!call.authorityPem.empty()) {
    curl_blob authority{call.authorityPem.data(), call.authorityPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &authority);
  }
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  BodySink sink{&response.body, request.maxResponseBytes};
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &call);

  switch (request.method) {
    case Method::get: break;
    case Method::head: curl_easy_setopt(h, CURLOPT_NOBODY, 1L); break;
    default: curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, std::string(methodName(request.method)).c_str()); break;
  }
  if (!request.body.empty() || request.method == Method::post || request.method == Method::put ||
      request.method == Method::patch) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }
  bool hasContentType = false;
  for (const auto& [name, value] : request.headers) {
    if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      throw HttpError(HttpErrorKind::invalidRequest, "The request has a malformed header \"" + name + "\".");
    }
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
    hasContentType = hasContentType || findHeader({{name, value}}, "Content-Type");
  }
  // curl would send a form content type for a body the caller did not label.
  if (!hasContentType && !request.body.empty()) {
    headerList.reset(curl_slist_append(headerList.release(), "Content-Type: application/octet-stream"));
  }
  headerList.reset(curl_slist_append(headerList.release(), "Expect:"));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

  const auto began = std::chrono::steady_clock::now();
  std::string at = request.url;
  bool redirectRefused = false;
  for (int hops = 0;; ++hops) {
    CURLcode code = curl_easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK || call.cancelled) {
      throw HttpError(HttpErrorKind::cancelled, "The request was cancelled.");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) throw HttpError(HttpErrorKind::timeout, "The request timed out.");
    if (sink.over) {
      throw HttpError(HttpErrorKind::transport, "The server's answer is larger than the " +
                                                    std::to_string(request.maxResponseBytes) +
                                                    " bytes the request takes; it was not read.");
    }
    if (code != CURLE_OK) {
      std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
      throw HttpError(HttpErrorKind::transport, "The server could not be reached: " + detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    char* location = nullptr;
    if (redirect) curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (!location) break;
    if (!mayFollowRedirect(request, at, location) || hops == 10) {
      redirectRefused = true;
      break;
    }
    // The time limit covers the whole chain.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    const auto left = request.timeout - spent;
    if (left <= std::chrono::milliseconds(0)) throw HttpError(HttpErrorKind::timeout, "The request timed out.");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    at = location;
    curl_easy_setopt(h, CURLOPT_URL, at.c_str());
    response.body.clear();
    response.headers.clear();
  }
  if (response.status < request.minStatus || response.status > request.maxStatus) {
    int shown = response.status;
    throw HttpError(HttpErrorKind::badStatus,
                    redirectRefused
                        ? "The server sent the request on to another address (status " + std::to_string(shown) +
                              "), which is not followed: the request carries a secret or a body, or would leave https."
                        : "The server answered with the unacceptable status " + std::to_string(shown) + ".",
                    std::move(response));
  }
  return response;
}

void CallState::run() {
  std::optional<HttpResponse> response;
  std::exception_ptr error;
  try {
    response = exchange(*this);
  } catch (...) {
    error = std::current_exception();
  }
  // The completion's captures are let go only once the call counts as
  // finished: they may own the queue whose thread is destroying the client,
  // and that queue's destructor waits for its thread.
  auto completion = std::move(done);
  done = nullptr;
  if (completion) completion(std::move(response), error);
  {
    MutexLock lock(mutex);
    finished = true;
  }
  finishedSignal.notifyAll();
}

}  // namespace

struct HttpClientImpl::Calls {
  Mutex mutex;
  std::vector<std::shared_ptr<CallState>> running GUARDED_BY(mutex);
  bool closed GUARDED_BY(mutex) = false;

  // Cancels every running call and waits for each; with `forGood`, calls
  // started afterwards are cancelled before they begin.
  void endAll(bool forGood) {
    std::vector<std::shared_ptr<CallState>> all;
    {
      MutexLock lock(mutex);
      closed = closed || forGood;
      all.swap(running);
    }
    for (auto& call : all) call->cancel();
    for (auto& call : all) join(*call);
  }

  void reapFinished() {
    std::vector<std::shared_ptr<CallState>> done;
    {
      MutexLock lock(mutex);
      auto split = std::partition(running.begin(), running.end(), [](auto& c) { return !c->isFinished(); });
      done.assign(split, running.end());
      running.erase(split, running.end());
    }
    for (auto& call : done) join(*call);
  }

  // Waits until the call's exchange and completion have returned, not for its
  // thread to end: what is left of it lets go of the completion's captures,
  // which may wait for the very thread that waits here (a queue's last owner
  // dropping the queue while that queue's block drops this client). The
  // thread keeps its state alive until it ends.
  static void join(CallState& call) {
    if (!call.thread.joinable()) return;
    if (call.thread.get_id() != std::this_thread::get_id()) call.wait();
    call.thread.detach();
  }
};

HttpClientImpl::HttpClientImpl() : calls_(std::make_unique<Calls>()) { initCurlOnce(); }

HttpClientImpl::HttpClientImpl(AuthorityFor authorityFor)
    : calls_(std::make_unique<Calls>()), authorityFor_(std::move(authorityFor)) {
  initCurlOnce();
}

HttpClientImpl::~HttpClientImpl() { calls_->endAll(false); }

void HttpClientImpl::close() { calls_->endAll(true); }

std::shared_ptr<HttpCall> HttpClientImpl::start(HttpRequest request, ResponseCompletion done) {
  calls_->reapFinished();
  auto call = std::make_shared<CallState>();
  if (authorityFor_) call->authorityPem = authorityFor_(request.url);
  call->request = std::move(request);
  call->done = std::move(done);
  {
    MutexLock lock(calls_->mutex);
    // A closed client's exchange ends before it reaches the network.
    if (calls_->closed) call->cancelled = true;
    calls_->running.push_back(call);
    // The thread keeps the state alive even when the client drops it.
    call->thread = std::thread([state = call] { state->run(); });
  }
  return call;
}

}  // namespace platform::http
