// Damaged table files under both stores, and a power cut after writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/docdb/tests/PowerCutEnv.h"
#include "testsupport/TestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

enum class Damage { zeroed, flippedBit, cut };

const char* nameOf(Damage d) {
  switch (d) {
    case Damage::zeroed: return "512 bytes zeroed";
    case Damage::flippedBit: return "one bit flipped";
    case Damage::cut: return "file cut";
  }
  return "";
}

// The largest table file of a closed store: the one holding the documents.
std::filesystem::path largestTable(const std::filesystem::path& store) {
  std::filesystem::path best;
  uintmax_t size = 0;
  for (auto& e : std::filesystem::directory_iterator(store))
    if (e.path().extension() == ".ldb" && e.file_size() > size) {
      size = e.file_size();
      best = e.path();
    }
  return best;
}

void damageFile(const std::filesystem::path& file, Damage damage, size_t at) {
  std::string bytes = tavrine::test::readFile(file);
  ASSERT_LT(at, bytes.size());
  switch (damage) {
    case Damage::zeroed: std::fill_n(bytes.begin() + long(at), std::min<size_t>(512, bytes.size() - at), '\0'); break;
    case Damage::flippedBit: bytes[at] = char(bytes[at] ^ 0x10); break;
    case Damage::cut: bytes.resize(at); break;
  }
  tavrine::test::writeFile(file, bytes);
}

// Stores opened in its scope write through `env`, which can lose power.
struct StoresOnPowerCut {
  PowerCutEnv env;
  StoresOnPowerCut() { internal::DocumentStore::setEnvForTests(&env); }
  ~StoresOnPowerCut() { internal::DocumentStore::setEnvForTests(nullptr); }
};

// Damage anywhere in a store's table file ends a query with DataLoss naming
// the store, or leaves the result whole: never an abort, and never part of
// the documents passed as all of them.
TEST(StoreFaultTest, DamagedTableFilesFailQueriesClearlyOrNotAtAll) {
  constexpr int kDocs = 170;
  auto root = tavrine::test::makeTempDir("damaged-tables");
  const std::string padding(300, '.');
  // Two tables of interleaved keys in each store (reopened, a store writes
  // its log into a table file), so a scan merges them key by key, as a
  // store that lives a while has it.
  for (int round = 0; round < 2; ++round) {
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "cache", backend});
    auto batch = db->batch();
    for (int i = round; i < kDocs; i += 2)
      batch.setData(db->document("notes/n" + std::to_string(1000 + i)), {{"i", i}, {"pad", padding}});
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  }
  {
    auto backend = EmbeddedBackend::open(root / "backend");
    Database::open({root / "cache", backend})->close();
  }
  for (const char* store : {"backend", "cache"}) {
    const auto size = std::filesystem::file_size(largestTable(root / store));
    ASSERT_GT(size, 20'000u) << store;
    // Through the data blocks, and the index, filter and footer at the end.
    std::vector<size_t> offsets{size - 700, size - 300, size - 48, size - 3};
    for (size_t i = 0; i < 24; ++i) offsets.push_back(size * i / 24 + 37);
    for (Damage damage : {Damage::zeroed, Damage::flippedBit, Damage::cut}) {
      for (size_t at : offsets) {
        const std::string what = std::string(store) + ", " + nameOf(damage) + " at " + std::to_string(at);
        SCOPED_TRACE(what);
        auto copy = root / "damaged";
        std::filesystem::remove_all(copy);
        std::filesystem::create_directories(copy);
        for (const char* s : {"backend", "cache"})
          std::filesystem::copy(root / s, copy / s, std::filesystem::copy_options::recursive);
        damageFile(largestTable(copy / store), damage, at);
        Status status;
        size_t count = 0;
        try {
          auto backend = EmbeddedBackend::open(copy / "backend");
          auto db = Database::open({copy / "cache", backend});
          count = getDocs(db->collection("notes"), std::string(store) == "backend" ? Source::Server : Source::Cache,
                          &status)
                      .count();
        } catch (const DocdbError& e) {
          status = e.status();
        }
        if (status.ok()) {
          EXPECT_EQ(count, size_t(kDocs));
        } else {
          EXPECT_EQ(status.code(), ErrorCode::DataLoss) << status.toString();
          EXPECT_NE(status.message().find((copy / store).string()), std::string::npos) << status.message();
        }
      }
    }
  }
}

