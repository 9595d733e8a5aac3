#pragma once
// Begins and ends named background tasks, so that long work (a Git run that
// exports, uploads and asks for a pull request) may finish after the user
// has switched away. The identifier of each name is kept after its task
// ended: ending a name again ends that identifier again. Safe from any
// thread (the table has its own lock); live in a std::shared_ptr.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/background/BackgroundTasks.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class BackgroundTaskRunner {
 public:
  virtual ~BackgroundTaskRunner() = default;
  virtual void beginTask(const std::string& name) = 0;
  // Nothing for a name that was never begun.
  virtual void endTask(const std::string& name) = 0;
};

class BackgroundTaskRunnerImpl : public BackgroundTaskRunner,
                                 public std::enable_shared_from_this<BackgroundTaskRunnerImpl> {
 public:
  explicit BackgroundTaskRunnerImpl(std::shared_ptr<platform::background::Application> uiApplication);

  void beginTask(const std::string& name) override;
  void endTask(const std::string& name) override;

  const std::shared_ptr<platform::background::Application> uiApplication;

 private:
  platform::Mutex mutex_;
  std::map<std::string, platform::background::TaskIdentifier> taskNameAndIdentifier_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
