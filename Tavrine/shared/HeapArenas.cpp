#include "Tavrine/shared/HeapArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrine {

void limitHeapArenas() {
#if defined(__GLIBC__)
  // Two: a project load's resident peak stays near its heap's.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace tavrine
