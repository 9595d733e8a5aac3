#pragma once
// The way back for a store that cannot be opened because a file of it is
// damaged. A damaged record that holds no saved change is dropped at open
// without asking (a line on standard error says so); where saved changes
// are at stake the open throws DamagedStoreError, and repairStore is the
// user's choice: it first keeps a copy of the folder, as it was, beside it,
// then salvages what is readable and says what could not be saved.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/docdb/FoundDamage.h"
#include "platform/docdb/StoreRepairTypes.h"

namespace platform::docdb {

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

// Those opens finished since the last call, in any store of the process,
// oldest first, for the start to tell.
std::vector<FinishedRepair> takeRepairsFinishedAtOpen();

// Tests: called with the name of each step a repair reaches ("copied",
// "mended", "note written", "note in place", "marked", "moved aside",
// "moved in", "unmarked"), as it reaches it; null: none.
void setRepairStepHookForTests(void (*hook)(const char* step));

}  // namespace platform::docdb
