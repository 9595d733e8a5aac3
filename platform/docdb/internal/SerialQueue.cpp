#include "platform/docdb/internal/SerialQueue.h"

#include <pthread.h>

namespace platform::docdb::internal {

namespace {
bool postToSerialQueue(std::mutex& mu, std::condition_variable& cv, std::deque<Task>& tasks, const bool& stopping,
                       Task task) {
  {
    std::lock_guard lock(mu);
    if (stopping) return false;
    tasks.push_back(std::move(task));
  }
  cv.notify_one();
  return true;
}
}  // namespace

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  thread_ = std::thread([state = state_] { run(state); });
}

SerialQueue::~SerialQueue() { stop(); }

bool SerialQueue::post(Task task) {
  return postToSerialQueue(state_->mu, state_->cv, state_->tasks, state_->stopping, std::move(task));
}

Executor SerialQueue::executor() {
  // The state, not the queue: an executor kept past the queue drops its tasks.
  return [state = state_](Task t) { postToSerialQueue(state->mu, state->cv, state->tasks, state->stopping, std::move(t)); };
}

void SerialQueue::stop() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->cv.notify_all();
  if (!thread_.joinable()) return;
  if (isCurrent())
    thread_.detach();
  else
    thread_.join();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
  pthread_setname_np(pthread_self(), state->label.substr(0, 15).c_str());
  std::unique_lock lock(state->mu);
  while (true) {
    state->cv.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
    if (state->tasks.empty()) return;
    Task t = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    t();
    t = nullptr;
    lock.lock();
  }
}

}  // namespace platform::docdb::internal
