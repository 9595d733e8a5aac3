#pragma once
// A store's repair, as it stands on disk: the note a repair writes beside the
// store before it moves any folder, the copies it keeps, and what an open
// does with a repair that was cut short. The procedure, in order:
//   1. keep a copy of the store beside it (`keptCopyPath`; or reuse one
//      already holding the same files, `keptCopyOf`);
//   2. salvage into a work folder ("<name>.repairing");
//   3. write the note (`writeRepairMark`): which folders it will move, and
//      what it saved and lost;
//   4. move the store aside ("<name>.replaced"), the repaired folder into
//      its place, and remove the note.
// An open that finds a note (`finishCutRepair`) finishes step 4, or undoes a
// repair that had not moved the store yet. The public entry of a repair is
// StoreRepair.h; these are its parts on disk. Callers hold the store's
// beside lock (DocumentStore::BesideLock); nothing here is for other threads
// at the same time.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/docdb/StoreRepairTypes.h"

namespace platform::docdb::internal {

// What a repair notes before it moves the store aside ("<name>.repair"
// beside it, written beside that, synced and renamed into place, with an
// end line and a checksum): the names beside the store of the folder it
// moves the store to ("<name>.replaced"), of the repaired one that takes
// its place and of a work folder to remove (both "<name>.repairing"), of
// the copy it kept; and its outcome, for the open that finishes it to tell.
struct RepairMark {
  std::string replaced, incoming, scratch, kept;
  RepairWay way = RepairWay::salvage;
  RepairOutcome outcome;      // its keptCopy aside: `kept` names it
  bool outcomeNoted = true;   // false: a note of before outcomes were noted
};
std::filesystem::path repairMarkPath(const std::filesystem::path& folder);
// A name beside the store for a copy of it kept: "<name>-damaged-<date>-<time>",
// then "-2", "-3" ... where that is taken.
std::filesystem::path keptCopyPath(const std::filesystem::path& folder);
// A copy a repair kept beside the store that holds what `folder` holds,
// file for file (but for the lock and leveldb's own log); empty: none.
std::filesystem::path keptCopyOf(const std::filesystem::path& store, const std::filesystem::path& folder);
// The outcome's room for its copy and the other copies kept beside the store.
void tellCopiesBeside(const std::filesystem::path& store, RepairOutcome& outcome);
// Throws DocdbError (ResourceExhausted on a full disk), leaving no note.
// `reached` hears "note written" before the note's sync and "note in
// place" before its folder's.
void writeRepairMark(const std::filesystem::path& folder, const RepairMark& mark,
                     void (*reached)(const char* step) = nullptr);
// Under the beside lock: a repair its note says was cut short is
// finished (the repaired folder put in place; it is returned, with its
// outcome, for the caller to keep for takeRepairsFinishedAtOpen) or, where
// it had not moved the store yet, undone; the note is removed. A note missing, empty, damaged, naming
// other folders than the store's own repair folders, or no plain file is
// never acted on: what lies beside the store decides (the store there, or
// the store a repair moved aside alone). Where neither is there, the most
// complete of the folders (a moved-aside store before a repair's partial
// copy; one that reads whole, else the newest) takes the store's place,
// the others are kept under dated names, nothing is deleted, and
// DamagedStoreError (of `kind`) says what was found, so that the repair
// is offered again.
std::vector<FinishedRepair> finishCutRepair(const std::filesystem::path& folder, const std::string& kind);

}  // namespace platform::docdb::internal
