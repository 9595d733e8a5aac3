#include "platform/docdb/StoreRepair.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "platform/docdb/internal/Client.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/RepairNote.h"
#include "platform/fs/Folders.h"
#include "platform/fs/PrivateLevelDbEnv.h"

namespace platform::docdb {

namespace {

void syncToDisk(const std::filesystem::path& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

[[noreturn]] void cannotRepair(const std::string& what, const std::error_code& ec) {
  const bool full = ec == std::errc::no_space_on_device;
  throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                   (full ? "the disk is full: cannot " : "cannot ") + what + ": " + ec.message());
}

// One file copied and synced, with the error the system gave (the
// standard library's copy can report a full disk as an input/output error).
void copyOneFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    ec.assign(errno, std::generic_category());
    return;
  }
  const int out = platform::fs::openPrivateFile(to, O_WRONLY | O_CREAT | O_TRUNC);
  if (out < 0) {
    ec.assign(errno, std::generic_category());
    ::close(in);
    return;
  }
  char buffer[1 << 16];
  while (!ec) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ec.assign(errno, std::generic_category());
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && !ec;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ec.assign(w < 0 ? errno : ENOSPC, std::generic_category());
      else done += w;
    }
  }
  if (!ec && ::fdatasync(out) != 0) ec.assign(errno, std::generic_category());
  if (::close(out) != 0 && !ec) ec.assign(errno, std::generic_category());
  ::close(in);
}

// A copy of the store's files (not its lock), each on the disk before it returns.
void copyStoreFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_directory(to, ec);
  if (ec) cannotRepair("make " + to.string(), ec);
  platform::fs::makePrivate(to);
  for (auto& entry : std::filesystem::recursive_directory_iterator(from, ec)) {
    const auto relative = std::filesystem::relative(entry.path(), from, ec);
    if (relative == "LOCK") continue;
    const auto target = to / relative;
    if (entry.is_symlink()) continue;  // never what a link leads to
    if (entry.is_directory()) {
      std::filesystem::create_directory(target, ec);
      platform::fs::makePrivate(target);
    } else if (entry.is_regular_file()) {
      copyOneFile(entry.path(), target, ec);
    }
    if (ec) cannotRepair("copy " + entry.path().string() + " to " + target.string(), ec);
  }
  if (ec) cannotRepair("read " + from.string(), ec);
  syncToDisk(to, true);
}

// A name beside `folder` that is not taken: "<name><tail>", then "-2", "-3", ...
std::filesystem::path freeNameBeside(const std::filesystem::path& folder, const std::string& tail) {
  std::error_code ec;
  const std::string base = folder.filename().string() + tail;
  std::filesystem::path at = folder.parent_path() / base;
  for (int n = 2; std::filesystem::exists(at, ec); ++n) at = folder.parent_path() / (base + "-" + std::to_string(n));
  return at;
}

std::atomic<void (*)(const char*)> gStepHook{nullptr};

void tellStepHook(const char* step) {
  if (auto hook = gStepHook.load()) hook(step);
}

