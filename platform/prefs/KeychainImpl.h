#pragma once
// The desktop's Secret Service (libsecret): items in the default collection,
// labelled "Tavrine: <key>", found by the attribute "key" under the schema
// "io.tavrine.desk.Secret". When no Secret Service is reachable on the session
// bus the secrets are kept in memory for this run only (never in a file), so
// the user signs in again next time; that is logged once, and the first store
// calls `onNotRemembered`. When the service cannot keep an item (the user
// declined to create a keyring), it is not asked again in this run.
// Operations are serialised; a call may wait for the desktop's prompt.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/Keychain.h"
#include "platform/prefs/LogSink.h"
#include "platform/sync/Mutex.h"

namespace platform::prefs {

class KeychainImpl : public Keychain {
 public:
  // The operations on the Secret Service, replaced in tests.
  struct Service {
    std::function<bool(std::string* why)> reachable;
    // False with `why` when the item could not be kept (a prompt declined, a locked or missing collection).
    std::function<bool(const std::string& key, const std::string& label, const std::string& secret, std::string* why)>
        store;
    std::function<ReadResult(const std::string& key, std::string* why)> read;
    std::function<Status(const std::string& key, std::string* why)> remove;
  };
  static Service secretService();

  explicit KeychainImpl(LogSink log = standardErrorLog(), Service service = secretService());
  ~KeychainImpl() override;

  Status store(std::string_view key, std::string_view secret) override;
  ReadResult read(std::string_view key) const override;
  Status remove(std::string_view key) override;
  // False when no Secret Service was reachable (probed on first use), or once
  // it could not keep an item.
  bool isPersistent() const override;
  // Called once a run (on the calling thread, outside the lock) at the first store
  // kept in memory only: no service is reachable, or it could not keep the item
  // (then it is not asked again, so the desktop prompts at most once for a collection).
  std::function<void()> onNotRemembered;

 private:
  // Probes the service once; true when it is reachable.
  bool reachable() const EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  LogSink log_;
  const Service service_;
  mutable Mutex mutex_;
  mutable int state_ GUARDED_BY(mutex_) = 0;  // 0 not probed, 1 reachable, 2 unreachable, 3 gave up after a refused store
  mutable InMemoryKeychain fallback_ GUARDED_BY(mutex_);
  bool toldNotRemembered_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform::prefs
