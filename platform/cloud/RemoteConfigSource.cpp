/*
 * Answers each fetch on the caller's thread, from values and a failure switch that tests set
 * beforehand.
 */
#include "platform/cloud/RemoteConfigSource.h"

#include <stdexcept>

namespace platform::cloud {

void InMemoryRemoteConfigSource::setValues(RemoteConfigValues values) {
  MutexLock lock(mutex_);
  values_ = std::move(values);
}

void InMemoryRemoteConfigSource::setFailing(bool failing) {
  MutexLock lock(mutex_);
  failing_ = failing;
}

int InMemoryRemoteConfigSource::fetchCount() const {
  MutexLock lock(mutex_);
  return fetches_;
}

void InMemoryRemoteConfigSource::fetch(
    std::function<void(std::optional<RemoteConfigValues>, std::exception_ptr)> done) {
  std::optional<RemoteConfigValues> values;
  bool failing;
  {
    // Everything needed is copied under the lock and `done` runs after its release, so a
    // completion may call this source again.
    MutexLock lock(mutex_);
    // Failing fetches are counted too.
    ++fetches_;
    failing = failing_;
    if (!failing) values = values_;
  }
  if (failing) {
    done(std::nullopt, std::make_exception_ptr(std::runtime_error("remote config is unreachable")));
  } else {
    done(std::move(values), nullptr);
  }
}

}  // namespace platform::cloud
