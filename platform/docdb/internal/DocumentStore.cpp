#include "platform/docdb/internal/DocumentStore.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <leveldb/cache.h>
#include <leveldb/filter_policy.h>
#include <leveldb/table.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FoundDamage.h"
#include "platform/docdb/KeyValueStore.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/LogRecords.h"
#include "platform/docdb/internal/RepairNote.h"
#include "platform/fs/PrivateLevelDbEnv.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb::internal {

static const char* const kFormatKey = "!format";

static std::atomic<leveldb::Env*> gTestEnv{nullptr};

void DocumentStore::setEnvForTests(leveldb::Env* env) { gTestEnv = env; }

static bool endsWith(const std::string& name, std::string_view tail) {
  return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

static bool isTableFile(const std::string& name) { return endsWith(name, ".ldb") || endsWith(name, ".sst"); }

static bool isLogFile(const std::string& name) { return endsWith(name, ".log"); }

// Files leveldb keeps its data in (not its LOCK, LOG or CURRENT).
static bool isDataFile(const std::string& name) {
  return isTableFile(name) || isLogFile(name) || name.rfind("MANIFEST-", 0) == 0;
}

namespace {
// The blocks the file layer checked last on this thread, newest last, for
// pin(): a few, as a read may go through a block of each level.
struct RecentChecks {
  static constexpr size_t kKept = 8;
  std::array<DocumentStore::CheckedBlock, kKept> blocks;
  size_t count = 0;  // since the last reset
  void add(std::string_view bytes, uint32_t crc) { blocks[count++ % kKept] = {bytes, crc}; }
};
thread_local RecentChecks recentChecks;

}  // namespace

namespace {
// Gives the system back the resident pages wholly within `bytes`, which lie
// in a table file mapped into memory (read-only, shared with the page
// cache) that the caller keeps mapped; a later read faults them in again.
// Only pages wholly within: a neighbour's bytes may be in use.
void giveBackPages(std::string_view bytes) {
  static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(bytes.data()) + page - 1) & ~(page - 1);
  const uintptr_t to = (uintptr_t(bytes.data()) + bytes.size()) & ~(page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}
}  // namespace

// The table files mapped into memory, by where each lies, so that a value a
// scan found in one can be kept past the scan without a copy.
class MappedTables {
 public:
  void add(const char* base, size_t size, std::weak_ptr<const void> file) {
    platform::MutexLock lock(mu_);
    tables_[base] = {size, std::move(file)};
  }
  void remove(const char* base) {
    platform::MutexLock lock(mu_);
    tables_.erase(base);
  }
  // Every table's resident pages given back, each file held meanwhile.
  void dropAll() const {
    std::vector<std::pair<std::shared_ptr<const void>, std::string_view>> alive;
    {
      platform::MutexLock lock(mu_);
      for (const auto& [base, table] : tables_)
        if (auto file = table.file.lock()) alive.emplace_back(std::move(file), std::string_view(base, table.size));
    }
    for (const auto& [file, whole] : alive) giveBackPages(whole);
  }
  // The file holding all of `bytes`, and its whole mapping; null when none does.
  std::shared_ptr<const void> holding(std::string_view bytes, std::string_view* mapping) const {
    platform::MutexLock lock(mu_);
    auto after = tables_.upper_bound(bytes.data());
    if (after == tables_.begin()) return nullptr;
    auto at = std::prev(after);
    const std::string_view whole(at->first, at->second.size);
    if (!liesWithin(bytes, whole)) return nullptr;
    auto file = at->second.file.lock();
    if (file) *mapping = whole;
    return file;
  }

 private:
  struct Table {
    size_t size;
    std::weak_ptr<const void> file;
  };
  mutable platform::Mutex mu_;
  std::map<const char*, Table, std::less<>> tables_ GUARDED_BY(mu_);
};

void DocumentStore::dropResidentPages(std::string_view bytes) { giveBackPages(bytes); }

void DocumentStore::giveBackResidentPages(std::string_view bytes) const {
  std::string_view mapping;
  if (!mapped_) return;
  // Only bytes of a mapped file: the same call on the heap would zero it.
  if (auto file = mapped_->holding(bytes, &mapping)) giveBackPages(bytes);
}

namespace {
// A pinned value this large gives its pages back when let go; smaller ones
// share their pages with their neighbours.
constexpr size_t kDroppedValueBytes = 64 << 10;

// The mapped bytes a scan has read, given back to the system every few MB
// as it goes: a scan of a large collection would otherwise leave the whole
// of it resident (the kernel keeps a file's pages mapped once touched).
// Values kept past the scan fault their pages in again when read.
class ReadBehind {
 public:
  explicit ReadBehind(const MappedTables* tables) : tables_(tables) {}
  ~ReadBehind() { drop(); }
  ReadBehind(const ReadBehind&) = delete;
  ReadBehind& operator=(const ReadBehind&) = delete;
  void saw(std::string_view v) {
    if (!tables_ || v.empty()) return;
    Seen* at = nullptr;
    for (auto& s : seen_)
      if (liesWithin(v, s.mapping)) {
        at = &s;
        break;
      }
    if (!at) {
      std::string_view mapping;
      auto file = tables_->holding(v, &mapping);
      if (!file) return;
      // A merge over many overlapping tables: the oldest tracked goes.
      if (seen_.size() == kFiles) {
        dropOne(seen_.front());
        seen_.pop_front();
      }
      at = &seen_.emplace_back(Seen{std::move(file), mapping, nullptr, nullptr});
    }
    if (!at->from || v.data() < at->from) at->from = v.data();
    at->to = std::max(at->to, v.data() + v.size());
    if ((read_ += v.size()) >= kDropEvery) drop();
  }

 private:
  static constexpr size_t kFiles = 16;
  static constexpr size_t kDropEvery = 8 << 20;
  struct Seen {
    std::shared_ptr<const void> file;  // keeps the mapping while its pages are given back
    std::string_view mapping;
    const char* from;
    const char* to;
  };
  static void dropOne(Seen& s) {
    if (s.from) giveBackPages(std::string_view(s.from, size_t(s.to - s.from)));
    s.from = s.to = nullptr;
  }
  void drop() {
    for (auto& s : seen_) dropOne(s);
    read_ = 0;
  }
  const MappedTables* tables_;
  std::deque<Seen> seen_;
  size_t read_ = 0;
};

// A table file whose every block read is checked against the block's
// checksum, whatever the read asked for. leveldb parses an unchecked block as
// it finds it: a damaged one can assert inside leveldb (the process aborts),
// or read as empty and leave a hole in a scan. The processor's CRC
// instruction makes the check cheap next to leveldb's own, which stays off
// where the caller's records carry checksums of their own.
class CheckedTable : public leveldb::RandomAccessFile {
 public:
  // `mapped`, when the file is known to be mapped whole (the default
  // environment's tables), learns where it lies on its first read.
  CheckedTable(std::string name, uint64_t size, leveldb::RandomAccessFile* file, std::shared_ptr<MappedTables> mapped)
      : name_(std::move(name)), size_(size), file_(file), mapped_(std::move(mapped)) {}
  ~CheckedTable() override {
    if (mapped_ && base_) mapped_->remove(base_);
  }
  leveldb::Status Read(uint64_t offset, size_t n, leveldb::Slice* result, char* scratch) const override {
    // Sizes come from the store's index: a file cut short is damaged, not
    // read past its end (a mapped file would fault there).
    if (offset > size_ || n > size_ - offset)
      return leveldb::Status::Corruption(name_, "the table file is shorter than the store's index says");
    leveldb::Status s = file_->Read(offset, n, result, scratch);
    if (!s.ok()) return s;
    if (result->size() != n) return leveldb::Status::Corruption(name_, "the table file is cut short");
    if (mapped_ && result->data() != scratch) learnMapping(result->data() - offset);
    // The footer, at the end, has no checksum: leveldb checks its magic number.
    if (offset + n == size_ && n == kFooterBytes) return s;
    if (n < kTrailerBytes) return leveldb::Status::Corruption(name_, "a block is too short");
    // A block read is the block, its type byte and the masked CRC-32C of both.
    const auto* d = reinterpret_cast<const unsigned char*>(result->data());
    const uint32_t masked = uint32_t(d[n - 4]) | uint32_t(d[n - 3]) << 8 | uint32_t(d[n - 2]) << 16 |
                            uint32_t(d[n - 1]) << 24;
    const uint32_t rotated = masked - 0xa282ead8u;
    const uint32_t stored = (rotated >> 17) | (rotated << 15);
    const std::string_view covered(result->data(), n - 4);
    // The file's own memory (a mapped file), not bytes read anew into scratch.
    const bool remembered = result->data() != scratch && n >= kRememberedBytes;
    if (remembered) {
      platform::MutexLock lock(checkedMu_);
      auto at = checked_.find(offset);
      if (at != checked_.end() && at->second.bytes == covered.data() && at->second.size == n &&
          at->second.crc == stored) {
        recentChecks.add(covered, stored);
        return s;
      }
    }
    const uint32_t crc = crc32c(covered);
    if (crc != stored) return leveldb::Status::Corruption(name_, "block checksum mismatch");
    recentChecks.add(covered, crc);
    if (remembered) {
      platform::MutexLock lock(checkedMu_);
      checked_[offset] = {covered.data(), n, crc};
    }
    return s;
  }

 private:
  static constexpr size_t kFooterBytes = 48, kTrailerBytes = 5;
  // A table file never changes once written, and a mapped one hands out the
  // same bytes at the same place on every read: a large block checked once
  // is not checked again. A seek reads a block in every level, the one after
  // the key where that level lacks it, so a load's seeks to its records read
  // each large record several times over (four at 100,000 keys).
  static constexpr size_t kRememberedBytes = 64 << 10;
  struct Checked {
    const char* bytes;
    size_t size;
    uint32_t crc;
  };
  // The file maps the whole of itself at one place: every read of it says
  // the same base. One that does not takes the file out for good.
  void learnMapping(const char* base) const {
    std::call_once(learned_, [&] {
      base_ = base;
      mapped_->add(base, size_, file_);
    });
    if (base != base_ && !mixed_.exchange(true)) mapped_->remove(base_);
  }
  std::string name_;
  uint64_t size_;
  std::shared_ptr<leveldb::RandomAccessFile> file_;
  std::shared_ptr<MappedTables> mapped_;
  mutable std::once_flag learned_;
  mutable const char* base_ = nullptr;
  mutable std::atomic<bool> mixed_{false};
  mutable platform::Mutex checkedMu_;
  mutable std::unordered_map<uint64_t, Checked> checked_ GUARDED_BY(checkedMu_);
};

}  // namespace

// A store's open log files, each with a descriptor of the store's own: its
// commits are synced on that descriptor while leveldb goes on appending the
// next ones (leveldb's own sync holds its writers' queue for the whole of
// it). An fdatasync covers every byte written to the file before it began,
// through any descriptor of it.
class LogFiles {
 public:
  struct Log {
    std::string name;
    uint64_t number = 0;  // the log's, from its name
    LogFiles* files = nullptr;
    int fd = -1;
    std::atomic<uint64_t> appended{0};  // through leveldb, to the kernel
    std::atomic<uint64_t> synced{0};    // covered by a sync that ended
    platform::Mutex listenerMu;
    DocumentStore::LogSyncListener* listener GUARDED_BY(listenerMu) = nullptr;
    ~Log() {
      if (fd >= 0) ::close(fd);
    }
    // Syncs what was appended so far.
    leveldb::Status sync() {
      const uint64_t upTo = appended.load(std::memory_order_acquire);
      if (::fdatasync(fd) != 0) return leveldb::Status::IOError(name, std::strerror(errno));
      {
        platform::MutexLock lock(listenerMu);
        if (listener)
          if (leveldb::Status s = listener->syncedBeside(upTo); !s.ok()) return s;
      }
      uint64_t was = synced.load();
      while (was < upTo && !synced.compare_exchange_weak(was, upTo)) {
      }
      if (files) files->noteSynced(number, upTo);
      return leveldb::Status::OK();
    }
  };
  ~LogFiles() {
    if (markFd_ >= 0) ::close(markFd_);
  }
  // Where the last sync of a log is noted (SyncedMark); without it, none is.
  void keepMarkIn(int fd) {
    platform::MutexLock lock(markMu_);
    markFd_ = fd;
  }
  // After a sync of log `number` covered `bytes` of it: noted once the sync
  // is done, never before, so the mark never claims what the disk may lack.
  void noteSynced(uint64_t number, uint64_t bytes) {
    platform::MutexLock lock(markMu_);
    if (markFd_ < 0 || number < markedLog_ || (number == markedLog_ && bytes <= markedBytes_)) return;
    char text[kSyncedMarkBytes + 1];
    const int n = std::snprintf(text, sizeof text, "%020llu %020llu\n", static_cast<unsigned long long>(number),
                                static_cast<unsigned long long>(bytes));
    if (n != int(kSyncedMarkBytes) || ::pwrite(markFd_, text, size_t(n), 0) != n) return;
    markedLog_ = number;
    markedBytes_ = bytes;
  }
  void add(const std::shared_ptr<Log>& log) {
    platform::MutexLock lock(mu_);
    open_.push_back(log);
  }
  void remove(const Log* log) {
    platform::MutexLock lock(mu_);
    std::erase_if(open_, [&](const std::shared_ptr<Log>& l) { return l.get() == log; });
  }
  // Whether every open log (one, two while leveldb moves to a new one) has a
  // descriptor of its own.
  bool syncable() const {
    platform::MutexLock lock(mu_);
    return std::all_of(open_.begin(), open_.end(), [](const std::shared_ptr<Log>& l) { return l->fd >= 0; });
  }
  std::vector<std::shared_ptr<Log>> open() const {
    platform::MutexLock lock(mu_);
    return open_;
  }
  // A log closed (the store moved to a new one) whose last bytes could not
  // be synced: what was written to it is not known to be on the disk.
  void closeFailed(const leveldb::Status& what) {
    platform::MutexLock lock(mu_);
    if (closeFailure_.ok()) closeFailure_ = what;
  }
  leveldb::Status closeFailure() const {
    platform::MutexLock lock(mu_);
    return closeFailure_;
  }

 private:
  mutable platform::Mutex mu_;
  std::vector<std::shared_ptr<Log>> open_ GUARDED_BY(mu_);
  leveldb::Status closeFailure_ GUARDED_BY(mu_);
  platform::Mutex markMu_;
  int markFd_ GUARDED_BY(markMu_) = -1;
  uint64_t markedLog_ GUARDED_BY(markMu_) = 0;
  uint64_t markedBytes_ GUARDED_BY(markMu_) = 0;
};

namespace {
// Starts the disk writing a file's bytes as they come, every few MB handed
// to the kernel, so that the sync that ends a table or a log waits for its
// last MB rather than for all of it (a 128 MB memory table written out, or
// the log leveldb lets go of with it). The store's writes of a large sync
// waited on those syncs, one after another, while the disk stood idle
// between them. Durability is unchanged: only a sync says the bytes are on
// the disk.
class Writeback {
 public:
  static constexpr uint64_t kEvery = 4 << 20;
  // `fd` is the caller's, kept open while this is used; -1: never starts any.
  void handed(int fd, uint64_t bytes) {
    since_ += bytes;
    if (fd < 0 || since_ < kEvery) return;
    since_ = 0;
    // Whatever of the file is dirty by now; it does not wait for the disk.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

 private:
  uint64_t since_ = 0;
};

// A table file as leveldb writes it (a memory table written out, or a
// compaction's), its writing to the disk started as it grows.
class StreamedTable : public leveldb::WritableFile {
 public:
  StreamedTable(leveldb::WritableFile* file, const std::string& name)
      : file_(file), fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~StreamedTable() override {
    if (fd_ >= 0) ::close(fd_);
  }
  leveldb::Status Append(const leveldb::Slice& data) override {
    leveldb::Status s = file_->Append(data);
    // leveldb's file hands the kernel all but its last 64 KB as it goes.
    if (s.ok()) writeback_.handed(fd_, data.size());
    return s;
  }
  leveldb::Status Close() override { return file_->Close(); }
  leveldb::Status Flush() override { return file_->Flush(); }
  leveldb::Status Sync() override { return file_->Sync(); }

 private:
  std::unique_ptr<leveldb::WritableFile> file_;
  int fd_;
  Writeback writeback_;
};

// A log file as leveldb writes it, counting the bytes it hands the kernel
// (leveldb flushes each record as it adds it). Let go when leveldb moves to
// a new log (deleted, not always closed first): it syncs first, so what it
// holds is on the disk before the file leaves the store's list of logs to
// sync.
class CountedLog : public leveldb::WritableFile {
 public:
  CountedLog(leveldb::WritableFile* file, std::string name, std::shared_ptr<LogFiles> logs)
      : file_(file), logs_(std::move(logs)), log_(std::make_shared<LogFiles::Log>()) {
    log_->name = std::move(name);
    log_->number = std::stoull("0" + std::filesystem::path(log_->name).stem().string());
    log_->files = logs_.get();
    log_->fd = ::open(log_->name.c_str(), O_RDONLY | O_CLOEXEC);
    {
      platform::MutexLock lock(log_->listenerMu);
      log_->listener = dynamic_cast<DocumentStore::LogSyncListener*>(file);
    }
    logs_->add(log_);
  }
  ~CountedLog() override {
    if (!forgotten_) {
      leveldb::Status s = syncUnsynced();
      if (!s.ok()) logs_->closeFailed(s);
      forget();
    }
    platform::MutexLock lock(log_->listenerMu);
    log_->listener = nullptr;
  }
  // A write that fails (a full disk) may leave part of what was held in
  // the file, or none of it, and what it held is gone: none of it counts.
  // So the mark of the last sync ends with the last record written whole,
  // and a close after a full disk claims no byte the log lacks.
  leveldb::Status Append(const leveldb::Slice& data) override {
    leveldb::Status s = file_->Append(data);
    pending_ = s.ok() ? pending_ + data.size() : 0;
    return s;
  }
  leveldb::Status Flush() override {
    leveldb::Status s = file_->Flush();
    if (!s.ok()) {
      pending_ = 0;
      return s;
    }
    // leveldb's one writer at a time appends and flushes.
    log_->appended.store(log_->appended.load(std::memory_order_relaxed) + pending_, std::memory_order_release);
    writeback_.handed(log_->fd, pending_);
    pending_ = 0;
    return s;
  }
  leveldb::Status Sync() override {
    // leveldb's own sync of a write it was asked to sync covers what it flushed.
    leveldb::Status s = file_->Sync();
    if (s.ok()) logs_->noteSynced(log_->number, log_->appended.load(std::memory_order_acquire));
    return s;
  }
  leveldb::Status Close() override {
    leveldb::Status s = syncUnsynced();
    if (!s.ok()) logs_->closeFailed(s);
    leveldb::Status closed = file_->Close();
    forget();
    return s.ok() ? closed : s;
  }

 private:
  leveldb::Status syncUnsynced() {
    leveldb::Status s = Flush();
    if (s.ok() && log_->synced.load() < log_->appended.load()) s = log_->fd >= 0 ? log_->sync() : file_->Sync();
    return s;
  }
  void forget() {
    if (!forgotten_) logs_->remove(log_.get());
    forgotten_ = true;
  }
  std::unique_ptr<leveldb::WritableFile> file_;
  std::shared_ptr<LogFiles> logs_;
  std::shared_ptr<LogFiles::Log> log_;
  uint64_t pending_ = 0;  // appended, not yet flushed; none after a failed write
  bool forgotten_ = false;
  Writeback writeback_;
};

class CheckedTables : public leveldb::EnvWrapper {
 public:
  CheckedTables(leveldb::Env* base, std::shared_ptr<MappedTables> mapped, std::shared_ptr<LogFiles> logs)
      : EnvWrapper(base), mapped_(std::move(mapped)), logs_(std::move(logs)) {}
  leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override {
    return counted(name, target()->NewWritableFile(name, file), file);
  }
  leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** file) override {
    return counted(name, target()->NewAppendableFile(name, file), file);
  }
  // A log leveldb deletes (its memory table is in a synced table by then)
  // is freed on a thread of its own: the file system gives its blocks back
  // to the disk (a discard of up to 128 MB) when the last descriptor goes,
  // and in the unlink that took about 0.15 s of leveldb's one background
  // thread between writing out one memory table and the next.
  leveldb::Status RemoveFile(const std::string& name) override {
    if (!isLogFile(name)) return target()->RemoveFile(name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    leveldb::Status s = target()->RemoveFile(name);
    if (fd >= 0) std::thread([fd] { ::close(fd); }).detach();
    return s;
  }
  leveldb::Status NewRandomAccessFile(const std::string& name, leveldb::RandomAccessFile** file) override {
    if (!isTableFile(name)) return target()->NewRandomAccessFile(name, file);
    *file = nullptr;
    uint64_t size = 0;
    leveldb::Status s = target()->GetFileSize(name, &size);
    if (!s.ok()) return s;
    // An empty file cannot even be mapped: damage, not an error of the disk.
    if (size == 0) return leveldb::Status::Corruption(name, "the table file is empty");
    s = target()->NewRandomAccessFile(name, file);
    if (!s.ok()) return s;
    *file = new CheckedTable(name, size, *file, mapped_);
    return s;
  }

 private:
  leveldb::Status counted(const std::string& name, leveldb::Status s, leveldb::WritableFile** file) {
    if (s.ok() && isLogFile(name)) *file = new CountedLog(*file, name, logs_);
    if (s.ok() && isTableFile(name)) *file = new StreamedTable(*file, name);
    return s;
  }
  std::shared_ptr<MappedTables> mapped_;
  std::shared_ptr<LogFiles> logs_;
};
}  // namespace

// The process holding the store's lock, or 0 when none does (or it cannot
// be told): leveldb locks its LOCK file as a whole for writing.
static pid_t lockHolder(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "LOCK").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  return asked && probe.l_type != F_UNLCK ? (probe.l_pid > 0 ? probe.l_pid : -1) : 0;
}

static bool isDiskFull(const leveldb::Status& s) {
  std::string text = s.ToString();
  return text.find("No space left on device") != std::string::npos ||
         text.find("Disk quota exceeded") != std::string::npos;
}

// The first damage reads found, in any store of the process.
static platform::Mutex gFoundDamageMu;
static std::optional<FoundDamage> gFoundDamage GUARDED_BY(gFoundDamageMu);

void DocumentStore::failRead(const leveldb::Status& s) const {
  const std::string message = "cannot read the document store at " + folder_.string() + ": " + s.ToString();
  if (!s.IsCorruption()) throw DocdbError(ErrorCode::Internal, message);
  // "Corruption: <folder>/000005.ldb: block checksum mismatch" names the file.
  std::string file;
  const std::string text = s.ToString();
  const std::string in = folder_.string() + "/";
  if (const size_t at = text.find(in); at != std::string::npos) {
    file = text.substr(at + in.size());
    file = file.substr(0, file.find(':'));
  }
  {
    platform::MutexLock lock(gFoundDamageMu);
    if (!gFoundDamage) gFoundDamage = FoundDamage{{folder_, kind_, file}, message};
  }
  throw DocdbError(ErrorCode::DataLoss, message);
}

}  // namespace platform::docdb::internal

