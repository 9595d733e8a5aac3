#include "platform/fs/Folders.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/sync/Mutex.h"

namespace platform::fs {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::filesystem::path envPath(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v && v[0] == '/') return v;  // XDG: relative values are ignored
  return {};
}

std::filesystem::path home() {
  auto h = envPath("HOME");
  return h.empty() ? std::filesystem::temp_directory_path() : h;
}

// TAVRINE_DATA_DIR, a relative value taken from the current folder (unlike
// the XDG variables, whose relative values are ignored).
std::filesystem::path dataOverride() {
  const char* v = std::getenv("TAVRINE_DATA_DIR");
  if (!v || !*v) return {};
  if (v[0] == '/') return v;
  std::error_code ec;
  auto whole = std::filesystem::absolute(v, ec);
  return ec ? std::filesystem::path() : whole.lexically_normal();
}

std::filesystem::path xdgPath(const char* var, const char* fallback, const char* underOverride) {
  if (auto root = dataOverride(); !root.empty()) return underOverride ? root / underOverride : root;
  auto base = envPath(var);
  if (base.empty()) base = home() / fallback;
  return base / "tavrine";
}

std::filesystem::path xdg(const char* var, const char* fallback, const char* underOverride) {
  return ensureDir(xdgPath(var, fallback, underOverride));
}

// Sets the entry open on `fd` to `mode` when it differs; true when it changed.
// The descriptor, not a name, says what changes: a link swapped in after the
// entry was opened cannot lead the change to its target.
bool setMode(int fd, const struct stat& st, mode_t mode) {
  if ((st.st_mode & 07777) == mode) return false;
  if (::fchmod(fd, mode) == 0) return true;
  // A descriptor opened as a path only takes no fchmod; its /proc entry is
  // the file it holds, not a name looked up again.
  if (errno != EBADF) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::chmod(self.c_str(), mode) == 0;
}

// `name` in `dirFd` opened without following a link: for reading (a folder
// as a folder), else, when its owner may not read it, as a path only. -1 for
// a link, which is left as it is, and for anything gone meanwhile.
int openEntry(int dirFd, const char* name, bool folder) {
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = ::openat(dirFd, name, flags | O_RDONLY | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
  if (fd < 0 && errno == EACCES) fd = ::openat(dirFd, name, flags | O_PATH);
  return fd;
}

// A folder's descriptor to read it through: `fd` itself, or, when that was
// opened as a path only (its owner could not read it then), the folder
// opened anew through it; `fd` is taken either way.
int forReading(int fd) {
  if ((::fcntl(fd, F_GETFL) & O_PATH) == 0) return fd;
  const int dir = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(fd);
  return dir;
}

void tightenBelow(int dirFd, const std::filesystem::path& where, std::vector<std::filesystem::path>& changed,
                  int depth) {
  if (depth > 64) {
    ::close(dirFd);
    return;
  }
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat seen {};
    if (::fstatat(::dirfd(dir), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(seen.st_mode) && !S_ISREG(seen.st_mode)) continue;
    const int fd = openEntry(::dirfd(dir), name.c_str(), S_ISDIR(seen.st_mode));
    if (fd < 0) continue;
    // What was opened is what is changed: its own kind and mode, whatever
    // the name pointed at when it was looked at.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))) {
      ::close(fd);
      continue;
    }
    const bool folder = S_ISDIR(st.st_mode);
    if (setMode(fd, st, folder ? kFolderMode : kFileMode)) changed.push_back(where / name);
    if (!folder) {
      ::close(fd);
      continue;
    }
    if (const int child = forReading(fd); child >= 0) tightenBelow(child, where / name, changed, depth + 1);
  }
  ::closedir(dir);
}

}  // namespace

namespace {

// Whether `path` is `root` or lies below it, by their parts.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r) return false;
  return true;
}

// Where the folders of the data begin for `dir`: the data, cache or config
// folder it lies in (what lies above is where the user keeps the data, links
// and all), else the folder `dir` is made in.
std::filesystem::path dataRootOf(const std::filesystem::path& dir) {
  const std::filesystem::path roots[] = {xdgPath("XDG_DATA_HOME", ".local/share", nullptr),
                                         xdgPath("XDG_CACHE_HOME", ".cache", "cache"),
                                         xdgPath("XDG_CONFIG_HOME", ".config", "config")};
  for (const auto& root : roots)
    if (isWithin(dir, root.lexically_normal())) return root.lexically_normal();
  return dir.parent_path();
}

// Each refused folder is named once in the log, not at every write below it.
void tellRefusedOnce(const std::filesystem::path& folder, int error) {
  static platform::Mutex mu;
  static std::set<std::string> told GUARDED_BY(mu);
  platform::MutexLock lock(mu);
  if (told.insert(folder.string()).second) std::cerr << "tavrine: " << whyNotAFolder(folder, error) << "\n";
}

}  // namespace

