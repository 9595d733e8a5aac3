#pragma once
// A leveldb folder holding documents by path, used by the client cache and by
// the embedded backend. Keys: "d", the segment count (two bytes), the escaped
// path; so a collection's documents are one contiguous range without its
// sub-collections. Other records are the owner's (prefixes other than "d").
// Safe for concurrent use (leveldb's own guarantee). After a failed write the
// store takes no more writes until it is opened again: leveldb would append
// after a torn record, and its checks then refuse the log at the next open.

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/filter_policy.h>
#include <leveldb/write_batch.h>

#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/StoreRepairTypes.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb::internal {

// Whether all of `bytes` lie in `range` (both in memory, not compared).
inline bool liesWithin(std::string_view bytes, std::string_view range) {
  const auto at = reinterpret_cast<std::uintptr_t>(bytes.data()), start = reinterpret_cast<std::uintptr_t>(range.data());
  return range.data() && at >= start && at - start <= range.size() && bytes.size() <= range.size() - (at - start);
}

// Runs task(0) to task(count - 1) at once, on up to DocumentStore::scanThreads()
// threads kept for it and the caller's, and returns when all have ended,
// rethrowing the first one's exception.
void runInParallel(size_t count, const std::function<void(size_t)>& task);

class MappedTables;
class LogFiles;

class DocumentStore {
 public:
  // Creates the folder when missing. `kind` names the store in its format
  // record; a store of another kind, a damaged one, or a folder holding data
  // files without the CURRENT file that names them (which leveldb would
  // start afresh over) throws DocdbError(DataLoss), leaving the files as they
  // are; a store another process has open throws FailedPrecondition.
  // Every block read from a table file is checked against its checksum.
  // With Unmarked::adopt, a store holding records but no format record (one
  // written before its owner opened it here) is taken as one of `kind`.
  enum class Unmarked { refuse, adopt };
  // An open first takes the lock beside the store (BesideLock), under which
  // it finishes a repair a crash cut short (RepairMark); it never makes a
  // store where one of a repair cut short lies beside it.
  static std::unique_ptr<DocumentStore> open(const std::filesystem::path& folder, const std::string& kind,
                                             Unmarked unmarked = Unmarked::refuse);
  // The repairs cut short that opens (and repairs, which finish those first)
  // finished, oldest first, kept for takeRepairsFinishedAtOpen: where the opens
  // finish them, so that no open reaches up to the repair's entry.
  static void keepFinishedRepairs(std::vector<FinishedRepair> finished);
  static std::vector<FinishedRepair> takeFinishedRepairs();
  // The same for a repair's own folders and its check of the store, whose
  // beside lock the repair holds.
  static std::unique_ptr<DocumentStore> openHoldingBesideLock(const std::filesystem::path& folder,
                                                              const std::string& kind);
  // The lock a file beside a store ("<name>.lock") gives: opens take it for
  // the time they open, a repair for the whole of it, so that no open finds
  // the store moved aside and makes a new one in its place. Throws
  // FailedPrecondition while another process (or another open here) holds it.
  class BesideLock {
   public:
    explicit BesideLock(const std::filesystem::path& folder);
    ~BesideLock();
    BesideLock(const BesideLock&) = delete;
    BesideLock& operator=(const BesideLock&) = delete;

