/*
 * Provides the type bundle that the authenticator template is instantiated with in tests. A test
 * puts a record into the fake provider, whose relay feeds the authenticator, and reads the effects
 * back through the recorders and the collector. Values may arrive on other threads, so containers
 * are locked and handed out as copies.
 */
#pragma once
// Stand-ins for the account domain's types of the authenticator: users by
// identity id followed live, an onboarding event stream, a user-settings
// recorder, and a collector that waits for values.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "Tavrine/preferences/AuthenticatedUserDetails.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine::test {

struct FakeUser {
  std::string id;
  std::string firebaseUserId;
  std::string name;
  friend bool operator==(const FakeUser&, const FakeUser&) = default;
};

struct FakeSession {
  FakeUser signedInUser;
  FirebaseUser firebaseUser;
  friend bool operator==(const FakeSession&, const FakeSession&) = default;
};

// Users by identity-service id; each look-up follows its record live.
class FakeUserProvider {
 public:
  // Emits the current record at once, or nothing-found until one is put; observing and putting may
  // come in either order.
  platform::rx::Observable<std::optional<FakeUser>> observeUserByFirebaseUserId(const std::string& uid) {
    return relay(uid).asObservable();
  }
  // The lock is released before accept runs, so a subscriber may call back into the provider
  // without deadlocking.
  void put(const FakeUser& user) { relay(user.firebaseUserId).accept(user); }

 private:
  // The reference outlives the lock: map nodes do not move on insertion, and no entry is ever
  // erased.
  platform::rx::BehaviorRelay<std::optional<FakeUser>>& relay(const std::string& uid) {
    platform::MutexLock lock(mutex_);
    auto it = relays_.find(uid);
    if (it == relays_.end()) it = relays_.emplace(uid, std::nullopt).first;
    return it->second;
  }
  platform::Mutex mutex_;
  std::map<std::string, platform::rx::BehaviorRelay<std::optional<FakeUser>>> relays_ GUARDED_BY(mutex_);
};

enum class FakeEvent { userSignedOut };

struct FakeOnboardingState {
  // Replays nothing, so subscribe before the event is due.
  platform::rx::PublishSubject<FakeEvent> eventStream;
};

// Keeps each save in order, including the absent ones that clear the snapshot.
class FakeSettings {
 public:
  void saveAuthenticatedUserDetails(const std::optional<AuthenticatedUserDetails>& details) {
    platform::MutexLock lock(mutex_);
    saved_.push_back(details);
  }
  std::vector<std::optional<AuthenticatedUserDetails>> saved() const {
    platform::MutexLock lock(mutex_);
    return saved_;
  }

 private:
  mutable platform::Mutex mutex_;
  std::vector<std::optional<AuthenticatedUserDetails>> saved_ GUARDED_BY(mutex_);
};

struct Types {
  using UserViewModel = FakeUser;
  using UserSession = FakeSession;
  using UserProvider = FakeUserProvider;
  using OnboardingState = FakeOnboardingState;
  using UserSettingsProvider = FakeSettings;
  static FakeEvent userSignedOutEvent() { return FakeEvent::userSignedOut; }
};

class CountingDelegate : public UserSignOutDelegate {
 public:
  void cleanUpAfterSignOut() override { ++calls; }
  // Atomic because the sign-out may call the delegate on another thread.
  std::atomic<int> calls{0};
};

template <class T>
class Collected {
 public:
  void add(const T& value) {
    platform::MutexLock lock(mutex_);
    values_.push_back(value);
    changed_.notifyAll();
  }
  // Returns everything collected, possibly more than count, or fewer after ten seconds, so callers
  // must check the contents. The deadline is fixed before the loop, so wake-ups do not extend it.
  std::vector<T> waitFor(std::size_t count) {
    platform::MutexLock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (values_.size() < count && changed_.waitUntil(mutex_, until)) {
    }
    return values_;
  }
  std::vector<T> now() {
    platform::MutexLock lock(mutex_);
    return values_;
  }

 private:
  platform::Mutex mutex_;
  platform::CondVar changed_;
  std::vector<T> values_ GUARDED_BY(mutex_);
};

}  // namespace tavrine::test
