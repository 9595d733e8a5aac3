/*
 * Keeps the chosen sort and order in form_, which the stored preference fills and the user's taps
 * change. Both sides take mutex_, since the preference arrives on the generic scheduler. Each
 * valid tap emits the whole choice, while the store is written only in saveSelection.
 */
#include "Tavrine/filters/adapters/SortListAdapter.h"

#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/AnyHashable.h"

template <>
struct std::hash<tavrine::SortAndOrder> {
  std::size_t operator()(const tavrine::SortAndOrder& s) const noexcept {
    // Doubling sort makes room for order: sort 1 gives 2 with order 0 and 3 with order 1.
    return std::hash<int>()(static_cast<int>(s.sort) * 2 + static_cast<int>(s.order));
  }
};

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using Lock = platform::MutexLock;

SortListAdapter::SortListAdapter(rx::SchedulerPtr genericScheduler, SortPreferenceStore store)
    : genericScheduler_(std::move(genericScheduler)), store_(std::move(store)) {}

SortOption SortListAdapter::formSelectedSort() const {
  Lock l(mutex_);
  return form_.sort;
}

OrderOption SortListAdapter::formSelectedOrder() const {
  Lock l(mutex_);
  return form_.order;
}

void SortListAdapter::bindSortAndOrder() {
  if (!store_.preference) return;
  std::weak_ptr<SortListAdapter> weak = weak_from_this();
  store_.preference()
      .observeOn(genericScheduler_)
      .subscribe([weak](const SortAndOrder& stored) {
        auto self = weak.lock();
        if (!self) return;
        {
          // Released before the relay emits, so a subscriber can call formSelectedSort, which
          // takes the same mutex.
          Lock l(self->mutex_);
          self->form_ = stored;
        }
        // The enum value serves as the row, so SortOption must number its options as
        // availableSortOptions lists them.
        self->restoreSelectionRelay.accept(static_cast<int>(stored.sort));
      })
      .disposed(disposeBag);
}

void SortListAdapter::didSelectSortOption(int row) {
  if (row < 0 || row >= static_cast<int>(availableSortOptions.size())) return;
  {
    Lock l(mutex_);
    form_.sort = availableSortOptions[static_cast<std::size_t>(row)];
  }
  emitSelection();
}

void SortListAdapter::didChangeOrder(int segment) {
  if (segment != 0 && segment != 1) return;
  {
    Lock l(mutex_);
    form_.order = segment == 0 ? OrderOption::ascending : OrderOption::descending;
  }
  emitSelection();
}

void SortListAdapter::emitSelection() {
  EntityPayload payload;
  {
    Lock l(mutex_);
    payload.data = {ui::AnyHashable(form_)};
  }
  payload.entityType = EntityType::notAnEntity;
  payload.transactionMode = TransactionMode::createOrUpdate;
  sortSelectionRelay.accept(payload);
}

void SortListAdapter::saveSelection() {
  // Ends the subscription before saving, so the saved value does not come back and trigger another
  // restore.
  disposeBag = rx::DisposeBag();
  SortAndOrder choice;
  {
    Lock l(mutex_);
    choice = form_;
  }
  if (store_.save) store_.save(choice);
}

}  // namespace tavrine
