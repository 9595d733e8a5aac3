#include "platform/docdb/StoreRepair.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <system_error>

#include "platform/docdb/internal/Client.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/fs/Folders.h"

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

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

}  // namespace

RepairOutcome repairStore(const StoreDamage& damage, RepairWay way) {
  const std::filesystem::path& folder = damage.folder;
  const bool cache = damage.kind == "cache";
  RepairOutcome outcome;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw DocdbError(ErrorCode::NotFound, "there is no document store at " + folder.string());
  // The folder as it was, first: whatever the repair does, nothing is lost for good.
  outcome.keptCopy = freeNameBeside(folder, "-damaged-" + utcStamp());
  try {
    copyStoreFiles(folder, outcome.keptCopy);
  } catch (...) {
    // Half a copy is no copy: it would only take the room the disk lacks.
    std::filesystem::remove_all(outcome.keptCopy, ec);
    throw;
  }
  {
    const auto before = internal::DocumentStore::census(outcome.keptCopy);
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
      auto store = internal::DocumentStore::open(work, damage.kind);
      if (cache && way == RepairWay::fetchAgain) {
        fresh = freeNameBeside(folder, ".fresh");
        auto into = internal::DocumentStore::open(fresh, damage.kind);
        outcome.pendingWrites = internal::Client::keepPendingWrites(*store, work, into.get(), fresh, outcome.lost);
        outcome.records = into->countRecords();
      } else {
        if (cache) outcome.pendingWrites = internal::Client::keepPendingWrites(*store, work, nullptr, {}, outcome.lost);
        outcome.records = store->countRecords();
      }
    }
    const auto replaced = freeNameBeside(folder, ".replaced");
    std::filesystem::rename(folder, replaced, ec);
    if (ec) cannotRepair("move " + folder.string() + " aside", ec);
    std::filesystem::rename(fresh.empty() ? work : fresh, folder, ec);
    if (ec) {
      std::error_code back;
      std::filesystem::rename(replaced, folder, back);
      cannotRepair("put the repaired store in place of " + folder.string(), ec);
    }
    syncToDisk(folder.parent_path(), true);
    std::filesystem::remove_all(replaced, ec);
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return outcome;
}

}  // namespace platform::docdb
