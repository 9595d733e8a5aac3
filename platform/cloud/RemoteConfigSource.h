#pragma once
// Where remote config fetches its values from. The completion is called once,
// on any thread, with the key-value texts or an error.

#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include "platform/sync/Mutex.h"

namespace platform::cloud {

using RemoteConfigValues = std::map<std::string, std::string>;

class RemoteConfigSource {
 public:
  virtual ~RemoteConfigSource() = default;
  virtual void fetch(std::function<void(std::optional<RemoteConfigValues>, std::exception_ptr)> done) = 0;
};

// A source for tests: serves the values it is given, or fails when told to.
// Safe for concurrent use.
class InMemoryRemoteConfigSource : public RemoteConfigSource {
 public:
  void setValues(RemoteConfigValues values);
  void setFailing(bool failing);
  int fetchCount() const;

  void fetch(std::function<void(std::optional<RemoteConfigValues>, std::exception_ptr)> done) override;

 private:
  mutable Mutex mutex_;
  RemoteConfigValues values_ GUARDED_BY(mutex_);
  bool failing_ GUARDED_BY(mutex_) = false;
  int fetches_ GUARDED_BY(mutex_) = 0;
};

}  // namespace platform::cloud
