#pragma once
// A store's log files read record by record, in leveldb's log format (32 KB
// blocks of checksummed fragments), for an open that leveldb refused over a
// damaged record: where the damage lies, whether it can have held a saved
// change, and the log written again without it. leveldb itself drops the
// rest of a block after a bad record, readable records too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

namespace platform::docdb::internal {

struct LogDamage {
  std::string file;  // its name in the store's folder
  uint64_t offset = 0, bytes = 0;
  std::string what;  // "a checksum does not match", ...
  // How many changes the damaged bytes held, from the sequence numbers of
  // the records around them; -1 when they do not tell.
  int64_t changes = -1;
  // Holds no saved change: too short for one, the records around it say it
  // held none, or the newest log's tail that a power cut left unwritten.
  bool harmless = false;
};

// The last sync a store made of its newest log, noted beside it: the log's
// number and how many of its bytes that sync covered (log 0: none noted).
// The mark is written after the sync, never before, so a log found shorter
// than it, or whose records up to it do not read, lost saved changes.
struct SyncedMark {
  uint64_t log = 0, bytes = 0;
};
inline constexpr const char* kSyncedMarkFile = "SYNCED";
// "%020llu %020llu\n": the log's number and the bytes.
inline constexpr size_t kSyncedMarkBytes = 42;
SyncedMark readSyncedMark(const std::filesystem::path& folder);
std::string logFileName(uint64_t number);
// Whether the marked log holds every record its last sync covered as leveldb
// reads it: false when the log is missing (no newer one took over), shorter
// than the mark, or its last block (where leveldb takes a record running past
// the file's end, or a header of zeros, for a tail a crash cut short and
// drops it without a word) breaks off before the mark. Reads one block.
bool syncedRecordsReadWhole(const std::filesystem::path& folder);
// False where the newest log's last record runs past the file's end though
// it is whole before it (its checksum says so): a damaged length, not a tail
// a crash cut short, which leveldb would drop without a word with or
// without the mark of the last sync. Reads one block.
bool newestLogEndsAsWritten(const std::filesystem::path& folder);
// The damage in the folder's logs, oldest log first; none when all read
// whole. Bytes the synced mark covers are never taken for a tail cut short,
// and a marked log missing or shorter than its mark is damage too.
std::vector<LogDamage> examineLogs(const std::filesystem::path& folder);
// The damage in the manifest CURRENT names (its records, not what they say);
// none when it reads whole or cannot be found.
std::vector<LogDamage> examineManifest(const std::filesystem::path& folder);
// A table file the store's index (the manifest CURRENT names) counts among
// the store's: its number, size, and first and last keys as stored (each
// with leveldb's 8 bytes of sequence number and type after it).
struct IndexedTable {
  uint64_t number = 0, bytes = 0;
  // The store's last sequence number when the index took the table in: no
  // record of it is newer (0: not known).
  uint64_t lastSequence = 0;
  std::string smallest, largest;
  // Whether a damaged record of the index follows the one that took the
  // table in: the record that merged it away may be that one. Then the table
  // files there, by number, that the first such record can have made: those
  // numbered after the records before it, that no record that reads names,
  // and those records that read made since by merging them (or merges of them).
  bool damagedAfter = false;
  std::vector<uint64_t> madeByDamaged;
};
// Those the index names, by number; none when it cannot be read.
std::vector<IndexedTable> tablesOfManifest(const std::filesystem::path& folder);
// The table files there, by number, that no record of the index that reads
// names, numbered from the first number the last of them to note one had not
// given out (any, where none notes one): made after those records, so only a
// damaged record can name them. The newest index where there is no CURRENT;
// none when the index cannot be read.
std::vector<uint64_t> tablesMadeAfterTheIndex(const std::filesystem::path& folder);
// Calls `visit` for each change held by the records of the folder's logs
// that read whole, oldest log first: its key, sequence number and whether
// it puts a value (else it deletes one).
void forEachLoggedChange(const std::filesystem::path& folder,
                         const std::function<void(std::string_view key, uint64_t sequence, bool put)>& visit);
// Writes the log `file` of the folder again with only its whole records, in
// order, and puts it in place of the old one (synced, then renamed over it).
// Throws DocdbError when it cannot.
void rewriteWithWholeRecords(const std::filesystem::path& folder, const std::string& file);
// The damage in words, for a message: "000012.log: 25 bytes at byte 4096 are
// damaged (a checksum does not match), holding 2 changes".
std::string describe(const LogDamage& damage);

}  // namespace platform::docdb::internal
