#pragma once
// What the main window's banner says about saving: the data store's state as
// the program's factory reports it, turned into words and the one thing the
// user can do. Logic only; the window renders it. GUI thread.

#include <functional>
#include <optional>
#include <string>

namespace tavrine {

struct StoreStatus {
  enum class Kind {
    ok,
    diskFull,    // a store's disk is full: nothing is saved until it is opened again
    writesLost,  // writes stored before the last stop were lost
    cannotSave,  // a store fails writes for another reason
    damaged,     // a read found a damaged block of a store: what it holds cannot be read until repaired
  };
  Kind kind = Kind::ok;
  std::string detail;  // the store's own words: which store, where, why
  int refusedWrites = 0;  // changes not saved since the problem began
};

struct StoreBanner {
  std::string headline;
  std::string advice;
  std::string detail;
  bool offersRetry = false;  // "Retry" starts Tavrine again, which opens the stores afresh
  bool offersRepair = false;  // "Repair" starts Tavrine again, which offers the damaged store's repair
};

// None while saving works.
std::optional<StoreBanner> storeBannerFor(const StoreStatus& status);

// Where the windows read the state from; unset (tests of the window alone),
// no banner shows.
void setStoreStatusSource(std::function<StoreStatus()> source);
StoreStatus currentStoreStatus();

// What "Retry" does: set by the program (it starts a new Tavrine once this one has ended).
void setStoreRetryAction(std::function<void()> retry);
void retryStore();
// What "Repair" does: set by the program (a new Tavrine offers the repair once this one has ended).
void setStoreRepairAction(std::function<void()> repair);
void repairDamagedStore();

}  // namespace tavrine
