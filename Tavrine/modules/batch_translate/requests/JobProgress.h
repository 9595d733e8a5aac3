#pragma once
// The progress of a long job in units of work, with its cancelled flag. One
// object is shared by the screen that shows and cancels the job and every
// stage that does the work; each reads the flag at its own boundaries.
// Safe from any thread.

#include <atomic>
#include <cstdint>

namespace tavrine {

class JobProgress {
 public:
  explicit JobProgress(std::int64_t totalUnitCount = 0) : total_(totalUnitCount) {}

  std::int64_t totalUnitCount() const { return total_.load(); }
  void setTotalUnitCount(std::int64_t count) { total_.store(count); }
  std::int64_t completedUnitCount() const { return completed_.load(); }
  void setCompletedUnitCount(std::int64_t count) { completed_.store(count); }
  // Adds `units` and returns the new count.
  std::int64_t addCompletedUnits(std::int64_t units = 1) { return completed_.fetch_add(units) + units; }
  // Completed over total; 0 while the total is below one.
  double fractionCompleted() const {
    const auto total = totalUnitCount();
    return total < 1 ? 0.0 : static_cast<double>(completedUnitCount()) / static_cast<double>(total);
  }

  bool isCancelled() const { return cancelled_.load(); }
  void cancel() { cancelled_.store(true); }

 private:
  std::atomic<std::int64_t> total_;
  std::atomic<std::int64_t> completed_{0};
  std::atomic<bool> cancelled_{false};
};

}  // namespace tavrine
