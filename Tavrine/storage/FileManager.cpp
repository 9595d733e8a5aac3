/*
 * Carries out the cache's file operations with `std::filesystem`, a stream for reading and POSIX
 * calls for writing. Failures come back as false or an empty optional, with a reason in `why`
 * where the method takes one, and the methods keep no state between calls.
 */
#include "Tavrine/storage/FileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/fs/Folders.h"

namespace tavrine {

namespace fs = std::filesystem;

bool FileManagerImpl::fileExists(const fs::path& path) const {
  std::error_code ec;
  // `symlink_status` does not follow links, so a dangling link counts as existing. A status that
  // cannot be read counts as missing.
  return fs::exists(fs::symlink_status(path, ec));
}

std::optional<FileBytes> FileManagerImpl::contents(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  FileBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Removes a folder with all it holds. A path that does not exist is no error and gives true.
bool FileManagerImpl::removeItem(const fs::path& path, std::string* why) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec && why) *why = ec.message();
  return !ec;
}

// The cache lies in the program's data: folders 0700, files 0600.
bool FileManagerImpl::createDirectory(const fs::path& path, std::string* why) {
  fs::path refused;
  const int error = platform::fs::ensurePrivateDir(path, &refused);
  if (error && why) *why = platform::fs::whyNotAFolder(refused.empty() ? path : refused, error);
  return error == 0;
}

bool FileManagerImpl::createFile(const fs::path& path, const FileBytes& data) {
  const int fd = platform::fs::openPrivateFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  const auto* p = reinterpret_cast<const char*>(data.data());
  std::size_t left = data.size();
  bool ok = true;
  // `write` may take fewer bytes than asked, so the rest is offered again. Empty data skips the
  // loop and leaves an empty file.
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // Interrupted before any byte was taken: try again with the same pointer and count.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) p += n, left -= static_cast<std::size_t>(n);
  }
  // `close` stands first so that it also runs after a failed write; it can itself report a late
  // write error.
  return ::close(fd) == 0 && ok;
}

// Nothing is returned when the folder cannot be opened. An entry whose type cannot be read ends
// the walk with the files found so far and `why` set, so callers must look at both.
std::optional<std::vector<fs::path>> FileManagerImpl::regularFilesBelow(const fs::path& folder, std::string* why) const {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) return std::nullopt;
  std::vector<fs::path> files;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    const bool regular = it->is_regular_file(typeError);
    if (typeError) {
      if (why) *why = typeError.message();
      return files;  // the caller stops at the first error
    }
    if (regular) files.push_back(it->path());
  }
  return files;
}

}  // namespace tavrine
