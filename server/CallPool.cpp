/*
 * Calls wait in one queue under mu_ and threads take them oldest first, finishing each call's
 * reactor with the lock released, so slow work holds up neither run() nor the other threads.
 */
#include "server/CallPool.h"

namespace tavrine::server {

CallPool::CallPool(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

CallPool::~CallPool() { stop(); }

grpc::ServerUnaryReactor* CallPool::run(grpc::CallbackServerContext* ctx, std::function<grpc::Status()> work) {
  return run(ctx, ctx->DefaultReactor(), std::move(work));
}

grpc::ServerUnaryReactor* CallPool::run(grpc::CallbackServerContext* ctx, grpc::ServerUnaryReactor* reactor,
                                        std::function<grpc::Status()> work) {
  {
    platform::MutexLock lock(mu_);
    if (!stopping_) {
      tasks_.push_back({ctx, reactor, std::move(work)});
      cv_.notifyOne();
      return reactor;
    }
  }
  reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping"));
  return reactor;
}

void CallPool::serve() {
  platform::MutexLock lock(mu_);
  for (;;) {
    while (!stopping_ && tasks_.empty()) cv_.wait(mu_);
    // An empty queue here means stopping_ is set, so a thread leaves only once nothing waits: with
    // three calls queued at stop(), all three are answered first.
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    if (stopping_) {
      lock.unlock();
      task.reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping"));
      lock.lock();
      continue;
    }
    // Asked before Finish, after which the call's context may be gone.
    const bool gone = task.ctx->IsCancelled();
    if (gone) ++skipped_;
    lock.unlock();
    task.reactor->Finish(gone ? grpc::Status(grpc::StatusCode::CANCELLED, "the client went away") : task.work());
    // Frees what the work captured while the lock is still released; otherwise it would be
    // destroyed under mu_ at the end of the iteration.
    task = {};
    lock.lock();
  }
}

void CallPool::stop() {
  {
    platform::MutexLock lock(mu_);
    stopping_ = true;
  }
  cv_.notifyAll();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

int64_t CallPool::skipped() {
  platform::MutexLock lock(mu_);
  return skipped_;
}

}  // namespace tavrine::server
