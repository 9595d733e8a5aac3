// Must fail the lock check: `count()` reads a guarded member without its lock.
// scripts/check-locks compiles it with the flags of the program's units and
// fails when it compiles, for then the analysis is not running.
#include "platform/sync/Mutex.h"

class Counter {
 public:
  void add() {
    platform::MutexLock lock(mutex_);
    ++count_;
  }
  int count() const { return count_; }

 private:
  mutable platform::Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
};

int unlockedRead() {
  Counter counter;
  counter.add();
  return counter.count();
}
