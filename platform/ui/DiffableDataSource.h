// Feeds a collection or table view from snapshots. apply() may be called from any
// thread (adapters call it from their serial scheduler): the data source keeps the
// latest snapshot at once, and the view applies each snapshot on the GUI thread in the
// order given, then runs its completion. Without a view, completions run at once.
// Qt-free, so adapters can hold one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sync/Mutex.h"
#include "platform/ui/DiffableSnapshot.h"

namespace platform::ui {

class DiffableDataSource {
 public:
  using Completion = std::function<void()>;
  using Applier = std::function<void(std::shared_ptr<const DiffableSnapshot>, bool animated, Completion)>;

  void apply(DiffableSnapshot snapshot, bool animatingDifferences = true, Completion completion = {});
  // The latest snapshot given to apply() (a copy).
  DiffableSnapshot snapshot() const;
  std::optional<AnyHashable> itemIdentifier(IndexPath path) const;
  std::optional<IndexPath> indexPath(const AnyHashable& item) const;

  // Set by the view that renders this data source; null detaches it.
  void setApplier(Applier applier);

 private:
  // Recursive (a holder calls back into itself): clang 14's lock analysis cannot
  // express one, so what it guards stays unchecked.
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<const DiffableSnapshot> current_ = std::make_shared<DiffableSnapshot>();
  Applier applier_;
};

// An adapter's hold on what its screen gave it to show snapshots through (a
// data source, a function): the screen sets and clears it on the GUI thread
// while the adapter applies snapshots from its scheduler. Read it once into a
// local (`get()`) and use that: a second read may find it cleared.
template <class T>
class LockedSlot {
 public:
  LockedSlot() = default;
  LockedSlot(const LockedSlot&) = delete;
  LockedSlot& operator=(const LockedSlot&) = delete;
  LockedSlot& operator=(T value) LOCKS_EXCLUDED(mutex_) {
    platform::MutexLock lock(mutex_);
    value_.swap(value);
    return *this;  // the old value is released outside the lock
  }
  LockedSlot& operator=(std::nullptr_t) { return *this = T(); }
  void reset() { *this = nullptr; }
  T get() const LOCKS_EXCLUDED(mutex_) {
    platform::MutexLock lock(mutex_);
    return value_;
  }
  operator T() const { return get(); }
  explicit operator bool() const { return static_cast<bool>(get()); }

 private:
  mutable platform::Mutex mutex_;
  T value_ GUARDED_BY(mutex_);
};

using DataSourceSlot = LockedSlot<std::shared_ptr<DiffableDataSource>>;

}  // namespace platform::ui
