#include "Tavrine/shared/HeapArenas.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrine {

namespace {
// Sixteen: a project load reads and builds its keys on a few threads, each
// with an arena of its own beside the other threads' (more threads than
// arenas wait on the arenas' locks); with the default of eight per core,
// freed memory stays apart in many arenas and a load of 20,000 keys peaked
// over 400 MB (with ten, about 335 MB; with six, 310 MB). An import's writes
// keep a dozen threads or more allocating at once (its lanes, the
// database's threads): with ten arenas they waited on each other's locks
// and consolidated each other's freed blocks, and an import of 100,000 keys
// took a quarter to a third longer, for no lower peak.
constexpr unsigned kArenas = 16;
// Blocks this large are mapped on their own and go back to the system when
// freed. The allocator's own threshold grows to the largest block freed (up
// to 32 MB): a member's first sync frees a server answer of about 28 MB a
// page, after which each answer came from the arenas and the sync of
// 100,000 keys peaked at about 700 MB resident where its heap was under
// half of that (with this, about 400 MB).
constexpr int kMappedBlock = 4 << 20;
}

void limitHeapArenas() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, static_cast<int>(kArenas));
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) ::mallopt(M_MMAP_THRESHOLD, kMappedBlock);
#endif
}

unsigned heapArenaLimit() {
  if (const char* set = std::getenv("MALLOC_ARENA_MAX")) {
    const long n = std::strtol(set, nullptr, 10);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return kArenas;
}

void releaseFreedHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void populateForWriting(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The whole pages inside the range: the bytes around them are others'.
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* mapBlock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
#if defined(__linux__)
  void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  return data;
#else
  return ::operator new(bytes);
#endif
}

void unmapBlock(void* data, std::size_t bytes) noexcept {
  if (data == nullptr) return;
#if defined(__linux__)
  ::munmap(data, bytes == 0 ? 1 : bytes);
#else
  (void)bytes;
  ::operator delete(data);
#endif
}

}  // namespace tavrine