namespace platform::docdb {

std::optional<FoundDamage> damageFoundByReads() {
  platform::MutexLock lock(internal::gFoundDamageMu);
  return internal::gFoundDamage;
}

std::optional<FoundDamage> findDamagedTables(const std::filesystem::path& folder, const std::string& kind,
                                             const std::atomic<bool>* stop) {
  leveldb::Env* env = platform::fs::PrivateLevelDbEnv::shared();
  std::error_code ec;
  std::vector<std::filesystem::path> tables;
  for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if ((name.ends_with(".ldb") || name.ends_with(".sst")) && entry.is_regular_file(ec)) tables.push_back(entry.path());
  }
  std::sort(tables.begin(), tables.end());
  for (const auto& path : tables) {
    if (stop && stop->load()) return std::nullopt;
    // A table the store has let go of since is no damage.
    const uint64_t size = std::filesystem::file_size(path, ec);
    leveldb::RandomAccessFile* rawFile = nullptr;
    if (ec || !env->NewRandomAccessFile(path.string(), &rawFile).ok()) continue;
    std::unique_ptr<leveldb::RandomAccessFile> file(rawFile);
    leveldb::Options options;
    options.env = env;
    options.paranoid_checks = true;
    leveldb::Table* rawTable = nullptr;
    leveldb::Status s = leveldb::Table::Open(options, file.get(), size, &rawTable);
    std::unique_ptr<leveldb::Table> table(rawTable);
    if (s.ok()) {
      leveldb::ReadOptions ro;
      ro.verify_checksums = true;
      ro.fill_cache = false;
      std::unique_ptr<leveldb::Iterator> it(table->NewIterator(ro));
      for (it->SeekToFirst(); it->Valid() && s.ok(); it->Next())
        if (stop && stop->load()) return std::nullopt;
      if (s.ok()) s = it->status();
    }
    if (s.ok() || !s.IsCorruption()) continue;
    FoundDamage found{{folder, kind, path.filename().string()},
                      "a damaged block was found in " + path.filename().string() + " of the document store at " +
                          folder.string() + ": " + s.ToString()};
    platform::MutexLock lock(internal::gFoundDamageMu);
    if (!internal::gFoundDamage) internal::gFoundDamage = found;
    return found;
  }
  return std::nullopt;
}

