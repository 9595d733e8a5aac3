#include "Tavrine/shared/HeapArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrine {

void limitHeapArenas() {
#if defined(__GLIBC__)
  // Four: with two, the four threads that build a project load's keys wait
  // on each other's arena locks (a load about a quarter slower); with the
  // default of eight per core, freed memory stays apart in many arenas.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, 4);
#endif
}

}  // namespace tavrine
