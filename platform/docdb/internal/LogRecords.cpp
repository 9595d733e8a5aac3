#include "platform/docdb/internal/LogRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/fs/Folders.h"

namespace platform::docdb::internal {

// Named, not anonymous: unity builds join this file with others that have
// readers of their own.
namespace logformat {

constexpr uint64_t kBlock = 32768;
constexpr uint64_t kHeader = 7;  // checksum (4), length (2), type (1)
enum : uint8_t { kZeroType = 0, kFull = 1, kFirst = 2, kMiddle = 3, kLast = 4 };
// The smallest record that holds a change: a header, the batch's sequence
// number and count (12), and a put of an empty key and value (3).
constexpr uint64_t kSmallestChange = kHeader + 12 + 3;
// Pages a power cut may leave unwritten, as zeros, past what was synced.
constexpr uint64_t kPage = 4096;

uint32_t fixed32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

uint64_t fixed64(std::string_view b, size_t at) {
  return uint64_t(fixed32(b, at)) | uint64_t(fixed32(b, at + 4)) << 32;
}

bool varint32(std::string_view b, size_t& at, uint32_t* out) {
  uint32_t v = 0;
  for (int shift = 0; shift <= 28 && at < b.size(); shift += 7) {
    const uint8_t byte = uint8_t(b[at++]);
    v |= uint32_t(byte & 0x7f) << shift;
    if (!(byte & 0x80)) {
      *out = v;
      return true;
    }
  }
  return false;
}

// A write batch as leveldb logs it: sequence number, count, then each put
// (1, key, value) or delete (0, key); false when it does not read so.
bool readBatch(std::string_view b, uint64_t* sequence, uint32_t* count) {
  if (b.size() < 12) return false;
  *sequence = fixed64(b, 0);
  *count = fixed32(b, 8);
  size_t at = 12;
  uint32_t found = 0;
  while (at < b.size()) {
    const uint8_t tag = uint8_t(b[at++]);
    if (tag != 0 && tag != 1) return false;
    for (int part = 0; part < (tag == 1 ? 2 : 1); ++part) {
      uint32_t n = 0;
      if (!varint32(b, at, &n) || n > b.size() - at) return false;
      at += n;
    }
    ++found;
  }
  return found == *count;
}

// Whether the fragment at `pos` of `b`, whose length runs past the end of
// `b`, is whole before that end: its checksum matches its type and the bytes
// up to some point before the end. A tail a crash cut short never does; a
// whole record whose length was damaged does, and holds a saved change.
bool wholeBeforeTheEnd(std::string_view b, uint64_t pos) {
  if (pos + kHeader > b.size()) return false;
  const uint64_t length = uint64_t(uint8_t(b[pos + 4])) | uint64_t(uint8_t(b[pos + 5])) << 8;
  if (pos + kHeader + length <= b.size()) return false;
  const uint32_t rotated = fixed32(b, pos) - 0xa282ead8u;
  const uint32_t stored = (rotated >> 17) | (rotated << 15);
  // CRC-32C byte by byte, to test each length at once.
  uint32_t crc = ~0u;
  auto add = [&](uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1u)));
  };
  add(uint8_t(b[pos + 6]));
  for (uint64_t at = pos + kHeader;; ++at) {
    if (~crc == stored) return true;
    if (at >= b.size()) return false;
    add(uint8_t(b[at]));
  }
}

struct Item {
  bool damaged = false;
  uint64_t offset = 0, end = 0;
  std::string what;     // damaged
  std::string payload;  // whole: the logical record
  uint64_t sequence = 0;
  uint32_t count = 0;
};

enum class At { whole, end, bad, zero };

class Reader {
 public:
  // `mustReach`: the bytes a sync covered, every record of which is read or
  // reported damaged, never taken for a tail a crash cut short.
  Reader(std::string bytes, bool batches, uint64_t mustReach = 0)
      : b_(std::move(bytes)), batches_(batches), mustReach_(mustReach) {}