void forgetDamageFoundByReads(const std::filesystem::path& folder) {
  platform::MutexLock lock(internal::gFoundDamageMu);
  if (internal::gFoundDamage && (folder.empty() || internal::gFoundDamage->damage.folder == folder))
    internal::gFoundDamage.reset();
}

}  // namespace platform::docdb

namespace platform::docdb::internal {

std::filesystem::path DocumentStore::besideStore(std::filesystem::path folder, const std::string& tail) {
  if (folder.filename().empty()) folder = folder.parent_path();
  return folder.parent_path() / (folder.filename().string() + tail);
}

DocumentStore::BesideLock::BesideLock(const std::filesystem::path& folder) {
  const auto path = besideStore(folder, ".lock");
  std::filesystem::path refused;
  if (const int error = platform::fs::ensurePrivateDir(path.parent_path(), &refused))
    throw DocdbError(error == ENOSPC || error == EDQUOT ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     "cannot open the document store at " + folder.string() + ": " +
                         platform::fs::whyNotAFolder(refused.empty() ? path.parent_path() : refused, error));
  fd_ = platform::fs::openPrivateFile(path, O_RDWR | O_CREAT);
  if (fd_ < 0) {
    const int error = errno;
    throw DocdbError(error == ENOSPC || error == EDQUOT ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     "cannot open the document store at " + folder.string() + ": " +
                         platform::fs::whyNotOpened(path, error));
  }
  // An open holds it for a moment: another one waits that long.
  for (int tries = 0;; ++tries) {
    const int error = platform::fs::lockWithoutWaiting(fd_);
    if (error == 0) break;
    if (error != EWOULDBLOCK) {
      // No other holder: the folder's file system cannot lock.
      ::close(fd_);
      throw DocdbError(ErrorCode::Internal, "cannot open the document store at " + folder.string() + ": " +
                                                   platform::fs::whyNotLocked(path, error));
    }
    if (tries >= 50) {
      ::close(fd_);
      throw DocdbError(ErrorCode::FailedPrecondition,
                       "the document store at " + folder.string() + " is being repaired or opened by another process");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DocumentStore::BesideLock::~BesideLock() { ::close(fd_); }

std::unique_ptr<DocumentStore> DocumentStore::open(const std::filesystem::path& folder, const std::string& kind,
                                                   Unmarked unmarked) {
  BesideLock beside(folder);
  keepFinishedRepairs(finishCutRepair(folder, kind));
  return openLocked(folder, kind, unmarked);
}

namespace {
platform::Mutex gFinishedMu;
std::vector<FinishedRepair> gFinished GUARDED_BY(gFinishedMu);
}  // namespace

void DocumentStore::keepFinishedRepairs(std::vector<FinishedRepair> finished) {
  if (finished.empty()) return;
  platform::MutexLock lock(gFinishedMu);
  for (auto& repair : finished) gFinished.push_back(std::move(repair));
}

std::vector<FinishedRepair> DocumentStore::takeFinishedRepairs() {
  platform::MutexLock lock(gFinishedMu);
  return std::exchange(gFinished, {});
}

std::unique_ptr<DocumentStore> DocumentStore::openHoldingBesideLock(const std::filesystem::path& folder,
                                                                    const std::string& kind) {
  return openLocked(folder, kind, Unmarked::refuse);
}

std::unique_ptr<DocumentStore> DocumentStore::openLocked(const std::filesystem::path& folder, const std::string& kind,
                                                         Unmarked unmarked) {
  std::error_code ec;
  std::filesystem::path refused;
  if (const int error = platform::fs::ensurePrivateDir(folder, &refused))
    throw DocdbError(error == ENOSPC || error == EDQUOT ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     "cannot open the document store at " + folder.string() + ": " +
                         platform::fs::whyNotAFolder(refused.empty() ? folder : refused, error));
  if (!std::filesystem::exists(folder / "CURRENT", ec)) {
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (isDataFile(entry.path().filename().string()))
        throw DamagedStoreError({folder, kind, "CURRENT"},
                                "the document store at " + folder.string() +
                                    " holds data files but no CURRENT file naming them, so it cannot be opened "
                                    "without losing them; it was left as it is");
  }
  leveldb::Options options;
  // The store's files are the user's alone (0600), whatever the umask.
  leveldb::Env* base = gTestEnv.load();
  // leveldb's default environment maps each table file whole (up to a
  // limit of files; past it, reads copy): those are the mappings a scan's
  // values may be kept in. A test's environment may hand out memory of its own.
  std::shared_ptr<MappedTables> mapped;
  if (!base) mapped = std::make_shared<MappedTables>();
  auto logs = std::make_shared<LogFiles>();
  auto env = std::make_unique<CheckedTables>(base ? base : platform::fs::PrivateLevelDbEnv::shared(), mapped, logs);
  options.env = env.get();
  options.create_if_missing = true;
  options.paranoid_checks = true;
  // An import of 100,000 keys writes 80-90 MB into each store: with a
  // smaller buffer each store wrote its memory table out as a table file
  // of 50-60 MB while the import ran, on the same disk as the synced
  // writes. The log (and so what a commit waits for) is the same either
  // way; an open replays at most this much of it.
  options.write_buffer_size = 128 << 20;
  // Documents are small records written in bursts: CPU on a burst is
  // scarcer than disk space.
  options.compression = leveldb::kNoCompression;
  // Whole collections are read at once; keep their blocks decompressed in memory.
  std::unique_ptr<leveldb::Cache> blockCache(leveldb::NewLRUCache(64 << 20));
  options.block_cache = blockCache.get();
  // Writes look up the version they replace; most keys are new.
  std::unique_ptr<const leveldb::FilterPolicy> filter(leveldb::NewBloomFilterPolicy(10));
  options.filter_policy = filter.get();
  leveldb::DB* raw = nullptr;
  // The store's lock while its logs are read and mended, so that no other
  // process opens it meanwhile.
  struct Held {
    leveldb::Env* env;
    leveldb::FileLock* lock = nullptr;
    ~Held() {
      if (lock) env->UnlockFile(lock);
    }
  } held{options.env};
  // leveldb takes a last block whose record runs past the file's end for a
  // tail a crash cut short, and drops it: the mark of the last sync says
  // whether saved changes lay there (a store another process holds is
  // left to leveldb, which says so).
  leveldb::Status s;
  if (options.env->LockFile((folder / "LOCK").string(), &held.lock).ok()) {
    const bool whole = syncedRecordsReadWhole(folder);
    const bool asWritten = newestLogEndsAsWritten(folder);
    options.env->UnlockFile(std::exchange(held.lock, nullptr));
    if (!whole) s = leveldb::Status::Corruption(folder.string(), "the log breaks off before what its last sync covered");
    else if (!asWritten) s = leveldb::Status::Corruption(folder.string(), "a log record's length runs past the log's end");
  }
  if (s.ok()) s = leveldb::DB::Open(options, folder.string(), &raw);
  if (!s.ok() && s.IsCorruption() && options.env->LockFile((folder / "LOCK").string(), &held.lock).ok()) {
    // A damaged log record that holds no saved change (an empty batch, the
    // newest log's tail a power cut left unwritten) is dropped, and the
    // store opened again: leveldb refuses the whole log for it.
    const auto damage = examineLogs(folder);
    if (!damage.empty() && std::all_of(damage.begin(), damage.end(), [](const LogDamage& d) { return d.harmless; })) {
      std::set<std::string> files;
      for (const auto& d : damage) {
        std::cerr << "docdb: dropped a damaged record of the document store at " << folder.string()
                  << " that holds no saved change: " << describe(d) << "\n";
        files.insert(d.file);
      }
      for (const auto& file : files) rewriteWithWholeRecords(folder, file);
      options.env->UnlockFile(std::exchange(held.lock, nullptr));
      s = leveldb::DB::Open(options, folder.string(), &raw);
    }
  }
  if (!s.ok()) {
    // Another process holding the store is no damage: nothing is wrong with it.
    const pid_t holder = lockHolder(folder);
    if (holder != 0 || s.ToString().find("already held by process") != std::string::npos)
      throw DocdbError(ErrorCode::FailedPrecondition,
                       "the document store at " + folder.string() + " is in use by another process" +
                           (holder > 0 ? " (" + std::to_string(holder) + ")" : std::string()));
    const std::string what = s.ToString();
    // A full disk is no damage either: the store is as it was.
    if (isDiskFull(s))
      throw DocdbError(ErrorCode::ResourceExhausted,
                       "the disk is full: cannot open the document store at " + folder.string() + " (" + what + ")");
    if (!s.IsCorruption())
      throw DocdbError(ErrorCode::Internal, "the document store at " + folder.string() + " cannot be opened: " + what);
    // Which file is damaged, and what of it: the logs' records, else the
    // manifest's (leveldb names neither).
    auto damage = examineLogs(folder);
    std::erase_if(damage, [](const LogDamage& d) { return d.harmless; });
    if (damage.empty()) damage = examineManifest(folder);
    std::string file = damage.empty() ? std::string() : damage.front().file;
    if (file.empty() && what.find("CURRENT") != std::string::npos) file = "CURRENT";
    // "1 missing files; e.g.: <folder>/000005.ldb": a table the index names is gone.
    if (const size_t eg = what.find("missing files; e.g.: "); file.empty() && eg != std::string::npos) {
      file = std::filesystem::path(what.substr(eg + 21)).filename().string();
      while (!file.empty() && (file.back() == ' ' || file.back() == '\n')) file.pop_back();
    }
    std::string said = what.rfind("Corruption: ", 0) == 0 ? what.substr(12) : what;
    if (what.find("missing files; e.g.: ") != std::string::npos && !file.empty())
      said = "the table file " + file + ", which the store's index names, is missing";
    if (!damage.empty()) {
      said = "in " + describe(damage.front());
      if (damage.size() == 2) said += ", and 1 more damaged record";
      if (damage.size() > 2) said += ", and " + std::to_string(damage.size() - 1) + " more damaged records";
    }
    // "Corrupt" only where a checksum says so; other damage is said as it is.
    const bool checksum = what.find("checksum") != std::string::npos ||
                          std::any_of(damage.begin(), damage.end(), [](const LogDamage& d) {
                            return d.what.find("checksum") != std::string::npos;
                          });
    throw DamagedStoreError({folder, kind, file},
                            "the document store at " + folder.string() +
                                (checksum ? (damage.empty() ? " is corrupt (a checksum does not match): " : " is corrupt: ")
                                          : " cannot be opened: a file of it is damaged: ") +
                                said);
  }
  // The mark of the last sync, from the first sync on.
  const auto markPath = folder / kSyncedMarkFile;
  if (const int markFd = platform::fs::openPrivateFile(markPath, O_RDWR | O_CREAT); markFd >= 0) {
    logs->keepMarkIn(markFd);
  } else {
    const int error = errno;
    delete raw;
    throw DocdbError(error == ENOSPC || error == EDQUOT ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     "cannot open the document store at " + folder.string() + ": " +
                         platform::fs::whyNotOpened(markPath, error));
  }
  std::unique_ptr<DocumentStore> store(
      new DocumentStore(folder, std::move(env), std::unique_ptr<leveldb::DB>(raw), std::move(blockCache),
                        std::move(filter), std::move(mapped), std::move(logs)));
  store->kind_ = kind;
  std::string expected = "docdb-1:" + kind;
  std::string format;
  if (store->get(kFormatKey, &format)) {
    if (format != expected)
      throw DocdbError(ErrorCode::DataLoss, "the store at " + folder.string() + " is \"" + format +
                                                "\", expected \"" + expected + "\"");
  } else {
    std::unique_ptr<leveldb::Iterator> it(store->db_->NewIterator(leveldb::ReadOptions()));
    it->SeekToFirst();
    if (it->Valid() && unmarked == Unmarked::refuse)
      throw DocdbError(ErrorCode::DataLoss, "the store at " + folder.string() + " has no format record");
    leveldb::WriteBatch b;
    b.Put(kFormatKey, expected);
    store->write(b);
  }
  return store;
}

namespace {
// What leveldb's repair says it could not read, from its own log lines.
class RepairLog : public leveldb::Logger {
 public:
  // Files are named without `folder` (a copy's) in what it says.
  explicit RepairLog(const std::filesystem::path& folder) : folder_(folder.string() + "/") {}
  void Logv(const char* format, va_list ap) override {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, ap);
    std::string line = text;
    for (size_t at = line.find(folder_); at != std::string::npos; at = line.find(folder_, at))
      line.erase(at, folder_.size());
    platform::MutexLock lock(mu_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lost() const {
    platform::MutexLock lock(mu_);
    std::vector<std::string> out;
    for (const auto& line : lines_) {
      // "Table #7: 120 entries OK" is a table read whole; the same with a
      // failure is one that was not, and a table it drops is none of it.
      // (It sets every log aside once read, and the old manifests.)
      const bool tableRead = line.find(" entries ") != std::string::npos &&
                             line.find(" entries repaired") == std::string::npos;  // its copy of the readable ones
      if ((tableRead && line.find(" entries OK") == std::string::npos) || line.find("dropp") != std::string::npos ||
          line.find("ignoring") != std::string::npos)
        out.push_back(inWords(line));
    }
    return out;
  }

 private:
  // "Table #7: ..." said as "table file 000007.ldb: ...".
  static std::string inWords(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    for (const char* what : {"Table #", "Log #"}) {
      if (line.rfind(what, 0) != 0) continue;
      const size_t digits = std::string_view(what).size();
      const size_t colon = line.find(':', digits);
      if (colon == std::string::npos) break;
      std::string number = line.substr(digits, colon - digits);
      if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
      const std::string file = std::string(what[0] == 'T' ? "table file " : "log file ") + number +
                               (what[0] == 'T' ? ".ldb" : ".log");
      // "Table #7: 118 entries Corruption: block checksum mismatch"
      std::string rest = line.substr(std::min(line.size(), colon + 2));
      const size_t entries = rest.find(" entries ");
      if (entries != std::string::npos && entries > 0 &&
          std::all_of(rest.begin(), rest.begin() + long(entries), [](char c) { return c >= '0' && c <= '9'; })) {
        std::string why = rest.substr(entries + 9);
        if (why.rfind("Corruption: ", 0) == 0) why = why.substr(12);
        // Its count of entries takes in older values and deletions: no
        // count of records beside the repair's own.
        return file + ": part of it could not be read (" + why + "); what could be read of it was saved";
      }
      return file + ": " + rest;
    }
    return line;
  }
  std::string folder_;
  mutable platform::Mutex mu_;
  std::vector<std::string> lines_ GUARDED_BY(mu_);
};
}  // namespace

// A table's first and last keys in words: documents by their paths, other
// records as the words of their kind say.
static std::string keyRange(const std::string& smallest, const std::string& largest, const std::string& kind) {
  auto shown = [&](const std::string& stored) {
    // The key as stored ends in 8 bytes of sequence number and type.
    std::string key = stored.size() >= 8 ? stored.substr(0, stored.size() - 8) : stored;
    if (key.size() > 3 && key[0] == 'd') key = key.substr(3);
    else if (const auto words = recordWords(kind))
      if (std::string said = words(key); !said.empty()) return said;
    std::string out;
    for (char c : key.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out + (key.size() > 80 ? "..." : "");
  };
  const bool documents = smallest.size() > 11 && smallest[0] == 'd' && largest.size() > 11 && largest[0] == 'd';
  return (documents ? "documents from " : "records from ") + shown(smallest) + " to " + shown(largest);
}

namespace {
// The sequence number of a key as a table stores it (8 bytes of sequence
// number and type after the key).
uint64_t sequenceOfStoredKey(std::string_view stored) {
  if (stored.size() < 8) return 0;
  uint64_t tag = 0;
  for (int i = 7; i >= 0; --i) tag = tag << 8 | uint8_t(stored[stored.size() - 8 + size_t(i)]);
  return tag >> 8;
}

// What a table file there holds: its first and last keys (without the
// sequence number) and its oldest entry's sequence number; none when it
// cannot be read.
struct TableSpan {
  std::string first, last;
  uint64_t oldest = UINT64_MAX;
  // The newest sequence number of each key it holds, for the few keys asked.
  std::map<std::string, uint64_t, std::less<>> newest;
};

std::optional<TableSpan> spanOfTable(const std::filesystem::path& file, leveldb::Env* env,
                                     const std::set<std::string, std::less<>>& keys = {}) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(file, ec);
  leveldb::RandomAccessFile* rawFile = nullptr;
  if (ec || !env->NewRandomAccessFile(file.string(), &rawFile).ok()) return std::nullopt;
  std::unique_ptr<leveldb::RandomAccessFile> opened(rawFile);
  leveldb::Options options;
  options.env = env;
  leveldb::Table* rawTable = nullptr;
  if (!leveldb::Table::Open(options, opened.get(), size, &rawTable).ok()) return std::nullopt;
  std::unique_ptr<leveldb::Table> table(rawTable);
  leveldb::ReadOptions ro;
  ro.verify_checksums = true;
  ro.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> it(table->NewIterator(ro));
  TableSpan span;
  bool any = false;
  for (it->SeekToFirst(); it->Valid(); it->Next()) {
    const std::string_view k(it->key().data(), it->key().size());
    if (k.size() < 8) continue;
    const std::string_view user = k.substr(0, k.size() - 8);
    if (!any) span.first = user;
    span.last = user;
    any = true;
    span.oldest = std::min(span.oldest, sequenceOfStoredKey(k));
    if (keys.count(user)) {
      uint64_t& newest = span.newest[std::string(user)];
      newest = std::max(newest, sequenceOfStoredKey(k));
    }
  }
  if (!any) return std::nullopt;
  return span;
}

// The table files a merge or a write-out cut short left, by name: made after
// the index's records that read, so none names them (leveldb names a table
// only once it is whole and synced), and ending before the footer leveldb
// writes last. A close stops a merge where it is, and leveldb's next open
// deletes what it wrote: its records are in the tables it was made of, or in
// the log.
std::set<std::string> unfinishedTables(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (uint64_t number : tablesMadeAfterTheIndex(folder)) {
    std::string name = logFileName(number);
    for (const char* kind : {".ldb", ".sst"}) {
      name.replace(name.size() - 4, 4, kind);
      const auto file = folder / name;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      const uint64_t size = std::filesystem::file_size(file, ec);
      if (ec) continue;
      // leveldb's footer (48 bytes) ends in its magic number, 0xdb4775248b80fb57, little-endian.
      static constexpr unsigned char kMagic[8] = {0x57, 0xfb, 0x80, 0x8b, 0x24, 0x75, 0x47, 0xdb};
      bool footer = false;
      if (size >= 48) {
        std::ifstream in(file, std::ios::binary);
        char tail[8] = {};
        in.seekg(std::streamoff(size - 8));
        if (!in.read(tail, 8)) continue;  // not read: not taken for unfinished
        footer = std::memcmp(tail, kMagic, 8) == 0;
      }
      if (!footer) out.insert(name);
    }
  }
  return out;
}

// The tables the store's index names. Where the index itself is damaged, a
// record of it that dropped a table may be what was lost: a merge, which
// writes the records of the tables it takes in into new ones, but for those
// deleted and older values, which it drops (so the first and last records of
// a table merged away may be nowhere now). A table gone from the folder was
// merged away where a damaged record follows the one that took it in, and a
// table that record can have made is there that reaches into its key range
// and holds records as old as its (a merge's, not newer changes written out,
// which never hold records as old as those of a table before them). A table
// gone otherwise is lost, whatever other files hold of its keys.
std::vector<IndexedTable> indexedTables(const std::filesystem::path& folder, leveldb::Env* env) {
  auto tables = tablesOfManifest(folder);
  if (examineManifest(folder).empty()) return tables;
  std::error_code ec;
  auto fileOf = [&](uint64_t number) {
    std::string name = logFileName(number);
    name.replace(name.size() - 4, 4, ".ldb");
    if (std::filesystem::exists(folder / name, ec)) return folder / name;
    name.replace(name.size() - 4, 4, ".sst");
    return std::filesystem::exists(folder / name, ec) ? folder / name : std::filesystem::path();
  };
  // The first and last keys of the tables gone: a merge's output is asked for them.
  std::set<std::string, std::less<>> edges;
  for (const auto& t : tables)
    if (t.damagedAfter && t.smallest.size() >= 8 && t.largest.size() >= 8) {
      edges.emplace(t.smallest.substr(0, t.smallest.size() - 8));
      edges.emplace(t.largest.substr(0, t.largest.size() - 8));
    }
  std::map<uint64_t, std::optional<TableSpan>> spans;  // read once each
  auto spanOf = [&](uint64_t number) -> const std::optional<TableSpan>& {
    auto it = spans.find(number);
    if (it == spans.end()) {
      const auto file = fileOf(number);
      it = spans.emplace(number, file.empty() ? std::nullopt : spanOfTable(file, env, edges)).first;
    }
    return it->second;
  };
  auto mergedAway = [&](const IndexedTable& t) {
    if (!t.damagedAfter || t.smallest.size() < 8 || t.largest.size() < 8 || !fileOf(t.number).empty()) return false;
    const std::string_view from = std::string_view(t.smallest).substr(0, t.smallest.size() - 8);
    const std::string_view to = std::string_view(t.largest).substr(0, t.largest.size() - 8);
    // It held records at least as old as its first and last ones.
    const uint64_t newestEdge = std::max(sequenceOfStoredKey(t.smallest), sequenceOfStoredKey(t.largest));
    return std::any_of(t.madeByDamaged.begin(), t.madeByDamaged.end(), [&](uint64_t number) {
      const auto& span = spanOf(number);
      return span && span->first <= to && span->last >= from && span->oldest <= newestEdge;
    });
  };
  // A table whose records the same merge all replaced leaves none as old as
  // its own in the output. It was merged away where that output also took
  // in a table gone beside it that reaches into its key range (a merge takes
  // in every table of its levels that does) and holds its first and last
  // keys, as new as it had them or newer: the keys it is known to have held
  // are there. Else it is lost.
  std::vector<std::pair<const IndexedTable*, uint64_t>> merges;  // a table merged away, and the output that shows it
  for (const auto& t : tables)
    for (uint64_t number : t.madeByDamaged)
      if (mergedAway(IndexedTable{t.number, t.bytes, t.lastSequence, t.smallest, t.largest, t.damagedAfter, {number}}))
        merges.emplace_back(&t, number);
  auto replacedInAMerge = [&](const IndexedTable& t) {
    if (!t.damagedAfter || t.smallest.size() < 8 || t.largest.size() < 8 || !fileOf(t.number).empty()) return false;
    const std::string_view from = std::string_view(t.smallest).substr(0, t.smallest.size() - 8);
    const std::string_view to = std::string_view(t.largest).substr(0, t.largest.size() - 8);
    return std::any_of(merges.begin(), merges.end(), [&](const auto& merge) {
      const IndexedTable& other = *merge.first;
      const std::string_view otherFrom = std::string_view(other.smallest).substr(0, other.smallest.size() - 8);
      const std::string_view otherTo = std::string_view(other.largest).substr(0, other.largest.size() - 8);
      if (&other == &t || otherFrom > to || otherTo < from ||
          std::find(t.madeByDamaged.begin(), t.madeByDamaged.end(), merge.second) == t.madeByDamaged.end())
        return false;
      const auto& span = spanOf(merge.second);
      auto holds = [&](std::string_view key, const std::string& stored) {
        const auto at = span->newest.find(key);
        return at != span->newest.end() && at->second >= sequenceOfStoredKey(stored);
      };
      return span && holds(from, t.smallest) && holds(to, t.largest);
    });
  };
  std::vector<bool> away;
  for (const auto& t : tables) away.push_back(mergedAway(t) || replacedInAMerge(t));
  std::vector<IndexedTable> kept;
  for (size_t i = 0; i < tables.size(); ++i)
    if (!away[i]) kept.push_back(std::move(tables[i]));
  return kept;
}
}  // namespace

std::vector<std::string> DocumentStore::salvage(const std::filesystem::path& folder, const std::string& kind) {
  if (const pid_t holder = lockHolder(folder); holder != 0)
    throw DocdbError(ErrorCode::FailedPrecondition,
                     "the document store at " + folder.string() + " is in use by another process");
  std::vector<std::string> lost;
  std::set<std::string> damagedLogs;
  for (const auto& d : examineLogs(folder)) {
    if (!d.harmless) lost.push_back(describe(d));
    damagedLogs.insert(d.file);
  }
  for (const auto& file : damagedLogs) {
    std::error_code ec;
    if (std::filesystem::exists(folder / file, ec)) rewriteWithWholeRecords(folder, file);
  }
  // Tables the index names that are gone: leveldb's repair builds the index
  // from the files there are and would not miss them.
  for (const auto& table : indexedTables(folder, gTestEnv.load() ? gTestEnv.load() : platform::fs::PrivateLevelDbEnv::shared())) {
    std::string name = logFileName(table.number);
    name.replace(name.size() - 4, 4, ".ldb");
    std::error_code ec;
    const std::string old = name.substr(0, name.size() - 4) + ".sst";
    if (std::filesystem::exists(folder / name, ec) || std::filesystem::exists(folder / old, ec)) continue;
    lost.push_back("table file " + name + " is missing: the records it held (" + std::to_string(table.bytes) +
                   " bytes, " + keyRange(table.smallest, table.largest, kind) +
                   ") could not be saved");  // those older files still hold of its range, census names
  }
  // What a merge cut short left is no damage: leveldb's repair would take it for some.
  for (const auto& name : unfinishedTables(folder)) {
    std::error_code ec;
    std::filesystem::remove(folder / name, ec);
  }
  auto logs = std::make_shared<LogFiles>();
  leveldb::Env* base = gTestEnv.load();
  CheckedTables env(base ? base : platform::fs::PrivateLevelDbEnv::shared(), nullptr, logs);
  RepairLog said(folder);
  leveldb::Options options;
  options.env = &env;
  options.info_log = &said;
  options.compression = leveldb::kNoCompression;
  leveldb::Status s = leveldb::RepairDB(folder.string(), options);
  if (!s.ok()) {
    const bool full = isDiskFull(s);
    throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     std::string(full ? "the disk is full: " : "") + "cannot repair the document store at " +
                         folder.string() + ": " + s.ToString());
  }
  auto more = said.lost();
  lost.insert(lost.end(), more.begin(), more.end());
  // The logs are set aside: the mark of their last sync stands for none now.
  std::error_code ec;
  std::filesystem::remove(folder / kSyncedMarkFile, ec);
  // The record naming the store's kind, if it was among what was lost.
  {
    options.info_log = nullptr;
    leveldb::DB* raw = nullptr;
    s = leveldb::DB::Open(options, folder.string(), &raw);
    std::unique_ptr<leveldb::DB> db(raw);
    std::string format;
    if (s.ok() && db->Get(leveldb::ReadOptions(), kFormatKey, &format).IsNotFound())
      s = db->Put(leveldb::WriteOptions(), kFormatKey, "docdb-1:" + kind);
    if (!s.ok())
      throw DocdbError(isDiskFull(s) ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                       "cannot open the repaired document store at " + folder.string() + ": " + s.ToString());
  }
  return lost;
}

DocumentStore::Census DocumentStore::census(const std::filesystem::path& folder, const std::string& kind) {
  // Each key's newest entry of all, and its newest in a file that reads.
  struct Entry {
    uint64_t sequence = 0;
    bool put = false;
    bool known = false;
    uint64_t table = 0;  // the table file it was read from (0: a log)
  };
  struct Newest {
    Entry any, read;
  };
  std::map<std::string, Newest, std::less<>> keys;
  uint64_t readingTable = 0;
  auto note = [&](std::string_view key, uint64_t sequence, bool put, bool read) {
    auto& n = keys[std::string(key)];
    for (Entry* e : {&n.any, read ? &n.read : nullptr})
      if (e && (!e->known || sequence >= e->sequence)) *e = {sequence, put, true, readingTable};
  };
  auto noteInternal = [&](std::string_view stored, bool read) {
    if (stored.size() < 8) return false;
    uint64_t tag = 0;
    for (int i = 7; i >= 0; --i) tag = tag << 8 | uint8_t(stored[stored.size() - 8 + size_t(i)]);
    note(stored.substr(0, stored.size() - 8), tag >> 8, (tag & 0xff) == 1, read);
    return true;
  };
  // Tables part of which could not be read, by number: what other files
  // hold of their range may be older than what they held.
  std::set<uint64_t> partlyRead;
  auto tableNumber = [](const std::string& name) {
    uint64_t n = 0;
    for (char c : name.substr(0, name.find('.'))) n = c >= '0' && c <= '9' ? n * 10 + uint64_t(c - '0') : 0;
    return n;
  };
  Census out;
  leveldb::Env* base = gTestEnv.load();
  leveldb::Env* env = base ? base : platform::fs::PrivateLevelDbEnv::shared();
  std::error_code ec;
  const auto unfinished = unfinishedTables(folder);
  for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const bool table = name.size() > 4 && (name.ends_with(".ldb") || name.ends_with(".sst"));
    if (!table || !entry.is_regular_file(ec) || unfinished.count(name)) continue;
    const uint64_t size = entry.file_size(ec);
    leveldb::RandomAccessFile* rawFile = nullptr;
    if (ec || !env->NewRandomAccessFile(entry.path().string(), &rawFile).ok()) {
      out.whole = false;
      continue;
    }
    std::unique_ptr<leveldb::RandomAccessFile> file(rawFile);
    leveldb::Options options;
    options.env = env;
    options.paranoid_checks = true;
    leveldb::Table* rawTable = nullptr;
    if (!leveldb::Table::Open(options, file.get(), size, &rawTable).ok()) {
      out.whole = false;
      partlyRead.insert(tableNumber(name));
      continue;
    }
    std::unique_ptr<leveldb::Table> t(rawTable);
    leveldb::ReadOptions ro;
    ro.verify_checksums = true;
    ro.fill_cache = false;
    std::unique_ptr<leveldb::Iterator> it(t->NewIterator(ro));
    readingTable = tableNumber(name);
    // Past a damaged block the iterator goes on with the next one.
    for (it->SeekToFirst(); it->Valid(); it->Next())
      if (!noteInternal(std::string_view(it->key().data(), it->key().size()), true)) out.whole = false;
    readingTable = 0;
    if (!it->status().ok()) {
      out.whole = false;
      partlyRead.insert(tableNumber(name));
    }
  }
  forEachLoggedChange(folder, [&](std::string_view key, uint64_t sequence, bool put) { note(key, sequence, put, true); });
  // A missing table held at least its first and last keys; what the files
  // that read hold of its range may be older than what it held.
  struct Range {
    std::string from, to;
    uint64_t newest;
    uint64_t table;  // what was read of it is its own newest
  };
  std::vector<Range> missing;
  for (const auto& table : indexedTables(folder, env)) {
    std::string name = logFileName(table.number);
    name.replace(name.size() - 4, 4, ".ldb");
    const std::string old = name.substr(0, name.size() - 4) + ".sst";
    if (partlyRead.count(table.number) && table.smallest.size() >= 8 && table.largest.size() >= 8) {
      missing.push_back({table.smallest.substr(0, table.smallest.size() - 8),
                         table.largest.substr(0, table.largest.size() - 8),
                         table.lastSequence ? table.lastSequence : UINT64_MAX, table.number});
      continue;
    }
    if (std::filesystem::exists(folder / name, ec) || std::filesystem::exists(folder / old, ec)) continue;
    out.whole = false;
    noteInternal(table.smallest, false);
    noteInternal(table.largest, false);
    if (table.smallest.size() >= 8 && table.largest.size() >= 8)
      missing.push_back({table.smallest.substr(0, table.smallest.size() - 8),
                         table.largest.substr(0, table.largest.size() - 8),
                         table.lastSequence ? table.lastSequence : UINT64_MAX, 0});
  }
  // Records damaged logs held: as many as the sequence numbers around them
  // say, else at least one where a saved change may be.
  for (const auto& d : examineLogs(folder)) {
    if (d.harmless) continue;
    if (d.changes > 0) out.records += size_t(d.changes);
    if (d.changes < 0) {
      out.records += 1;
      out.whole = false;
    }
  }
  for (const auto& [key, newest] : keys) {
    if (newest.any.put) ++out.records;
    if (!newest.read.known || !newest.read.put || out.mayBeOlder.size() >= 100) continue;
    bool older = newest.any.sequence > newest.read.sequence;  // a missing table's edge key held a newer one
    for (const auto& r : missing)
      older = older || (key >= r.from && key <= r.to && newest.read.sequence <= r.newest &&
                        (r.table == 0 || newest.read.table != r.table));
    if (!older || (!key.empty() && key[0] == '!')) continue;
    // Documents by path; other records only where their keys are words (a
    // cache's own records are not the user's).
    const bool document = key.size() > 3 && key[0] == 'd';
    if (const auto words = document ? nullptr : recordWords(kind))
      if (std::string said = words(key); !said.empty()) {
        // Named in words, records of one kind are one line.
        if (std::find(out.mayBeOlder.begin(), out.mayBeOlder.end(), said) == out.mayBeOlder.end())
          out.mayBeOlder.push_back(std::move(said));
        continue;
      }
    const std::string_view shown = std::string_view(key).substr(document ? 3 : 0, 200);
    if (!document && !std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) continue;
    std::string text;
    for (char c : shown) text += (c >= 0x20 && c < 0x7f) ? c : '?';
    out.mayBeOlder.push_back(std::move(text));
  }
  return out;
}

size_t DocumentStore::countRecords() const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = true;
  ro.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  size_t n = 0;
  for (it->SeekToFirst(); it->Valid(); it->Next()) ++n;
  if (!it->status().ok()) failRead(it->status());
  return n;
}

namespace {
// "d", the count of segments in two bytes, the escaped segments joined by '/'.
template <class Segments>
std::string documentKeyOf(const Segments& segments) {
  size_t n = 3 + segments.size();
  for (size_t i = 0; i < segments.size(); ++i) n += segments[i].size();
  std::string key;
  key.reserve(n);
  key += 'd';
  key += char((segments.size() >> 8) & 0xff);
  key += char(segments.size() & 0xff);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) key += '/';
    ResourcePath::appendEscaped(key, segments[i]);
  }
  return key;
}
// A path's segments read in place: a document's path made below its
// collection's holds no vector of them until one is asked for.
struct SegmentsOf {
  const ResourcePath& path;
  size_t size() const { return path.size(); }
  const std::string& operator[](size_t i) const { return path.segment(i); }
};
}  // namespace

