#include "platform/fs/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

std::filesystem::path xdgPath(const char* var, const char* fallback, const char* underOverride) {
  if (auto root = envPath("TAVRINE_DATA_DIR"); !root.empty()) return underOverride ? root / underOverride : root;
  auto base = envPath(var);
  if (base.empty()) base = home() / fallback;
  return base / "tavrine";
}

std::filesystem::path xdg(const char* var, const char* fallback, const char* underOverride) {
  return ensureDir(xdgPath(var, fallback, underOverride));
}

// Sets `path` (not a link) to `mode` when it differs; true when it changed.
bool setMode(int dirFd, const char* name, const struct stat& st, mode_t mode) {
  if ((st.st_mode & 07777) == mode) return false;
  return ::fchmodat(dirFd, name, mode, 0) == 0;
}

void tightenBelow(int dirFd, const std::filesystem::path& where, std::vector<std::filesystem::path>& changed,
                  int depth) {
  if (depth > 64) return;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (setMode(::dirfd(dir), name.c_str(), st, kFolderMode)) changed.push_back(where / name);
      const int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) tightenBelow(child, where / name, changed, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      if (setMode(::dirfd(dir), name.c_str(), st, kFileMode)) changed.push_back(where / name);
    }
  }
  ::closedir(dir);
}

}  // namespace

std::filesystem::path ensureDir(const std::filesystem::path& dir) {
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), kFolderMode) == 0) {
      ::chmod(built.c_str(), kFolderMode);  // the umask may have taken bits away
    } else if (errno != EEXIST) {
      return dir;
    }
  }
  ::chmod(dir.c_str(), kFolderMode);
  return dir;
}

std::filesystem::path dataDir() { return xdg("XDG_DATA_HOME", ".local/share", nullptr); }
std::filesystem::path cacheDir() { return xdg("XDG_CACHE_HOME", ".cache", "cache"); }
std::filesystem::path configDir() { return xdg("XDG_CONFIG_HOME", ".config", "config"); }

int openPrivateFile(const std::filesystem::path& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_CLOEXEC, kFileMode);
  if (fd >= 0 && (flags & O_CREAT)) ::fchmod(fd, kFileMode);
  return fd;
}

void makePrivate(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) ::chmod(path.c_str(), kFolderMode);
  if (S_ISREG(st.st_mode)) ::chmod(path.c_str(), kFileMode);
}

std::vector<std::filesystem::path> tightenTree(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> changed;
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return changed;
  if ((st.st_mode & 07777) != kFolderMode && ::chmod(root.c_str(), kFolderMode) == 0) changed.push_back(root);
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) tightenBelow(fd, root, changed, 0);
  return changed;
}

std::vector<std::filesystem::path> tightenDataFolders() {
  std::vector<std::filesystem::path> changed;
  std::vector<std::filesystem::path> roots = {xdgPath("XDG_DATA_HOME", ".local/share", nullptr)};
  // Under TAVRINE_DATA_DIR the other two lie inside the data folder.
  if (envPath("TAVRINE_DATA_DIR").empty()) {
    roots.push_back(xdgPath("XDG_CACHE_HOME", ".cache", "cache"));
    roots.push_back(xdgPath("XDG_CONFIG_HOME", ".config", "config"));
  }
  for (const auto& root : roots) {
    auto more = tightenTree(root);
    changed.insert(changed.end(), more.begin(), more.end());
  }
  return changed;
}

}  // namespace platform::fs
