#pragma once
// The desktop's Secret Service (libsecret): items in the default collection,
// labelled "Tavrine: <key>", found by the attribute "key" under the schema
// "io.tavrine.desk.Secret". When no Secret Service is reachable on the session
// bus the secrets are kept in memory for this run only (never in a file), so
// the user signs in again next time; that is logged once. Operations are
// serialised; a call may wait for the desktop's unlock prompt.

#include <memory>
#include <mutex>

#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/Keychain.h"
#include "platform/prefs/LogSink.h"

namespace platform::prefs {

class KeychainImpl : public Keychain {
 public:
  explicit KeychainImpl(LogSink log = standardErrorLog());
  ~KeychainImpl() override;

  Status store(std::string_view key, std::string_view secret) override;
  ReadResult read(std::string_view key) const override;
  Status remove(std::string_view key) override;
  // False when no Secret Service was reachable (probed on first use).
  bool isPersistent() const override;

 private:
  // Probes the service once; true when it is reachable.
  bool reachable() const;

  LogSink log_;
  mutable std::mutex mutex_;
  mutable int state_ = 0;  // 0 not probed, 1 reachable, 2 unreachable
  mutable InMemoryKeychain fallback_;
};

}  // namespace platform::prefs