  std::vector<Item> read() {
    std::vector<Item> items;
    uint64_t pos = 0;
    while (pos < b_.size()) {
      const uint64_t left = kBlock - pos % kBlock;
      if (left < kHeader) {  // the block's trailer
        pos += left;
        continue;
      }
      Item item;
      std::string why;
      uint64_t end = 0;
      At at = logicalAt(pos, &item, &end, &why);
      if (at == At::end && pos < mustReach_) {
        // leveldb would read this as the writer's end, and drop it and every
        // record after it without a word; its sync said they were there.
        at = At::bad;
        why = b_.size() < mustReach_ ? "the log ends before what its last sync covered"
                                     : "a record runs past the end of the log, inside what its last sync covered";
      }
      if (at == At::end && wholeBeforeTheEnd(b_, pos)) {
        at = At::bad;
        why = "a record's length runs past the end of the log, though the record is whole before it";
      }
      if (at == At::end) break;  // a tail cut short: leveldb reads to here, and so do we
      if (at == At::zero && pos < mustReach_) {
        at = At::bad;
        why = "a record's header is zeros";
      }
      if (at == At::zero) {
        // Zeros to the block's end: room the writer had not filled.
        const uint64_t blockEnd = std::min<uint64_t>(pos + left, b_.size());
        if (std::all_of(b_.begin() + long(pos), b_.begin() + long(blockEnd), [](char c) { return c == 0; })) {
          pos = blockEnd;
          continue;
        }
        why = "a record's header is zeros";
      }
      if (at == At::whole) {
        item.offset = pos;
        item.end = end;
        items.push_back(std::move(item));
        pos = end;
        continue;
      }
      Item damage;
      damage.damaged = true;
      damage.offset = pos;
      damage.what = why;
      const std::optional<uint64_t> next = nextStart(pos + 1);
      damage.end = next.value_or(b_.size());
      items.push_back(std::move(damage));
      if (!next) break;
      pos = *next;
    }
    return items;
  }

  const std::string& bytes() const { return b_; }

 private:
  // The fragment at `pos`: its type, bytes and the position after it.
  At physicalAt(uint64_t pos, uint8_t* type, std::string_view* fragment, uint64_t* next, std::string* why) const {
    const uint64_t size = b_.size();
    if (pos + kHeader > size) return At::end;
    const uint64_t length = uint64_t(uint8_t(b_[pos + 4])) | uint64_t(uint8_t(b_[pos + 5])) << 8;
    *type = uint8_t(b_[pos + 6]);
    const uint64_t room = std::min(kBlock - pos % kBlock, size - pos);
    if (kHeader + length > room) {
      // leveldb reads a last block cut short as the writer's end.
      const uint64_t blockStart = pos - pos % kBlock;
      if (size - blockStart < kBlock && pos + kHeader + length > size) return At::end;
      *why = "a record's length runs past its block";
      return At::bad;
    }
    if (*type == kZeroType && length == 0) return At::zero;
    const std::string_view typeAndData(b_.data() + pos + 6, 1 + length);
    const uint32_t rotated = fixed32(b_, pos) - 0xa282ead8u;
    if (crc32c(typeAndData) != ((rotated >> 17) | (rotated << 15))) {
      *why = "a checksum does not match";
      return At::bad;
    }
    if (*type > kLast) {
      *why = "a record of an unknown type";
      return At::bad;
    }
    *fragment = typeAndData.substr(1);
    *next = pos + kHeader + length;
    return At::whole;
  }

  At logicalAt(uint64_t pos, Item* item, uint64_t* end, std::string* why) const {
    bool inRecord = false;
    std::string whole;
    for (uint64_t p = pos;;) {
      const uint64_t left = kBlock - p % kBlock;
      if (left < kHeader) {
        p += left;
        if (p >= b_.size()) return At::end;
        continue;
      }
      uint8_t type = 0;
      std::string_view fragment;
      uint64_t next = 0;
      const At at = physicalAt(p, &type, &fragment, &next, why);
      if (at == At::end) return At::end;
      if (at == At::zero && !inRecord) return At::zero;
      if (at == At::zero) *why = "a record breaks off in its middle";
      if (at != At::whole) return At::bad;
      if ((type == kFull || type == kFirst) == inRecord) {
        *why = inRecord ? "a record breaks off in its middle" : "a record's start is missing";
        return At::bad;
      }
      whole.append(fragment);
      p = next;
      if (type == kFirst || type == kMiddle) {
        inRecord = true;
        continue;
      }
      if (batches_ && !readBatch(whole, &item->sequence, &item->count)) {
        *why = "a record does not read as a batch of changes";
        return At::bad;
      }
      item->payload = std::move(whole);
      *end = p;
      return At::whole;
    }
  }

