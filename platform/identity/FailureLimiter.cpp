#include "platform/identity/FailureLimiter.h"

#include <algorithm>

#include "platform/identity/IdentityError.h"

namespace platform::identity {

void FailureLimiter::check(const std::string& key, std::int64_t nowMs) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && nowMs < it->second.blockedUntilMs) fail(IdentityErrorCode::tooManyRequests);
}

void FailureLimiter::recordFailure(const std::string& key, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (entries_.size() > 10'000) prune(nowMs);
  Entry& entry = entries_[key];
  // Failures long ago no longer count.
  if (nowMs - entry.lastFailureMs > policy_.maxDelayMs) entry.failures = 0;
  entry.failures += 1;
  entry.lastFailureMs = nowMs;
  const int over = entry.failures - policy_.freeFailures;
  if (over >= 0) {
    std::int64_t delay = policy_.firstDelayMs;
    for (int i = 0; i < over && delay < policy_.maxDelayMs; ++i) delay *= 2;
    entry.blockedUntilMs = nowMs + std::min(delay, policy_.maxDelayMs);
  }
}

void FailureLimiter::recordSuccess(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

void FailureLimiter::prune(std::int64_t nowMs) {
  // Keys quiet for longer than the longest delay no longer matter.
  std::erase_if(entries_, [&](const auto& item) {
    return item.second.blockedUntilMs <= nowMs && nowMs - item.second.lastFailureMs > policy_.maxDelayMs;
  });
}

}  // namespace platform::identity
