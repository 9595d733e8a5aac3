#pragma once
// The values of a store's repair: the damage an open found, the way and the
// outcome of a repair, and a repair cut short that an open finished. Shared
// by the repair's entry (StoreRepair.h) and its parts on disk
// (internal/RepairNote.h): the parts never reach up to the entry.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

struct StoreDamage {
  std::filesystem::path folder;  // the store
  std::string kind;              // "cache" (a client's) or "backend"
  std::string file;              // the damaged file's name in it; empty when not known
};

// What a store open throws (code DataLoss) when a file of it is damaged.
class DamagedStoreError : public DocdbError {
 public:
  DamagedStoreError(StoreDamage damage, const std::string& message)
      : DocdbError(ErrorCode::DataLoss, message), damage_(std::move(damage)) {}
  const StoreDamage& damage() const { return damage_; }

 private:
  StoreDamage damage_;
};

enum class RepairWay {
  salvage,     // every record that can still be read is kept
  fetchAgain,  // a cache: only its identity and the pending writes it can read;
               // the documents come again from the server
};

// A copy of a store that a repair kept beside it, and the room it takes.
struct KeptCopy {
  std::filesystem::path folder;
  uintmax_t bytes = 0;
};

struct RepairOutcome {
  // False: the store opened and read whole, so nothing was repaired (an
  // earlier repair mended it): no copy was made and nothing changed.
  bool needed = true;
  std::filesystem::path keptCopy;  // the folder as it was before the repair
  std::vector<std::string> lost;   // what could not be saved, in words; empty: nothing
  size_t records = 0;              // records kept (documents and the store's own)
  size_t recordsBefore = 0;        // records the store held before, as far as its files tell
  bool countedWhole = true;        // false: part of it could not be read: there were at least recordsBefore
  // Documents (by path) or records kept whose values may be older than those
  // a missing table held: shown as current, they may not be. Salvage only.
  std::vector<std::string> mayBeOlder;
  size_t pendingWrites = 0;        // a cache: the writes still to be sent that it kept
  uintmax_t keptCopyBytes = 0;     // the room keptCopy takes
  // The other copies of the store that repairs kept beside it, oldest first:
  // for the user to remove those no longer needed.
  std::vector<KeptCopy> otherCopies;
};

// A repair cut short (a crash, a power cut) that an open finished: the
// repaired store put in place. Its outcome as the repair noted it before its
// first move; where its note could not be read (`noted` false) only where
// the store as it was is kept (outcome.keptCopy).
struct FinishedRepair {
  std::filesystem::path folder;
  RepairWay way = RepairWay::salvage;
  bool noted = true;
  RepairOutcome outcome;
  // The copy the repair had kept, found changed or gone when it was
  // finished: the store as it was is then kept as outcome.keptCopy.
  std::filesystem::path keptCopyChanged;
};
}  // namespace platform::docdb
