// Scans of a store in key ranges at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <leveldb/env.h>
#include <leveldb/write_batch.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/CopyArena.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "testsupport/TestSupport.h"

using platform::docdb::internal::CopyArena;
using platform::docdb::internal::DocumentStore;
using platform::docdb::internal::runInParallel;

namespace {

std::string keyOf(const std::string& prefix, int i) {
  std::string n = std::to_string(i);
  return prefix + std::string(6 - n.size(), '0') + n;
}

// Every key of a scan in parts, the parts one after another, and how many there were.
std::pair<std::vector<std::string>, size_t> inParts(const DocumentStore& store, const std::string& prefix, bool verify) {
  std::vector<std::vector<std::string>> parts(8);
  const size_t count = store.scanInParts(
      prefix, parts.size(), [&](size_t part, std::string_view key, std::string_view) { parts.at(part).emplace_back(key); },
      verify);
  std::vector<std::string> keys;
  for (auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return {keys, count};
}

TEST(DocumentStoreTest, ScanInPartsSeesEachKeyOfThePrefixOnceInOrder) {
  struct Case {
    const char* name;
    int keys;
    bool reopened;  // written out of memory into the store's files first
  };
  const Case cases[] = {{"many, on file", 6000, true}, {"many, in memory", 6000, false}, {"few", 10, true}, {"none", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = tavrine::test::makeTempDir("ranges");
    const std::string prefix = "d\x01\x02" "coll/";
    auto fill = [&] {
      auto store = DocumentStore::open(root, "test");
      leveldb::WriteBatch b;
      // Neighbours on both sides stay out of the scan.
      b.Put("d\x01\x02" "colk/x", "before");
      b.Put("d\x01\x02" "colm/x", "after");
      for (int i = 0; i < c.keys; ++i) b.Put(keyOf(prefix, i), std::string(200, char('a' + i % 26)));
      store->write(b);
      return store;
    };
    auto store = fill();
    if (c.reopened) {
      store.reset();
      store = DocumentStore::open(root, "test");
    }
    std::vector<std::string> expected;
    store->scan(prefix, [&](std::string_view key, std::string_view) { expected.emplace_back(key); });
    ASSERT_EQ(expected.size(), size_t(c.keys));
    // The second and third scans cut their ranges where the first found them even.
    for (int scan = 0; scan < 3; ++scan) {
      SCOPED_TRACE(scan);
      auto [keys, count] = inParts(*store, prefix, scan != 1);
      EXPECT_EQ(keys, expected);
      if (c.keys < 1000) {
        EXPECT_EQ(count, 1u);
      } else if (scan > 0) {
        EXPECT_EQ(count, std::min<size_t>(8, DocumentStore::scanThreads()));
      }
    }
  }
}

// A pinned value read from a table file comes with the block it lies in, as
// the file layer checked it (or had checked it before); one still in memory
// with none.
TEST(DocumentStoreTest, APinnedValueOnFileComesWithItsCheckedBlock) {
  auto root = tavrine::test::makeTempDir("pinned");
  const std::string big(300000, 'r'), small(40, 's');
  {
    auto store = DocumentStore::open(root, "test");
    leveldb::WriteBatch b;
    b.Put("a", small);
    b.Put("m", big);
    b.Put("z", small);
    store->write(b);
  }
  std::shared_ptr<DocumentStore> store = DocumentStore::open(root, "test");
  {
    leveldb::WriteBatch b;
    b.Put("new", small);
    store->write(b);
  }
  // Twice: the second read of the large block is not checked again, yet comes with it.
  for (const char* key : {"a", "m", "z", "m"}) {
    SCOPED_TRACE(key);
    std::shared_ptr<const void> holder;
    std::string_view value;
    DocumentStore::CheckedBlock block;
    ASSERT_TRUE(DocumentStore::pin(store, key, &holder, &value, false, &block));
    EXPECT_EQ(value, std::string(key) == "m" ? big : small);
    ASSERT_FALSE(block.bytes.empty());
    EXPECT_GE(value.data(), block.bytes.data());
    EXPECT_LE(value.data() + value.size(), block.bytes.data() + block.bytes.size());
    EXPECT_EQ(block.crc, platform::docdb::internal::crc32c(block.bytes));
  }
  std::shared_ptr<const void> holder;
  std::string_view value;
  DocumentStore::CheckedBlock block{"stale", 1};
  ASSERT_TRUE(DocumentStore::pin(store, "new", &holder, &value, false, &block));
  EXPECT_EQ(value, small);
  EXPECT_TRUE(block.bytes.empty());
}

// Values a scan found in the store's files, kept in place past the scan:
// whole after the store has closed and its folder is gone. The store's
// recent writes (in memory, not in a file) are not kept so.
TEST(DocumentStoreTest, ValuesKeptInMappedTablesOutliveTheStoreAndItsFiles) {
  auto root = tavrine::test::makeTempDir("mapped");
  const std::string prefix = "d\x01\x02" "coll/";
  auto valueOf = [](int i) { return std::string(size_t(100 + i % 700), char('a' + i % 26)) + std::to_string(i); };
  {
    auto store = DocumentStore::open(root, "test");
    leveldb::WriteBatch b;
    for (int i = 0; i < 5000; ++i) b.Put(keyOf(prefix, i), valueOf(i));
    store->write(b);
  }
  auto store = DocumentStore::open(root, "test");
  {
    leveldb::WriteBatch b;
    b.Put(keyOf(prefix, 9999), "recent");
    store->write(b);
  }
  struct Kept {
    std::string key;
    std::shared_ptr<const void> holder;
    std::string_view value;
  };
  std::vector<std::vector<Kept>> parts(4);
  std::vector<std::string> recent;
  store->scanInParts(
      prefix, parts.size(),
      [&](size_t part, std::string_view key, std::string_view value) {
        std::string_view mapping;
        auto holder = store->keepMapped(value, &mapping);
        if (!holder) {
          recent.emplace_back(value);
          return;
        }
        EXPECT_GE(value.data(), mapping.data());
        EXPECT_LE(value.data() + value.size(), mapping.data() + mapping.size());
        parts[part].push_back({std::string(key), std::move(holder), value});
      },
      false);
  store.reset();
  std::filesystem::remove_all(root);
  EXPECT_EQ(recent, std::vector<std::string>{"recent"});
  size_t seen = 0;
  for (auto& part : parts)
    for (auto& kept : part) {
      ASSERT_EQ(kept.key, keyOf(prefix, int(seen))) << seen;
      ASSERT_EQ(kept.value, valueOf(int(seen))) << seen;
      ++seen;
    }
  EXPECT_EQ(seen, 5000u);
}

// The bytes of the store's table files under `root` this process holds resident.
size_t residentTableBytes(const std::filesystem::path& root) {
  std::ifstream smaps("/proc/self/smaps");
  size_t kb = 0;
  bool table = false;
  for (std::string line; std::getline(smaps, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos && line.find('-') < space) {
      const auto path = line.rfind(' ');
      const std::string file = line.substr(path + 1);
      table = file.rfind(root.string(), 0) == 0 && file.size() > 4 && file.compare(file.size() - 4, 4, ".ldb") == 0;
    } else if (table && line.rfind("Rss:", 0) == 0) {
      kb += std::stoul(line.substr(4));
    }
  }
  return kb * 1024;
}

TEST(DocumentStoreTest, ReadsGiveTheirMappedPagesBackAndKeptValuesStayWhole) {
  auto root = tavrine::test::makeTempDir("resident");
  const std::string prefix = "d\x01\x02" "coll/";
  auto valueOf = [](int i) { return std::string(8000, char('a' + i % 26)) + std::to_string(i); };
  const std::string large(1 << 20, 'L');
  {
    auto store = DocumentStore::open(root, "test");
    for (int start = 0; start < 3000; start += 500) {
      leveldb::WriteBatch b;
      for (int i = start; i < start + 500; ++i) b.Put(keyOf(prefix, i), valueOf(i));
      store->write(b);
    }
    leveldb::WriteBatch b;
    b.Put("large", large);
    store->write(b);
  }
  // Reopened, the values are in table files mapped into memory.
  std::shared_ptr<const DocumentStore> store = DocumentStore::open(root, "test");
  constexpr size_t kFew = 2 << 20;
  ASSERT_LT(residentTableBytes(root), kFew);

  // A scan keeping every value: what it passed is given back as it goes.
  struct Kept {
    std::shared_ptr<const void> holder;
    std::string_view value;
  };
  std::vector<std::vector<Kept>> parts(2);
  std::vector<DocumentStore::MappedKeeper> keepers(parts.size());
  store->scanInParts(
      prefix, parts.size(),
      [&](size_t part, std::string_view, std::string_view value) {
        auto holder = keepers[part].keep(*store, value);
        ASSERT_TRUE(holder);
        parts[part].push_back({std::move(holder), value});
      },
      false);
  keepers.clear();
  EXPECT_LT(residentTableBytes(root), kFew);
  // Read again, every kept value is as written (its pages fault in again)...
  size_t seen = 0;
  for (auto& part : parts)
    for (auto& kept : part) {
      ASSERT_EQ(kept.value, valueOf(int(seen))) << seen;
      ++seen;
    }
  ASSERT_EQ(seen, 3000u);
  EXPECT_GT(residentTableBytes(root), size_t(16 << 20));
  // ...and once the last holder lets them go, their pages go back too.
  parts.clear();
  EXPECT_LT(residentTableBytes(root), kFew);

  // A large value read in place, or pinned and let go.
  std::string copy;
  ASSERT_TRUE(store->read("large", [&](std::string_view v) { copy.assign(v); }));
  EXPECT_EQ(copy, large);
  EXPECT_LT(residentTableBytes(root), kFew);
  std::shared_ptr<const void> holder;
  std::string_view pinned;
  ASSERT_TRUE(DocumentStore::pin(store, "large", &holder, &pinned));
  EXPECT_EQ(pinned, large);
  EXPECT_GE(residentTableBytes(root), large.size() / 2);
  holder.reset();
  EXPECT_LT(residentTableBytes(root), kFew);

  // Everything at once, while a value is still held: it stays whole.
  ASSERT_TRUE(DocumentStore::pin(store, "large", &holder, &pinned));
  store->giveBackResidentPages();
  EXPECT_LT(residentTableBytes(root), kFew);
  EXPECT_EQ(pinned, large);
}

TEST(DocumentStoreTest, RunInParallelRunsEveryTaskAndRethrowsAFailure) {
  for (size_t count : {1u, 3u, 20u}) {
    std::vector<std::atomic<int>> ran(count);
    EXPECT_THROW(runInParallel(count,
                               [&](size_t i) {
                                 ++ran[i];
                                 if (i == count / 2) throw std::runtime_error("task failed");
                               }),
                 std::runtime_error);
    for (auto& r : ran) EXPECT_EQ(r.load(), 1);
  }
}

}  // namespace

// Copies of many sizes, over several of the arena's blocks and past its
// largest in-block size, each intact and apart from the others, and alive
// as long as its owner even when the arena and the other copies are gone.
TEST(DocumentStoreTest, ArenaCopiesStayWholeWhileTheirOwnersLive) {
  std::vector<std::pair<std::shared_ptr<const void>, std::string_view>> copies;
  std::vector<std::string> originals;
  {
    CopyArena arena;
    for (size_t i = 0; i < 400; ++i) {
      const size_t size = i == 7 ? 3 << 20 : (i * 7919) % 70000 + 1;
      originals.emplace_back(size, char('a' + i % 26));
      originals.back().front() = char(i);
      std::string_view copied;
      copies.emplace_back(arena.copy(originals.back(), &copied), copied);
    }
  }
  for (size_t i = 0; i < copies.size(); i += 2) copies[i].first.reset();
  for (size_t i = 1; i < copies.size(); i += 2) {
    ASSERT_EQ(copies[i].second, originals[i]) << i;
    EXPECT_NE(copies[i].second.data(), originals[i].data());
  }
}

namespace {

// A file layer whose logs' syncs wait at a gate once on the disk: a sync
// the store makes beside leveldb has covered its bytes but does not end
// until the test lets it.
class HeldSyncEnv : public leveldb::EnvWrapper {
 public:
  HeldSyncEnv() : EnvWrapper(leveldb::Env::Default()) {}
  leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override {
    leveldb::Status s = target()->NewWritableFile(name, file);
    if (s.ok() && name.ends_with(".log")) *file = new File(*this, *file);
    return s;
  }
  leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** file) override {
    leveldb::Status s = target()->NewAppendableFile(name, file);
    if (s.ok() && name.ends_with(".log")) *file = new File(*this, *file);
    return s;
  }
  // Syncs from now on wait until let go.
  void hold() {
    std::lock_guard lock(mu_);
    allowed_ = ended_;
  }
  // Lets `n` more syncs end (all with none given).
  void letGo(size_t n = std::numeric_limits<size_t>::max() / 2) {
    std::lock_guard lock(mu_);
    allowed_ = n > std::numeric_limits<size_t>::max() / 4 ? n : ended_ + n;
    cv_.notify_all();
  }
  // Until `n` syncs have begun, each having covered what was appended
  // (false after a minute: the test fails rather than hangs).
  bool waitForBegun(size_t n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::minutes(1), [&] { return begun_.size() >= n; });
  }
  // What each sync begun so far covered of its log.
  std::vector<uint64_t> begun() {
    std::lock_guard lock(mu_);
    return begun_;
  }
  // The sync that ends `n` syncs from now reports a failure of the disk.
  void failTheOneEnding(size_t n) {
    std::lock_guard lock(mu_);
    failing_ = ended_ + n;
  }

 private:
  class File : public leveldb::WritableFile, public DocumentStore::LogSyncListener {
   public:
    File(HeldSyncEnv& env, leveldb::WritableFile* file) : env_(env), file_(file) {}
    leveldb::Status Append(const leveldb::Slice& data) override { return file_->Append(data); }
    leveldb::Status Close() override { return file_->Close(); }
    leveldb::Status Flush() override { return file_->Flush(); }
    leveldb::Status Sync() override { return file_->Sync(); }
    leveldb::Status syncedBeside(uint64_t appended) override {
      std::unique_lock lock(env_.mu_);
      env_.begun_.push_back(appended);
      env_.cv_.notify_all();
      env_.cv_.wait(lock, [&] { return env_.ended_ < env_.allowed_; });
      const bool fails = ++env_.ended_ == env_.failing_;
      env_.cv_.notify_all();
      return fails ? leveldb::Status::IOError("held sync", "the disk refused it") : leveldb::Status::OK();
    }

   private:
    HeldSyncEnv& env_;
    std::unique_ptr<leveldb::WritableFile> file_;
  };
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<uint64_t> begun_;
  size_t ended_ = 0;
  size_t allowed_ = std::numeric_limits<size_t>::max() / 2;
  size_t failing_ = 0;  // the count of ended syncs at the one that fails; none at 0
};

// A store whose syncs the test holds, after one chunk synced alone; it lets
// every sync go and joins the test's threads however the test ends.
struct HeldSyncStore {
  explicit HeldSyncStore(const std::string& dir) : root(tavrine::test::makeTempDir(dir)) {
    DocumentStore::setEnvForTests(&env);
    store = DocumentStore::open(root / "store", "cache");
    auto first = chunk(-1);
    store->syncThrough(store->writeToSync(first));
    before = env.begun().size();
  }
  ~HeldSyncStore() {
    env.letGo();
    for (auto& t : threads)
      if (t.joinable()) t.join();
    store.reset();
    DocumentStore::setEnvForTests(nullptr);
  }
  leveldb::WriteBatch chunk(int i) const {
    leveldb::WriteBatch b;
    b.Put("d/chunk" + std::to_string(i), value);
    return b;
  }
  HeldSyncEnv env;
  std::filesystem::path root;
  std::unique_ptr<DocumentStore> store;
  const std::string value = std::string(64 << 10, 'v');
  size_t before = 0;
  std::vector<std::thread> threads;
};

}  // namespace

