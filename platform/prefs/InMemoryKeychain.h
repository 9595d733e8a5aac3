#pragma once
// A keychain held in memory: for unit tests, and where no Secret Service is
// reachable (secrets then last for this run only). Safe for concurrent use.

#include <map>
#include <mutex>

#include "platform/prefs/Keychain.h"
#include "platform/sync/Mutex.h"

namespace platform::prefs {

class InMemoryKeychain : public Keychain {
 public:
  Status store(std::string_view key, std::string_view secret) override;
  ReadResult read(std::string_view key) const override;
  Status remove(std::string_view key) override;
  bool isPersistent() const override { return false; }

  // Makes every following operation fail (a locked or refusing store).
  void setFailing(bool failing);

 private:
  mutable Mutex mutex_;
  std::map<std::string, std::string, std::less<>> items_ GUARDED_BY(mutex_);
  bool failing_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform::prefs
