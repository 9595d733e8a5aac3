/*
 * Keeps secrets in a map, each operation holding one mutex from start to end and testing the
 * failure switch before it touches an item, so a failing store changes nothing.
 */
#include "platform/prefs/InMemoryKeychain.h"

namespace platform::prefs {

Keychain::Status InMemoryKeychain::store(std::string_view key, std::string_view secret) {
  MutexLock lock(mutex_);
  if (failing_) return Status::failed;
  items_.insert_or_assign(std::string(key), std::string(secret));
  return Status::ok;
}

Keychain::ReadResult InMemoryKeychain::read(std::string_view key) const {
  MutexLock lock(mutex_);
  if (failing_) return {Status::failed, {}};
  // The map's transparent comparator lets a string_view be looked up without building a string.
  auto it = items_.find(key);
  if (it == items_.end()) return {Status::notFound, {}};
  return {Status::ok, it->second};
}

Keychain::Status InMemoryKeychain::remove(std::string_view key) {
  MutexLock lock(mutex_);
  if (failing_) return Status::failed;
  auto it = items_.find(key);
  if (it == items_.end()) return Status::notFound;
  items_.erase(it);
  return Status::ok;
}

void InMemoryKeychain::setFailing(bool failing) {
  MutexLock lock(mutex_);
  failing_ = failing;
}

}  // namespace platform::prefs
