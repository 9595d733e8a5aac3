/*
 * Runs posted tasks one after another on a thread of its own. post() appends under the mutex and
 * wakes run(), which takes tasks from the front and calls them with the mutex released, so a task
 * may post more. The queue, the worker and the executors share ownership of the State that holds
 * both.
 */
#include "platform/docdb/internal/SerialQueue.h"

#include <pthread.h>

namespace platform::docdb::internal {

bool SerialQueue::State::post(Task task) {
  {
    MutexLock lock(mu);
    if (stopping) return false;
    tasks.push_back(std::move(task));
  }
  cv.notifyOne();
  return true;
}

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  thread_ = std::thread([state = state_] { run(state); });
}

SerialQueue::~SerialQueue() { stop(); }

bool SerialQueue::post(Task task) {
  return state_->post(std::move(task));
}

Executor SerialQueue::executor() {
  // The state, not the queue: an executor kept past the queue drops its tasks.
  return [state = state_](Task t) { state->post(std::move(t)); };
}

void SerialQueue::stop() {
  {
    MutexLock lock(state_->mu);
    state_->stopping = true;
  }
  state_->cv.notifyAll();
  if (!thread_.joinable()) return;
  if (isCurrent())
    thread_.detach();
  else
    thread_.join();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
  pthread_setname_np(pthread_self(), state->label.substr(0, 15).c_str());
  MutexLock lock(state->mu);
  while (true) {
    while (!state->stopping && state->tasks.empty()) state->cv.wait(state->mu);
    if (state->tasks.empty()) return;
    Task t = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    t();
    // Destroys the task's captures while the mutex is free, since a destructor among them may post
    // to this queue.
    t = nullptr;
    lock.lock();
  }
}

}  // namespace platform::docdb::internal
