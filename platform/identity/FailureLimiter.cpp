/*
 * Each attempt takes a place on its keys' entries in begin(), and the returned Attempt gives it
 * back through release() as a failure, a success or neither. decide() weighs the entries while
 * begin() holds the mutex, so judging and reserving are one step for parallel callers. check(),
 * recordFailure() and recordSuccess() use the same map without reserving anything. Times are the
 * caller's milliseconds; no clock is read here.
 */
#include "platform/identity/FailureLimiter.h"

#include <algorithm>
#include <utility>

#include "platform/identity/IdentityError.h"

namespace platform::identity {

// Emptying the source's limiter_ leaves one owner of the reservation; otherwise both destructors
// would lower underWay for a single attempt.
FailureLimiter::Attempt::Attempt(Attempt&& other) noexcept
    : limiter_(std::exchange(other.limiter_, nullptr)),
      keys_(std::move(other.keys_)),
      addressBlockedUntilMs_(other.addressBlockedUntilMs_) {}

void FailureLimiter::Attempt::refuseForAddress(std::int64_t nowMs) const {
  if (addressBlocked()) refuse(addressBlockedUntilMs_, nowMs);
}

FailureLimiter::Attempt::~Attempt() {
  if (!limiter_) return;
  // The time is read for failures alone, so 0 will do here.
  limiter_->release(keys_, false, false, 0);
}

void FailureLimiter::Attempt::failed(std::int64_t nowMs) {
  if (!limiter_) return;
  limiter_->release(keys_, true, false, nowMs);
  // Marks the reservation as given back, so that the destructor does not release it a second time.
  limiter_ = nullptr;
}

void FailureLimiter::Attempt::succeeded() {
  if (!limiter_) return;
  limiter_->release(keys_, false, true, 0);
  limiter_ = nullptr;
}

void FailureLimiter::refuse(std::int64_t blockedUntilMs, std::int64_t nowMs) {
  const std::int64_t leftMs = blockedUntilMs - nowMs;
  if (leftMs <= 0) identity::fail(IdentityErrorCode::tooManyRequests);
  // Rounds up, so nobody is told to come back too early: 29,001 ms left reads as 30 seconds.
  identity::fail(IdentityErrorCode::tooManyRequests, std::to_string((leftMs + 999) / 1000));
}

bool FailureLimiter::mayTry(Entry& entry, int freeFailures, std::int64_t nowMs) const {
  if (nowMs < entry.blockedUntilMs) return false;
  // Failures long ago no longer count.
  if (entry.failures > 0 && entry.underWay == 0 && nowMs - entry.lastFailureMs > policy_.maxDelayMs) entry.failures = 0;
  // The free failures, then one try at a time after each delay.
  const int budget = entry.failures < freeFailures ? freeFailures - entry.failures : 1;
  // With 5 free failures and 3 counted, two attempts may be under way at once; from the fifth
  // failure on, one.
  return entry.underWay < budget;
}

void FailureLimiter::fail(Entry& entry, int freeFailures, std::int64_t nowMs) const {
  // Ages the count as mayTry does, because recordFailure gets here without passing mayTry.
  if (nowMs - entry.lastFailureMs > policy_.maxDelayMs && entry.underWay == 0) entry.failures = 0;
  entry.failures += 1;
  entry.lastFailureMs = nowMs;
  const int over = entry.failures - freeFailures;
  if (over >= 0) {
    // With the defaults the 5th failure blocks for 30 s, the 6th for 60 s, and the 10th for 900 s,
    // cut from 960. The loop stops once the limit is reached, so a high count cannot double the
    // delay without end.
    std::int64_t delay = policy_.firstDelayMs;
    for (int i = 0; i < over && delay < policy_.maxDelayMs; ++i) delay *= 2;
    // The max keeps a failure reported late, with an earlier time, from shortening a block already
    // set.
    entry.blockedUntilMs = std::max(entry.blockedUntilMs, nowMs + std::min(delay, policy_.maxDelayMs));
  }
}

std::vector<FailureLimiter::Attempt::Key> FailureLimiter::keysOf(const std::string& accountKey,
                                                                 const std::string& addressKey) const {
  // The order matters: decide() takes index 0 for the account and index 1 for the address.
  std::vector<Attempt::Key> keys{{accountKey, policy_.freeFailures, true}};
  if (!addressKey.empty()) keys.push_back({addressKey, policy_.addressFreeFailures, true});
  return keys;
}

std::int64_t FailureLimiter::decide(const std::vector<Entry*>& entries, std::vector<Attempt::Key>& keys,
                                    std::int64_t nowMs) const {
  std::int64_t blockedUntil = 0, addressUntil = -1;
  bool allowed = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (mayTry(*entries[i], keys[i].freeFailures, nowMs)) continue;
    if (i == 1) {
      // This may be 0 or a past time when the address is only out of places; it still counts as
      // waiting, since -1 alone means free.
      addressUntil = entries[i]->blockedUntilMs;
    } else {
      allowed = false;
      blockedUntil = std::max(blockedUntil, entries[i]->blockedUntilMs);
    }
  }
  // The address waits: the caller's own recent failures on the account keep it out too.
  if (addressUntil >= 0 && entries[0]->failures > 0) {
    allowed = false;
    blockedUntil = std::max(blockedUntil, addressUntil);
  }
  if (!allowed) refuse(blockedUntil, nowMs);
  // Without its key the attempt neither reserves on the address nor changes its count when it
  // ends, as release() walks the attempt's own keys.
  if (addressUntil >= 0) keys.pop_back();
  return addressUntil;
}

