#pragma once
// One worker thread running posted tasks in order. stop() runs what is queued,
// then joins; tasks posted after stop() are dropped.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/docdb/Executor.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb::internal {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  // False (the task dropped) once stopped.
  bool post(Task task);
  Executor executor();
  void stop();
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  // Held by the worker too: a queue destroyed by one of its own tasks (its
  // owner's last reference let go there) leaves the thread running on its own,
  // and it must not touch the freed queue when the task returns.
  struct State {
    std::string label;
    Mutex mu;
    CondVar cv;
    std::deque<Task> tasks GUARDED_BY(mu);
    bool stopping GUARDED_BY(mu) = false;
    // False (the task dropped) once stopping.
    bool post(Task task) LOCKS_EXCLUDED(mu);
  };
  static void run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace platform::docdb::internal
