#pragma once
// Units of work of one export: every generated file is one unit.

#include <atomic>
#include <cstdint>

namespace tavrine {

struct ExportProgress {
  std::atomic<std::int64_t> totalUnitCount{0};
  std::atomic<std::int64_t> completedUnitCount{0};
  void advance() { completedUnitCount.fetch_add(1); }
};

}  // namespace tavrine