  // Where the next whole record after damage begins, if one does.
  std::optional<uint64_t> nextStart(uint64_t from) const {
    for (uint64_t q = from; q + kHeader <= b_.size(); ++q) {
      if (kBlock - q % kBlock < kHeader) continue;
      const uint8_t type = uint8_t(b_[q + 6]);
      if (type != kFull && type != kFirst) continue;
      Item item;
      uint64_t end = 0;
      std::string why;
      if (logicalAt(q, &item, &end, &why) == At::whole) return q;
    }
    return std::nullopt;
  }

  std::string b_;
  bool batches_;
  uint64_t mustReach_;
};

std::optional<std::string> readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The folder's logs by number, oldest first.
std::vector<std::string> logsOf(const std::filesystem::path& folder) {
  std::vector<std::pair<uint64_t, std::string>> logs;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".log") != 0) continue;
    const std::string digits = name.substr(0, name.size() - 4);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    logs.emplace_back(std::stoull(digits), name);
  }
  std::sort(logs.begin(), logs.end());
  std::vector<std::string> names;
  for (auto& [number, name] : logs) names.push_back(name);
  return names;
}

[[noreturn]] void cannot(const std::string& what, const std::filesystem::path& file, int error) {
  const bool full = error == ENOSPC || error == EDQUOT;
  throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                   (full ? "the disk is full: cannot " : "cannot ") + what + " " + file.string() + ": " +
                       std::strerror(error));
}

uint64_t numberOfLog(const std::string& name) {
  const std::string digits = name.substr(0, name.size() - 4);
  return digits.empty() ? 0 : std::stoull(digits);
}

}  // namespace logformat

std::string logFileName(uint64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits + ".log";
}

SyncedMark readSyncedMark(const std::filesystem::path& folder) {
  // Two fixed-width numbers; anything else (a mark cut short) is none.
  const int fd = platform::fs::openPrivateFile(folder / kSyncedMarkFile, O_RDONLY);
  if (fd < 0) return {};
  char text[64] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  SyncedMark mark;
  unsigned long long log = 0, bytes = 0;
  if (n == ssize_t(kSyncedMarkBytes) && text[n - 1] == '\n' && std::sscanf(text, "%20llu %20llu", &log, &bytes) == 2) {
    mark.log = log;
    mark.bytes = bytes;
  }
  return mark;
}

bool syncedRecordsReadWhole(const std::filesystem::path& folder) {
  using namespace logformat;
  const SyncedMark mark = readSyncedMark(folder);
  if (mark.log == 0) return true;
  const std::filesystem::path path = folder / logFileName(mark.log);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Gone into a table (a newer log took over), or missing.
    const auto logs = logsOf(folder);
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return numberOfLog(l) > mark.log; });
  }
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  const uint64_t size = sized ? uint64_t(st.st_size) : 0;
  if (!sized || size < mark.bytes) {
    ::close(fd);
    return !sized;
  }
  // leveldb drops without a word only in the last block: a record whose
  // length runs past the file's end, or a header of zeros.
  const uint64_t last = size == 0 ? 0 : (size - 1) / kBlock * kBlock;
  if (last >= mark.bytes) {
    ::close(fd);
    return true;
  }
  std::string block(size - last, '\0');
  const ssize_t n = ::pread(fd, block.data(), block.size(), off_t(last));
  ::close(fd);
  if (n != ssize_t(block.size())) return true;  // a read error is leveldb's to report
  for (uint64_t p = 0; last + p < mark.bytes;) {
    if (kBlock - p < kHeader) break;  // the block's trailer: the mark lies in no record
    if (p + kHeader > block.size()) return false;
    const uint64_t length = uint64_t(uint8_t(block[p + 4])) | uint64_t(uint8_t(block[p + 5])) << 8;
    if (p + kHeader + length > block.size()) return false;
    if (uint8_t(block[p + 6]) == kZeroType && length == 0) return false;
    p += kHeader + length;
  }
  return true;
}