// Chunks written while a sync is under way wait for a sync of their own,
// one for all of them (a group commit), and none returns before the sync
// that covers its bytes has ended: not the first's, not its own group's.
TEST(DocumentStoreTest, AGroupCommitAcknowledgesNoChunkBeforeItsSync) {
  HeldSyncStore held("group-commit");
  auto& env = held.env;
  auto& store = held.store;
  auto& threads = held.threads;
  const auto& value = held.value;
  const size_t before = held.before;
  auto chunk = [&](int i) { return held.chunk(i); };
  ASSERT_GT(before, 0u) << "the store's syncs go by another way";
  env.hold();

  constexpr int kChunks = 4;  // the first alone, then three that meet
  std::atomic<bool> acked[kChunks] = {};
  std::atomic<int> written{0};
  auto commit = [&](int i) {
    auto b = chunk(i);
    const uint64_t mark = store->writeToSync(b);
    ++written;
    store->syncThrough(mark);
    acked[i] = true;
  };
  threads.emplace_back(commit, 0);
  ASSERT_TRUE(env.waitForBegun(before + 1));
  for (int i = 1; i < kChunks; ++i) threads.emplace_back(commit, i);
  while (written < kChunks) std::this_thread::yield();
  for (int i = 0; i < kChunks; ++i) EXPECT_FALSE(acked[i]) << "chunk " << i << " before any sync ended";

  env.letGo(1);
  threads[0].join();
  EXPECT_TRUE(acked[0]);
  ASSERT_TRUE(env.waitForBegun(before + 2));
  for (int i = 1; i < kChunks; ++i) EXPECT_FALSE(acked[i]) << "chunk " << i << " before its group's sync ended";
  const auto syncs = env.begun();
  EXPECT_GE(syncs[before + 1], syncs[before] + (kChunks - 1) * value.size()) << "the group's sync covers all three";

  env.letGo();
  for (size_t t = 1; t < threads.size(); ++t) threads[t].join();
  threads.clear();
  for (int i = 0; i < kChunks; ++i) EXPECT_TRUE(acked[i]) << i;
  EXPECT_EQ(env.begun().size(), before + 2) << "one sync for the three chunks that met";
  store.reset();
  std::string got;
  store = DocumentStore::open(held.root / "store", "cache");
  for (int i = 0; i < kChunks; ++i) EXPECT_TRUE(store->get("d/chunk" + std::to_string(i), &got)) << i;
}