std::string DocumentStore::documentKey(const ResourcePath& path) { return documentKeyOf(SegmentsOf{path}); }

std::string DocumentStore::documentKey(const std::vector<std::string_view>& segments) {
  return documentKeyOf(segments);
}

bool DocumentStore::appendDocumentKey(std::string& out, std::string_view path) {
  const size_t start = out.size();
  size_t at = 0;
  auto varint = [&](uint64_t* v) {
    *v = 0;
    for (int shift = 0; shift < 64 && at < path.size(); shift += 7) {
      const auto byte = uint8_t(path[at++]);
      *v |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  };
  auto skip = [&](uint64_t bytes) {
    if (bytes > path.size() - at) return false;
    at += size_t(bytes);
    return true;
  };
  out += 'd';
  out += "  ";
  size_t count = 0;
  bool whole = true;
  while (whole && at < path.size()) {
    uint64_t tag, v;
    whole = varint(&tag);
    if (!whole) break;
    switch (tag & 7) {
      case 0: whole = (tag >> 3) != 0 && varint(&v); break;
      case 1: whole = (tag >> 3) != 0 && skip(8); break;
      case 5: whole = (tag >> 3) != 0 && skip(4); break;
      case 2:
        whole = (tag >> 3) != 0 && varint(&v) && v <= path.size() - at;
        if (whole && tag == ((1 << 3) | 2)) {
          if (count++) out += '/';
          ResourcePath::appendEscaped(out, path.substr(at, size_t(v)));
        }
        whole = whole && skip(v);
        break;
      default: whole = false;
    }
  }
  if (!whole) {
    out.resize(start);
    return false;
  }
  out[start + 1] = char((count >> 8) & 0xff);
  out[start + 2] = char(count & 0xff);
  return true;
}

std::string DocumentStore::collectionPrefix(const ResourcePath& collection) {
  size_t n = collection.size() + 1;
  std::string key = "d";
  key += char((n >> 8) & 0xff);
  key += char(n & 0xff);
  key += collection.canonical();
  key += '/';
  return key;
}

bool DocumentStore::get(const std::string& key, std::string* value, bool verify) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  leveldb::Status s = db_->Get(ro, key, value);
  if (s.IsNotFound()) return false;
  if (!s.ok()) failRead(s);
  return true;
}

