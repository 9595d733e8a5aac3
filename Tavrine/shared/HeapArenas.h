#pragma once
// The allocator's per-thread arenas each keep the memory their thread freed,
// so a load read and built on several threads and freed on another holds
// several times its heap resident. Call first thing in main(), before any
// thread starts. MALLOC_ARENA_MAX, and MALLOC_TOP_PAD_ or its glibc tunable,
// in the environment, when set, win.

namespace tavrine {

// Caps the arenas, and lets each heap grow in large steps: a thread's heap
// otherwise grows a page or two at a time, each step a call that holds the
// process's memory map exclusively, and a project's first load on ten
// threads spent half its time in those steps.
void tuneHeap();

// The arenas' limit in force: MALLOC_ARENA_MAX when set, else ours.
unsigned heapArenaLimit();

}  // namespace tavrine
