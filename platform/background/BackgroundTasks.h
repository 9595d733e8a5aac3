#pragma once
// Application background tasks: named work that asks for time to finish
// while the user switches away or closes the window. A desktop session does
// not suspend the program, so a task runs until it is ended; when the
// session must end first (the program quits), expireAll runs the expiration
// handlers of the tasks still running. Safe for concurrent use; handlers run
// outside the lock.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "platform/sync/Mutex.h"

namespace platform::background {

using TaskIdentifier = std::uint64_t;
inline constexpr TaskIdentifier invalidTask = 0;

class Application {
 public:
  virtual ~Application() = default;
  virtual TaskIdentifier beginBackgroundTask(const std::string& name, std::function<void()> expirationHandler) = 0;
  // Ending a task that is not running does nothing.
  virtual void endBackgroundTask(TaskIdentifier identifier) = 0;
};

class DesktopApplication : public Application {
 public:
  TaskIdentifier beginBackgroundTask(const std::string& name, std::function<void()> expirationHandler) override;
  void endBackgroundTask(TaskIdentifier identifier) override;

  // The names of the tasks still running, in the order they began.
  std::vector<std::string> runningTaskNames() const;
  // Runs the handler of every task still running; each handler is expected to end its task.
  void expireAll();

 private:
  struct Task {
    std::string name;
    std::function<void()> expirationHandler;
  };
  mutable Mutex mutex_;
  TaskIdentifier next_ GUARDED_BY(mutex_) = 1;
  std::map<TaskIdentifier, Task> tasks_ GUARDED_BY(mutex_);
};

}  // namespace platform::background
