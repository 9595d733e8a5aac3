/*
 * Wraps file system operations so that ordinary failures come back as return values, with the
 * system's message in `why` where the caller passes a non-null pointer.
 */
#include "Tavrine/modules/storage/FileManager.h"

#include <fstream>
#include <iterator>

namespace tavrine {

namespace fs = std::filesystem;

// Does not follow links: a symbolic link whose target is missing still counts as existing.
bool FileManagerImpl::fileExists(const fs::path& path) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// An empty file gives an empty value, whereas one that cannot be opened gives nullopt.
std::optional<FileBytes> FileManagerImpl::contents(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  FileBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Removes folders with their contents; a path that does not exist counts as success.
bool FileManagerImpl::removeItem(const fs::path& path, std::string* why) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec && why) *why = ec.message();
  return !ec;
}

// Creates missing parents as well, and succeeds if the directory is already there.
bool FileManagerImpl::createDirectory(const fs::path& path, std::string* why) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec && why) *why = ec.message();
  return !ec;
}

bool FileManagerImpl::createFile(const fs::path& path, const FileBytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffered bytes, so a failed final write shows in the stream's state before
  // it is returned.
  out.close();
  return static_cast<bool>(out);
}

// Walks all levels: a folder holding a.txt and sub/b.txt yields both files but not sub itself.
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