bool newestLogEndsAsWritten(const std::filesystem::path& folder) {
  using namespace logformat;
  const auto logs = logsOf(folder);
  if (logs.empty()) return true;
  const auto newest = *std::max_element(logs.begin(), logs.end(), [](const std::string& a, const std::string& b) {
    return numberOfLog(a) < numberOfLog(b);
  });
  const int fd = ::open((folder / newest).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
  const uint64_t last = size == 0 ? 0 : (size - 1) / kBlock * kBlock;
  std::string block(size - last, '\0');
  const ssize_t n = block.empty() ? 0 : ::pread(fd, block.data(), block.size(), off_t(last));
  ::close(fd);
  if (n != ssize_t(block.size())) return true;  // a read error is leveldb's to report
  for (uint64_t p = 0; p + kHeader <= block.size() && kBlock - p >= kHeader;) {
    const uint64_t length = uint64_t(uint8_t(block[p + 4])) | uint64_t(uint8_t(block[p + 5])) << 8;
    if (uint8_t(block[p + 6]) == kZeroType && length == 0) return true;
    if (p + kHeader + length > block.size()) return !wholeBeforeTheEnd(block, p);
    p += kHeader + length;
  }
  return true;
}

std::vector<LogDamage> examineLogs(const std::filesystem::path& folder) {
  using namespace logformat;
  struct Read {
    std::string name;
    std::string bytes;
    std::vector<Item> items;
  };
  std::vector<Read> logs;
  const SyncedMark mark = readSyncedMark(folder);
  const std::string marked = mark.log ? logFileName(mark.log) : std::string();
  bool markedFound = false, newerThanMarked = false;
  for (const auto& name : logsOf(folder)) {
    auto bytes = readWhole(folder / name);
    if (!bytes) continue;
    const bool isMarked = name == marked;
    markedFound = markedFound || isMarked;
    newerThanMarked = newerThanMarked || (mark.log && numberOfLog(name) > mark.log);
    Reader reader(std::move(*bytes), true, isMarked ? mark.bytes : 0);
    auto items = reader.read();
    if (isMarked && reader.bytes().size() < mark.bytes && (items.empty() || !items.back().damaged)) {
      Item cut;
      cut.damaged = true;
      cut.offset = reader.bytes().size();
      cut.end = mark.bytes;
      cut.what = "the log ends before what its last sync covered";
      items.push_back(std::move(cut));
    }
    logs.push_back(Read{name, reader.bytes(), std::move(items)});
  }
  if (mark.log && !markedFound && !newerThanMarked) {
    Item gone;
    gone.damaged = true;
    gone.end = mark.bytes;
    gone.what = "the log is missing";
    Read missing{marked, std::string(), {}};
    missing.items.push_back(std::move(gone));
    logs.push_back(std::move(missing));
  }
  // All logs' records in the order leveldb replays them.
  struct Placed {
    size_t log;
    const Item* item;
  };
  std::vector<Placed> all;
  for (size_t l = 0; l < logs.size(); ++l)
    for (const Item& item : logs[l].items) all.push_back({l, &item});
  std::vector<LogDamage> found;
  for (size_t i = 0; i < all.size(); ++i) {
    const Item& item = *all[i].item;
    if (!item.damaged) continue;
    // The sequence number the record before it left for the next, and the
    // one the record after it starts at.
    std::optional<uint64_t> expected, next;
    for (size_t k = i; k-- > 0 && !expected;)
      if (!all[k].item->damaged) expected = all[k].item->sequence + all[k].item->count;
    for (size_t k = i + 1; k < all.size() && !next; ++k)
      if (!all[k].item->damaged) next = all[k].item->sequence;
    const Read& log = logs[all[i].log];
    LogDamage d;
    d.file = log.name;
    d.offset = item.offset;
    d.bytes = item.end - item.offset;
    d.what = item.what;
    if (expected && next) {
      d.changes = *next >= *expected ? int64_t(*next - *expected) : -1;
      d.harmless = d.changes == 0;
    } else if (d.bytes < kSmallestChange) {
      d.changes = 0;
      d.harmless = true;
    } else if (!next && all[i].log + 1 == logs.size() && (log.name != marked || item.offset >= mark.bytes)) {
      // The newest log's last bytes: unwritten by a power cut when they end
      // in zeros from a page on (or are zeros from the record's start).
      const std::string& b = log.bytes;
      uint64_t zeros = b.size();
      while (zeros > item.offset && b[zeros - 1] == 0) --zeros;
      const uint64_t page = (zeros + kPage - 1) / kPage * kPage;
      d.harmless = zeros < b.size() && (zeros == item.offset || page < b.size());
    }
    found.push_back(std::move(d));
  }
  return found;
}

std::vector<LogDamage> examineManifest(const std::filesystem::path& folder) {
  using namespace logformat;
  auto current = readWhole(folder / "CURRENT");
  if (!current) return {};
  std::string name = *current;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.empty() || name.find('/') != std::string::npos) return {};
  auto bytes = readWhole(folder / name);
  if (!bytes) return {};
  std::vector<LogDamage> found;
  for (const Item& item : Reader(std::move(*bytes), false).read())
    if (item.damaged) found.push_back(LogDamage{name, item.offset, item.end - item.offset, item.what, -1, false});
  return found;
}

