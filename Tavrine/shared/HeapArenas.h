#pragma once
// The allocator's per-thread arenas each keep the memory their thread freed,
// so a load read and built on several threads and freed on another holds
// several times its heap resident. Call first thing in main(), before any
// thread starts. MALLOC_ARENA_MAX in the environment, when set, wins.

namespace tavrine {

void limitHeapArenas();

// The arenas' limit in force: MALLOC_ARENA_MAX when set, else ours.
unsigned heapArenaLimit();

// Gives the memory the arenas hold free back to the system: after a large
// transient peak (the first sync of a big project) it would stay resident.
void releaseFreedHeap();

}  // namespace tavrine
