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
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "platform/fs/Folders.h"

namespace tavrine {

namespace {

constexpr std::string_view kMagic = "TVFR";
constexpr std::uint32_t kLayout = 1;
// Far above what is written: a file claiming more is not one of ours.
constexpr std::uint32_t kMostIds = 10000;
constexpr std::uintmax_t kLargestFile = 64u << 20;

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

void putNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void putText(std::string& out, std::string_view text) {
  putNumber(out, text.size(), 4);
  out.append(text);
}

struct Reader {
  std::string_view rest;
  bool number(std::uint64_t& value, int bytes) {
    if (rest.size() < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(static_cast<unsigned char>(rest[i])) << (8 * i);
    rest.remove_prefix(static_cast<std::size_t>(bytes));
    return true;
  }
  bool text(std::string& out) {
    std::uint64_t size = 0;
    if (!number(size, 4) || size > rest.size()) return false;
    out.assign(rest.substr(0, size));
    rest.remove_prefix(size);
    return true;
  }
};

constexpr SortAndOrder orderOfSlot(std::size_t slot) {
  return SortAndOrder{static_cast<SortOption>(slot / 2), slot % 2 ? OrderOption::descending : OrderOption::ascending};
}

}  // namespace

std::size_t FirstRowIds::orderSlot(SortAndOrder sorting) {
  return static_cast<std::size_t>(sorting.sort) * 2 + (sorting.order == OrderOption::descending ? 1 : 0);
}

FirstRowIds firstRowIdsOf(std::string projectId, const std::vector<TranslationKeyViewModel>& keys, std::size_t rows) {
  FirstRowIds out;
  out.projectId = std::move(projectId);
  const std::size_t kept = std::min(rows, keys.size());
  std::vector<std::uint32_t> places(keys.size());
  for (std::size_t slot = 0; slot < FirstRowIds::orderCount; ++slot) {
    const SortAndOrder sorting = orderOfSlot(slot);
    std::iota(places.begin(), places.end(), 0u);
    // Only the first rows are put in order: each other key costs about one comparison.
    std::partial_sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(kept), places.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                        if (keyPrecedes(keys[a], keys[b], sorting)) return true;
                        if (keyPrecedes(keys[b], keys[a], sorting)) return false;
                        return a < b;
                      });
    auto& ids = out.byOrder[slot];
    ids.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) ids.push_back(keys[places[i]].id);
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
  putNumber(out, fnv1a(out), 8);
  return out;
}

std::optional<FirstRowIds> decodedFirstRowIds(std::string_view bytes) {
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
    if (!in.number(count, 4) || count > kMostIds) return std::nullopt;
    ids.resize(count);
    for (auto& id : ids)
      if (!in.text(id) || id.empty()) return std::nullopt;
  }
  if (!in.rest.empty()) return std::nullopt;
  return rows;
}

std::filesystem::path firstRowIdsFile(const std::filesystem::path& folder, const std::string& projectId) {
  // The id is the user's data: it never becomes part of a path.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.rows", static_cast<unsigned long long>(fnv1a(projectId)));
  return folder / name;
}

bool storeFirstRowIds(const std::filesystem::path& folder, const FirstRowIds& rows) {
  static std::atomic<unsigned> written{0};
  const std::string bytes = encodedFirstRowIds(rows);
  std::error_code ec;
  try {
    platform::fs::ensureDir(folder);
  } catch (...) {
    return false;
  }
  const auto target = firstRowIdsFile(folder, rows.projectId);
  auto temporary = target;
  temporary += ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(written.fetch_add(1));
  const int fd = platform::fs::openPrivateFile(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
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
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > kLargestFile) {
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