// The store's own lock, as an open of it takes it (leveldb's, on its LOCK
// file): held, no process opens the store.
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& folder) : env_(platform::fs::PrivateLevelDbEnv::shared()) {
    const leveldb::Status s = env_->LockFile((folder / "LOCK").string(), &lock_);
    if (!s.ok())
      throw DocdbError(ErrorCode::FailedPrecondition,
                       "the document store at " + folder.string() +
                           " is in use by another process: close it (another Tavrine, or a repair of it) first");
  }
  ~StoreLock() { env_->UnlockFile(lock_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  leveldb::Env* env_;
  leveldb::FileLock* lock_ = nullptr;
};

// Whether the store still needs a repair: it does not open, or a record of
// it (a cache: a pending write) does not read whole. Another process
// holding it throws FailedPrecondition.
bool stillDamaged(const StoreDamage& damage) {
  try {
    auto store = internal::DocumentStore::openHoldingBesideLock(damage.folder, damage.kind);
    store->countRecords();
    if (damage.kind == "cache" && !internal::Client::pendingWritesReadWhole(*store)) return true;
    return false;
  } catch (const DamagedStoreError&) {
    return true;
  } catch (const DocdbError& e) {
    if (e.code() == ErrorCode::DataLoss) return true;
    if (e.code() == ErrorCode::FailedPrecondition)
      throw DocdbError(ErrorCode::FailedPrecondition,
                       "the document store at " + damage.folder.string() +
                           " is in use by another process: close it (another Tavrine) first");
    throw;
  }
}

RepairOutcome repairLocked(const StoreDamage& damage, RepairWay way, RepairOutcome& outcome) {
  const std::filesystem::path& folder = damage.folder;
  const bool cache = damage.kind == "cache";
  std::error_code ec;
  StoreLock held(folder);
  // The folder as it was, first: whatever the repair does, nothing is lost
  // for good. A copy of the same files an earlier repair kept (one cut short,
  // and the store put back) is that copy.
  outcome.keptCopy = internal::keptCopyOf(folder, folder);
  if (outcome.keptCopy.empty()) {
    outcome.keptCopy = internal::keptCopyPath(folder);
    try {
      copyStoreFiles(folder, outcome.keptCopy);
    } catch (...) {
      // Half a copy is no copy: it would only take the room the disk lacks.
      std::filesystem::remove_all(outcome.keptCopy, ec);
      outcome.keptCopy.clear();
      throw;
    }
  }
  tellStepHook("copied");
  {
    const auto before = internal::DocumentStore::census(outcome.keptCopy, damage.kind);
    outcome.recordsBefore = before.records;
    outcome.countedWhole = before.whole;
    if (way == RepairWay::salvage) outcome.mayBeOlder = before.mayBeOlder;
  }
  // The repair works on a copy, which takes the store's place only once it opens.
  const auto work = freeNameBeside(folder, ".repairing");
  std::filesystem::path fresh;
  auto cleanUp = [&] {
    std::filesystem::remove_all(work, ec);
    if (!fresh.empty()) std::filesystem::remove_all(fresh, ec);
  };
  try {
    copyStoreFiles(folder, work);
    outcome.lost = internal::DocumentStore::salvage(work, damage.kind);
    {
      auto store = internal::DocumentStore::openHoldingBesideLock(work, damage.kind);
      // Counted as the store's records saved: not those the repair adds of its own.
      size_t repairsOwn = 0;
      if (cache && way == RepairWay::fetchAgain) {
        fresh = freeNameBeside(folder, ".repairing");
        auto into = internal::DocumentStore::openHoldingBesideLock(fresh, damage.kind);
        outcome.pendingWrites =
            internal::Client::keepPendingWrites(*store, work, folder, into.get(), fresh, outcome.lost, repairsOwn);
        outcome.records = into->countRecords() - repairsOwn;
      } else {
        if (cache)
          outcome.pendingWrites =
              internal::Client::keepPendingWrites(*store, work, folder, nullptr, {}, outcome.lost, repairsOwn);
        outcome.records = store->countRecords() - repairsOwn;
      }
    }
    const auto incoming = fresh.empty() ? work : fresh;
    syncToDisk(incoming, true);
    tellStepHook("mended");
    // Noted before the first move: an open after a crash between the two
    // finishes the repair, and never makes a new store in the gap.
    // The outcome too: an open that finishes the repair tells it.
    const auto replaced = freeNameBeside(folder, ".replaced");
    internal::RepairMark mark{replaced.filename().string(), incoming.filename().string(),
                                             fresh.empty() ? std::string() : work.filename().string(),
                                             outcome.keptCopy.filename().string(), way, outcome};
    mark.outcome.keptCopy.clear();
    internal::writeRepairMark(folder, mark, tellStepHook);
    tellStepHook("marked");
    std::filesystem::rename(folder, replaced, ec);
    if (ec) {
      std::filesystem::remove(internal::repairMarkPath(folder), ec);
      cannotRepair("move " + folder.string() + " aside", ec);
    }
    syncToDisk(folder.parent_path(), true);
    tellStepHook("moved aside");
    std::filesystem::rename(incoming, folder, ec);
    if (ec) {
      std::error_code back;
      std::filesystem::rename(replaced, folder, back);
      if (!back) std::filesystem::remove(internal::repairMarkPath(folder), back);
      syncToDisk(folder.parent_path(), true);
      cannotRepair("put the repaired store in place of " + folder.string(), ec);
    }
    syncToDisk(folder.parent_path(), true);
    tellStepHook("moved in");
    // The store as it was goes before the mark: the copy kept has it.
    std::filesystem::remove_all(replaced, ec);
    std::filesystem::remove(internal::repairMarkPath(folder), ec);
    syncToDisk(folder.parent_path(), true);
    tellStepHook("unmarked");
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  internal::tellCopiesBeside(folder, outcome);
  return outcome;
}

}  // namespace

void setRepairStepHookForTests(void (*hook)(const char* step)) { gStepHook = hook; }

std::vector<FinishedRepair> takeRepairsFinishedAtOpen() { return internal::DocumentStore::takeFinishedRepairs(); }

RepairOutcome repairStore(const StoreDamage& asked, RepairWay way) {
  StoreDamage damage = asked;
  if (damage.folder.filename().empty()) damage.folder = damage.folder.parent_path();
  const std::filesystem::path& folder = damage.folder;
  RepairOutcome outcome;
  // No open of the store, here or elsewhere, until the repair is done.
  internal::DocumentStore::BesideLock beside(folder);
  try {
    internal::DocumentStore::keepFinishedRepairs(internal::finishCutRepair(folder, damage.kind));
  } catch (const DamagedStoreError&) {
    // What repairs cut short left was put in place (and said): repaired now.
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw DocdbError(ErrorCode::NotFound, "there is no document store at " + folder.string());
  if (!stillDamaged(damage)) {
    outcome.needed = false;
    return outcome;
  }
  try {
    return repairLocked(damage, way, outcome);
  } catch (const DocdbError& e) {
    // Whether the copy of the folder as it was is there, and where.
    std::string message = e.status().message();
    if (e.code() != ErrorCode::FailedPrecondition)
      message += outcome.keptCopy.empty()
                     ? "; no copy of the store was kept"
                     : "; a copy of the store as it was is kept at " + outcome.keptCopy.string();
    throw DocdbError(e.code(), message);
  }
}

}  // namespace platform::docdb
