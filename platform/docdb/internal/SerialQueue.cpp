#include "platform/docdb/internal/SerialQueue.h"

#include <pthread.h>

namespace platform::docdb::internal {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() { stop(); }

bool SerialQueue::post(Task task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
  return true;
}

Executor SerialQueue::executor() {
  return [this](Task t) { post(std::move(t)); };
}

void SerialQueue::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (!thread_.joinable()) return;
  if (isCurrent())
    thread_.detach();
  else
    thread_.join();
}

void SerialQueue::run() {
  pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
  std::unique_lock lock(mu_);
  while (true) {
    cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    Task t = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    t();
    lock.lock();
  }
}

}  // namespace platform::docdb::internal