int ensurePrivateDir(const std::filesystem::path& given, std::filesystem::path* refused) {
  const std::filesystem::path dir = given.lexically_normal();
  const std::filesystem::path root = dataRootOf(dir);
  std::filesystem::path built;
  auto part = dir.begin();
  // Up to the root, by name: links there are the user's own choice.
  for (; part != dir.end() && isWithin(root, built / *part); ++part) {
    built /= *part;
    if (::mkdir(built.c_str(), kFolderMode) == 0) {
      ::chmod(built.c_str(), kFolderMode);  // the umask may have taken bits away
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  int fd = ::open(built.empty() ? "." : built.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // Below it every folder is opened through the one above, never through a link.
  for (; part != dir.end(); ++part) {
    built /= *part;
    const bool made = ::mkdirat(fd, part->c_str(), kFolderMode) == 0;
    if (!made && errno != EEXIST) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    const int child = ::openat(fd, part->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = child < 0 ? errno : 0;
    struct stat st {};
    if (child < 0 && (error == ENOTDIR || error == ELOOP)) {
      // O_PATH with O_NOFOLLOW opens a link itself; which of the two it is, is told by lstat.
      error = ::fstatat(fd, part->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    } else if (child >= 0 && (::fstat(child, &st) != 0 || st.st_uid != ::geteuid())) {
      error = EPERM;
    }
    ::close(fd);
    // The umask may have taken bits away.
    if (!error && made) setMode(child, st, kFolderMode);
    if (error) {
      if (child >= 0) ::close(child);
      if (error == ELOOP || error == ENOTDIR || error == EPERM) tellRefusedOnce(built, error);
      if (refused) *refused = built;
      return error;
    }
    fd = child;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) setMode(fd, st, kFolderMode);
  ::close(fd);
  return 0;
}

std::filesystem::path ensureDir(const std::filesystem::path& dir) {
  ensurePrivateDir(dir);
  return dir;
}

std::string whyNotAFolder(const std::filesystem::path& folder, int error) {
  if (error == ELOOP)
    return folder.string() + " is a symbolic link: Tavrine opens no link in place of a folder of its data, and left "
                             "it as it is";
  if (error == ENOTDIR || error == EPERM)
    return folder.string() + " is not a folder of this user's own (another user owns it, or it is no folder): "
                             "Tavrine left it as it is";
  const bool full = error == ENOSPC || error == EDQUOT;
  return std::string(full ? "the disk is full: " : "") + "cannot create the folder " + folder.string() + ": " +
         std::strerror(error);
}

std::filesystem::path dataDir() { return xdg("XDG_DATA_HOME", ".local/share", nullptr); }
std::filesystem::path cacheDir() { return xdg("XDG_CACHE_HOME", ".cache", "cache"); }
std::filesystem::path configDir() { return xdg("XDG_CONFIG_HOME", ".config", "config"); }
std::filesystem::path dataPath() { return xdgPath("XDG_DATA_HOME", ".local/share", nullptr); }

std::filesystem::path homeFolder() { return home(); }

std::filesystem::path documentsFolder() {
  const std::filesystem::path h = home();
  std::filesystem::path wanted = h / "Documents";
  // The desktop's own choice: a line XDG_DOCUMENTS_DIR="$HOME/..." (or an absolute path).
  std::filesystem::path config = envPath("XDG_CONFIG_HOME");
  if (config.empty()) config = h / ".config";
  if (std::ifstream dirs(config / "user-dirs.dirs"); dirs) {
    for (std::string line; std::getline(dirs, line);) {
      const std::string key = "XDG_DOCUMENTS_DIR=";
      const auto at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
      std::string value = line.substr(at + key.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (value.rfind("$HOME", 0) == 0) {
        const std::string rest = value.substr(5);
        wanted = rest.empty() || rest == "/" ? h : h / std::filesystem::path(rest).relative_path();
      } else if (!value.empty() && value.front() == '/') {
        wanted = value;
      }
    }
  }
  std::error_code ec;
  return std::filesystem::is_directory(wanted, ec) ? wanted.lexically_normal() : h;
}

int openPrivateFile(const std::filesystem::path& file, int flags) {
  // Without O_TRUNC until the file is known to be ours: a file of another
  // user that we may write would be cut before it is looked at.
  // Not blocking either: a named pipe in the file's place would hold the open for ever.
  const int fd = ::open(file.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, kFileMode);
  if (fd < 0) {
    const int error = errno == ENXIO ? EPERM : errno;  // ENXIO: a pipe or device, no plain file
    if (error == ELOOP || error == EPERM) std::cerr << "tavrine: " << whyNotOpened(file, error) << "\n";
    errno = error;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    std::cerr << "tavrine: " << whyNotOpened(file, EPERM) << "\n";
    errno = EPERM;
    return -1;
  }
  if ((flags & O_TRUNC) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if ((st.st_mode & 07777) != kFileMode) ::fchmod(fd, kFileMode);
  return fd;
}

std::string whyNotOpened(const std::filesystem::path& file, int error) {
  if (error == ELOOP)
    return file.string() + " is a symbolic link: Tavrine opens no link in place of a file of its data, and left it "
                           "as it is";
  if (error == EPERM)
    return file.string() + " is not a file of this user's own (another user owns it, or it is no plain file): "
                           "Tavrine left it as it is";
  const bool full = error == ENOSPC || error == EDQUOT;
  return std::string(full ? "the disk is full: " : "") + "cannot open " + file.string() + ": " + std::strerror(error);
}

namespace {
std::atomic<int> gLockFailure{0};
}  // namespace

int lockWithoutWaiting(int fd) {
  if (const int error = gLockFailure.load()) return error;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  return 0;
}

void failLocksForTests(int error) { gLockFailure = error; }

std::string whyNotLocked(const std::filesystem::path& file, int error) {
  return "the file system of " + file.parent_path().string() + " cannot lock files (" + std::strerror(error) +
         ", locking " + file.filename().string() +
         "), so Tavrine cannot make sure that no other Tavrine uses the same data: move the data folder to a disk "
         "of this computer, or set TAVRINE_DATA_DIR to a folder on one";
}

void makePrivate(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) ::chmod(path.c_str(), kFolderMode);
  if (S_ISREG(st.st_mode)) ::chmod(path.c_str(), kFileMode);
}

std::vector<std::filesystem::path> tightenTree(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> changed;
  const int fd = openEntry(AT_FDCWD, root.c_str(), true);
  struct stat st {};
  if (fd < 0) return changed;
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return changed;
  }
  if (setMode(fd, st, kFolderMode)) changed.push_back(root);
  if (const int dir = forReading(fd); dir >= 0) tightenBelow(dir, root, changed, 0);
  return changed;
}

std::vector<std::filesystem::path> tightenDataFolders() {
  std::vector<std::filesystem::path> changed;
  std::vector<std::filesystem::path> roots = {xdgPath("XDG_DATA_HOME", ".local/share", nullptr)};
  // Under TAVRINE_DATA_DIR the other two lie inside the data folder.
  if (dataOverride().empty()) {
    roots.push_back(xdgPath("XDG_CACHE_HOME", ".cache", "cache"));
    roots.push_back(xdgPath("XDG_CONFIG_HOME", ".config", "config"));
  }
  for (const auto& root : roots) {
    auto more = tightenTree(root);
    changed.insert(changed.end(), more.begin(), more.end());
  }
  return changed;
}

namespace {

std::string ownerName(uid_t uid) {
  std::string owner = "user " + std::to_string(uid);
  if (const passwd* account = ::getpwuid(uid)) owner += " (" + std::string(account->pw_name) + ")";
  return owner;
}

// The first link of another user's met from `root` on through the links it
// leads through, with its owner. Whoever owns a link may point it elsewhere at
// any time, whatever it leads to now.
std::optional<std::pair<std::filesystem::path, uid_t>> linkOfAnotherUser(const std::filesystem::path& root) {
  std::filesystem::path at = root;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (st.st_uid != ::geteuid()) return std::make_pair(at, st.st_uid);
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(at, ec);
    if (ec) return std::nullopt;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> unsafeDataRoots() {
  std::vector<std::filesystem::path> roots = {xdgPath("XDG_DATA_HOME", ".local/share", nullptr)};
  if (dataOverride().empty()) {
    roots.push_back(xdgPath("XDG_CACHE_HOME", ".cache", "cache"));
    roots.push_back(xdgPath("XDG_CONFIG_HOME", ".config", "config"));
  }
  std::vector<std::string> unsafe;
  for (const auto& root : roots) {
    const std::string name = root.string();
    if (const auto link = linkOfAnotherUser(root)) {
      const std::string through = link->first == root ? "" : "leading through " + link->first.string() + ", a link ";
      unsafe.push_back(name + " is a symbolic link " + through + "that belongs to another user, " +
                       ownerName(link->second) +
                       ", who could point it at any folder and swap what Tavrine keeps there");
      continue;
    }
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) continue;  // not made yet: made private when first needed
    if (!S_ISDIR(st.st_mode)) {
      unsafe.push_back(name + " is no folder");
    } else if (st.st_uid != ::geteuid()) {
      unsafe.push_back(name + " belongs to another user, " + ownerName(st.st_uid) +
                       ", who could change, swap or read what Tavrine keeps there");
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      unsafe.push_back(name + " may be written by other users (its mode is " + mode +
                       "), who could rename or swap what Tavrine keeps there; `chmod 700 " + name +
                       "` makes it yours alone");
    }
  }
  return unsafe;
}

}  // namespace platform::fs
