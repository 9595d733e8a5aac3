/*
 * Writes the content to a hidden sibling of the target and swaps it in by rename; once the sibling
 * exists, failures leave through one exit that removes it. The order write, flush, close, rename
 * matters, because renaming first could expose a name whose bytes are not on disk yet. Nothing
 * touches the target before the rename, so an earlier failure leaves it alone.
 */
#include "platform/prefs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fs/Folders.h"

namespace platform::prefs {

namespace {

std::string describe(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view content, std::string& error) {
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::filesystem::path refused;
  if (const int made = fs::ensurePrivateDir(folder, &refused)) {
    error = fs::whyNotAFolder(refused.empty() ? folder : refused, made);
    return false;
  }
  // For "a/b.json" the pattern is "a/.b.json.XXXXXX"; mkstemp overwrites the six X in place, hence
  // the writable, null-terminated copy.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = describe("cannot create a temporary file in", folder);
    return false;
  }
  const std::filesystem::path temp(name.data());
  auto fail = [&](const char* what) {
    // Built first, since close and unlink may change errno.
    error = describe(what, temp);
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return false;
  };
  // Preferences may hold personal data: readable by the user only.
  if (fchmod(fd, 0600) != 0) return fail("cannot set the mode of");
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return fail("cannot flush");
  if (close(fd) != 0) {
    // Keeps fail from closing the descriptor twice.
    fd = -1;
    return fail("cannot close");
  }
  fd = -1;
  if (std::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot rename");
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace platform::prefs
