#pragma once
// Query answers waiting for their clients to read them. An answer is whole
// in the server's memory until its client's window has taken it, so the
// bytes waiting are bounded per account, per connection and in all, and an
// answer read slower than a rate over a window (a client that grants a byte
// at a time, or nothing) is ended whatever its size: a slow reader holds no
// more than a fast one, and not for long.

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/sync/Mutex.h"
#include "server/Log.h"

namespace tavrine::server {

struct AnswerLimits {
  // An account's answers waiting, and a connection's: a query whose answer
  // would go over is refused (RESOURCE_EXHAUSTED naming the setting),
  // except when nothing of theirs waits, so any one answer is served.
  int64_t maxAnswerBytesWaiting = 64 << 20;
  // The memory of every account's answers, as above: an answer waiting is
  // held twice (its message, and the copy gRPC sends from).
  int64_t maxAnswerBytesInAll = 512 << 20;
  // Once whole, an answer is read at this rate at least over each window
  // of `answerWindowMs` (its connection's answers sharing what it read).
  int64_t minAnswerBytesPerSecond = 64 << 10;
  int answerWindowMs = 30'000;
};

class WaitingAnswers {
 public:
  // `addressOf`: the client's address of a call's peer, for the log;
  // `sentTo`: the bytes of answers its connection has written to the client
  // so far (-1: no such connection).
  WaitingAnswers(AnswerLimits limits, std::function<std::string(const std::string& peer)> addressOf,
                 std::function<int64_t(const std::string& peer)> sentTo);
  ~WaitingAnswers();
  WaitingAnswers(const WaitingAnswers&) = delete;
  WaitingAnswers& operator=(const WaitingAnswers&) = delete;

  // The reactor of a call whose answer may wait here (see hold()).
  grpc::ServerUnaryReactor* reactor(grpc::CallbackServerContext* ctx);
  // Whether nothing more of `account` may wait now: a refusal to answer
  // before its query runs. Answers in the way that the client was sent
  // whole are waited for (a moment) to leave first.
  std::optional<grpc::Status> full(const std::string& account, const std::string& connection);
  // Counts `bytes` more of the answer of `reactor`'s call until the call is
  // done; or the refusal when they would go over a limit.
  std::optional<grpc::Status> hold(grpc::ServerUnaryReactor* reactor, const std::string& account,
                                   const std::string& connection, int64_t bytes);
  // The answer's size once whole, in place of what hold() counted.
  void settle(grpc::ServerUnaryReactor* reactor, int64_t bytes);
  // The memory the answers waiting hold.
  int64_t bytesWaiting();
  // Memory a large answer, or a refused query's rows, left freed is given
  // back to the system by the sweeper shortly after.
  void trimSoon() { trim_ = true; }
  int64_t endedForSlowness() const { return slow_.total(); }
  void stop();

 private:
  struct Held;
  class Reactor;
  void done(const std::shared_ptr<Held>& held);
  void sweep();
  // `own`: what the call counts already.
  std::optional<grpc::Status> over(const std::string& account, const std::string& connection, int64_t bytes,
                                   int64_t own) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void add(Held& held, int64_t bytes) EXCLUSIVE_LOCKS_REQUIRED(mu_);

  const AnswerLimits limits_;
  const std::function<std::string(const std::string&)> addressOf_;
  const std::function<int64_t(const std::string&)> sentTo_;
  CountedLog slow_;
  platform::Mutex mu_;
  platform::CondVar wake_;
  platform::CondVar ended_;  // an answer's call ended
  std::map<std::string, int64_t> byAccount_ GUARDED_BY(mu_), byConnection_ GUARDED_BY(mu_);
  std::map<Held*, std::shared_ptr<Held>> held_ GUARDED_BY(mu_);
  int64_t inAll_ GUARDED_BY(mu_) = 0;
  bool stopping_ GUARDED_BY(mu_) = false;
  std::atomic<bool> trim_{false};
  std::thread sweeper_;
};

}  // namespace tavrine::server
