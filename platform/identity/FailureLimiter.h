#pragma once
// Slows down guessing: counts failed attempts per key (an e-mail address, a
// phone number, a caller's network address) and, after a few free failures,
// refuses attempts on that key for a delay that doubles with every further
// failure. A success clears the key. Kept in memory (a subclass keeps them
// where several processes share them); safe for concurrent use.
//
// An attempt whose check is slow (a password hash) reserves its place first
// with begin(): attempts under way count against the free failures, so
// guesses sent in parallel get no more tries than guesses sent one by one.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/sync/Mutex.h"

namespace platform::identity {

struct FailureLimitPolicy {
  // Per account, and per account and caller address together when the
  // address is known.
  int freeFailures = 5;
  // Per caller address, over all the accounts it tries: looser, as many
  // people may sign in from one address (an office behind one router).
  int addressFreeFailures = 50;
  std::int64_t firstDelayMs = 30'000;
  std::int64_t maxDelayMs = 15 * 60'000;
};

class FailureLimiter {
 public:
  using Policy = FailureLimitPolicy;
  explicit FailureLimiter(Policy policy = Policy()) : policy_(policy) {}
  virtual ~FailureLimiter() = default;

  // One reserved attempt on a few keys. Ending it without failed() or
  // succeeded() (an exception on the way) gives the reservation back.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();
    void failed(std::int64_t nowMs);
    // Clears the keys: the account's and the caller address's.
    void succeeded();
    // Whether the caller address has to wait: then only a proven attempt of
    // an account without recent failures of its own goes on; anything else
    // ends with refuseForAddress.
    bool addressBlocked() const { return addressBlockedUntilMs_ >= 0; }
    // Throws tooManyRequests when the address has to wait.
    void refuseForAddress(std::int64_t nowMs) const;

    struct Key {
      std::string key;
      int freeFailures;
      bool clearedOnSuccess;
    };

   private:
    friend class FailureLimiter;
    Attempt(FailureLimiter* limiter, std::vector<Key> keys) : limiter_(limiter), keys_(std::move(keys)) {}
    FailureLimiter* limiter_;
    std::vector<Key> keys_;
    std::int64_t addressBlockedUntilMs_ = -1;
  };

  // Reserves an attempt on `accountKey` and, when given, on `addressKey`;
  // throws IdentityError(tooManyRequests) when the account has to wait, or
  // the address has to wait and the account has failed recently. Others'
  // guesses from the address keep nobody out who has not failed: with the
  // address waiting alone the attempt goes on marked addressBlocked.
  virtual Attempt begin(const std::string& accountKey, const std::string& addressKey, std::int64_t nowMs);

  // Throws IdentityError(tooManyRequests) while `key` has to wait. For
  // checks made one at a time (under a lock).
  virtual void check(const std::string& key, std::int64_t nowMs) const;
  virtual void recordFailure(const std::string& key, std::int64_t nowMs);
  virtual void recordSuccess(const std::string& key);

  const Policy& policy() const { return policy_; }

 protected:
  struct Entry {
    int failures = 0;
    int underWay = 0;
    std::int64_t blockedUntilMs = 0;
    std::int64_t lastFailureMs = 0;
  };
  // Throws tooManyRequests carrying the seconds left to wait (none when the
  // key only waits for an attempt under way), so the message can say how long.
  [[noreturn]] static void refuse(std::int64_t blockedUntilMs, std::int64_t nowMs);
  // The keys of one attempt on an account, from a caller address or none.
  std::vector<Attempt::Key> keysOf(const std::string& accountKey, const std::string& addressKey) const;
  Attempt attemptOn(std::vector<Attempt::Key> keys) { return Attempt(this, std::move(keys)); }
  // begin's decision, on the entries of keysOf's keys (the address's second):
  // refuses, or drops the address's key from `keys` and says until when it waits (-1: it does not).
  std::int64_t decide(const std::vector<Entry*>& entries, std::vector<Attempt::Key>& keys, std::int64_t nowMs) const;
  Attempt attemptOn(std::vector<Attempt::Key> keys, std::int64_t addressBlockedUntilMs) {
    Attempt a(this, std::move(keys));
    a.addressBlockedUntilMs_ = addressBlockedUntilMs;
    return a;
  }
  bool mayTry(Entry& entry, int freeFailures, std::int64_t nowMs) const;
  void fail(Entry& entry, int freeFailures, std::int64_t nowMs) const;
  // The attempt's keys, at once (one round trip to a shared store).
  virtual void release(const std::vector<Attempt::Key>& keys, bool failed, bool succeeded, std::int64_t nowMs);

 private:
  void prune(std::int64_t nowMs) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  Policy policy_;
  mutable Mutex mutex_;
  std::unordered_map<std::string, Entry> entries_ GUARDED_BY(mutex_);
};

}  // namespace platform::identity