   private:
    int fd_ = -1;
  };
  // "<parent>/<name><tail>" for a store's folder, a trailing "/" or not.
  static std::filesystem::path besideStore(std::filesystem::path folder, const std::string& tail);
  // Salvages what is readable of the closed store in `folder`, in place: its
  // logs' damaged records dropped (the whole records after one kept, which
  // leveldb would drop with the rest of their block), then leveldb's repair,
  // which builds the store's index anew from its files and sets aside, in
  // "lost", what it cannot read. Returns what could not be saved, in words.
  // Throws DocdbError (FailedPrecondition while a process holds it).
  static std::vector<std::string> salvage(const std::filesystem::path& folder, const std::string& kind);
  // What the closed store in `folder` held, as far as its files tell (its
  // tables, logs and index), for a repair to say what it saved of it.
  struct Census {
    size_t records = 0;  // records there were
    bool whole = true;   // false: part of it could not be read, so there were at least `records`
    // Documents (else records) that a file read whole holds but whose value
    // may be older than one a missing table held, by path; at most 100.
    std::vector<std::string> mayBeOlder;
  };
  // Records that are no documents are named as the words of their kind say.
  static Census census(const std::filesystem::path& folder, const std::string& kind = "");
  // How many records the store holds, all read (and checked).
  size_t countRecords() const;
  // Stores opened from now on do their file work through `env` (null: the
  // default); for tests that fill the disk.
  static void setEnvForTests(leveldb::Env* env);
  // A log file of a test's environment that derives from this as well hears
  // of each sync the store makes of it beside leveldb (on a descriptor of
  // its own, see write()): `appended` bytes had been appended to the file
  // when that sync began, and it covered them all. It answers as its own
  // Sync would: a failure fails the sync.
  class LogSyncListener {
   public:
    virtual ~LogSyncListener() = default;
    virtual leveldb::Status syncedBeside(uint64_t appended) = 0;
  };

  static std::string documentKey(const ResourcePath& path);
  // The same from a path's segments, unescaped.
  static std::string documentKey(const std::vector<std::string_view>& segments);
  // The same from a serialised wire::Path, appended to `out`; false, `out`
  // as it was, where the bytes do not read as one. Segments are taken as
  // they are, unchecked: for paths this client encoded itself.
  static bool appendDocumentKey(std::string& out, std::string_view wirePath);
  static std::string collectionPrefix(const ResourcePath& collection);

  // False when missing; throws DocdbError(DataLoss) on a read error.
  // Without `verify`, leveldb skips its own block checks (the store's file
  // layer still checks each block it reads from a table, more cheaply): for
  // values that carry a checksum of their own, which the caller checks.
  bool get(const std::string& key, std::string* value, bool verify = true) const;
  // The same without a copy: `visit` sees the stored bytes in place, valid
  // only during the call. False, without calling it, when missing.
  bool read(const std::string& key, const std::function<void(std::string_view value)>& visit, bool verify = true) const;
  // A table block the store's file layer checked: its bytes (its entries and
  // type byte, as its checksum covers them) and their CRC-32C.
  struct CheckedBlock {
    std::string_view bytes;
    uint32_t crc = 0;
  };
  // The same kept past the call: `*value` stays valid while `*holder` lives
  // (it keeps the store open and an iterator of it on the value), for a
  // large value read by several threads without a copy. False when missing.
  // With `block`, the block the value lies in when the file layer checked it
  // for this read (else empty bytes): the checksum of a value that carries
  // one of its own follows from the block's without a second pass over it.
  static bool pin(const std::shared_ptr<const DocumentStore>& store, const std::string& key,
                  std::shared_ptr<const void>* holder, std::string_view* value, bool verify = true,
                  CheckedBlock* block = nullptr);
  // For bytes a scan's `visit` saw: the table file they lie in when it is
  // mapped into memory, which keeps the bytes valid while the holder lives
  // (past the scan, compactions and the store's close); null when they are
  // not in one (recent writes, a file read into memory). `*mapping` is the
  // file's whole mapping, so a scan's neighbouring values need no lookup.
  std::shared_ptr<const void> keepMapped(std::string_view bytes, std::string_view* mapping) const;
  // keepMapped for a run of a scan's values, which mostly lie in the file
  // the one before lay in: that file's holder is handed out again without
  // a lookup. One a thread.
  // The values of a run are held together: once the last of them is let go,
  // the file's pages under them are given back to the system (the file stays
  // mapped and is read again from the page cache if needed), so that what a
  // load read does not stay resident beside what it made of it.
  class MappedKeeper {
   public:
    std::shared_ptr<const void> keep(const DocumentStore& store, std::string_view bytes) {
      if (!run_ || !liesWithin(bytes, mapping_) || bytes.data() < run_->from ||
          size_t(bytes.data() + bytes.size() - run_->from) > kRunBytes) {
        run_.reset();
        auto file = store.keepMapped(bytes, &mapping_);
        if (!file) return nullptr;
        run_ = std::make_shared<Run>(std::move(file), bytes.data());
      }
      run_->to = std::max(run_->to, bytes.data() + bytes.size());
      return run_;
    }

