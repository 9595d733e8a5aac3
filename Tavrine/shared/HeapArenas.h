#pragma once
// The allocator's per-thread arenas each keep the memory their thread freed,
// so a load read and built on several threads and freed on another holds
// several times its heap resident. Call first thing in main(), before any
// thread starts. Blocks of 4 MB and more are mapped on their own, so a large
// transient buffer goes back to the system when freed. MALLOC_ARENA_MAX and
// MALLOC_MMAP_THRESHOLD_ in the environment, when set, win.

#include <cstddef>
#include <new>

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

// Memory mapped on its own, whatever its size, and unmapped when freed.
// Throws std::bad_alloc.
void* mapBlock(std::size_t bytes);
void unmapBlock(void* data, std::size_t bytes) noexcept;

// For arrays that live a short while beside the arrays they end up in: the
// allocator keeps blocks under 4 MB in its arenas once freed, resident until
// something reuses or trims them, so moving many small arrays into one large
// one held both at once.
template <class T>
struct MappedBlocks {
  using value_type = T;
  MappedBlocks() = default;
  template <class U>
  MappedBlocks(const MappedBlocks<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(mapBlock(n * sizeof(T))); }
  void deallocate(T* data, std::size_t n) noexcept { unmapBlock(data, n * sizeof(T)); }
  template <class U>
  bool operator==(const MappedBlocks<U>&) const noexcept {
    return true;
  }
};

}  // namespace tavrine
