#pragma once
// The choice of how the key list orders keys: by name, creation or
// modification date, ascending or descending. The stored preference fills the
// choice; it is written back once, when the screen goes away, and the key list
// follows the preference. GUI thread, except the preference stream (generic
// scheduler).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/SortAndOrder.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

// The stored sort preference: replayed to each subscriber, and saved.
struct SortPreferenceStore {
  std::function<platform::rx::Observable<SortAndOrder>()> preference;
  std::function<void(const SortAndOrder&)> save;
};

class SortListAdapter : public std::enable_shared_from_this<SortListAdapter> {
 public:
  SortListAdapter(platform::rx::SchedulerPtr genericScheduler, SortPreferenceStore store);

  const platform::rx::PublishRelay<EntityPayload> sortSelectionRelay;
  const platform::rx::PublishRelay<int> restoreSelectionRelay;  // the row of the stored option
  const std::vector<SortOption> availableSortOptions{SortOption::alphabetically, SortOption::creationDate,
                                                      SortOption::modifiedDate};
  platform::rx::DisposeBag disposeBag;
  static std::string reuseIdentifier(platform::ui::IndexPath) { return "SortOptionCell"; }

  SortOption formSelectedSort() const;
  OrderOption formSelectedOrder() const;

  void bindSortAndOrder();
  void didSelectSortOption(int row);
  void didChangeOrder(int segment);
  // Ends the preference stream and stores the choice.
  void saveSelection();

 private:
  void emitSelection();
  platform::rx::SchedulerPtr genericScheduler_;
  SortPreferenceStore store_;
  mutable platform::Mutex mutex_;
  SortAndOrder form_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
