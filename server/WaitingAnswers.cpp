#include "server/WaitingAnswers.h"

#include <malloc.h>

#include <mutex>
#include <vector>

namespace tavrine::server {

namespace {
// An answer this large leaves enough freed to be worth giving back at once.
constexpr int64_t kLargeAnswer = 8 << 20;
}  // namespace

struct WaitingAnswers::Held {
  grpc::CallbackServerContext* ctx;
  // Taken around TryCancel() and by the call's end, which gRPC may run
  // within TryCancel() on the same thread.
  std::recursive_mutex m;
  bool done = false;
  bool counted = false;  // under the owner's lock, with what follows
  std::string account, connection;
  int64_t bytes = 0;
  std::chrono::steady_clock::time_point deadline;
};

class WaitingAnswers::Reactor final : public grpc::ServerUnaryReactor {
 public:
  Reactor(WaitingAnswers* owner, grpc::CallbackServerContext* ctx) : owner_(owner), held_(std::make_shared<Held>()) {
    held_->ctx = ctx;
  }
  void OnDone() override {
    {
      std::lock_guard<std::recursive_mutex> lock(held_->m);
      held_->done = true;
    }
    owner_->done(held_);
    delete this;
  }
  const std::shared_ptr<Held>& held() const { return held_; }

 private:
  WaitingAnswers* owner_;
  std::shared_ptr<Held> held_;
};

WaitingAnswers::WaitingAnswers(AnswerLimits limits, std::function<std::string(const std::string&)> addressOf)
    : limits_(limits),
      addressOf_(std::move(addressOf)),
      slow_("ended", "query answer(s) read slower than \"minAnswerBytesPerSecond\"") {
  sweeper_ = std::thread([this] { sweep(); });
}

WaitingAnswers::~WaitingAnswers() { stop(); }

void WaitingAnswers::stop() {
  {
    platform::MutexLock lock(mu_);
    stopping_ = true;
  }
  wake_.notifyAll();
  if (sweeper_.joinable()) sweeper_.join();
  slow_.flush(true);
}

grpc::ServerUnaryReactor* WaitingAnswers::reactor(grpc::CallbackServerContext* ctx) { return new Reactor(this, ctx); }

std::optional<grpc::Status> WaitingAnswers::over(const std::string& account, const std::string& connection,
                                                 int64_t bytes, int64_t own) {
  auto refusal = [&](int64_t waiting, const char* setting, int64_t limit, const char* whose) {
    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                        "the answer" + (bytes > 0 ? " of " + std::to_string(bytes) + " bytes" : std::string()) +
                            " would be more than " + whose + " may have waiting to be read (" + std::to_string(waiting) +
                            " bytes wait already; " + std::to_string(limit) + ", the setting \"" + setting +
                            "\"): read the answers first, or ask for less at once");
  };
  const int64_t mine = byAccount_.count(account) ? byAccount_[account] : 0;
  const int64_t theirs = byConnection_.count(connection) ? byConnection_[connection] : 0;
  // Nothing else of theirs waiting: any one answer is served.
  if (mine > own && mine + bytes > limits_.maxAnswerBytesWaiting)
    return refusal(mine - own, "maxAnswerBytesWaiting", limits_.maxAnswerBytesWaiting, "an account");
  if (theirs > own && theirs + bytes > limits_.maxAnswerBytesWaiting)
    return refusal(theirs - own, "maxAnswerBytesWaiting", limits_.maxAnswerBytesWaiting, "a connection");
  if (inAll_ > own && inAll_ + bytes > limits_.maxAnswerBytesInAll)
    return refusal(inAll_ - own, "maxAnswerBytesInAll", limits_.maxAnswerBytesInAll, "the server");
  return std::nullopt;
}

std::optional<grpc::Status> WaitingAnswers::full(const std::string& account, const std::string& connection) {
  platform::MutexLock lock(mu_);
  // Full: another answer of any size would go over.
  return over(account, connection, 1, 0);
}

std::optional<grpc::Status> WaitingAnswers::hold(grpc::ServerUnaryReactor* reactor, const std::string& account,
                                                 const std::string& connection, int64_t bytes) {
  auto held = static_cast<Reactor*>(reactor)->held();
  platform::MutexLock lock(mu_);
  if (auto refused = over(account, connection, bytes, held->counted ? held->bytes : 0)) return refused;
  if (!held->counted) {
    held->account = account;
    held->connection = connection;
    held->counted = true;
    held_[held.get()] = held;
  }
  add(*held, bytes);
  return std::nullopt;
}

void WaitingAnswers::settle(grpc::ServerUnaryReactor* reactor, int64_t bytes) {
  auto held = static_cast<Reactor*>(reactor)->held();
  platform::MutexLock lock(mu_);
  if (held->counted) add(*held, bytes - held->bytes);
}

void WaitingAnswers::add(Held& held, int64_t bytes) {
  held.bytes += bytes;
  byAccount_[held.account] += bytes;
  byConnection_[held.connection] += bytes;
  inAll_ += bytes;
  const int64_t rate = std::max<int64_t>(1, limits_.minAnswerBytesPerSecond);
  held.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.answerStartMs) +
                  std::chrono::milliseconds(held.bytes * 1000 / rate);
}

void WaitingAnswers::done(const std::shared_ptr<Held>& held) {
  platform::MutexLock lock(mu_);
  if (!held->counted) return;
  held->counted = false;
  held_.erase(held.get());
  auto drop = [&](std::map<std::string, int64_t>& by, const std::string& key) {
    auto it = by.find(key);
    if (it != by.end() && (it->second -= held->bytes) <= 0) by.erase(it);
  };
  if (held->bytes >= kLargeAnswer) trimSoon();
  drop(byAccount_, held->account);
  drop(byConnection_, held->connection);
  inAll_ -= held->bytes;
}

int64_t WaitingAnswers::bytesWaiting() {
  platform::MutexLock lock(mu_);
  return inAll_;
}

void WaitingAnswers::sweep() {
  platform::MutexLock lock(mu_);
  while (!stopping_) {
    wake_.waitFor(mu_, std::chrono::milliseconds(500));
    if (stopping_) break;
    if (trim_.exchange(false)) {
      lock.unlock();
      ::malloc_trim(0);
      lock.lock();
    }
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Held>> late;
    for (const auto& [key, held] : held_)
      if (held->deadline <= now) late.push_back(held);
    if (late.empty()) {
      slow_.flush();
      continue;
    }
    lock.unlock();
    for (const auto& held : late) {
      std::lock_guard<std::recursive_mutex> guard(held->m);
      if (held->done) continue;
      const std::string peer = held->ctx->peer();
      held->ctx->TryCancel();
      const std::string address = addressOf_ ? addressOf_(peer) : std::string();
      slow_.count(address.empty() ? peer : address);
    }
    lock.lock();
    // Cancelled ones leave when gRPC ends them; not ended twice meanwhile.
    for (const auto& held : late) held->deadline = std::chrono::steady_clock::time_point::max();
  }
}

}  // namespace tavrine::server