bool DocumentStore::read(const std::string& key, const std::function<void(std::string_view)>& visit,
                         bool verify) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  ro.fill_cache = verify;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  it->Seek(key);
  if (!it->status().ok()) failRead(it->status());
  if (!it->Valid() || it->key() != leveldb::Slice(key)) return false;
  leveldb::Slice v = it->value();
  const std::string_view bytes(v.data(), v.size());
  visit(bytes);
  // A large value read once (a kept record copied out) leaves no pages resident.
  if (bytes.size() >= kDroppedValueBytes) giveBackResidentPages(bytes);
  return true;
}

bool DocumentStore::pin(const std::shared_ptr<const DocumentStore>& store, const std::string& key,
                        std::shared_ptr<const void>* holder, std::string_view* value, bool verify,
                        CheckedBlock* block) {
  // The iterator goes before the store it reads. A large value's pages are
  // given back once the last holder lets it go (a load's kept records).
  struct Pinned {
    ~Pinned() {
      if (file) dropResidentPages(value);
    }
    std::shared_ptr<const DocumentStore> store;
    std::unique_ptr<leveldb::Iterator> it;
    std::shared_ptr<const void> file;
    std::string_view value;
  };
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  ro.fill_cache = verify;
  auto pinned = std::make_shared<Pinned>();
  pinned->store = store;
  pinned->it.reset(store->db_->NewIterator(ro));
  leveldb::Iterator& it = *pinned->it;
  if (block) {
    *block = {};
    recentChecks.count = 0;
  }
  it.Seek(key);
  if (!it.status().ok()) store->failRead(it.status());
  if (!it.Valid() || it.key() != leveldb::Slice(key)) return false;
  const leveldb::Slice v = it.value();
  *value = std::string_view(v.data(), v.size());
  if (store->mapped_ && v.size() >= kDroppedValueBytes) {
    std::string_view mapping;
    pinned->file = store->mapped_->holding(*value, &mapping);
    pinned->value = *value;
  }
  if (block) {
    // The newest first: a block read before in this seek may have been let go,
    // and its room taken by the one the value is in.
    const size_t kept = std::min(recentChecks.count, RecentChecks::kKept);
    for (size_t back = 1; back <= kept; ++back) {
      const auto& checked = recentChecks.blocks[(recentChecks.count - back) % RecentChecks::kKept];
      if (liesWithin(std::string_view(v.data(), v.size()), checked.bytes)) {
        *block = checked;
        break;
      }
    }
  }
  *holder = std::move(pinned);
  return true;
}

