#pragma once
// Slows down guessing: counts failed attempts per key (an e-mail address, a
// phone number) and, after a few free failures, refuses attempts on that key
// for a delay that doubles with every further failure. A success clears the
// key. Kept in memory; safe for concurrent use.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::identity {

struct FailureLimitPolicy {
  int freeFailures = 5;
  std::int64_t firstDelayMs = 30'000;
  std::int64_t maxDelayMs = 15 * 60'000;
};

class FailureLimiter {
 public:
  using Policy = FailureLimitPolicy;
  explicit FailureLimiter(Policy policy = Policy()) : policy_(policy) {}

  // Throws IdentityError(tooManyRequests) while `key` has to wait.
  void check(const std::string& key, std::int64_t nowMs) const;
  void recordFailure(const std::string& key, std::int64_t nowMs);
  void recordSuccess(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t blockedUntilMs = 0;
    std::int64_t lastFailureMs = 0;
  };
  void prune(std::int64_t nowMs);

  Policy policy_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace platform::identity
