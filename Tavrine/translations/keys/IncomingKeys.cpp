/*
 * Passes a growing list of keys from a producer to writers that may run on other threads. The
 * producer calls open, then append and publish in turn, and ends with finish or fail. Publishing
 * and ending both go through settle, which wakes blocked waitFor calls and runs the callbacks that
 * whenReady stored. waitFor and now return a base pointer and a count, so a reader does not touch
 * the vector while it is appended to.
 */
#include "Tavrine/translations/keys/IncomingKeys.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tavrine {

void IncomingKeys::open(std::size_t room) {
  platform::MutexLock lock(mutex_);
  if (base_) throw std::logic_error("the keys' room was made already");
  keys_.reserve(room);
  room_ = room;
  base_ = keys_.data();
}

std::size_t IncomingKeys::room() const {
  platform::MutexLock lock(mutex_);
  return room_;
}

TranslationKeyViewModel& IncomingKeys::append(TranslationKeyViewModel key) {
  // Growing would move the keys the writers read.
  if (keys_.size() == room()) throw std::length_error("more keys arrived than there was room for");
  return keys_.emplace_back(std::move(key));
}

// A count at or below what is published is ignored, and one past the list is cut: publish(10) with
// 7 keys appended publishes 7.
void IncomingKeys::publish(std::size_t count) {
  platform::MutexLock lock(mutex_);
  if (held_ || complete_ || count <= published_) return;
  settle(std::min(count, keys_.size()), false);
}

void IncomingKeys::holdUntilComplete() {
  platform::MutexLock lock(mutex_);
  held_ = true;
}

void IncomingKeys::finish() {
  platform::MutexLock lock(mutex_);
  settle(keys_.size(), true);
}

// Stored before settle, so woken waiters find the error; keys already published stay readable.
void IncomingKeys::fail(std::exception_ptr error) {
  platform::MutexLock lock(mutex_);
  if (complete_) return;
  failure_ = std::move(error);
  settle(published_, true);
}

void IncomingKeys::settle(std::size_t published, bool ended) {
  published_ = published;
  complete_ = complete_ || ended;
  changed_.notifyAll();
  std::vector<Waiter> due, waiting;
  // With 50 published, a waiter for 40 is due and one for 80 stays, unless the list is complete.
  for (auto& waiter : waiters_) (complete_ || published_ >= waiter.end ? due : waiting).push_back(std::move(waiter));
  waiters_ = std::move(waiting);
  if (due.empty()) return;
  // Told outside the lock: a waiter may well ask again.
  mutex_.unlock();
  for (auto& waiter : due) waiter.then();
  // Locked again because the caller's MutexLock unlocks on return.
  mutex_.lock();
}

IncomingKeys::Ready IncomingKeys::readyLocked() const {
  return Ready{base_, published_, complete_, failure_};
}

IncomingKeys::Ready IncomingKeys::waitFor(std::size_t end) {
  platform::MutexLock lock(mutex_);
  while (!complete_ && published_ < end) changed_.wait(mutex_);
  return readyLocked();
}

IncomingKeys::Ready IncomingKeys::now() {
  platform::MutexLock lock(mutex_);
  return readyLocked();
}

void IncomingKeys::whenReady(std::size_t end, std::function<void()> then) {
  {
    platform::MutexLock lock(mutex_);
    if (!complete_ && published_ < end) {
      waiters_.push_back({end, std::move(then)});
      return;
    }
  }
  then();
}

bool IncomingKeys::heldUntilComplete() const {
  platform::MutexLock lock(mutex_);
  return held_;
}

// Shares ownership of this object while pointing at its list, so the object must itself be held by
// a shared_ptr.
std::shared_ptr<const IncomingKeys::Keys> IncomingKeys::whole() { return {shared_from_this(), &keys_}; }

IncomingKeys::Keys IncomingKeys::takeAll() { return std::move(keys_); }

}  // namespace tavrine
