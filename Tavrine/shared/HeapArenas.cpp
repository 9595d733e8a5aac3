#include "Tavrine/shared/HeapArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrine {

namespace {
// Ten: a project load reads and builds its keys on a few threads, each with
// an arena of its own beside the other threads' (more threads than arenas
// wait on the arenas' locks); with the default of eight per core, freed
// memory stays apart in many arenas and a load of 20,000 keys peaks over
// 400 MB (with ten, about 335 MB; with six, 310 MB).
constexpr unsigned kArenas = 10;
}

void limitHeapArenas() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, static_cast<int>(kArenas));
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

}  // namespace tavrine
