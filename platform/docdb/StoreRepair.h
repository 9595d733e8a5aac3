#pragma once
// The way back for a store that cannot be opened because a file of it is
// damaged. A damaged record that holds no saved change is dropped at open
// without asking (a line on standard error says so); where saved changes
// are at stake the open throws DamagedStoreError, and repairStore is the
// user's choice: it first keeps a copy of the folder, as it was, beside it,
// then salvages what is readable and says what could not be saved.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// A damaged block of a store's table a read found (the read failed with
// DataLoss; the store itself opens), and the read's words: the first since
// the process started, for the windows to offer its repair. None while no
// read found one.
struct FoundDamage {
  StoreDamage damage;
  std::string message;
};
std::optional<FoundDamage> damageFoundByReads();
// Reads each block of the store's table files (the store open or not) and
// returns the first damaged one, noted as damageFoundByReads notes those
// reads find; none when all read whole, or once `stop` is set.
std::optional<FoundDamage> findDamagedTables(const std::filesystem::path& folder, const std::string& kind,
                                             const std::atomic<bool>* stop = nullptr);
// Forgets it (that of `folder`, or any when empty): after a repair, and for tests.
void forgetDamageFoundByReads(const std::filesystem::path& folder = {});

// Holds the store's lock from its first read to its last move, and the
// lock beside it that opens take. A copy an earlier repair kept of the very
// same files is the copy of this one (none is made twice): while another process (or an open here)
// holds the store it throws DocdbError(FailedPrecondition) and reads and
// changes nothing. A store that opens and reads whole is not repaired
// (outcome.needed false). Before it moves the store aside it notes so,
// synced, beside it: an open after a crash finishes or undoes the repair.
// Throws DocdbError when the repair cannot be made; the folder is then as
// it was, and the words say whether and where the copy was kept.
RepairOutcome repairStore(const StoreDamage& damage, RepairWay way = RepairWay::salvage);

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
// Those opens finished since the last call, in any store of the process,
// oldest first, for the start to tell.
std::vector<FinishedRepair> takeRepairsFinishedAtOpen();

// Tests: called with the name of each step a repair reaches ("copied",
// "mended", "note written", "note in place", "marked", "moved aside",
// "moved in", "unmarked"), as it reaches it; null: none.
void setRepairStepHookForTests(void (*hook)(const char* step));

}  // namespace platform::docdb
