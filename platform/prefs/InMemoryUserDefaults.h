#pragma once
// User defaults held in memory only: for tests, and the base of the persisted
// implementation. Safe for concurrent use.

#include <mutex>

#include "platform/prefs/UserDefaults.h"
#include "platform/sync/Mutex.h"

namespace platform::prefs {

class InMemoryUserDefaults : public UserDefaults {
 public:
  InMemoryUserDefaults() = default;
  explicit InMemoryUserDefaults(plist::Dictionary initial) : values_(std::move(initial)) {}

  std::optional<plist::Value> value(std::string_view key) const override;
  void set(std::string_view key, plist::Value value) override;
  void remove(std::string_view key) override;
  plist::Dictionary dictionaryRepresentation() const override;

 protected:
  // Called after every change (not for a value set equal to the one held)
  // with a copy of every value, before the changing call returns. Changes
  // reach it one at a time and in order; readers do not wait for it.
  virtual void didChange(const plist::Dictionary& /*all*/) {}

 private:
  // Taken before mutex_ by every change, held until didChange returns.
  Mutex saveMutex_;
  // Readers take only this one.
  mutable Mutex mutex_;
  plist::Dictionary values_ GUARDED_BY(mutex_);
};

// Throws std::invalid_argument when a text (or key) inside `value` is not UTF-8.
void checkUtf8(std::string_view key, const plist::Value& value);

}  // namespace platform::prefs
