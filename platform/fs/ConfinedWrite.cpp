/*
 * Writes a file by walking from the chosen folder to the target's folder one descriptor at a time,
 * so that each step is relative to a folder already open and checked. The path is split into
 * folder names and a file name; each folder is made if needed, opened and, when reached by a link,
 * compared with the root's real location. The content then goes to a new file beside the target,
 * which a rename puts in place. Failures return a result and, if asked for, a reason.
 */
#include "platform/fs/ConfinedWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "platform/fs/SafePath.h"

namespace platform::fs {

namespace {

// Owns one file descriptor and closes it when replaced or destroyed; -1 stands for none. Copying
// is deleted because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(-1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Where an open folder really is, links resolved.
std::optional<std::string> locationOf(int fd) {
  const auto link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(4096);
  const auto n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  // A full buffer may hold a cut-off path, since readlink does not report truncation, so it counts
  // as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

bool isWithin(const std::string& path, const std::string& root) {
  // The slash after the prefix matters: "/a/bc" starts with "/a/b" but is not within it. "/" is
  // taken apart because its own slash is already part of the prefix.
  return root == "/" || path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                         path[root.size()] == '/');
}

ConfinedWriteResult fail(ConfinedWriteResult result, std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return result;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// One write may take only part of the content, so the rest is offered again; an interrupted call
// is repeated.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const auto n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

ConfinedWriteResult writeFileBelow(const std::filesystem::path& folder, std::string_view relative,
                                   std::string_view content, std::string* why) {
  using R = ConfinedWriteResult;
  // Checked before anything is created, so a refused path leaves no folders behind.
  if (!confinePath(folder, relative, why)) return R::leavesFolder;
  std::vector<std::string> parts;
  // "a/b/c.txt" gives "a", "b" and "c.txt", and the last comes off as the file name. The loop runs
  // at least once, so `parts` is not empty at back().
  for (std::size_t at = 0; at <= relative.size();) {
    auto end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    parts.emplace_back(relative.substr(at, end - at));
    at = end + 1;
  }
  const std::string name = parts.back();
  parts.pop_back();

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(R::folderCannotBeCreated, why, errnoText(folder.string()));
  // Taken from the open descriptor, with links in the folder's own path resolved, so it can be
  // compared with the location of a link's target.
  const auto root = locationOf(dir.get());
  if (!root) return fail(R::folderCannotBeCreated, why, "the folder " + folder.string() + " cannot be located");

  for (const auto& part : parts) {
    // EEXIST says only that something has the name; the look at its kind and the open below decide
    // whether it will do.
    if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
      return fail(R::folderCannotBeCreated, why, errnoText(part));
    }
    struct stat st {};
    if (::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(R::folderCannotBeCreated, why, errnoText(part));
    }
    int next = -1;
    if (S_ISLNK(st.st_mode)) {
      // A link is followed only as far as the folder goes.
      next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return fail(R::folderCannotBeCreated, why, errnoText(part));
      // Asks where the opened folder is, not where the link points, so changing the link
      // afterwards has no effect.
      const auto location = locationOf(next);
      if (!location || !isWithin(*location, *root)) {
        ::close(next);
        return fail(R::leavesFolder, why, "the link " + part + " leads outside " + *root);
      }
    } else {
      // Refuses a folder that became a link since it was looked at.
      next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) return fail(R::folderCannotBeCreated, why, errnoText(part));
    }
    // Closes the parent and takes over `next`, which until here has no owner.
    dir.reset(next);
  }

  struct stat st {};
  // A missing target passes this test and is created by the rename.
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    return fail(R::notAFile, why, name + " is not a file");
  }
  // The usual temporary name, or a fresh one when something already has it:
  // an existing entry of that name is never opened, written or removed.
  std::string temporary = name + ".partial";
  Descriptor out;
  // One generator per thread, so concurrent calls share no state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (attempt > 0) temporary = name + "." + std::to_string(random() % 1'000'000'000) + ".partial";
    // Made in the target's own folder, so the rename needs no move between file systems. Only a
    // name already taken leads to another attempt.
    out.reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() >= 0 || errno != EEXIST) break;
  }
  if (out.get() < 0) return fail(R::cannotWrite, why, errnoText(temporary));
  const bool written = writeAll(out.get(), content);
  // Closed by hand because close can report a late write error; release() keeps the destructor
  // from closing the number again.
  const bool closed = ::close(out.release()) == 0;
  if (!written || !closed) {
    // The text is taken before unlinkat, which may change errno.
    const auto reason = errnoText(temporary);
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return fail(R::cannotWrite, why, reason);
  }
  // A link planted at the target's name in the meantime is replaced, not followed.
  if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
    const auto reason = errnoText(name);
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return fail(R::cannotReplace, why, reason);
  }
  return R::written;
}

}  // namespace platform::fs
