#include "server/WaitingAnswers.h"

#include <malloc.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tavrine::server {

namespace {
// An answer this large leaves enough freed to be worth giving back at once.
constexpr int64_t kLargeAnswer = 8 << 20;
// The copies of an answer in memory while it waits: its message, and gRPC's.
constexpr int64_t kCopies = 2;
// How long a query waits for the calls of answers written whole to the
// client to end before it is refused for them.
constexpr auto kEndOfWritten = std::chrono::seconds(2);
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
  // Once the answer is whole: its window's start, what its connection had
  // sent then; max once it is cancelled.
  bool settled = false;
  std::chrono::steady_clock::time_point windowStart = std::chrono::steady_clock::time_point::max();
  int64_t sentAtStart = 0;
  int64_t sentBefore = 0;  // what its connection had sent when it was whole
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

WaitingAnswers::WaitingAnswers(AnswerLimits limits, std::function<std::string(const std::string&)> addressOf,
                               std::function<int64_t(const std::string&)> sentTo)
    : limits_(limits),
      addressOf_(std::move(addressOf)),
      sentTo_(std::move(sentTo)),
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
  ended_.notifyAll();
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
  if (inAll_ > kCopies * own && inAll_ + kCopies * bytes > limits_.maxAnswerBytesInAll)
    return refusal(inAll_ - kCopies * own, "maxAnswerBytesInAll", limits_.maxAnswerBytesInAll, "the server");
  return std::nullopt;
}

std::optional<grpc::Status> WaitingAnswers::full(const std::string& account, const std::string& connection) {
  struct Written {
    std::shared_ptr<Held> held;
    int64_t bytes, sentBefore;
  };
  std::vector<Written> theirs;
  {
    platform::MutexLock lock(mu_);
    // Full: another answer of any size would go over.
    auto refused = over(account, connection, 1, 0);
    if (!refused || !sentTo_) return refused;
    for (const auto& [key, held] : held_) {
      if ((held->account != account && held->connection != connection) || held->bytes == 0) continue;
      if (!held->settled) return refused;
      theirs.push_back({held, held->bytes, held->sentBefore});
    }
    if (theirs.empty()) return refused;
  }
  // A client reads an answer's end before gRPC ends its call, so its next
  // query may come first: when the front has written every answer in the
  // way whole, their ends are waited for; else the query is refused now.
  bool written = true;
  for (const auto& w : theirs) written = written && sentTo_(w.held->connection) - w.sentBefore >= w.bytes;
  platform::MutexLock lock(mu_);
  if (written) {
    const auto deadline = std::chrono::steady_clock::now() + kEndOfWritten;
    auto counted = [&] {
      for (const auto& w : theirs)
        if (w.held->counted) return true;
      return false;
    };
    while (counted() && !stopping_ && ended_.waitUntil(mu_, deadline)) {
    }
  }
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
  // Read outside the lock: the front has its own.
  const int64_t sent = sentTo_ && !held->connection.empty() ? sentTo_(held->connection) : 0;
  platform::MutexLock lock(mu_);
  if (!held->counted) return;
  add(*held, bytes - held->bytes);
  held->settled = bytes > 0;
  held->windowStart = std::chrono::steady_clock::now();
  held->sentAtStart = sent;
  held->sentBefore = sent;
}

void WaitingAnswers::add(Held& held, int64_t bytes) {
  held.bytes += bytes;
  byAccount_[held.account] += bytes;
  byConnection_[held.connection] += bytes;
  inAll_ += kCopies * bytes;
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
  inAll_ -= kCopies * held->bytes;
  ended_.notifyAll();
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
    // Answers whose window is over, and how many answers their connections hold.
    const auto now = std::chrono::steady_clock::now();
    const auto window = std::chrono::milliseconds(limits_.answerWindowMs);
    std::vector<std::shared_ptr<Held>> due;
    std::map<std::string, int64_t> answers;
    for (const auto& [key, held] : held_) {
      if (!held->settled || !sentTo_) continue;
      ++answers[held->connection];
      if (held->windowStart != std::chrono::steady_clock::time_point::max() && now - held->windowStart >= window)
        due.push_back(held);
    }
    if (due.empty()) {
      slow_.flush();
      continue;
    }
    lock.unlock();
    std::map<std::string, int64_t> sent;
    for (const auto& held : due)
      if (!sent.count(held->connection)) sent[held->connection] = sentTo_(held->connection);
    lock.lock();
    // Each answer's share of what its connection sent over the window.
    const int64_t least = std::max<int64_t>(1, limits_.minAnswerBytesPerSecond) * limits_.answerWindowMs / 1000;
    std::vector<std::shared_ptr<Held>> late;
    for (const auto& held : due) {
      const int64_t sentNow = sent[held->connection];
      if (sentNow >= 0 && (sentNow - held->sentAtStart) / std::max<int64_t>(1, answers[held->connection]) >= least) {
        held->windowStart = now;
        held->sentAtStart = sentNow;
      } else {
        // Cancelled ones leave when gRPC ends them; not ended twice meanwhile.
        held->windowStart = std::chrono::steady_clock::time_point::max();
        late.push_back(held);
      }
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
  }
}

}  // namespace tavrine::server
