/*
 * Works out which key ids come first in each of six list orders, and keeps them in a small
 * checksummed file per project. On the way out, firstRowIdsOf fills the slots, the encoder turns
 * them into bytes and the store step renames a finished temporary file into place. On the way
 * back, the reader loads the bytes, the decoder accepts them whole or not at all, and the project
 * id inside is compared with the one asked for. Encoder and decoder must walk the same fields in
 * the same order.
 */
#include "Tavrine/translations/keys/FirstRowIds.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <system_error>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/TextCompare.h"
#include "platform/fs/Folders.h"

namespace tavrine {

namespace {

constexpr std::string_view kMagic = "TVFR";
// Must change with the byte format, as the decoder turns away a file with another number.
constexpr std::uint32_t kLayout = 1;
// Far above what is written: a file claiming more is not one of ours.
constexpr std::uint32_t kMostIds = 10000;
// 64 MiB, checked while reading, before any count in the file is looked at.
constexpr std::uintmax_t kLargestFile = 64u << 20;

// Serves both as the checksum and as the source of file names, so a change here makes stored files
// unreadable and also moves where they are looked for.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Lowest byte first whatever the machine's own byte order: 0x0102 in 4 bytes becomes 02 01 00 00.
void putNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The length prefix lets a text hold any byte, zero included: "ab" becomes 02 00 00 00 61 62.
void putText(std::string& out, std::string_view text) {
  putNumber(out, text.size(), 4);
  out.append(text);
}

// Consumes a view from the front without owning the bytes, which must outlive it. After a false
// result the position may have moved past a length, so callers give up and do not retry.
struct Reader {
  std::string_view rest;
  bool number(std::uint64_t& value, int bytes) {
    if (rest.size() < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    // Without the unsigned cast a byte of 0x80 or more could be sign-extended and set all the
    // higher bits.
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(static_cast<unsigned char>(rest[i])) << (8 * i);
    rest.remove_prefix(static_cast<std::size_t>(bytes));
    return true;
  }
  bool text(std::string& out) {
    std::uint64_t size = 0;
    // The length is compared with what is left before anything is copied, so a false length costs
    // no allocation.
    if (!number(size, 4) || size > rest.size()) return false;
    out.assign(rest.substr(0, size));
    rest.remove_prefix(size);
    return true;
  }
};

}  // namespace

// Pairs the two directions of a sort: sort value 1 descending gives 1 * 2 + 1 = 3. Six slots leave
// room for sort values 0 to 2. The file stores the slots by position, so renumbering the sorts
// changes what stored files mean.
std::size_t FirstRowIds::orderSlot(SortAndOrder sorting) {
  return static_cast<std::size_t>(sorting.sort) * 2 + (sorting.order == OrderOption::descending ? 1 : 0);
}

namespace {

// The first bytes of a name lower-cased, and whether all of it is ASCII: two such heads
// that differ order as the names do ignoring case (see compareCaseInsensitive), and two
// ASCII names compare byte by byte lower-cased, so no comparison folds them.
struct NameHead {
  std::uint64_t high = 0, low = 0;
  bool ascii = true;
};

NameHead nameHead(const std::string& name) {
  NameHead head;
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) head.ascii = false;
  // This head stays zero and must not be compared; the ascii flag sends such names to the full
  // comparison.
  if (!head.ascii) return head;
  // Earlier bytes go into higher bits, so comparing the integers compares the text. Unused places
  // stay zero, which puts a prefix first: "b" gives 62 00 and "B2" gives 62 32 in the top bytes.
  for (std::size_t at = 0; at < 16 && at < name.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(name[at]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    (at < 8 ? head.high : head.low) |= std::uint64_t(c) << (8 * (7 - at % 8));
  }
  return head;
}

int compareAsciiIgnoringCase(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t at = 0; at < common; ++at) {
    unsigned char x = static_cast<unsigned char>(a[at]), y = static_cast<unsigned char>(b[at]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  // With the common part equal the shorter name comes first, as in the zero-padded heads.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorts places instead of the keys, which stay untouched. `kept` must not exceed the number of
// keys, and `less` must break ties by place, because partial_sort is not stable.
template <class Less>
std::vector<std::string> firstIds(const std::vector<TranslationKeyViewModel>& keys, std::size_t kept, Less less) {
  std::vector<std::uint32_t> places(keys.size());
  std::iota(places.begin(), places.end(), 0u);
  // Only the first rows are put in order: each other key costs about one comparison.
  std::partial_sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(kept), places.end(), less);
  std::vector<std::string> ids;
  ids.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) ids.push_back(keys[places[i]].id);
  return ids;
}

}  // namespace

// Each order as keyPrecedes has it, equal keys by their place in `keys`.
FirstRowIds firstRowIdsOf(std::string projectId, const std::vector<TranslationKeyViewModel>& keys, std::size_t rows) {
  FirstRowIds out;
  out.projectId = std::move(projectId);
  const std::size_t kept = std::min(rows, keys.size());
  std::vector<NameHead> heads;
  heads.reserve(keys.size());
  for (const auto& key : keys) heads.push_back(nameHead(key.id));
  // Pairs compare seconds first and nanoseconds only on a tie.
  std::vector<std::pair<std::int64_t, std::int32_t>> created, modified;
  created.reserve(keys.size());
  modified.reserve(keys.size());
  for (const auto& key : keys) {
    created.emplace_back(key.creationDate.seconds(), key.creationDate.nanoseconds());
    modified.emplace_back(key.modifiedDate.seconds(), key.modifiedDate.nanoseconds());
  }
  // Each pass fills three slots, one by name and two by date, so both passes together fill all
  // six.
  for (const bool ascending : {true, false}) {
    out.byOrder[FirstRowIds::orderSlot({SortOption::alphabetically, ascending ? OrderOption::ascending
                                                                              : OrderOption::descending})] =
        firstIds(keys, kept, [&](std::uint32_t a, std::uint32_t b) {
          const NameHead& x = heads[a];
          const NameHead& y = heads[b];
          int order = 0;
          if (x.ascii && y.ascii) {
            // The full names are read only when all 16 head bytes agree, as with two long ids
            // sharing a prefix.
            order = x.high != y.high ? (x.high < y.high ? -1 : 1)
                    : x.low != y.low ? (x.low < y.low ? -1 : 1)
                                     : compareAsciiIgnoringCase(keys[a].id, keys[b].id);
          } else {
            order = compareCaseInsensitive(keys[a].id, keys[b].id);
          }
          if (order != 0) return ascending ? order < 0 : order > 0;
          // Not reversed for descending, so equal keys keep the load's order in both directions.
          return a < b;
        });
    for (const auto& [option, stamps] : {std::pair{SortOption::creationDate, &created},
                                         std::pair{SortOption::modifiedDate, &modified}}) {
      const auto& at = *stamps;
      out.byOrder[FirstRowIds::orderSlot({option, ascending ? OrderOption::ascending : OrderOption::descending})] =
          firstIds(keys, kept, [&](std::uint32_t a, std::uint32_t b) {
            // With creation seconds 2, 1, 2, 3 and three rows kept, ascending gives places 1, 0, 2
            // and descending 3, 0, 2.
            if (at[a] != at[b]) return ascending ? at[a] < at[b] : at[a] > at[b];
            return a < b;
          });
    }
  }
  return out;
}

std::string encodedFirstRowIds(const FirstRowIds& rows) {
  std::string out(kMagic);
  putNumber(out, kLayout, 4);
  putText(out, rows.projectId);
  for (const auto& ids : rows.byOrder) {
    putNumber(out, ids.size(), 4);
    for (const auto& id : ids) putText(out, id);
  }
  // The hash is taken before its own 8 bytes are appended, so it covers everything from the magic
  // to the last id.
  putNumber(out, fnv1a(out), 8);
  return out;
}

std::optional<FirstRowIds> decodedFirstRowIds(std::string_view bytes) {
  // At least 4 + 4 + 8 = 16 bytes, which also keeps the subtraction below from wrapping.
  if (bytes.size() < kMagic.size() + 4 + 8 || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader sum{bytes.substr(body.size())};
  std::uint64_t stored = 0;
  if (!sum.number(stored, 8) || stored != fnv1a(body)) return std::nullopt;
  Reader in{body.substr(kMagic.size())};
  std::uint64_t layout = 0;
  if (!in.number(layout, 4) || layout != kLayout) return std::nullopt;
  FirstRowIds rows;
  if (!in.text(rows.projectId)) return std::nullopt;
  for (auto& ids : rows.byOrder) {
    std::uint64_t count = 0;
    // Bounds the resize that follows, so a wrong count cannot ask for a huge vector.
    if (!in.number(count, 4) || count > kMostIds) return std::nullopt;
    ids.resize(count);
    for (auto& id : ids)
      if (!in.text(id) || id.empty()) return std::nullopt;
  }
  // Leftover bytes mean the contents do not match this layout, even under a matching checksum.
  if (!in.rest.empty()) return std::nullopt;
  return rows;
}

std::filesystem::path firstRowIdsFile(const std::filesystem::path& folder, const std::string& projectId) {
  // The id is the user's data: it never becomes part of a path.
  char name[32];
  // 16 hex digits, ".rows" and the terminator take 22 of the 32 bytes.
  std::snprintf(name, sizeof name, "%016llx.rows", static_cast<unsigned long long>(fnv1a(projectId)));
  return folder / name;
}

bool storeFirstRowIds(const std::filesystem::path& folder, const FirstRowIds& rows) {
  static std::atomic<unsigned> written{0};
  const std::string bytes = encodedFirstRowIds(rows);
  std::error_code ec;
  if (platform::fs::ensurePrivateDir(folder) != 0) return false;
  const auto target = firstRowIdsFile(folder, rows.projectId);
  auto temporary = target;
  // The process id and counter keep simultaneous writers off each other's temporary file. It lies
  // in the target's folder, so the rename stays within one directory.
  temporary += ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(written.fetch_add(1));
  const int fd = platform::fs::openPrivateFile(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  // write may take only part of the bytes, so the loop goes on from `done`; an interrupted call is
  // repeated.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // close comes first in the expression so that it runs even after a failed write, and its own
  // failure also prevents the rename.
  ok = ::close(fd) == 0 && ok;
  if (ok) std::filesystem::rename(temporary, target, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

std::optional<FirstRowIds> readFirstRowIds(const std::filesystem::path& folder, const std::string& projectId) {
  const auto file = firstRowIdsFile(folder, projectId);
  // O_NOFOLLOW makes the open fail if the file itself is a symbolic link.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > kLargestFile) {
      // Zero is the normal end of file. A read error or an oversized file drops what was gathered,
      // and the decoder then rejects the empty bytes.
      if (n != 0) bytes.clear();
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto rows = decodedFirstRowIds(bytes);
  // Another project's file under a name that happens to be this one's is none of ours.
  if (!rows || rows->projectId != projectId) return std::nullopt;
  return rows;
}

}  // namespace tavrine