void DocumentStore::giveBackResidentPages() const {
  if (mapped_) mapped_->dropAll();
}

std::shared_ptr<const void> DocumentStore::keepMapped(std::string_view bytes, std::string_view* mapping) const {
  return mapped_ ? mapped_->holding(bytes, mapping) : nullptr;
}

void DocumentStore::scan(const std::string& prefix,
                         const std::function<void(std::string_view, std::string_view)>& visit, bool verify) const {
  scanRange(prefix, {}, {}, visit, verify);
}

void DocumentStore::scanRange(const std::string& prefix, const std::string& from, const std::string& to,
                              const std::function<void(std::string_view, std::string_view)>& visit,
                              bool verify, const leveldb::Snapshot* snapshot) const {
  leveldb::ReadOptions ro;
  ro.snapshot = snapshot;
  ro.verify_checksums = verify;
  // A cached block is not checked again when read: only checked ones go there.
  ro.fill_cache = verify;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  const std::string& first = from.empty() ? prefix : from;
  const leveldb::Slice stop(to);
  std::string last;
  ReadBehind behind(mapped_.get());
  for (it->Seek(first); it->Valid(); it->Next()) {
    leveldb::Slice k = it->key();
    if (!k.starts_with(prefix) || (!to.empty() && k.compare(stop) >= 0)) break;
    leveldb::Slice v = it->value();
    if (!verify) last.assign(k.data(), k.size());
    visit(std::string_view(k.data(), k.size()), std::string_view(v.data(), v.size()));
    behind.saw(std::string_view(v.data(), v.size()));
  }
  if (!it->status().ok()) failRead(it->status());
  if (verify) return;
  // A damaged key can end an unchecked scan early: where it ended is read
  // again, checked (a block or two), and must be the same.
  leveldb::ReadOptions checked;
  checked.snapshot = snapshot;
  checked.verify_checksums = true;
  checked.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> again(db_->NewIterator(checked));
  again->Seek(last.empty() ? first : last);
  if (!last.empty() && again->Valid() && again->key() == leveldb::Slice(last)) again->Next();
  if (!again->status().ok()) failRead(again->status());
  const bool endedThere = again->Valid() ? it->Valid() && again->key() == it->key() : !it->Valid();
  if (!endedThere) failRead(leveldb::Status::Corruption("a scan ended at a damaged key"));
}

