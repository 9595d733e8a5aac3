// The note a repair keeps beside the store while it moves folders, and the
// open that finishes or undoes a repair cut short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/StoreRepairTypes.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/RepairNote.h"
#include "platform/fs/Folders.h"

namespace platform::docdb::internal {

namespace {

constexpr std::string_view kHeader = "tavrine store repair note 2";
constexpr size_t kLargestNote = 1 << 20;

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A folder of the store's own repairs: "<store><tail>", or the same with
// "-<number>" after it, as a repair names them where the name is taken.
bool isOwnFolder(std::string_view name, const std::string& store, std::string_view tail) {
  if (!name.starts_with(store) || !name.substr(store.size()).starts_with(tail)) return false;
  const std::string_view rest = name.substr(store.size() + tail.size());
  if (rest.empty()) return true;
  return rest.size() > 1 && rest[0] == '-' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<store>-damaged-<date>-<time>[-n]": a copy a repair kept.
bool isKeptCopy(std::string_view name, const std::string& store) {
  const std::string head = store + "-damaged-";
  if (!name.starts_with(head) || name.size() == head.size()) return false;
  return std::all_of(name.begin() + long(head.size()), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

bool isFolder(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 'n') out += '\n';
    else if (text[i] == 'r') out += '\r';
    else return std::nullopt;
  }
  return out;
}

std::string hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::optional<size_t> number(std::string_view text) {
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return size_t(std::stoull(std::string(text)));
}

std::string encode(const std::string& store, const RepairMark& mark) {
  const RepairOutcome& o = mark.outcome;
  std::string text = std::string(kHeader) + "\n";
  text += "store " + store + "\n";
  text += "replaced " + mark.replaced + "\n";
  text += "incoming " + mark.incoming + "\n";
  text += "scratch " + mark.scratch + "\n";
  text += "kept " + mark.kept + "\n";
  text += std::string("way ") + (mark.way == RepairWay::fetchAgain ? "fetch-again" : "salvage") + "\n";
  text += "records " + std::to_string(o.records) + "\n";
  text += "before " + std::to_string(o.recordsBefore) + "\n";
  text += std::string("whole ") + (o.countedWhole ? "1" : "0") + "\n";
  text += "pending " + std::to_string(o.pendingWrites) + "\n";
  for (const auto& lost : o.lost) text += "lost " + escaped(lost) + "\n";
  for (const auto& older : o.mayBeOlder) text += "older " + escaped(older) + "\n";
  return text + "end " + hex8(crc32c(text)) + "\n";
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The note of before its end line and checksum: three lines, no outcome.
// Read where it is whole and names only the store's own folders.
std::optional<RepairMark> decodeFirstFormat(std::string_view text, const std::string& store) {
  const auto lines = linesOf(text);
  if (lines.size() != 3) return std::nullopt;
  RepairMark mark;
  const std::pair<const char*, std::string*> fields[] = {
      {"replaced ", &mark.replaced}, {"incoming ", &mark.incoming}, {"scratch ", &mark.scratch}};
  for (size_t i = 0; i < 3; ++i) {
    if (!lines[i].starts_with(fields[i].first)) return std::nullopt;
    *fields[i].second = std::string(lines[i].substr(std::strlen(fields[i].first)));
  }
  auto work = [&](const std::string& name) {
    return isOwnFolder(name, store, ".repairing") || isOwnFolder(name, store, ".fresh");
  };
  if (!isOwnFolder(mark.replaced, store, ".replaced") || !work(mark.incoming)) return std::nullopt;
  if (!mark.scratch.empty() && (!work(mark.scratch) || mark.scratch == mark.incoming)) return std::nullopt;
  mark.outcomeNoted = false;
  return mark;
}

std::optional<RepairMark> decode(std::string_view text, const std::string& store, std::string* why) {
  if (text.empty() || text.back() != '\n') {
    *why = text.empty() ? "it is empty" : "it is cut short";
    return std::nullopt;
  }
  if (!text.starts_with(std::string(kHeader) + "\n")) {
    if (auto first = decodeFirstFormat(text, store)) return first;
    *why = "it is damaged or names other folders than the store's own";
    return std::nullopt;
  }
  const size_t endAt = text.rfind("\nend ", text.size() - 2);
  if (endAt == std::string_view::npos || text.substr(endAt + 5) != hex8(crc32c(text.substr(0, endAt + 1))) + "\n") {
    *why = "it is cut short or damaged (its checksum does not match)";
    return std::nullopt;
  }
  RepairMark mark;
  RepairOutcome& o = mark.outcome;
  std::string named, way;
  bool counts = true;
  for (std::string_view line : linesOf(text.substr(0, endAt + 1))) {
    const size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space), value = space == line.npos ? "" : line.substr(space + 1);
    if (key == "store") named = value;
    else if (key == "replaced") mark.replaced = value;
    else if (key == "incoming") mark.incoming = value;
    else if (key == "scratch") mark.scratch = value;
    else if (key == "kept") mark.kept = value;
    else if (key == "way") way = value;
    else if (key == "whole") o.countedWhole = value == "1";
    else if (key == "records" || key == "before" || key == "pending") {
      const auto n = number(value);
      counts = counts && n.has_value();
      (key == "records" ? o.records : key == "before" ? o.recordsBefore : o.pendingWrites) = n.value_or(0);
    } else if (key == "lost" || key == "older") {
      auto said = unescaped(value);
      counts = counts && said.has_value();
      (key == "lost" ? o.lost : o.mayBeOlder).push_back(said.value_or(""));
    }
  }
  const bool names = named == store && isOwnFolder(mark.replaced, store, ".replaced") &&
                     isOwnFolder(mark.incoming, store, ".repairing") &&
                     (mark.scratch.empty() || (isOwnFolder(mark.scratch, store, ".repairing") && mark.scratch != mark.incoming)) &&
                     (mark.kept.empty() || isKeptCopy(mark.kept, store));
  if (!names || !counts || (way != "salvage" && way != "fetch-again")) {
    *why = named != store ? "it is the note of another store" : "it names other folders than the store's own";
    return std::nullopt;
  }
  mark.way = way == "fetch-again" ? RepairWay::fetchAgain : RepairWay::salvage;
  return mark;
}

enum class Note { none, read, unreadable };

// The note, read without following a link or waiting on a pipe: none when
// nothing is there, unreadable (with why, and whether it is a plain file of
// ours, which may go) when it cannot be taken at its word.
Note readNote(const std::filesystem::path& path, const std::string& store, RepairMark* mark,
              std::string* why, bool* plainFile) {
  *plainFile = false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Note::none;
    *why = std::string("it cannot be looked at: ") + std::strerror(errno);
    return Note::unreadable;
  }
  if (S_ISLNK(st.st_mode)) {
    *why = "it is a symbolic link, which Tavrine does not follow";
    return Note::unreadable;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    *why = fd < 0 && !S_ISFIFO(st.st_mode) ? std::string("it cannot be opened: ") + std::strerror(error)
                                           : "it is no plain file of this user's own";
    return Note::unreadable;
  }
  *plainFile = true;
  std::string text;
  char buffer[8192];
  ssize_t n = 0;
  while (text.size() <= kLargestNote && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, size_t(n));
  }
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  if (error) {
    *why = std::string("it cannot be read: ") + std::strerror(error);
    return Note::unreadable;
  }
  if (text.size() > kLargestNote) {
    *why = "it is far larger than a note of a repair";
    return Note::unreadable;
  }
  auto decoded = decode(text, store, why);
  if (!decoded) return Note::unreadable;
  *mark = std::move(*decoded);
  return Note::read;
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// A folder's files by their path in it, each with its size: none where it
// holds anything but plain files and folders (a copy holds no link), or
// cannot be read. The store's lock and leveldb's own log (an open rewrites
// it) are left out.
std::optional<std::map<std::filesystem::path, uintmax_t>> filesOf(const std::filesystem::path& folder) {
  std::map<std::filesystem::path, uintmax_t> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != decltype(it)(); it.increment(ec)) {
    const auto relative = it->path().lexically_relative(folder);
    const std::string name = relative.string();
    if (name == "LOCK" || name == "LOG" || name == "LOG.old") continue;
    const auto status = it->symlink_status(ec);
    if (ec) return std::nullopt;
    if (std::filesystem::is_directory(status)) continue;
    if (!std::filesystem::is_regular_file(status)) return std::nullopt;
    files[relative] = it->file_size(ec);
    if (ec) return std::nullopt;
  }
  if (ec) return std::nullopt;
  return files;
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  const int fa = ::open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
  while (same) {
    const ssize_t n = ::read(fa, bufferA.data(), bufferA.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && ::read(fb, bufferB.data(), 1) == 0;
      break;
    }
    for (ssize_t got = 0; same && got < n;) {
      const ssize_t m = ::read(fb, bufferB.data() + got, size_t(n - got));
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) same = false;
      else got += m;
    }
    same = same && std::memcmp(bufferA.data(), bufferB.data(), size_t(n)) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// Whether `copy` holds the files of `folder` (`files`, as filesOf lists
// them, where known already), byte for byte, and no other.
bool holdsTheSameFiles(const std::filesystem::path& folder, const std::filesystem::path& copy,
                       const std::map<std::filesystem::path, uintmax_t>* files = nullptr) {
  std::optional<std::map<std::filesystem::path, uintmax_t>> listed;
  if (!files) {
    listed = filesOf(folder);
    if (!listed) return false;
    files = &*listed;
  }
  if (filesOf(copy) != *files) return false;
  return std::all_of(files->begin(), files->end(),
                     [&](const auto& file) { return sameBytes(folder / file.first, copy / file.first); });
}

// The copies repairs kept beside the store, oldest first (their names hold the time).
std::vector<std::filesystem::path> keptCopiesBeside(const std::filesystem::path& store) {
  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  const std::string name = store.filename().string();
  for (auto& entry : std::filesystem::directory_iterator(store.parent_path(), ec))
    if (isKeptCopy(entry.path().filename().string(), name) && isFolder(entry.path())) copies.push_back(entry.path());
  // "<date>-<time>", then its "-<n>" as a number: "-10" comes after "-9".
  auto order = [&](const std::filesystem::path& copy) {
    const std::string stamp = copy.filename().string().substr(name.size() + std::strlen("-damaged-"));
    const size_t dash = stamp.find('-', stamp.find('-') + 1);
    const auto n = dash == std::string::npos ? std::optional<size_t>(1) : number(stamp.substr(dash + 1));
    return std::tuple(stamp.substr(0, dash), n.value_or(0), stamp);
  };
  std::sort(copies.begin(), copies.end(), [&](const auto& a, const auto& b) { return order(a) < order(b); });
  return copies;
}

// The folder a repair moved aside kept under the name of a kept copy
// ("<store>-damaged-<date>-<time>") where nothing says that a copy of it is
// kept already: never removed on a guess, only where a copy beside the
// store holds the very same files. The copy it is kept as; empty when it
// could not be moved.
std::filesystem::path keepAside(const std::filesystem::path& store, const std::filesystem::path& replaced) {
  std::error_code ec;
  if (const auto same = keptCopyOf(store, replaced); !same.empty()) {
    std::filesystem::remove_all(replaced, ec);
    if (!ec) {
      std::cerr << "docdb: the document store as it was before a repair is kept at " << same.string() << "\n";
      return same;
    }
  }
  const auto at = keptCopyPath(store);
  std::filesystem::rename(replaced, at, ec);
  if (ec) return {};
  std::cerr << "docdb: the document store as it was before a repair is kept at " << at.string() << "\n";
  return at;
}

// A repair its note names, finished (added to `finished`) or undone as the
// folders there say. False, with nothing changed, where they do not fit the note.
bool finishAsNoted(const std::filesystem::path& store, const RepairMark& mark, std::vector<FinishedRepair>& finished) {
  std::error_code ec;
  const auto parent = store.parent_path();
  const auto replaced = parent / mark.replaced, incoming = parent / mark.incoming;
  const bool storeThere = isFolder(store), incomingThere = isFolder(incoming), replacedThere = isFolder(replaced);
  bool moved = false;
  if (!storeThere) {
    if (!incomingThere && !replacedThere) return false;
    // Moved aside: the repaired store, whole and synced before the note was
    // made, takes its place (or, gone, the store as it was is put back).
    std::filesystem::rename(incomingThere ? incoming : replaced, store, ec);
    if (ec)
      throw DocdbError(ErrorCode::Internal, "cannot finish the repair of " + store.string() + " that was cut short: " +
                                                ec.message());
    syncFolder(parent);
    moved = incomingThere;
  } else if (incomingThere) {
    if (replacedThere) return false;
    // Not moved yet: the repaired copy goes, and the store is repaired again.
    std::filesystem::remove_all(incoming, ec);
  } else {
    moved = true;  // both moves made
  }
  FinishedRepair told{store, mark.way, mark.outcomeNoted, mark.outcomeNoted ? mark.outcome : RepairOutcome{}, {}};
  const auto noted = mark.kept.empty() ? std::filesystem::path() : parent / mark.kept;
  bool keptAsNoted = !noted.empty();
  if (moved && isFolder(replaced)) {
    // The store as it was goes only where the copy the repair kept still
    // holds its very files: one changed or emptied since would be its only
    // trace otherwise.
    keptAsNoted = keptAsNoted && isFolder(noted) && holdsTheSameFiles(replaced, noted);
    if (keptAsNoted) {
      std::filesystem::remove_all(replaced, ec);
    } else {
      told.outcome.keptCopy = keepAside(store, replaced);
      if (!noted.empty() && told.outcome.keptCopy != noted) {
        told.keptCopyChanged = noted;
        std::cerr << "docdb: the copy a repair kept at " << noted.string()
                  << " no longer holds the store as it was, which is kept as a copy of its own\n";
      }
    }
  }
  if (told.outcome.keptCopy.empty() && keptAsNoted) told.outcome.keptCopy = noted;
  tellCopiesBeside(store, told.outcome);
  if (!mark.scratch.empty()) std::filesystem::remove_all(parent / mark.scratch, ec);
  std::filesystem::remove(repairMarkPath(store), ec);
  syncFolder(parent);
  std::cerr << "docdb: a repair of the document store at " << store.string() << " that was cut short was "
            << (moved ? "finished" : "undone") << "\n";
  if (moved) finished.push_back(std::move(told));
  return true;
}

// A copy beside the store under a dated name: "<store><tail><date>-<time>",
// then "-2", "-3" ... where that is taken.
std::filesystem::path datedBeside(const std::filesystem::path& store, const std::string& tail) {
  std::error_code ec;
  const std::string base = DocumentStore::besideStore(store, tail + utcStamp()).string();
  std::filesystem::path at = base;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(at, ec)); ++n) at = base + "-" + std::to_string(n);
  return at;
}

