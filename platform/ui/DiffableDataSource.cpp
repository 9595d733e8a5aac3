#include "platform/ui/DiffableDataSource.h"

namespace platform::ui {

void DiffableDataSource::apply(DiffableSnapshot snapshot, bool animatingDifferences, Completion completion) {
  auto shared = std::make_shared<const DiffableSnapshot>(std::move(snapshot));
  Applier applier;
  {
    std::lock_guard lock(mutex_);
    current_ = shared;
    applier = applier_;
    // The applier is called under the lock so two threads' applies reach the view in
    // the order their snapshots became current.
    if (applier) {
      applier(shared, animatingDifferences, std::move(completion));
      return;
    }
  }
  if (completion) completion();
}

DiffableSnapshot DiffableDataSource::snapshot() const {
  std::lock_guard lock(mutex_);
  return *current_;
}

std::optional<AnyHashable> DiffableDataSource::itemIdentifier(IndexPath path) const {
  std::lock_guard lock(mutex_);
  return current_->itemAt(path);
}

std::optional<IndexPath> DiffableDataSource::indexPath(const AnyHashable& item) const {
  std::lock_guard lock(mutex_);
  return current_->indexPathOf(item);
}

void DiffableDataSource::setApplier(Applier applier) {
  std::lock_guard lock(mutex_);
  applier_ = std::move(applier);
}

}  // namespace platform::ui