void DocumentStore::scanFrom(const std::string& prefix, const std::string& from,
                             const std::function<bool(std::string_view, std::string_view)>& visit,
                             bool verify) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  ro.fill_cache = verify;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  const std::string& first = from < prefix ? prefix : from;
  std::string last;
  bool stopped = false;
  for (it->Seek(first); it->Valid(); it->Next()) {
    const leveldb::Slice k = it->key(), v = it->value();
    if (!k.starts_with(prefix)) break;
    if (!verify) last.assign(k.data(), k.size());
    if (!visit(std::string_view(k.data(), k.size()), std::string_view(v.data(), v.size()))) {
      stopped = true;
      break;
    }
  }
  if (!it->status().ok()) failRead(it->status());
  if (verify || stopped) return;
  // Where an unchecked scan ran out is read again, checked, as scanRange does.
  leveldb::ReadOptions checked;
  checked.verify_checksums = true;
  checked.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> again(db_->NewIterator(checked));
  again->Seek(last.empty() ? first : last);
  if (!last.empty() && again->Valid() && again->key() == leveldb::Slice(last)) again->Next();
  if (!again->status().ok()) failRead(again->status());
  const bool endedThere = again->Valid() ? it->Valid() && again->key() == it->key() : !it->Valid();
  if (!endedThere) failRead(leveldb::Status::Corruption("a scan ended at a damaged key"));
}

size_t DocumentStore::scanThreads() {
  static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
}

namespace {
// Below this many stored bytes a range is not worth a thread.
constexpr uint64_t kRangeBytes = 64 << 10;

// Eight key bytes from `at` as a number, missing ones as zeros.
uint64_t keyNumber(std::string_view key, size_t at) {
  uint64_t n = 0;
  for (size_t i = 0; i < 8; ++i) n = (n << 8) | (at + i < key.size() ? uint8_t(key[at + i]) : 0);
  return n;
}
std::string numberKey(std::string_view head, uint64_t n) {
  std::string key(head);
  for (int shift = 56; shift >= 0; shift -= 8) key += char((n >> shift) & 0xff);
  return key;
}
}  // namespace

std::vector<std::string> DocumentStore::rangeStarts(const std::string& prefix, size_t parts) const {
  if (parts < 2 || prefix.empty() || uint8_t(prefix.back()) == 0xff) return {};
  std::string end = prefix;
  end.back() = char(uint8_t(end.back()) + 1);
  auto bytesBefore = [&](const std::string& key) {
    leveldb::Range r(prefix, key);
    uint64_t size = 0;
    db_->GetApproximateSizes(&r, 1, &size);
    return size;
  };
  const uint64_t total = bytesBefore(end);
  parts = std::min<uint64_t>(parts, total / kRangeBytes);
  if (parts < 2) return {};
  // The ranges are found between the first key and the last, past what
  // both begin with.
  leveldb::ReadOptions ro;
  ro.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  it->Seek(prefix);
  if (!it->Valid() || !it->key().starts_with(prefix)) return {};
  const std::string firstKey = it->key().ToString();
  it->Seek(end);
  if (it->Valid()) it->Prev(); else it->SeekToLast();
  if (!it->Valid() || !it->key().starts_with(prefix)) return {};
  const std::string lastKey = it->key().ToString();
  size_t common = prefix.size();
  while (common < firstKey.size() && common < lastKey.size() && firstKey[common] == lastKey[common]) ++common;
  const std::string_view head(firstKey.data(), common);
  const uint64_t lowest = keyNumber(firstKey, common), highest = keyNumber(lastKey, common);
  std::vector<std::string> starts;
  uint64_t from = lowest;
  for (size_t i = 1; i < parts; ++i) {
    const uint64_t target = total / parts * i;
    uint64_t lo = from, hi = highest;
    // The smallest number whose key has at least `target` bytes before it.
    for (int step = 0; step < 24 && lo < hi; ++step) {
      const uint64_t mid = lo + (hi - lo) / 2;
      if (bytesBefore(numberKey(head, mid)) < target) lo = mid + 1; else hi = mid;
    }
    if (lo <= from || lo >= highest) continue;
    starts.push_back(numberKey(head, lo));
    from = lo;
  }
  return starts;
}

namespace {
// Tasks of one runInParallel call, taken in turn by whoever runs them.
struct Batch {
  const std::function<void(size_t)>* task = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> errors;
  platform::Mutex mu;
  platform::CondVar ended;
  size_t done GUARDED_BY(mu) = 0;

