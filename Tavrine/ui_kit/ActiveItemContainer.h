#pragma once
// The ids of the active (selected) items of a list. With single selection an addition
// replaces what was there, so at most one id is active. Locked: its list adapter changes it
// on its generic scheduler while the cells read it on the GUI thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include "platform/sync/Mutex.h"

namespace tavrine {

class ActiveItemContainer {
 public:
  ActiveItemContainer(std::set<std::string> ids = {}, bool allowsMultiSelection = true)
      : allowsMultiSelection(allowsMultiSelection), backingDataStore_(std::move(ids)) {}
  ActiveItemContainer(const ActiveItemContainer& other)
      : allowsMultiSelection(other.allowsMultiSelection), backingDataStore_(other.ids()) {}
  ActiveItemContainer& operator=(const ActiveItemContainer&) = delete;

  void add(const std::string& id);
  void remove(const std::string& id) {
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { backingDataStore_.erase(id); });
  }
  bool contains(const std::string& id) const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return backingDataStore_.count(id) != 0; });
  }
  void removeAll() {
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { backingDataStore_.clear(); });
  }
  // A copy: the set may change as soon as the lock is let go.
  std::set<std::string> ids() const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return backingDataStore_; });
  }
  bool empty() const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return backingDataStore_.empty(); });
  }
  // The lowest active id; with single selection, the one.
  std::optional<std::string> first() const;
  std::string description() const;
  bool operator==(const ActiveItemContainer& other) const {
    return allowsMultiSelection == other.allowsMultiSelection && ids() == other.ids();
  }
  std::size_t hash() const;

  const bool allowsMultiSelection = true;

 private:
  template <typename F>
  std::invoke_result_t<F> locked(F f) const {
    platform::MutexLock guard(mutex_);
    return f();
  }

  mutable platform::Mutex mutex_;
  std::set<std::string> backingDataStore_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
