/*
 * Splits work into slices that the caller and queue workers claim from a shared atomic counter.
 * The caller then waits until every slice is counted as done.
 */
#include "Tavrine/data/providers/Slices.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "platform/rx/DispatchQueue.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

std::size_t slicesFor(std::size_t items) {
  // hardware_concurrency may return 0, which the clamp raises to 1.
  static const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  // Below a couple of thousand items the hand-over costs more than it saves.
  if (items < 2048) return 1;
  // 5000 items give 4 slices, or 2 on a two-core machine.
  return std::clamp<std::size_t>(items / 1024, 1, cores);
}

namespace {
struct Run {
  const std::function<void(std::size_t)>* slice = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> errors;
  platform::Mutex mu;
  platform::CondVar ended;
  std::size_t done GUARDED_BY(mu) = 0;

  void work() {
    for (std::size_t i; (i = next++) < count;) {
      try {
        (*slice)(i);
      } catch (...) {
        // Each slice has its own entry, so no lock is needed, and a failure does not stop the
        // others.
        errors[i] = std::current_exception();
      }
      platform::MutexLock lock(mu);
      if (++done == count) ended.notifyAll();
    }
  }
};
}  // namespace

void runSlices(std::size_t count, const std::function<void(std::size_t)>& slice) {
  if (count <= 1) {
    if (count == 1) slice(0);
    return;
  }
  auto run = std::make_shared<Run>();
  run->slice = &slice;
  run->count = count;
  run->errors.resize(count);
  auto queue = platform::rx::DispatchQueue::global();
  // A worker that starts late finds no index left and never touches the caller's slice; its
  // shared_ptr keeps Run alive.
  for (std::size_t i = 1; i < count; ++i) queue->async([run] { run->work(); });
  run->work();
  {
    platform::MutexLock lock(run->mu);
    while (run->done != run->count) run->ended.wait(run->mu);
  }
  for (auto& e : run->errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace tavrine
