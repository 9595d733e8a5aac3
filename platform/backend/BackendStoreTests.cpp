// Writes made over what was read, over the embedded database as the
// program's own backend keeps its records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/backend/DocdbBackendStore.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

namespace platform::backend {
namespace {

BackendStore::Write claim(const std::string& path, const std::string& order, std::optional<std::string> seen) {
  return {path, Map{{"orderId", Value(order)}}, false,
          {{"orderId", seen ? std::optional<Value>(Value(*seen)) : std::nullopt}}};
}

TEST(DocdbBackendStore, AWriteMadeOverWhatWasReadGoesInOnlyWhileThatStandsAndOfManyAtOnceOneGoes) {
  const auto dir = tavrine::test::makeTempDir("backend-store");
  docdb::Database::Options options;
  options.cacheFolder = dir / "client";
  options.backend = docdb::EmbeddedBackend::open(dir / "backend");
  options.service = true;
  DocdbBackendStore store(docdb::Database::open(options));

  store.commit({claim("orderClaims/a", "o1", std::nullopt)});
  // Made over a claim it did not see: refused whole, its other write too.
  EXPECT_THROW(store.commit({claim("orderClaims/a", "o2", std::nullopt), {"orderClaims/b", Map{{"orderId", Value("o2")}}}}),
               StoreConflict);
  EXPECT_EQ(store.get("orderClaims/a")->at("orderId").stringValue(), "o1");
  EXPECT_FALSE(store.get("orderClaims/b"));
  // Already what it makes it, or made over what it saw: it goes.
  store.commit({claim("orderClaims/a", "o1", std::nullopt)});
  store.commit({claim("orderClaims/a", "o3", std::string("o1"))});
  EXPECT_EQ(store.get("orderClaims/a")->at("orderId").stringValue(), "o3");

  // Eight placings claim one key at once, each over its absence: one holds it.
  std::atomic<int> claimed{0}, refused{0};
  std::vector<std::thread> placings;
  for (int n = 0; n < 8; ++n)
    placings.emplace_back([&, n] {
      try {
        store.commit({claim("orderClaims/c", "order" + std::to_string(n), std::nullopt)});
        ++claimed;
      } catch (const StoreConflict&) {
        ++refused;
      }
    });
  for (auto& t : placings) t.join();
  EXPECT_EQ(claimed.load(), 1);
  EXPECT_EQ(refused.load(), 7);
}

}  // namespace
}  // namespace platform::backend
