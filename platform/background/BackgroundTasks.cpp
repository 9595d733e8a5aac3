/*
 * Keeps the running tasks in a map by identifier, from beginBackgroundTask until
 * endBackgroundTask. Identifiers count up from 1, so map order is starting order.
 */
#include "platform/background/BackgroundTasks.h"

namespace platform::background {

TaskIdentifier DesktopApplication::beginBackgroundTask(const std::string& name,
                                                       std::function<void()> expirationHandler) {
  MutexLock lock(mutex_);
  const TaskIdentifier id = next_++;
  tasks_.emplace(id, Task{name, std::move(expirationHandler)});
  return id;
}

void DesktopApplication::endBackgroundTask(TaskIdentifier identifier) {
  MutexLock lock(mutex_);
  tasks_.erase(identifier);
}

std::vector<std::string> DesktopApplication::runningTaskNames() const {
  MutexLock lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [id, task] : tasks_) names.push_back(task.name);
  return names;
}

void DesktopApplication::expireAll() {
  std::vector<std::function<void()>> handlers;
  {
    MutexLock lock(mutex_);
    // Copied so that the handlers run without the lock, which endBackgroundTask takes when a
    // handler ends its task.
    for (const auto& [id, task] : tasks_) handlers.push_back(task.expirationHandler);
  }
  for (const auto& handler : handlers) {
    // Calling an empty std::function would throw.
    if (handler) handler();
  }
}

}  // namespace platform::background