// What a folder beside the store proves of itself, read from its files
// alone (none is opened, so none changes).
struct Candidate {
  std::filesystem::path folder;
  bool movedAside = false;  // the store itself, a repair moved it aside; else a copy a repair was making
  bool whole = false;       // its CURRENT file names an index that is there, and every file reads whole
  uint64_t newest = 0;      // its highest file number: a store's files are numbered on as it is written
  size_t records = 0;
};

bool namesItsIndex(const std::filesystem::path& folder) {
  const auto current = folder / "CURRENT";
  struct stat st {};
  if (::lstat(current.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 256) return false;
  const int fd = ::open(current.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char text[257];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 1 || text[n - 1] != '\n') return false;
  const std::string manifest(text, size_t(n - 1));
  if (!manifest.starts_with("MANIFEST-") || manifest.find('/') != std::string::npos) return false;
  return ::lstat((folder / manifest).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

Candidate weigh(const std::filesystem::path& folder, bool movedAside) {
  Candidate c{folder, movedAside};
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("MANIFEST-")) name = name.substr(9);
    const std::string digits = name.substr(0, name.find('.'));
    if (const auto n = number(digits)) c.newest = std::max<uint64_t>(c.newest, *n);
  }
  try {
    const auto census = DocumentStore::census(folder);
    c.records = census.records;
    c.whole = census.whole && namesItsIndex(folder);
  } catch (const std::exception&) {
    c.whole = false;
  }
  return c;
}

// With no store and no single folder that is plainly it, the most complete
// one takes its place: the newest by its files, then the one holding most,
// then one that reads whole (an older store that reads whole would set the
// newer changes aside). A repair's work folder is a copy that may be
// partial, never taken over a store it moved aside. Every other folder is
// kept under a dated name. The words of what was found and done; nothing is
// deleted. Throws DocdbError(DataLoss) where a folder cannot be moved.
std::string putMostCompleteInPlace(const std::filesystem::path& store, const std::vector<std::filesystem::path>& aside,
                                   const std::vector<std::filesystem::path>& work, const std::string& noteSaid) {
  std::vector<Candidate> candidates;
  for (const auto& p : aside) candidates.push_back(weigh(p, true));
  for (const auto& p : work) candidates.push_back(weigh(p, false));
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.movedAside, a.newest, a.records, a.whole, a.folder) >
           std::tie(b.movedAside, b.newest, b.records, b.whole, b.folder);
  });
  auto described = [](const Candidate& c) {
    return c.folder.filename().string() +
           (c.movedAside ? " (the store, moved aside by a repair)" : " (a copy a repair was making)");
  };
  std::string said = "the document store at " + store.string() + " is missing, and repairs cut short left folders of it "
                     "beside it, in " + store.parent_path().string() + ": ";
  for (size_t i = 0; i < candidates.size(); ++i) said += (i ? ", " : "") + described(candidates[i]);
  if (!noteSaid.empty()) said += "; " + noteSaid;
  // The copies earlier repairs kept are named too: the user may want one.
  std::vector<std::string> copies;
  for (const auto& copy : keptCopiesBeside(store)) copies.push_back(copy.filename().string());
  std::error_code ec;
  const auto cannotMove = [&](const std::filesystem::path& folder, const char* what) {
    return DocdbError(ErrorCode::DataLoss, said + ": nothing was deleted, but " + folder.string() + what + ec.message() +
                                               "); move the folder to keep to " + store.string() +
                                               " and start Tavrine again");
  };
  // The others first, so that a failed move leaves no store in place beside them.
  std::string others;
  for (size_t i = 1; i < candidates.size(); ++i) {
    const auto& c = candidates[i];
    const auto at = datedBeside(store, c.movedAside ? "-damaged-" : "-unfinished-");
    std::filesystem::rename(c.folder, at, ec);
    if (ec) throw cannotMove(c.folder, " could not be moved aside (");
    others += (others.empty() ? "" : ", ") + c.folder.filename().string() + " as " + at.filename().string();
  }
  const Candidate& chosen = candidates.front();
  std::filesystem::rename(chosen.folder, store, ec);
  if (ec) throw cannotMove(chosen.folder, " could not be put in its place (");
  syncFolder(store.parent_path());
  const bool several = std::count_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                        return c.movedAside == chosen.movedAside;
                      }) > 1;
  std::string why = chosen.movedAside ? (several ? "the newest of the stores moved aside" : "the store moved aside")
                                      : (several ? "the newest of the copies" : "the only copy");
  if (!chosen.movedAside) why += " (no store moved aside is there; a copy may lack the latest changes)";
  said += ". The repair starts from " + chosen.folder.filename().string() + ", put in the store's place as " + why +
          ", which " + (chosen.whole ? "reads whole" : "does not read whole");
  if (!others.empty()) said += "; the others are kept under new names: " + others;
  if (!copies.empty()) {
    said += "; copies kept by earlier repairs: ";
    for (size_t i = 0; i < copies.size(); ++i) said += (i ? ", " : "") + copies[i];
  }
  said += ". Nothing was deleted";
  std::cerr << "docdb: " << said << "\n";
  return said;
}

}  // namespace

