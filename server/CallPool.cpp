#include "server/CallPool.h"

namespace tavrine::server {

CallPool::CallPool(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

CallPool::~CallPool() { stop(); }

grpc::ServerUnaryReactor* CallPool::run(grpc::CallbackServerContext* ctx, std::function<grpc::Status()> work) {
  grpc::ServerUnaryReactor* reactor = ctx->DefaultReactor();
  {
    std::lock_guard lock(mu_);
    if (!stopping_) {
      tasks_.push_back({ctx, reactor, std::move(work)});
      cv_.notify_one();
      return reactor;
    }
  }
  reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping"));
  return reactor;
}

void CallPool::serve() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    if (stopping_) {
      lock.unlock();
      task.reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping"));
      lock.lock();
      continue;
    }
    const bool gone = task.ctx->IsCancelled();
    if (gone) ++skipped_;
    lock.unlock();
    task.reactor->Finish(gone ? grpc::Status(grpc::StatusCode::CANCELLED, "the client went away") : task.work());
    task = {};
    lock.lock();
  }
}

void CallPool::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

int64_t CallPool::skipped() {
  std::lock_guard lock(mu_);
  return skipped_;
}

}  // namespace tavrine::server
