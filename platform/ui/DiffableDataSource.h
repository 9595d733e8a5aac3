// Feeds a collection or table view from snapshots. apply() may be called from any
// thread (adapters call it from their serial scheduler): the data source keeps the
// latest snapshot at once, and the view applies each snapshot on the GUI thread in the
// order given, then runs its completion. Without a view, completions run at once.
// Qt-free, so adapters can hold one.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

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
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<const DiffableSnapshot> current_ = std::make_shared<DiffableSnapshot>();
  Applier applier_;
};

}  // namespace platform::ui
