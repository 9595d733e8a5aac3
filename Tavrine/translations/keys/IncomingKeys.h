#pragma once
// Keys that arrive while they are written. One producer at a time appends
// them in order, each key final once published; the writers wait for the
// keys of the chunk they take. The list never grows past the room it was
// made with, so a published key stays where it is while more arrive.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class IncomingKeys : public std::enable_shared_from_this<IncomingKeys> {
 public:
  using Keys = std::vector<TranslationKeyViewModel>;
  IncomingKeys() = default;
  IncomingKeys(const IncomingKeys&) = delete;
  IncomingKeys& operator=(const IncomingKeys&) = delete;

  // The producer's side. Makes room for every key to come, before the first.
  void open(std::size_t room);
  std::size_t room() const;
  std::size_t size() const { return keys_.size(); }
  // Throws std::length_error past the room.
  TranslationKeyViewModel& append(TranslationKeyViewModel key);
  // A key not yet published, which it may still change.
  TranslationKeyViewModel& unpublished(std::size_t i) { return keys_[i]; }
  // Keys [0, count) are final.
  void publish(std::size_t count);
  // Publishes nothing before finish(): set before the first publish, where
  // the writes must see every key first.
  void holdUntilComplete();
  // Every key is in, each published.
  void finish();
  // No more keys come; the writers that wait end with `error`.
  void fail(std::exception_ptr error);

  // The writers' side.
  struct Ready {
    const TranslationKeyViewModel* keys = nullptr;
    std::size_t count = 0;  // keys [0, count) final
    bool complete = false;
    std::exception_ptr failure;
  };
  // Blocks until `end` keys are final, or no more come.
  Ready waitFor(std::size_t end);
  Ready now();
  // `then` once waitFor(end) would not block: here at once, or on the
  // producer's thread as it publishes, finishes or fails.
  void whenReady(std::size_t end, std::function<void()> then);
  // `then` once no more keys come.
  void whenComplete(std::function<void()> then) { whenReady(SIZE_MAX, std::move(then)); }
  bool heldUntilComplete() const;
  // Once complete: the list, kept alive by this object.
  std::shared_ptr<const Keys> whole();
  // Once complete, for the one who delivers the import's outcome.
  Keys takeAll();

 private:
  struct Waiter {
    std::size_t end;
    std::function<void()> then;
  };
  void settle(std::size_t published, bool ended) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  Ready readyLocked() const EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  mutable platform::Mutex mutex_;
  std::size_t room_ GUARDED_BY(mutex_) = 0;
  Keys keys_;
  // Fixed by the room: the list never moves.
  const TranslationKeyViewModel* base_ GUARDED_BY(mutex_) = nullptr;
  platform::CondVar changed_;
  std::size_t published_ GUARDED_BY(mutex_) = 0;
  bool complete_ GUARDED_BY(mutex_) = false;
  bool held_ GUARDED_BY(mutex_) = false;
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  std::vector<Waiter> waiters_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