  void work() {
    for (size_t i; (i = next++) < count;) {
      try {
        (*task)(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
      platform::MutexLock lock(mu);
      if (++done == count) ended.notifyAll();
    }
  }
};

// Threads kept for the scans, so that a scan starts none: starting and
// ending threads stops the process's other threads a moment each time.
class Helpers {
 public:
  explicit Helpers(size_t n) {
    for (size_t i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        // Named for what they do, not after the thread whose scan first made them.
        pthread_setname_np(pthread_self(), "docdb.scan");
        loop();
      });
  }
  void post(const std::shared_ptr<Batch>& batch, size_t times) {
    {
      platform::MutexLock lock(mu_);
      for (size_t i = 0; i < times; ++i) queue_.push_back(batch);
    }
    if (times == 1) wake_.notifyOne(); else wake_.notifyAll();
  }

 private:
  void loop() {
    for (;;) {
      std::shared_ptr<Batch> batch;
      {
        platform::MutexLock lock(mu_);
        while (queue_.empty()) wake_.wait(mu_);
        batch = std::move(queue_.front());
        queue_.pop_front();
      }
      batch->work();
    }
  }
  platform::Mutex mu_;
  platform::CondVar wake_;
  std::deque<std::shared_ptr<Batch>> queue_ GUARDED_BY(mu_);
  std::vector<std::thread> threads_;
};

Helpers& helpers() {
  // Never destroyed: the threads wait for work until the process ends.
  static Helpers* threads = new Helpers(DocumentStore::scanThreads() - 1);
  return *threads;
}
}  // namespace

void runInParallel(size_t count, const std::function<void(size_t)>& task) {
  if (count == 0) return;
  if (count == 1 || DocumentStore::scanThreads() == 1) {
    for (size_t i = 0; i < count; ++i) task(i);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->task = &task;
  batch->count = count;
  batch->errors.resize(count);
  helpers().post(batch, std::min(count, DocumentStore::scanThreads()) - 1);
  // The caller takes tasks too, so the call ends even while every helper is busy.
  batch->work();
  {
    platform::MutexLock lock(batch->mu);
    while (batch->done != batch->count) batch->ended.wait(batch->mu);
  }
  for (auto& e : batch->errors)
    if (e) std::rethrow_exception(e);
}

size_t DocumentStore::scanInParts(const std::string& prefix, size_t parts,
                                  const std::function<void(size_t, std::string_view, std::string_view)>& visit,
                                  bool verify) const {
  parts = std::clamp<size_t>(parts, 1, scanThreads());
  // The ranges the last scan of the prefix found even; else cut by leveldb's
  // estimates of the bytes stored, which leave out what is still in memory.
  std::vector<std::string> starts;
  {
    platform::MutexLock lock(rangesMu_);
    auto at = ranges_.find(prefix);
    if (at != ranges_.end() && at->second.size() < parts) starts = at->second;
  }
  if (starts.empty()) starts = rangeStarts(prefix, parts);
  const size_t count = starts.size() + 1;
  // Every so many keys of each range, to cut the next scan's ranges even.
  constexpr size_t kSampleEvery = 32;
  std::vector<std::vector<std::string>> samples(count);
  // One state for every range: a batch written meanwhile is in all or none.
  std::shared_ptr<const leveldb::Snapshot> snapshot(db_->GetSnapshot(),
                                                    [db = db_.get()](const leveldb::Snapshot* s) { db->ReleaseSnapshot(s); });
  runInParallel(count, [&](size_t part) {
    size_t seen = 0;
    auto& sample = samples[part];
    scanRange(prefix, part == 0 ? std::string() : starts[part - 1], part + 1 < count ? starts[part] : std::string(),
              [&](std::string_view key, std::string_view value) {
                if (seen++ % kSampleEvery == 0) sample.emplace_back(key);
                visit(part, key, value);
              },
              verify, snapshot.get());
  });
  std::vector<std::string> keys;
  for (auto& sample : samples) std::move(sample.begin(), sample.end(), std::back_inserter(keys));
  std::vector<std::string> even;
  // A few thousand keys at least: fewer are not worth the threads.
  if (parts > 1 && keys.size() * kSampleEvery >= 4096) {
    for (size_t i = 1; i < parts; ++i) {
      const std::string& key = keys[keys.size() * i / parts];
      if (even.empty() || even.back() < key) even.push_back(key);
    }
  }
  platform::MutexLock lock(rangesMu_);
  if (even.empty()) {
    ranges_.erase(prefix);
  } else {
    if (ranges_.size() >= kRememberedPrefixes) ranges_.clear();
    ranges_[prefix] = std::move(even);
  }
  return count;
}

void DocumentStore::getSorted(const std::vector<std::string>& keys,
                              const std::function<void(std::string_view, std::string_view)>& visit) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = true;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  bool positioned = false;
  for (auto& key : keys) {
    // A few steps forward cost less than a seek, which repositions every level.
    int steps = 0;
    if (positioned)
      while (it->Valid() && it->key().compare(key) < 0 && steps++ < 16) it->Next();
    if (!positioned || !it->Valid() || it->key().compare(key) < 0) {
      it->Seek(key);
      positioned = true;
    }
    if (!it->Valid()) break;
    if (it->key() == leveldb::Slice(key)) {
      leveldb::Slice v = it->value();
      visit(key, std::string_view(v.data(), v.size()));
    }
  }
  if (!it->status().ok()) failRead(it->status());
}

static size_t generationSlot(std::string_view prefix) { return std::hash<std::string_view>{}(prefix) % 64; }

uint64_t DocumentStore::generation(std::string_view prefix) const {
  return generations_[generationSlot(prefix)].load(std::memory_order_acquire);
}

void DocumentStore::write(leveldb::WriteBatch& batch, bool sync) {
  if (sync)
    syncThrough(writeToSync(batch));
  else
    writeBatch(batch, false);
}

uint64_t DocumentStore::writeToSync(leveldb::WriteBatch& batch) {
  // A log without a descriptor of the store's (a test's environment that
  // keeps it elsewhere) is synced by leveldb, as the write goes.
  const bool beside = logs_->syncable();
  const uint64_t mark = writeBatch(batch, !beside);
  return beside ? mark : 0;
}

void DocumentStore::syncThrough(uint64_t mark) {
  platform::MutexLock lock(syncMu_);
  while (synced_ < mark) {
    if (failed_) throw DocdbError(writeFailure());
    if (syncing_) {
      syncCv_.wait(syncMu_);
      continue;
    }
    // In front: one sync for every write made by now.
    syncing_ = true;
    const uint64_t covers = written_.load(std::memory_order_acquire);
    lock.unlock();
    std::exception_ptr failure;
    try {
      syncLogs();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    syncing_ = false;
    if (!failure) synced_ = std::max(synced_, covers);
    syncCv_.notifyAll();
    if (failure) std::rethrow_exception(failure);
  }
}

void DocumentStore::syncLogs() {
  if (!logs_->syncable()) {
    leveldb::WriteBatch nothing;
    writeBatch(nothing, true);
    return;
  }
  auto failed = [&](const leveldb::Status& s) {
    const std::string tail = " (" + s.ToString() + "); it takes no more writes until it is opened again";
    if (isDiskFull(s))
      failWith(Status(ErrorCode::ResourceExhausted,
                      "the disk is full: cannot sync the document store at " + folder_.string() + tail));
    failWith(
        Status(ErrorCode::Internal, "cannot sync the document store at " + folder_.string() + " to the disk" + tail));
  };
  for (const auto& log : logs_->open())
    if (leveldb::Status s = log->sync(); !s.ok()) failed(s);
  // A log let go of meanwhile synced itself first; one that could not is a failure too.
  if (leveldb::Status closed = logs_->closeFailure(); !closed.ok()) failed(closed);
}

uint64_t DocumentStore::writeBatch(leveldb::WriteBatch& batch, bool sync) {
  if (failed_) throw DocdbError(writeFailure());
  // The collections the batch touches, by the slots of their counters.
  struct Touched : leveldb::WriteBatch::Handler {
    uint64_t slots = 0;
    // A batch's keys mostly share their collection: hashed once for a run.
    std::string_view last;
    void Put(const leveldb::Slice& key, const leveldb::Slice&) override { note(key); }
    void Delete(const leveldb::Slice& key) override { note(key); }
    void note(const leveldb::Slice& key) {
      std::string_view k(key.data(), key.size());
      size_t slash = k.rfind('/');
      if (k.empty() || k[0] != 'd' || slash == std::string_view::npos) return;
      const std::string_view prefix = k.substr(0, slash + 1);
      if (prefix == last) return;
      last = prefix;
      slots |= uint64_t(1) << generationSlot(prefix);
    }
  } touched;
  static_assert(kGenerationSlots == 64, "one bit of `slots` per counter");
  if (!batch.Iterate(&touched).ok()) touched.slots = ~uint64_t(0);
  auto bump = [&] {
    for (size_t i = 0; i < kGenerationSlots; ++i)
      if (touched.slots & (uint64_t(1) << i)) generations_[i].fetch_add(1, std::memory_order_acq_rel);
  };
  bump();
  // leveldb's writers queue: the one in front writes the batches of those
  // behind it with its own (and, with `sync`, syncs them all at once).
  leveldb::WriteOptions options;
  options.sync = sync;
  leveldb::Status s = db_->Write(options, &batch);
  bump();
  if (s.ok()) return written_.fetch_add(1, std::memory_order_acq_rel) + 1;
  failWith(isDiskFull(s)
               ? Status(ErrorCode::ResourceExhausted, "the disk is full: cannot write the document store at " +
                                                          folder_.string() + " (" + s.ToString() +
                                                          "); it takes no more writes until it is opened again")
               : Status(s.IsCorruption() ? ErrorCode::DataLoss : ErrorCode::Internal,
                        "cannot write the document store at " + folder_.string() + ": " + s.ToString()));
}

void DocumentStore::failWith(Status failure) {
  {
    platform::MutexLock lock(failureMu_);
    if (failure_.ok()) failure_ = failure;
    failure = failure_;
  }
  failed_ = true;
  throw DocdbError(failure);
}

void DocumentStore::sync() { syncThrough(written_.load(std::memory_order_acquire)); }

void DocumentStore::writeOutMemory() {
  if (failed_) return;
  // A range past every key: leveldb writes out its memory table, then
  // compacts the tables the range overlaps, which are none.
  static const std::string beyond(8, '\xff');
  const leveldb::Slice at(beyond);
  db_->CompactRange(&at, &at);
}

Status DocumentStore::writeFailure() const {
  platform::MutexLock lock(failureMu_);
  return failure_;
}

}  // namespace platform::docdb::internal
