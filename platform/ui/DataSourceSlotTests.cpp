#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/DiffableDataSource.h"

namespace platform::ui {
namespace data_source_slot_tests {

// A screen closing (the slot cleared) while its adapter applies a snapshot
// from its own thread: the adapter finds the source or nothing, never half of
// one. The thread sanitizer sees a torn read here (`make tsan`).
TEST(DataSourceSlot, ClearedOnOneThreadWhileAnotherAppliesThroughIt) {
  DataSourceSlot slot;
  std::atomic<bool> stop{false};
  std::atomic<int> applied{0};
  std::thread adapter([&] {
    while (!stop.load()) {
      if (auto source = slot.get()) {
        source->apply(DiffableSnapshot{}, false);
        applied.fetch_add(1);
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    slot = std::make_shared<DiffableDataSource>();
    std::this_thread::yield();
    slot = nullptr;
  }
  stop.store(true);
  adapter.join();
  EXPECT_FALSE(slot);
  std::shared_ptr<DiffableDataSource> kept = std::make_shared<DiffableDataSource>();
  slot = kept;
  EXPECT_EQ(slot.get(), kept);
  slot.reset();
  EXPECT_EQ(slot.get(), nullptr);
}

}  // namespace data_source_slot_tests
}  // namespace platform::ui