namespace logformat {

// A record of the index as it reads (none of a damaged one).
struct IndexChange {
  bool damaged = false;
  uint64_t lastSequence = 0, nextFile = 0;
  std::vector<uint64_t> deleted;
  std::vector<IndexedTable> added;
};

// The newest manifest of the folder by its number; empty when there is none.
std::string newestManifest(const std::filesystem::path& folder) {
  std::string newest;
  uint64_t newestNumber = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const std::string digits = file.substr(std::min(file.size(), size_t(9)));
    if (!file.starts_with("MANIFEST-") || digits.empty() || digits.size() > 19 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    const uint64_t number = std::stoull(digits);
    if (newest.empty() || number > newestNumber) {
      newest = file;
      newestNumber = number;
    }
  }
  return newest;
}

// The records of the manifest CURRENT names, in order; none when it cannot be
// read. With `orNewest`, where there is no CURRENT, those of the newest one:
// leveldb writes each new manifest whole before CURRENT names it.
std::vector<IndexChange> indexChanges(const std::filesystem::path& folder, bool orNewest = false) {
  std::error_code ec;
  auto current = readWhole(folder / "CURRENT");
  std::string name;
  if (current) {
    name = *current;
  } else if (orNewest && !std::filesystem::exists(folder / "CURRENT", ec) && !ec) {
    name = newestManifest(folder);
  }
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.empty() || name.find('/') != std::string::npos) return {};
  auto bytes = readWhole(folder / name);
  if (!bytes) return {};
  // Each record is a change of the index: tags, each followed by its fields.
  auto varint64 = [](std::string_view b, size_t& at, uint64_t* out) {
    uint64_t v = 0;
    for (int shift = 0; shift <= 63 && at < b.size(); shift += 7) {
      const uint8_t byte = uint8_t(b[at++]);
      v |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) {
        *out = v;
        return true;
      }
    }
    return false;
  };
  auto slice = [](std::string_view b, size_t& at, std::string* out) {
    uint32_t n = 0;
    if (!varint32(b, at, &n) || n > b.size() - at) return false;
    if (out) out->assign(b.substr(at, n));
    at += n;
    return true;
  };
  std::vector<IndexChange> changes;
  for (const Item& item : Reader(std::move(*bytes), false).read()) {
    IndexChange& c = changes.emplace_back();
    c.damaged = item.damaged;
    if (item.damaged) continue;
    const std::string_view b = item.payload;
    size_t at = 0;
    bool readable = true;
    while (readable && at < b.size()) {
      uint32_t tag = 0, level = 0;
      uint64_t number = 0, size = 0;
      if (!varint32(b, at, &tag)) break;
      switch (tag) {
        case 1: readable = slice(b, at, nullptr); break;  // comparator
        case 2: case 9: readable = varint64(b, at, &number); break;
        case 3: readable = varint64(b, at, &c.nextFile); break;
        case 4: readable = varint64(b, at, &c.lastSequence); break;
        case 5: readable = varint32(b, at, &level) && slice(b, at, nullptr); break;  // compaction pointer
        case 6:  // a file deleted
          readable = varint32(b, at, &level) && varint64(b, at, &number);
          if (readable) c.deleted.push_back(number);
          break;
        case 7: {  // a file added
          IndexedTable t;
          readable = varint32(b, at, &level) && varint64(b, at, &t.number) && varint64(b, at, &size) &&
                     slice(b, at, &t.smallest) && slice(b, at, &t.largest);
          t.bytes = size;
          if (readable) c.added.push_back(std::move(t));
          break;
        }
        default: readable = false;
      }
    }
  }
  return changes;
}

