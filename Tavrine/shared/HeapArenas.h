#pragma once
// The allocator's per-thread arenas each keep the memory their thread freed,
// so a load read and built on several threads and freed on another holds
// several times its heap resident. Call first thing in main(), before any
// thread starts. Blocks of 4 MB and more are mapped on their own, so a large
// transient buffer goes back to the system when freed. MALLOC_ARENA_MAX and
// MALLOC_MMAP_THRESHOLD_ in the environment, when set, win.

#include <cstddef>

namespace tavrine {

void limitHeapArenas();

// The arenas' limit in force: MALLOC_ARENA_MAX when set, else ours.
unsigned heapArenaLimit();

// Gives the memory the arenas hold free back to the system: after a large
// transient peak (the first sync of a big project) it would stay resident.
void releaseFreedHeap();

// Takes the pages of fresh memory about to be written all over at once: the
// system fills a range in one call for less than a fault a page costs. The
// bytes are left as they are; a system without the call faults them later.
void populateForWriting(void* data, std::size_t bytes);

}  // namespace tavrine
