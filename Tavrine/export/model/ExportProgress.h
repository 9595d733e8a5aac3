#pragma once
// Units of work of one export: a file generated is one unit, a file written
// another. Shared with the screen across threads.

#include <atomic>
#include <cstdint>

namespace tavrine {

struct ExportProgress {
  std::atomic<std::int64_t> totalUnitCount{0};
  std::atomic<std::int64_t> completedUnitCount{0};
  bool cancellable = true;
  std::atomic<bool> cancelled{false};

  void advance() { completedUnitCount.fetch_add(1); }
  void cancel() {
    if (cancellable) cancelled.store(true);
  }
  bool isCancelled() const { return cancelled.load(); }
};

}  // namespace tavrine