std::filesystem::path repairMarkPath(const std::filesystem::path& folder) {
  return DocumentStore::besideStore(folder, ".repair");
}

std::filesystem::path keptCopyPath(const std::filesystem::path& folder) {
  return datedBeside(folder, "-damaged-");
}

std::filesystem::path keptCopyOf(const std::filesystem::path& store, const std::filesystem::path& folder) {
  const auto files = filesOf(folder);
  if (!files) return {};
  for (const auto& copy : keptCopiesBeside(DocumentStore::besideStore(store, "")))
    if (holdsTheSameFiles(folder, copy, &*files)) return copy;
  return {};
}

void tellCopiesBeside(const std::filesystem::path& store, RepairOutcome& outcome) {
  outcome.otherCopies.clear();
  for (const auto& copy : keptCopiesBeside(DocumentStore::besideStore(store, ""))) {
    uintmax_t bytes = 0;
    std::error_code ec, unread;
    for (auto it = std::filesystem::recursive_directory_iterator(copy, ec); !ec && it != decltype(it)(); it.increment(ec)) {
      if (!std::filesystem::is_regular_file(it->symlink_status(unread))) continue;
      const uintmax_t size = it->file_size(unread);
      if (!unread) bytes += size;
    }
    if (copy == outcome.keptCopy) outcome.keptCopyBytes = bytes;
    else outcome.otherCopies.push_back({copy, bytes});
  }
}

