/*
 * Turns dropped or picked paths into file contents, each with a display name and a detected type,
 * and reports what could not be taken as localised errors. Dropped folders are walked first and
 * their files read afterwards; single files go straight to reading. Both public calls create one
 * byte budget and pass it down, so all items of a call share the same total limit. A failure on
 * one item is recorded and the rest still go on.
 */
#include "Tavrine/modules/import/adapters/DroppedItemsReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/strings/Strings.h"

namespace tavrine {

namespace fs = std::filesystem;
using platform::strings::localizedFormat;

// Bytes already taken in during one readDropped or readPicked call. It is passed by reference and
// grows only when a file has been read in full.
struct DroppedItemsReader::Budget {
  std::size_t bytes = 0;
};

namespace {

// Shifting by 20 bits divides by 1,048,576 and rounds down, so 5,767,168 bytes (5.5 MB) is shown
// as 5.
constexpr int megabytes(std::size_t bytes) { return static_cast<int>(bytes >> 20); }

enum class ReadFailure { none, notAFile, tooLarge, cannotRead };

// Opens without blocking on special files and, inside folders, without
// following a link the walk saw as a plain file.
ReadFailure readWhole(const std::string& path, bool noFollow, std::size_t cap, std::string& out) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (noFollow) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return ReadFailure::cannotRead;
  // Asks the open descriptor rather than the path, so the answer describes the very file that will
  // be read even if the name is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadFailure::notAFile;
  }
  if (static_cast<std::size_t>(st.st_size) > cap) {
    ::close(fd);
    return ReadFailure::tooLarge;
  }
  out.clear();
  char buffer[65536];
  for (;;) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came; this is no failure, so the read is
      // tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadFailure::cannotRead;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    // The file may have grown since its size was checked, so the limit is enforced again on what
    // was really read. At most one buffer, 65,536 bytes, is held beyond the cap before giving up.
    if (out.size() > cap) {
      ::close(fd);
      return ReadFailure::tooLarge;
    }
  }
  ::close(fd);
  return ReadFailure::none;
}

}  // namespace

DroppedItemsReader::DroppedItemsReader(std::shared_ptr<const ImportFileTypeIdentifier> identifier,
                                       ContentTypeOf contentTypeOf)
    : identifier_(std::move(identifier)), contentTypeOf_(std::move(contentTypeOf)) {}

// With byNameOnly, or when no content type callback was given, the type is identified from the
// extension alone.
SupportedFileUti DroppedItemsReader::typeOf(const std::string& path, bool byNameOnly) const {
  FileTypeQuery query{FileTypeQuery::extensionOf(path),
                      contentTypeOf_ && !byNameOnly ? contentTypeOf_(path) : std::nullopt};
  return identifier_->identifyImportFileType(query);
}

void DroppedItemsReader::readFile(const std::string& path, const std::string& name, bool insideFolder,
                                  Budget& budget, DroppedItemsReading& out) const {
  std::string bytes;
  // The inner min keeps the unsigned subtraction from wrapping below zero. With a file limit of 40
  // and a total of 100, 70 bytes already read leave a cap of 30; once the total is used up the cap
  // is 0 and only empty files pass.
  const auto cap = std::min(maxFileBytes, maxTotalBytes - std::min(maxTotalBytes, budget.bytes));
  switch (readWhole(path, insideFolder, cap, bytes)) {
    case ReadFailure::none:
      // The size has to be added before the bytes are moved out on the next line.
      budget.bytes += bytes.size();
      out.files.push_back({std::move(bytes), name, typeOf(path)});
      // Files and paths are added together, so the same index in both lists means the same file.
      out.paths.push_back(path);
      return;
    case ReadFailure::tooLarge:
      // Names the cap that applied to this file, which may be the rest of the total rather than
      // the limit for one file.
      out.errors.push_back({name, localizedFormat("import_file_too_large", {name, megabytes(cap)})});
      return;
    case ReadFailure::notAFile:
    case ReadFailure::cannotRead:
      out.errors.push_back({name, localizedFormat("import_file_cannot_be_read", {name})});
      return;
  }
}

