#pragma once
// The CI's bench smoke (TAVRINE_BENCH_SMOKE=1, scripts/bench-smoke) runs each
// row it picks once: it asks whether a bench still runs, not what it measures.

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool smoke() {
  const char* value = std::getenv("TAVRINE_BENCH_SMOKE");
  return value && std::strcmp(value, "1") == 0;
}

// A row's iterations or repetitions: `n`, or one in the smoke.
inline int times(int n) { return smoke() ? 1 : n; }

}  // namespace bench