FailureLimiter::Attempt FailureLimiter::begin(const std::string& accountKey, const std::string& addressKey,
                                              std::int64_t nowMs) {
  std::vector<Attempt::Key> keys = keysOf(accountKey, addressKey);
  MutexLock lock(mutex_);
  // Pruning comes before the pointers below are taken, since erasing an entry would leave its
  // pointer dangling.
  if (entries_.size() > 10'000) prune(nowMs);
  std::vector<Entry*> entries;
  // Later insertions may rehash the map, but unordered_map keeps its elements in place, so the
  // earlier pointers stay good.
  for (const auto& key : keys) entries.push_back(&entries_[key.key]);
  const std::int64_t addressUntil = decide(entries, keys, nowMs);
  // decide() throws on refusal before this point, so a refused attempt has no reservation to undo.
  for (const auto& key : keys) entries_[key.key].underWay += 1;
  return attemptOn(std::move(keys), addressUntil);
}

void FailureLimiter::release(const std::vector<Attempt::Key>& keys, bool failed, bool succeeded, std::int64_t nowMs) {
  MutexLock lock(mutex_);
  for (const auto& key : keys) {
    auto it = entries_.find(key.key);
    // recordSuccess() erases an entry even with attempts under way; their release then finds
    // nothing, or a newer entry whose underWay must not drop below 0.
    if (it == entries_.end()) continue;
    Entry& entry = it->second;
    entry.underWay = std::max(0, entry.underWay - 1);
    if (failed) fail(entry, key.freeFailures, nowMs);
    // Other attempts' reservations live in the entry, so it goes only when none is left. The erase
    // comes last because it ends the life of `entry`.
    if (succeeded && key.clearedOnSuccess && entry.underWay == 0) entries_.erase(it);
  }
}

void FailureLimiter::check(const std::string& key, std::int64_t nowMs) const {
  MutexLock lock(mutex_);
  auto it = entries_.find(key);
  // Looks at the block alone, not at attempts under way, and adds no entry for an unknown key.
  if (it != entries_.end() && nowMs < it->second.blockedUntilMs) refuse(it->second.blockedUntilMs, nowMs);
}

void FailureLimiter::recordFailure(const std::string& key, std::int64_t nowMs) {
  MutexLock lock(mutex_);
  if (entries_.size() > 10'000) prune(nowMs);
  fail(entries_[key], policy_.freeFailures, nowMs);
}

void FailureLimiter::recordSuccess(const std::string& key) {
  MutexLock lock(mutex_);
  entries_.erase(key);
}

void FailureLimiter::prune(std::int64_t nowMs) {
  // Keys quiet for longer than the longest delay no longer matter.
  std::erase_if(entries_, [&](const auto& item) {
    // An entry with an attempt under way stays however old it is, or its reservation would be
    // forgotten.
    return item.second.underWay == 0 && item.second.blockedUntilMs <= nowMs &&
           nowMs - item.second.lastFailureMs > policy_.maxDelayMs;
  });
}

}  // namespace platform::identity
