#pragma once
// A process-wide instance of an interface that callers may replace; made as
// `Default` on first use when none was set. Safe for concurrent use.

#include <memory>
#include <mutex>
#include "platform/sync/Mutex.h"

namespace platform::cloud::detail {

template <class Interface, class Default>
class SharedInstance {
 public:
  std::shared_ptr<Interface> get() {
    MutexLock lock(mutex_);
    if (!instance_) instance_ = std::make_shared<Default>();
    return instance_;
  }

  void set(std::shared_ptr<Interface> instance) {
    MutexLock lock(mutex_);
    instance_ = std::move(instance);
  }

 private:
  Mutex mutex_;
  std::shared_ptr<Interface> instance_ GUARDED_BY(mutex_);
};

}  // namespace platform::cloud::detail