// A group's sync that fails fails every chunk it covered, none of them
// acknowledged as stored, while the chunk synced before it stays acknowledged;
// the store then takes no more writes.
TEST(DocumentStoreTest, AFailedGroupSyncFailsEveryChunkItCovered) {
  HeldSyncStore held("group-commit-fails");
  auto& env = held.env;
  auto& store = held.store;
  auto& threads = held.threads;
  const size_t before = held.before;
  auto chunk = [&](int i) { return held.chunk(i); };
  env.hold();

  constexpr int kChunks = 4;  // the first alone, then three whose sync fails
  enum Outcome { kWaiting, kStored, kFailed };
  std::atomic<int> outcome[kChunks] = {};
  std::atomic<int> written{0};
  auto commit = [&](int i) {
    auto b = chunk(i);
    uint64_t mark = 0;
    try {
      mark = store->writeToSync(b);
      ++written;
      store->syncThrough(mark);
      outcome[i] = kStored;
    } catch (const platform::docdb::DocdbError&) {
      outcome[i] = kFailed;
    }
  };
  threads.emplace_back(commit, 0);
  ASSERT_TRUE(env.waitForBegun(before + 1));
  for (int i = 1; i < kChunks; ++i) threads.emplace_back(commit, i);
  while (written < kChunks) std::this_thread::yield();

  env.failTheOneEnding(2);
  env.letGo(1);
  threads[0].join();
  EXPECT_EQ(outcome[0], kStored);
  ASSERT_TRUE(env.waitForBegun(before + 2));
  for (int i = 1; i < kChunks; ++i) EXPECT_EQ(outcome[i], kWaiting) << "chunk " << i << " before its group's sync ended";

  env.letGo();
  for (size_t t = 1; t < threads.size(); ++t) threads[t].join();
  threads.clear();
  for (int i = 1; i < kChunks; ++i) EXPECT_EQ(outcome[i], kFailed) << "chunk " << i << " of the failed sync";
  EXPECT_EQ(env.begun().size(), before + 2) << "the failure is not covered up by another sync";
  auto later = chunk(kChunks);
  EXPECT_THROW(store->syncThrough(store->writeToSync(later)), platform::docdb::DocdbError);
}
