#pragma once
// The unary calls' work, on a fixed number of threads of its own: gRPC's
// callback threads only hand each call over, so a flood of calls costs
// queue entries, never threads. A call whose client went away before its
// turn is answered without its work running.

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include "platform/sync/Mutex.h"

namespace tavrine::server {

class CallPool {
 public:
  explicit CallPool(size_t threads);
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // The reactor to return from a callback method; `work` runs on a pool
  // thread and its status finishes the call.
  grpc::ServerUnaryReactor* run(grpc::CallbackServerContext* ctx, std::function<grpc::Status()> work);
  // The same with a reactor of the caller's.
  grpc::ServerUnaryReactor* run(grpc::CallbackServerContext* ctx, grpc::ServerUnaryReactor* reactor,
                                std::function<grpc::Status()> work);
  // Answers what waits with UNAVAILABLE and ends the threads; later calls are answered so at once.
  void stop();
  // Calls their clients cancelled before their turn, since the start.
  int64_t skipped();

 private:
  struct Task {
    grpc::CallbackServerContext* ctx;
    grpc::ServerUnaryReactor* reactor;
    std::function<grpc::Status()> work;
  };
  void serve();

  platform::Mutex mu_;
  platform::CondVar cv_;
  std::deque<Task> tasks_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  int64_t skipped_ GUARDED_BY(mu_) = 0;
  std::vector<std::thread> threads_;  // made by the constructor, joined by stop()
};

}  // namespace tavrine::server
