#pragma once
// Remote config: typed values by key. A key's value is the active fetched one,
// else its in-app default, else a static empty value. Fetching stores values
// without using them; activation makes them the active ones. A fetch sooner
// than the minimum fetch interval after the last successful one is served from
// that fetch without asking the source. Listeners follow one key's latest value.
// Safe for concurrent use; listeners are called without any lock held.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/cloud/RemoteConfigSource.h"
#include "platform/cloud/RemoteConfigValue.h"

namespace platform::cloud {

enum class RemoteConfigFetchStatus { noFetchYet, success, failure };
enum class RemoteConfigFetchAndActivateStatus { successFetchedFromRemote, successUsingPreFetchedData, error };
using RemoteConfigListenerId = std::uint64_t;

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;

  virtual void setMinimumFetchInterval(std::chrono::seconds interval) = 0;
  virtual void setDefaults(RemoteConfigValues defaults) = 0;
  // Loads the defaults from a property-list resource shipped with the program
  // ("DefaultRemoteConfig"); false, with the defaults unchanged, when it is
  // missing or not a dictionary.
  virtual bool setDefaultsFromResource(const std::string& name) = 0;

  // `error` is set exactly when the status is `failure`.
  virtual void fetch(std::function<void(RemoteConfigFetchStatus, std::exception_ptr error)> done) = 0;
  // Makes the last fetched values active; false when there was nothing new to activate.
  virtual bool activate() = 0;
  // `error` is set exactly when the status is `error`.
  virtual void fetchAndActivate(
      std::function<void(RemoteConfigFetchAndActivateStatus, std::exception_ptr error)> done) = 0;
  virtual RemoteConfigFetchStatus lastFetchStatus() const = 0;

  virtual RemoteConfigValue configValue(const std::string& key) const = 0;
  // Keys with an active or a default value, sorted.
  virtual std::vector<std::string> allKeys() const = 0;

  // Calls `listener` at once with the key's current value, then with each new
  // value that an activation or new defaults give it (on the thread that made
  // the change).
  virtual RemoteConfigListenerId addListener(const std::string& key,
                                             std::function<void(const RemoteConfigValue&)> listener) = 0;
  virtual void removeListener(RemoteConfigListenerId id) = 0;
};

}  // namespace platform::cloud