void writeRepairMark(const std::filesystem::path& folder, const RepairMark& mark,
                                    void (*reached)(const char* step)) {
  const auto path = repairMarkPath(folder), written = DocumentStore::besideStore(folder, ".repair.new");
  const std::string text = encode(DocumentStore::besideStore(folder, "").filename().string(), mark);
  const int fd = platform::fs::openPrivateFile(written, O_WRONLY | O_CREAT | O_TRUNC);
  int error = fd < 0 ? errno : 0;
  // The file at fault: the one written beside the note until it is renamed into place.
  std::filesystem::path atFault = written;
  if (fd >= 0) {
    for (size_t done = 0; !error && done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error = n < 0 ? errno : ENOSPC;
      else done += size_t(n);
    }
    if (!error && reached) reached("note written");
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
  }
  if (!error && ::rename(written.c_str(), path.c_str()) != 0) {
    error = errno;
    atFault = path;
  }
  if (error) {
    // Only a file this repair made goes: a link or another's file in its place is left as it is.
    if (fd >= 0) ::unlink(written.c_str());
    const bool full = error == ENOSPC || error == EDQUOT;
    throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     std::string(full ? "the disk is full: " : "") + "cannot note the repair of " + folder.string() +
                         ": " + platform::fs::whyNotOpened(atFault, error));
  }
  if (reached) reached("note in place");
  syncFolder(path.parent_path());
}