// What a power cut leaves: every byte a store wrote and did not sync is
// gone. Each write whose commit returned is still there after it, pending
// (the backend was offline) or sent, also when threads commit at once.
TEST(StoreFaultTest, APowerCutLosesNoWriteWhoseCommitReturned) {
  StoresOnPowerCut stores;
  PowerCutEnv& env = stores.env;
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "backend online" : "backend offline");
    auto root = tavrine::test::makeTempDir("power-cut");
    constexpr int kThreads = 4, kEach = 25;
    {
      auto backend = EmbeddedBackend::open(root / "backend");
      backend->setOffline(!online);
      auto db = Database::open({root / "cache", backend});
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i)
            db->document("notes/n" + std::to_string(t * 100 + i)).setData({{"t", t}, {"i", i}});
        });
      for (auto& th : threads) th.join();
      if (online) waitForPendingWrites(*db);
    }
    env.powerCut();
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "cache", backend});
    EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
    EXPECT_EQ(getDocs(db->collection("notes"), Source::Cache).count(), size_t(kThreads * kEach));
    waitForPendingWrites(*db);
    EXPECT_EQ(getDocs(db->collection("notes"), Source::Server).count(), size_t(kThreads * kEach));
  }
}

// A store's synced writes from several threads at once, past the point
// where it moves to a new log file (its memory table full): each write that
// returned is there after a power cut, the ones that went to the old log too.
TEST(StoreFaultTest, SyncedWritesSurviveAPowerCutAcrossAChangeOfLog) {
  StoresOnPowerCut stores;
  PowerCutEnv& env = stores.env;
  auto root = tavrine::test::makeTempDir("power-cut-logs");
  constexpr int kThreads = 4, kEach = 50;
  const std::string value(400 << 10, 'v');  // 80 MB in all
  auto keyOf = [](int t, int i) { return "m" + std::to_string(t) + "-" + std::to_string(1000 + i); };
  {
    auto store = internal::DocumentStore::open(root / "store", "cache");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          leveldb::WriteBatch b;
          b.Put(keyOf(t, i), value);
          if (i % 2)
            store->write(b, true);
          else
            store->syncThrough(store->writeToSync(b));
        }
      });
    for (auto& th : threads) th.join();
    bool tabled = false;
    for (auto& e : std::filesystem::directory_iterator(root / "store")) tabled |= e.path().extension() == ".ldb";
    ASSERT_TRUE(tabled) << "the store never moved to a new log";
  }
  env.powerCut();
  auto store = internal::DocumentStore::open(root / "store", "cache");
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      std::string got;
      ASSERT_TRUE(store->get(keyOf(t, i), &got)) << keyOf(t, i);
      EXPECT_EQ(got.size(), value.size());
    }
}

// Many batches on their way at once (committed faster than the backend
// acknowledges them, several to a send), then a power cut in the middle:
// every batch acknowledged before it is on the disk, whole, and what is
// there is the batches in the order they were committed with none skipped.
TEST(StoreFaultTest, APowerCutInABurstOfBatchesKeepsEveryAcknowledgedOneInOrder) {
  StoresOnPowerCut stores;
  PowerCutEnv& env = stores.env;
  auto root = tavrine::test::makeTempDir("power-cut-burst");
  constexpr int kBatches = 240, kWrites = 40;
  std::mutex mu;
  std::condition_variable cv;
  std::set<int> acked;
  std::set<int> ackedBeforeTheCut;
  {
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "cache", backend});
    for (int b = 0; b < kBatches; ++b) {
      auto batch = db->batch();
      for (int w = 0; w < kWrites; ++w)
        batch.setData(db->document("burst/b" + std::to_string(b) + "-" + std::to_string(w)),
                      {{"b", b}, {"text", std::string(200, char('a' + b % 26))}});
      batch.setData(db->document("burst/last"), {{"b", b}}, true);
      batch.commit([&, b](const Status& s) {
        std::lock_guard lock(mu);
        if (s.ok()) acked.insert(b);
        cv.notify_all();
      });
      if (b == kBatches * 2 / 3) {
        // Once some are acknowledged and more are on their way.
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return acked.size() >= 20; }));
        ackedBeforeTheCut = acked;
        env.freeze();
      }
    }
  }
  env.powerCut();
  auto backend = EmbeddedBackend::open(root / "backend");
  auto reader = Database::open({root / "reader", backend});
  std::map<int, int> writesOf;
  int last = -1;
  for (auto& d : getDocs(reader->collection("burst"), Source::Server).documents) {
    if (d.documentID() == "last")
      last = int(d.data().at("b").integerValue());
    else
      ++writesOf[int(d.data().at("b").integerValue())];
  }
  ASSERT_FALSE(writesOf.empty());
  for (int b : ackedBeforeTheCut) EXPECT_EQ(writesOf[b], kWrites) << "acknowledged batch " << b << " lost";
  // What is on the disk: batches 0..n whole, and the last write of them all.
  const int n = writesOf.rbegin()->first;
  for (int b = 0; b <= n; ++b) EXPECT_EQ(writesOf[b], kWrites) << "batch " << b;
  EXPECT_EQ(last, n);
}

}  // namespace
