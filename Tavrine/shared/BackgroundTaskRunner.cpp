#include "Tavrine/shared/BackgroundTaskRunner.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

BackgroundTaskRunnerImpl::BackgroundTaskRunnerImpl(std::shared_ptr<platform::background::Application> application)
    : uiApplication(std::move(application)) {}

void BackgroundTaskRunnerImpl::beginTask(const std::string& name) {
  std::weak_ptr<BackgroundTaskRunnerImpl> weak = weak_from_this();
  // The platform may expire the task before it is stored: the handler then
  // finds no identifier and does nothing.
  const auto id = uiApplication->beginBackgroundTask(name, [weak, name] {
    if (auto self = weak.lock()) self->endTask(name);
  });
  platform::MutexLock lock(mutex_);
  taskNameAndIdentifier_[name] = id;
}

void BackgroundTaskRunnerImpl::endTask(const std::string& name) {
  platform::background::TaskIdentifier id = platform::background::invalidTask;
  {
    platform::MutexLock lock(mutex_);
    auto it = taskNameAndIdentifier_.find(name);
    if (it == taskNameAndIdentifier_.end()) return;
    id = it->second;
  }
  uiApplication->endBackgroundTask(id);
}

}  // namespace tavrine