std::vector<FinishedRepair> finishCutRepair(const std::filesystem::path& folder, const std::string& kind) {
  std::error_code ec;
  std::vector<FinishedRepair> finished;
  const auto store = DocumentStore::besideStore(folder, "");
  const auto parent = store.parent_path();
  const std::string name = store.filename().string();
  const auto notePath = repairMarkPath(folder);
  // A note a crash left before it was in place was never acted on.
  {
    struct stat st {};
    const auto written = DocumentStore::besideStore(folder, ".repair.new");
    if (::lstat(written.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(written.c_str());
  }
  RepairMark mark;
  std::string why;
  bool plainFile = false;
  const Note note = readNote(notePath, name, &mark, &why, &plainFile);
  if (note == Note::read && finishAsNoted(store, mark, finished)) return finished;
  if (note == Note::read) why = "the folders it names are not there as it says";
  // No note to go by: what lies beside the store decides.
  std::vector<std::filesystem::path> aside, work;
  for (auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    const std::string other = entry.path().filename().string();
    if (!isFolder(entry.path())) continue;
    if (isOwnFolder(other, name, ".replaced")) aside.push_back(entry.path());
    else if (isOwnFolder(other, name, ".repairing") || isOwnFolder(other, name, ".fresh")) work.push_back(entry.path());
  }
  std::sort(aside.begin(), aside.end());
  if (note == Note::none && aside.empty() && work.empty()) return finished;
  const std::string noteSaid =
      note == Note::none ? std::string() : "the note of a repair (" + notePath.string() + ") was not acted on: " + why;
  if (!noteSaid.empty()) std::cerr << "docdb: " << noteSaid << "\n";
  const bool storeThere = isFolder(store);
  if (!storeThere && aside.size() == 1) {
    // Moved aside by a repair that was cut short: the store as it was is
    // put back, and repaired again.
    std::filesystem::rename(aside.front(), store, ec);
    if (!ec) {
      syncFolder(parent);
      std::cerr << "docdb: the document store at " << store.string() << " was put back from "
                << aside.front().string() << ", where a repair cut short had left it\n";
      aside.clear();
    }
  }
  if (isFolder(store)) {
    // A store in place: a repair's work folders are copies made from it or
    // from the copy kept before; what it moved aside is kept.
    for (const auto& p : work) std::filesystem::remove_all(p, ec);
    for (const auto& p : aside) {
      const auto kept = keepAside(store, p);
      if (note != Note::none && !kept.empty()) {
        RepairOutcome outcome;
        outcome.keptCopy = kept;
        tellCopiesBeside(store, outcome);
        finished.push_back({store, RepairWay::salvage, false, outcome, {}});
      }
    }
    if (plainFile) std::filesystem::remove(notePath, ec);
    syncFolder(parent);
    return finished;
  }
  if (aside.empty() && work.empty()) {
    // Nothing the note could name is there: the store starts afresh.
    if (plainFile) std::filesystem::remove(notePath, ec);
    return finished;
  }
  // No store, and no one folder that is plainly it: the most complete is
  // put in its place and offered the repair, the others kept as they are.
  const std::string found = putMostCompleteInPlace(store, aside, work, noteSaid);
  if (plainFile) std::filesystem::remove(notePath, ec);
  syncFolder(parent);
  throw DamagedStoreError({store, kind, ""}, found);
}

}  // namespace platform::docdb::internal