   private:
    // A run stays small, so that a load's values are given back as it goes.
    static constexpr size_t kRunBytes = 1 << 20;
    struct Run {
      Run(std::shared_ptr<const void> f, const char* at) : file(std::move(f)), from(at), to(at) {}
      ~Run() { dropResidentPages(std::string_view(from, size_t(to - from))); }
      std::shared_ptr<const void> file;  // keeps the mapping while its pages are given back
      const char* from;
      const char* to;
    };
    std::string_view mapping_;
    std::shared_ptr<Run> run_;
  };
  // Gives the system back the resident pages of every table file mapped into
  // memory (values kept in them stay valid and are read again from the page
  // cache when next used).
  void giveBackResidentPages() const;
  // The same for the pages wholly within `bytes` (a value read in place and
  // still held), where they lie in a mapped table file; else nothing.
  void giveBackResidentPages(std::string_view bytes) const;
  // Calls `visit` for each key with the prefix, in key order; throws on a read error.
  // Without `verify`, as for get(); the blocks read then stay out of leveldb's
  // cache, so a verified read after it checks what it reads.
  void scan(const std::string& prefix, const std::function<void(std::string_view key, std::string_view value)>& visit,
            bool verify = true) const;
  // Calls `visit` for each key with the prefix from `from` on, in key order,
  // until it returns false; every block read is checked (without `verify`
  // by the file layer alone, as for scan()). Throws on a read error.
  void scanFrom(const std::string& prefix, const std::string& from,
                const std::function<bool(std::string_view key, std::string_view value)>& visit,
                bool verify = true) const;
  // The same in up to `parts` (and scanThreads()) consecutive key ranges of
  // about equal size, scanned at once, one of them on the caller's thread:
  // `visit` gets the range's number, and the keys of range i all come before
  // those of range i + 1, each range's in key order. A small prefix is one
  // range. All ranges read the store as it stood when the scan began, so
  // writes made meanwhile are seen in none of them. Returns how many ranges
  // there were; throws the first range's error once all have ended.
  size_t scanInParts(const std::string& prefix, size_t parts,
                     const std::function<void(size_t part, std::string_view key, std::string_view value)>& visit,
                     bool verify = true) const;
  // How many threads scanInParts reads with at most on this machine.
  static size_t scanThreads();
  // Calls `visit` for each of `keys` (in key order) that is stored, in one
  // pass, so neighbouring keys are read from the blocks they share; throws
  // on a read error.
  void getSorted(const std::vector<std::string>& keys,
                 const std::function<void(std::string_view key, std::string_view value)>& visit) const;
  // Throws DocdbError on failure: ResourceExhausted when the disk is full.
  // After one failure every later write throws the same without trying.
  // With `sync`, returns once the log is on the disk; writes that arrive
  // while one syncs go to the disk together with one sync after it.
  void write(leveldb::WriteBatch& batch, bool sync = false);
  // write() with the sync left to syncThrough(the mark it returns), so that
  // the next writes go into the store while this one's bytes reach the disk
  // (leveldb's own sync holds its queue of writers for the whole of it).
  uint64_t writeToSync(leveldb::WriteBatch& batch);
  // Returns once the write of `mark` and every write before it are on the
  // disk; throws as write() does, and after a failed sync every later write
  // and sync throw the same.
  void syncThrough(uint64_t mark);
  // Returns once every write before it is on the disk; throws as write() does.
  void sync();
  // Has leveldb write what it holds in memory out as a table file, and
  // returns once it has: for a long run of writes no read wants back soon
  // (a member's first sync), which would otherwise fill two memory tables
  // of the size kept for imports. A failure shows at the next write.
  void writeOutMemory();
  // Counts the writes to the collection whose document keys start with
  // `prefix` (collectionPrefix): it moves before and after each one, so a
  // reader that sees one count before and after its work saw no write there.
  // Collections share counters, so another's write may move it too.
  uint64_t generation(std::string_view prefix) const;
  // The first write failure, or ok.
  Status writeFailure() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  DocumentStore(std::filesystem::path folder, std::unique_ptr<leveldb::Env> env, std::unique_ptr<leveldb::DB> db,
                std::unique_ptr<leveldb::Cache> cache, std::unique_ptr<const leveldb::FilterPolicy> filter,
                std::shared_ptr<MappedTables> mapped, std::shared_ptr<LogFiles> logs)
      : folder_(std::move(folder)), mapped_(std::move(mapped)), logs_(std::move(logs)), env_(std::move(env)),
        cache_(std::move(cache)), filter_(std::move(filter)), db_(std::move(db)) {}
  static std::unique_ptr<DocumentStore> openLocked(const std::filesystem::path& folder, const std::string& kind,
                                                   Unmarked unmarked);
  // giveBackResidentPages for bytes known to lie in a mapped table file kept mapped.
  static void dropResidentPages(std::string_view bytes);
  // The store's first failure from now on: recorded, and thrown.
  [[noreturn]] void failWith(Status failure);
  // A read's failure, thrown; damage is also noted for damageFoundByReads.
  [[noreturn]] void failRead(const leveldb::Status& s) const;
  std::string kind_;
  // Syncs every open log; throws on failure.
  void syncLogs();
  // The write itself, leveldb syncing it with `sync`; returns its mark.
  uint64_t writeBatch(leveldb::WriteBatch& batch, bool sync);
  // Keys at which ranges of about equal stored bytes of the prefix begin,
  // ascending, the first range beginning at the prefix; none for one range.
  std::vector<std::string> rangeStarts(const std::string& prefix, size_t parts) const;
  // The keys with `prefix` from `from` (empty: the first) up to `to`
  // (empty: the last), as scan() visits them.
  // `snapshot`, when given, is the state read (else the store's as the scan begins).
  void scanRange(const std::string& prefix, const std::string& from, const std::string& to,
                 const std::function<void(std::string_view key, std::string_view value)>& visit, bool verify,
                 const leveldb::Snapshot* snapshot = nullptr) const;
  // Where the last scanInParts of a prefix would have cut its ranges even.
  static constexpr size_t kRememberedPrefixes = 64;
  mutable Mutex rangesMu_;
  mutable std::map<std::string, std::vector<std::string>, std::less<>> ranges_ GUARDED_BY(rangesMu_);
  std::filesystem::path folder_;
  std::shared_ptr<MappedTables> mapped_;  // null: values are not kept in place
  std::shared_ptr<LogFiles> logs_;
  // Writes made (their marks), and the marks a sync of the logs has covered.
  std::atomic<uint64_t> written_{0};
  Mutex syncMu_;
  CondVar syncCv_;
  bool syncing_ GUARDED_BY(syncMu_) = false;
  uint64_t synced_ GUARDED_BY(syncMu_) = 0;
  std::unique_ptr<leveldb::Env> env_;  // these three outlive db_
  std::unique_ptr<leveldb::Cache> cache_;
  std::unique_ptr<const leveldb::FilterPolicy> filter_;
  std::unique_ptr<leveldb::DB> db_;
  std::atomic<bool> failed_{false};
  static constexpr size_t kGenerationSlots = 64;
  std::array<std::atomic<uint64_t>, kGenerationSlots> generations_{};
  mutable Mutex failureMu_;
  Status failure_ GUARDED_BY(failureMu_);
};

}  // namespace platform::docdb::internal
