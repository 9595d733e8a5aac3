#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sync/Mutex.h"

namespace mutex_tests {

// Whether nobody holds `mutex`: taken and let go at once.
bool isFree(platform::Mutex& mutex) {
  if (!mutex.try_lock()) return false;
  mutex.unlock();
  return true;
}

class Flag {
 public:
  void raise() {
    platform::MutexLock lock(mutex_);
    raised_ = true;
    cv_.notifyAll();
  }
  void await() {
    platform::MutexLock lock(mutex_);
    while (!raised_) cv_.wait(mutex_);
  }
  // False when the deadline passed first.
  bool awaitUntil(std::chrono::steady_clock::time_point deadline) {
    platform::MutexLock lock(mutex_);
    while (!raised_) {
      if (!cv_.waitUntil(mutex_, deadline)) return raised_;
    }
    return true;
  }
  platform::Mutex& mutex() { return mutex_; }

 private:
  platform::Mutex mutex_;
  platform::CondVar cv_;
  bool raised_ GUARDED_BY(mutex_) = false;
};

TEST(CondVarTest, WaitReturnsWithTheLockOnceNotified) {
  Flag flag;
  std::thread raiser([&] { flag.raise(); });
  flag.await();
  raiser.join();
  // The wait left the mutex to its lock, which released it once.
  EXPECT_TRUE(isFree(flag.mutex()));
}

TEST(CondVarTest, WaitUntilAPassedDeadlineTimesOutAndKeepsTheLock) {
  Flag flag;
  EXPECT_FALSE(flag.awaitUntil(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
  EXPECT_TRUE(isFree(flag.mutex()));
  flag.raise();
  EXPECT_TRUE(flag.awaitUntil(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
}

TEST(MutexLockTest, UnlockLetsOthersInAndTheEndReleasesOnlyWhatIsHeld) {
  platform::Mutex mutex;
  bool otherGotIn = false;
  {
    platform::MutexLock lock(mutex);
    lock.unlock();
    std::thread([&] {
      platform::MutexLock other(mutex);
      otherGotIn = true;
    }).join();
    lock.lock();
    bool busy = true;
    std::thread([&] {
      if (mutex.try_lock()) {
        busy = false;
        mutex.unlock();
      }
    }).join();
    EXPECT_TRUE(busy);
  }
  EXPECT_TRUE(otherGotIn);
  {
    platform::MutexLock lock(mutex);
    lock.unlock();
  }
  // Released once, not twice: the mutex is free and sound.
  ASSERT_TRUE(isFree(mutex));
  if (mutex.try_lock()) {
    platform::MutexLock adopted(mutex, std::adopt_lock);
  }
  // The adopted lock was let go at its end.
  EXPECT_TRUE(isFree(mutex));
}

}  // namespace mutex_tests
