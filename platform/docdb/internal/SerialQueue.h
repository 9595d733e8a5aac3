#pragma once
// One worker thread running posted tasks in order. stop() runs what is queued,
// then joins; tasks posted after stop() are dropped.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/docdb/Executor.h"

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
  void run();
  std::string label_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::docdb::internal