void DroppedItemsReader::walkFolder(const std::string& path, const std::string& name, Budget& budget,
                                    DroppedItemsReading& out) const {
  std::error_code ec;
  // Entries are visited in name order so that a capped walk is repeatable.
  std::vector<fs::path> files;
  int links = 0, others = 0, unreadable = 0;
  bool capped = false;
  std::vector<std::pair<fs::path, int>> folders{{fs::path(path), 0}};
  while (!folders.empty() && !capped) {
    auto [folder, depth] = folders.back();
    folders.pop_back();
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
      entries.push_back(*it);
    }
    // A listing that breaks off counts once as unreadable, and the entries received before that
    // are still visited.
    if (ec) {
      ++unreadable;
      ec.clear();
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    std::vector<fs::path> subfolders;
    for (const auto& entry : entries) {
      // Looks at the entry itself without following links. A linked folder is therefore counted
      // and not entered, so a link back to a parent cannot make the walk go round in circles.
      const auto status = entry.symlink_status(ec);
      if (ec) {
        ++unreadable;
        ec.clear();
        continue;
      }
      if (fs::is_symlink(status)) {
        ++links;
      } else if (fs::is_directory(status)) {
        // The dropped folder has depth 0, so with a maxDepth of 3 the folders at depths 0, 1 and 2
        // are listed.
        if (depth + 1 < maxDepth) subfolders.push_back(entry.path());
      } else if (fs::is_regular_file(status)) {
        if (typeOf(entry.path().string(), true) == SupportedFileUti::unsupported) {
          ++others;
        } else if (static_cast<int>(files.size()) >= maxFolderFiles) {
          // Only files of a supported type count towards the limit. With a limit of 3, exactly
          // three such files are all taken, and the fourth ends the whole walk.
          capped = true;
          break;
        } else {
          files.push_back(entry.path());
        }
      } else {
        ++others;  // devices, pipes, sockets
      }
    }
    // The folders form a stack taken from the back, so pushing them in reverse makes the first
    // name come out first.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) folders.push_back({*it, depth + 1});
  }
  for (const auto& file : files) {
    // The name as shown keeps the path inside the dropped folder.
    const auto relative = (fs::path(name) / file.lexically_relative(path)).generic_string();
    readFile(file.string(), relative, true, budget, out);
  }
  if (capped)
    out.errors.push_back({name, localizedFormat("import_folder_too_many_files", {name, maxFolderFiles})});
  // Skipped entries are reported once per kind with their count, so three links give one error
  // rather than three.
  if (links > 0) out.errors.push_back({name, localizedFormat("import_folder_links_not_followed", {name, links})});
  if (others > 0) out.errors.push_back({name, localizedFormat("import_folder_other_files", {name, others})});
  if (unreadable > 0)
    out.errors.push_back({name, localizedFormat("import_folder_unreadable_entries", {name, unreadable})});
  if (files.empty() && !capped)
    out.errors.push_back({name, localizedFormat("import_folder_no_files", {name})});
}

DroppedItemsReading DroppedItemsReader::readDropped(const std::vector<DroppedItem>& items) const {
  DroppedItemsReading out;
  Budget budget;
  for (const auto& item : items) {
    std::error_code ec;
    // Follows links, so a dropped link to a folder is walked like the folder. When the status
    // fails or the item is a special file, the last branch lets readFile report it as unreadable.
    const auto status = fs::status(item.path, ec);
    if (!ec && fs::is_directory(status)) {
      walkFolder(item.path, item.name, budget, out);
    } else if (!ec && fs::is_regular_file(status) && typeOf(item.path) == SupportedFileUti::unsupported) {
      // An image, a PDF: not something an importer reads; refused with the reason.
      out.errors.push_back({item.name, localizedFormat("import_file_not_localisation", {item.name})});
    } else {
      readFile(item.path, item.name, false, budget, out);
    }
  }
  return out;
}

// Unlike a drop, a pick of an unsupported type is only counted, without an error naming it, and
// folders are not walked.
DroppedItemsReading DroppedItemsReader::readPicked(const std::vector<DroppedItem>& items) const {
  DroppedItemsReading out;
  Budget budget;
  for (const auto& item : items) {
    if (typeOf(item.path) == SupportedFileUti::unsupported) {
      ++out.refusedPicks;
      continue;
    }
    readFile(item.path, item.name, false, budget, out);
  }
  return out;
}

}  // namespace tavrine