// The table files of the folder, by number.
std::vector<uint64_t> tableFilesOf(const std::filesystem::path& folder) {
  std::vector<uint64_t> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const size_t dot = file.find('.');
    if (dot == 0 || dot > 19 || dot == std::string::npos || (file.substr(dot) != ".ldb" && file.substr(dot) != ".sst") ||
        !std::all_of(file.begin(), file.begin() + long(dot), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    files.push_back(std::stoull(file.substr(0, dot)));
  }
  return files;
}

}  // namespace logformat

std::vector<uint64_t> tablesMadeAfterTheIndex(const std::filesystem::path& folder) {
  // A store whose CURRENT is gone still has its newest index beside the
  // tables: without it, a merge a close cut short would count as damage.
  const auto changes = logformat::indexChanges(folder, true);
  if (changes.empty()) return {};
  uint64_t next = 0;
  std::set<uint64_t> named;
  for (const auto& c : changes) {
    next = std::max(next, c.nextFile);
    for (const IndexedTable& t : c.added) named.insert(t.number);
  }
  std::vector<uint64_t> out;
  for (uint64_t n : logformat::tableFilesOf(folder))
    if (n >= next && !named.count(n)) out.push_back(n);
  return out;
}

std::vector<IndexedTable> tablesOfManifest(const std::filesystem::path& folder) {
  auto changes = logformat::indexChanges(folder);
  std::set<uint64_t> named;  // by any record that reads
  for (const logformat::IndexChange& c : changes)
    for (const IndexedTable& t : c.added) named.insert(t.number);
  std::map<uint64_t, IndexedTable> live;
  std::map<uint64_t, size_t> takenInBy;  // the record
  // A table's entries are older than any last sequence number the index
  // notes once it holds the table: that of its own record, else of the next
  // record naming one (a new index's first record names none).
  std::vector<uint64_t> unbounded;
  for (size_t i = 0; i < changes.size(); ++i) {
    logformat::IndexChange& c = changes[i];
    for (uint64_t number : c.deleted) live.erase(number);
    for (IndexedTable& t : c.added) {
      unbounded.push_back(t.number);
      takenInBy[t.number] = i;
      live[t.number] = std::move(t);
    }
    if (c.lastSequence == 0) continue;
    for (uint64_t number : unbounded)
      if (auto t = live.find(number); t != live.end()) t->second.lastSequence = c.lastSequence;
    unbounded.clear();
  }
  const std::vector<uint64_t> files = logformat::tableFilesOf(folder);
  for (auto& [number, table] : live) {
    // The first damaged record after the one that took the table in.
    size_t d = takenInBy[number] + 1;
    while (d < changes.size() && !changes[d].damaged) ++d;
    if (d == changes.size()) continue;
    table.damagedAfter = true;
    uint64_t madeFrom = 0;  // files numbered from here on were made after the records before it
    for (size_t i = 0; i < d; ++i) madeFrom = std::max(madeFrom, changes[i].nextFile);
    auto byDamaged = [&](uint64_t n) { return n >= madeFrom && !named.count(n); };
    // A record that reads and merges files the damaged one made (or merges
    // of them) makes its own of them.
    std::set<uint64_t> made;
    for (size_t i = d + 1; i < changes.size(); ++i) {
      const logformat::IndexChange& c = changes[i];
      if (std::any_of(c.deleted.begin(), c.deleted.end(), [&](uint64_t n) { return made.count(n) || byDamaged(n); }))
        for (const IndexedTable& t : c.added) made.insert(t.number);
    }
    for (uint64_t n : files)
      if (byDamaged(n) || made.count(n)) table.madeByDamaged.push_back(n);
  }
  std::vector<IndexedTable> out;
  for (auto& [number, table] : live) out.push_back(std::move(table));
  return out;
}

void forEachLoggedChange(const std::filesystem::path& folder,
                         const std::function<void(std::string_view key, uint64_t sequence, bool put)>& visit) {
  using namespace logformat;
  const SyncedMark mark = readSyncedMark(folder);
  for (const auto& name : logsOf(folder)) {
    auto bytes = readWhole(folder / name);
    if (!bytes) continue;
    const uint64_t mustReach = mark.log && logFileName(mark.log) == name ? mark.bytes : 0;
    for (const Item& item : Reader(std::move(*bytes), true, mustReach).read()) {
      if (item.damaged) continue;
      const std::string_view b = item.payload;  // read whole as a batch: its entries are in bounds
      size_t at = 12;
      for (uint64_t sequence = item.sequence; at < b.size(); ++sequence) {
        const bool put = b[at++] == 1;
        uint32_t n = 0;
        varint32(b, at, &n);
        const std::string_view key = b.substr(at, n);
        at += n;
        if (put && varint32(b, at, &n)) at += n;
        visit(key, sequence, put);
      }
    }
  }
}

void rewriteWithWholeRecords(const std::filesystem::path& folder, const std::string& file) {
  using namespace logformat;
  const std::filesystem::path path = folder / file;
  auto bytes = readWhole(path);
  if (!bytes) cannot("read", path, errno ? errno : EIO);
  std::string out;
  out.reserve(bytes->size());
  const SyncedMark mark = readSyncedMark(folder);
  const uint64_t mustReach = mark.log && logFileName(mark.log) == file ? mark.bytes : 0;
  for (const Item& item : Reader(std::move(*bytes), true, mustReach).read()) {
    if (item.damaged) continue;
    // As leveldb's writer lays a record out: fragments that never cross a block.
    std::string_view left = item.payload;
    bool first = true;
    do {
      uint64_t room = kBlock - out.size() % kBlock;
      if (room < kHeader) {
        out.append(room, '\0');
        room = kBlock;
      }
      const size_t n = std::min<size_t>(left.size(), room - kHeader);
      const bool last = n == left.size();
      const uint8_t type = first && last ? kFull : first ? kFirst : last ? kLast : kMiddle;
      std::string typeAndData(1, char(type));
      typeAndData.append(left.substr(0, n));
      const uint32_t crc = crc32c(typeAndData);
      const uint32_t masked = ((crc >> 15) | (crc << 17)) + 0xa282ead8u;
      for (int i = 0; i < 4; ++i) out += char((masked >> (8 * i)) & 0xff);
      out += char(n & 0xff);
      out += char((n >> 8) & 0xff);
      out += typeAndData;
      left.remove_prefix(n);
      first = false;
    } while (!left.empty());
  }
  const std::filesystem::path mended = folder / (file + ".mended");
  const int fd = platform::fs::openPrivateFile(mended, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) cannot("write", mended, errno);
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      cannot("write", mended, error);
    }
    done += size_t(n);
  }
  if (::fdatasync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    cannot("sync", mended, error);
  }
  ::close(fd);
  if (::rename(mended.c_str(), path.c_str()) != 0) cannot("replace", path, errno);
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string describe(const LogDamage& d) {
  if (d.what == "the log is missing")
    return d.file + ": the log is missing, with the " + std::to_string(d.bytes) +
           " bytes of saved changes its last sync covered";
  std::string text = d.file + ": " + std::to_string(d.bytes) + (d.bytes == 1 ? " byte" : " bytes") + " at byte " +
                     std::to_string(d.offset) + (d.bytes == 1 ? " is" : " are") + " damaged (" + d.what + ")";
  if (d.changes == 0)
    text += ", holding no change";
  else if (d.changes > 0)
    text += ", holding " + std::to_string(d.changes) + (d.changes == 1 ? " change" : " changes");
  else if (!d.harmless)
    text += ", which may hold saved changes";
  return text;
}

}  // namespace platform::docdb::internal
