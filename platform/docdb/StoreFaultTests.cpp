// Damaged table files and logs under both stores, their repair, and a power
// cut after writes.
#include <gtest/gtest.h>
#include <future>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <leveldb/db.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/ClientShared.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/RepairNote.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/docdb/tests/FullDiskEnv.h"
#include "platform/docdb/tests/PowerCutEnv.h"
#include "platform/docdb/tests/RefusedInPart.h"
#include "platform/fs/Folders.h"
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

// A store's files and their bytes, but for its lock and leveldb's own log.
std::map<std::string, std::string> storeFilesOf(const std::filesystem::path& store) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::directory_iterator(store)) {
    const auto name = e.path().filename().string();
    if (e.is_regular_file() && name != "LOCK" && name.rfind("LOG", 0) != 0)
      files[name] = tavrine::test::readFile(e.path());
  }
  return files;
}

// The damage a cache's open refuses it for; none (a failure) when it opens.
std::optional<StoreDamage> damageAtOpen(const std::filesystem::path& cache, const std::shared_ptr<EmbeddedBackend>& backend) {
  try {
    Database::open({cache, backend});
    ADD_FAILURE() << "opened";
  } catch (const DamagedStoreError& e) {
    return e.damage();
  }
  return std::nullopt;
}

// Stores opened in its scope write through `env`, which can lose power.
struct StoresOnPowerCut {
  PowerCutEnv env;
  StoresOnPowerCut() { internal::DocumentStore::setEnvForTests(&env); }
  ~StoresOnPowerCut() { internal::DocumentStore::setEnvForTests(nullptr); }
};

// These tests make thousands of stores and repairs, each of which syncs its
// files: on a disk the syncs took nearly all of their time, and nothing they
// check depends on the medium. Each test's folders are in memory where the
// machine has a memory file system, on the data folder's disk otherwise.
class StoresInMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("TAVRINE_DATA_DIR")) saved_ = was;
    std::string folder = "/dev/shm/tavrine-store-faults-XXXXXX";
    if (::mkdtemp(folder.data())) {
      made_ = folder;
      ::setenv("TAVRINE_DATA_DIR", folder.c_str(), 1);
    }
  }
  void TearDown() override {
    if (made_.empty()) return;
    ::setenv("TAVRINE_DATA_DIR", saved_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(made_, ignored);
  }

 private:
  std::string saved_;
  std::filesystem::path made_;
};

// Damaged files and their repair; a store's open and its repair refused.
class StoreFaultTest : public StoresInMemory {};
// Power cuts after writes the store acknowledged: on the disk, as one of
// them writes hundreds of megabytes and they sync little.
class StorePowerCutTest : public ::testing::Test {};
// A repair refused while another process holds the store, or killed at a step.
class StoreRepairKilledTest : public StoresInMemory {};
// Repairs cut short (their note damaged, a power cut) and the next open.
class StoreRepairCutShortTest : public StoresInMemory {};

// Damage anywhere in a store's table file ends a query with DataLoss naming
// the store, or leaves the result whole: never an abort, and never part of
// the documents passed as all of them.
TEST_F(StoreFaultTest, DamagedTableFilesFailQueriesClearlyOrNotAtAll) {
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

// The newest log of a closed store.
std::filesystem::path newestLog(const std::filesystem::path& store) {
  std::filesystem::path newest;
  for (auto& e : std::filesystem::directory_iterator(store))
    if (e.path().extension() == ".log" && (newest.empty() || e.path().filename() > newest.filename())) newest = e.path();
  return newest;
}

// A store whose newest log holds one record for each of `values`, in order:
// a put of "k<i>" to the value, or an empty batch for an empty value. The
// offsets at which each record ends, and the log.
struct LoggedRecords {
  std::filesystem::path folder, log;
  std::vector<uint64_t> ends;
};
LoggedRecords storeWithRecords(const char* name, const std::vector<std::string>& values, const std::string& kind = "cache") {
  LoggedRecords out;
  out.folder = tavrine::test::makeTempDir(name) / "store";
  // Opened twice: the first open's record goes into a table, and the log
  // the second one starts holds only these.
  internal::DocumentStore::open(out.folder, kind).reset();
  auto store = internal::DocumentStore::open(out.folder, kind);
  out.log = newestLog(out.folder);
  for (size_t i = 0; i < values.size(); ++i) {
    leveldb::WriteBatch b;
    if (!values[i].empty()) b.Put("k" + std::to_string(i), values[i]);
    store->write(b, true);
    out.ends.push_back(std::filesystem::file_size(out.log));
  }
  return out;
}

// One damaged record in a store's newest log: dropped, with a line, where it
// can hold no saved change (so the store opens with every other record);
// else the open says which file is damaged and what is at stake, and leaves
// the files as they are.
TEST_F(StoreFaultTest, ADamagedLogRecordIsDroppedOnlyWhereItHoldsNoSavedChange) {
  const std::string big(9000, 'x');
  // A power cut takes the mark of the last sync with it (it is never
  // synced); zeros where the mark says a sync covered the bytes are damage.
  enum Damage { flip, tornFromAPage, zeroedFromAPage, lengthRunsPastTheEnd };
  const struct {
    const char* name;
    std::vector<std::string> values;
    size_t record;  // the damaged one
    Damage damage;
    std::set<std::string> opensWith;  // empty: the open fails
    const char* said;
  } rows[] = {
      {"an empty batch alone", {""}, 0, flip, {"!format"}, ""},
      {"an empty batch between changes", {"a", "", "b"}, 1, flip, {"!format", "k0", "k2"}, ""},
      {"the newest log's tail a power cut left unwritten", {"a", big}, 1, tornFromAPage, {"!format", "k0"}, ""},
      {"a change between changes", {"a", "b", "c"}, 1, flip, {}, "holding 1 change"},
      {"the last change, damaged inside", {"a", "b"}, 1, flip, {}, "which may hold saved changes"},
      {"the synced last change zeroed from a page", {"a", big}, 1, zeroedFromAPage, {}, "is corrupt: in "},
      {"the synced last change's length running past the log's end",
       {"a", "b"},
       1,
       lengthRunsPastTheEnd,
       {},
       "a record runs past the end of the log, inside what its last sync covered"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto logged = storeWithRecords("damaged-log", row.values);
    const uint64_t start = row.record ? logged.ends[row.record - 1] : 0;
    std::string bytes = tavrine::test::readFile(logged.log);
    if (row.damage == flip) {
      bytes[start + 10] = char(bytes[start + 10] ^ 0x04);
    } else if (row.damage == lengthRunsPastTheEnd) {
      bytes[start + 5] = char(bytes[start + 5] ^ 0x10);  // the length's high byte: 4 KB more
    } else {
      const uint64_t page = (start / 4096 + 1) * 4096;
      ASSERT_LT(page, bytes.size());
      std::fill(bytes.begin() + long(page), bytes.end(), '\0');
      if (row.damage == tornFromAPage) std::filesystem::remove(logged.folder / "SYNCED");
    }
    tavrine::test::writeFile(logged.log, bytes);
    const auto before = tavrine::test::readFile(logged.log);
    std::stringstream said;
    auto* was = std::cerr.rdbuf(said.rdbuf());
    try {
      auto store = internal::DocumentStore::open(logged.folder, "cache");
      std::cerr.rdbuf(was);
      EXPECT_FALSE(row.opensWith.empty()) << "opened";
      std::set<std::string> keys;
      store->scan("", [&](std::string_view key, std::string_view) { keys.emplace(key); });
      EXPECT_EQ(keys, row.opensWith);
      EXPECT_NE(said.str().find("dropped a damaged record"), std::string::npos) << said.str();
      EXPECT_NE(said.str().find(logged.log.filename().string()), std::string::npos) << said.str();
      store.reset();
      // Mended for good: the next open has nothing to say.
      said.str("");
      std::cerr.rdbuf(said.rdbuf());
      store = internal::DocumentStore::open(logged.folder, "cache");
      std::cerr.rdbuf(was);
      EXPECT_EQ(said.str(), "");
    } catch (const DamagedStoreError& e) {
      std::cerr.rdbuf(was);
      EXPECT_TRUE(row.opensWith.empty()) << e.what();
      EXPECT_EQ(e.code(), ErrorCode::DataLoss);
      EXPECT_EQ(e.damage().folder, logged.folder);
      EXPECT_EQ(e.damage().kind, "cache");
      EXPECT_EQ(e.damage().file, logged.log.filename().string());
      const std::string message = e.status().message();
      for (const std::string& part : {"in " + logged.log.filename().string() + ": ", std::string(row.said)})
        EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
      EXPECT_EQ(tavrine::test::readFile(logged.log), before) << "the log changed";
    }
  }
}

// Each store's damage, as a start meets it: the open refuses the store and
// names the file (leaving every file as it was); the repair keeps a copy,
// saves what can be read, says what could not be saved (never nothing when
// records are gone), and the store opens with what it counted. Each store
// holds 9 records: its kind's, 5 in a table, then 3 synced one by one in its
// newest log.
TEST_F(StoreFaultTest, EveryStoreRefusesItsDamageAndItsRepairCountsWhatItKept) {
  enum Harm { zeroedLogByte, lengthRunsPastTheEnd, lengthRunsPastTheEndUnmarked, logCutShort, noCurrent, tableMissing,
              logMissing };
  const struct {
    const char* name;
    Harm damage;
    const char* told;  // in the open's message
    bool lost;         // the repair says something could not be saved, naming the file
    size_t kept;       // records after the repair
    size_t before;     // records it counts the store held
    bool whole;        // it could count them all (else there were at least `before`)
  } rows[] = {
      {"a zeroed byte in a synced record", zeroedLogByte, "is corrupt: in ", true, 8, 9, true},
      {"the last record's length running past the log's end", lengthRunsPastTheEnd,
       "a record runs past the end of the log", true, 8, 9, false},
      // The mark of the last sync gone too: the record reads whole before the end, so it is no torn tail.
      {"the last record's length running past the log's end, with no mark of the last sync",
       lengthRunsPastTheEndUnmarked, "though the record is whole before it", true, 8, 9, false},
      {"the log cut short before its last sync", logCutShort, "the log ends before what its last sync covered",
       true, 8, 9, false},
      {"no CURRENT file", noCurrent, "no CURRENT file", false, 9, 9, true},
      // The table's first and last records are all its index tells of it.
      {"a table file missing", tableMissing, "which the store's index names, is missing", true, 4, 5, false},
      {"the newest log missing", logMissing, "the log is missing", true, 6, 7, false},
  };
  for (const char* kind : {"cache", "backend", "accounts"}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(kind) + ": " + row.name);
      const auto folder = tavrine::test::makeTempDir("store-damage") / kind;
      std::vector<uint64_t> ends;
      size_t before = 0;
      {
        auto store = internal::DocumentStore::open(folder, kind);
        leveldb::WriteBatch first;
        for (int i = 0; i < 5; ++i) first.Put("t" + std::to_string(i), "in the table " + std::to_string(i));
        store->write(first, true);
      }
      {
        auto store = internal::DocumentStore::open(folder, kind);  // the log into a table
        for (int i = 0; i < 3; ++i) {
          leveldb::WriteBatch b;
          b.Put("l" + std::to_string(i), "in the log " + std::to_string(i));
          store->write(b, true);
          ends.push_back(std::filesystem::file_size(newestLog(folder)));
        }
        before = store->countRecords();
      }
      ASSERT_EQ(before, 9u);
      const auto log = newestLog(folder);
      std::string file = log.filename().string();
      switch (row.damage) {
        case zeroedLogByte:
        case lengthRunsPastTheEnd:
        case lengthRunsPastTheEndUnmarked: {
          std::string bytes = tavrine::test::readFile(log);
          if (row.damage == zeroedLogByte)
            bytes[ends[1] - 1] = '\0';  // the second record's last byte
          else
            bytes[ends[1] + 5] = char(bytes[ends[1] + 5] ^ 0x10);  // the last record's length: 4 KB more
          tavrine::test::writeFile(log, bytes);
          if (row.damage == lengthRunsPastTheEndUnmarked) std::filesystem::remove(folder / "SYNCED");
          break;
        }
        case logCutShort: std::filesystem::resize_file(log, ends[2] - 5); break;
        case noCurrent:
          file = "CURRENT";
          std::filesystem::remove(folder / file);
          break;
        case tableMissing:
          file = largestTable(folder).filename().string();
          std::filesystem::remove(folder / file);
          break;
        case logMissing: std::filesystem::remove(log); break;
      }
      const auto damaged = storeFilesOf(folder);
      std::optional<StoreDamage> damage;
      try {
        internal::DocumentStore::open(folder, kind);
        ADD_FAILURE() << "opened";
      } catch (const DamagedStoreError& e) {
        damage = e.damage();
        EXPECT_NE(e.status().message().find(row.told), std::string::npos) << e.what();
        EXPECT_NE(e.status().message().find(file), std::string::npos) << e.what();
      }
      ASSERT_TRUE(damage);
      EXPECT_EQ(damage->file, file);
      EXPECT_EQ(damage->kind, kind);
      EXPECT_TRUE(storeFilesOf(folder) == damaged) << "the refused store's files changed";
      const RepairOutcome outcome = repairStore(*damage);
      EXPECT_TRUE(storeFilesOf(outcome.keptCopy) == damaged) << "the copy is not the store as it was";
      EXPECT_EQ(!outcome.lost.empty(), row.lost) << ::testing::PrintToString(outcome.lost);
      if (row.lost) {
        EXPECT_TRUE(std::any_of(outcome.lost.begin(), outcome.lost.end(),
                                [&](const std::string& l) { return l.find(file) != std::string::npos; }))
            << ::testing::PrintToString(outcome.lost);
      }
      EXPECT_EQ(outcome.records, row.kept);
      EXPECT_EQ(outcome.recordsBefore, row.before);
      EXPECT_EQ(outcome.countedWhole, row.whole);
      // Every record here was written once: none can show an older value.
      EXPECT_TRUE(outcome.mayBeOlder.empty()) << ::testing::PrintToString(outcome.mayBeOlder);
      auto store = internal::DocumentStore::open(folder, kind);
      EXPECT_EQ(store->countRecords(), row.kept);
      store.reset();
      EXPECT_NO_THROW(internal::DocumentStore::open(folder, kind)) << "a repaired store opens again";
    }
  }
}

// A cache with changes not yet sent: its repair adds a record of its own
// (which of them it dealt with), never counted among those it saved of the
// cache, in either way of repair.
TEST_F(StoreFaultTest, ARepairOfACacheWithChangesNotYetSentCountsOnlyTheCachesRecords) {
  // How many records a closed cache holds, counted on a copy (an open would
  // move its log into a table).
  auto recordsOf = [](const std::filesystem::path& cache) {
    const auto copy = tavrine::test::makeTempDir("cache-count") / "cache";
    std::filesystem::copy(cache, copy, std::filesystem::copy_options::recursive);
    return internal::DocumentStore::open(copy, "cache")->countRecords();
  };
  const struct {
    const char* name;
    bool lastChangeDamaged;  // else the CURRENT file is gone, and every record is saved
    RepairWay way;
    bool repairedBefore = false;  // its note of an earlier repair is one of the cache's records
  } rows[] = {
      {"no CURRENT file, repaired", false, RepairWay::salvage},
      {"no CURRENT file, fetched again", false, RepairWay::fetchAgain},
      {"the last change damaged, repaired", true, RepairWay::salvage},
      {"the last change damaged, fetched again", true, RepairWay::fetchAgain},
      {"no CURRENT file, repaired a second time", false, RepairWay::salvage, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto root = tavrine::test::makeTempDir("repair-count");
    const auto cache = root / "cache";
    auto backend = EmbeddedBackend::open(root / "backend");
    {
      auto db = Database::open({cache, backend});
      ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/sent").setData({{"i", 0}}, c); }).ok());
    }
    backend->setOffline(true);
    {
      auto db = Database::open({cache, backend});
      for (int i = 1; i <= 2; ++i) db->document("notes/n" + std::to_string(i)).setData({{"i", i}});
    }
    const size_t withoutTheLast = recordsOf(cache);
    uint64_t lastAt = 0;
    {
      auto db = Database::open({cache, backend});
      lastAt = std::filesystem::file_size(newestLog(cache));
      db->document("notes/n3").setData({{"i", 3}});
    }
    size_t held = recordsOf(cache);
    ASSERT_GT(held, withoutTheLast);
    if (row.repairedBefore) {
      std::filesystem::remove(cache / "CURRENT");
      repairStore({cache, "cache", "CURRENT"});
      held = recordsOf(cache);
    }
    if (row.lastChangeDamaged) {
      const auto log = newestLog(cache);
      std::string bytes = tavrine::test::readFile(log);
      ASSERT_GT(bytes.size(), lastAt + 20);
      bytes[lastAt + 20] = char(bytes[lastAt + 20] ^ 0x01);
      tavrine::test::writeFile(log, bytes);
    } else {
      std::filesystem::remove(cache / "CURRENT");
    }
    const std::optional<StoreDamage> damage = damageAtOpen(cache, backend);
    ASSERT_TRUE(damage);
    const RepairOutcome outcome = repairStore(*damage, row.way);
    // Nothing after the damaged change tells how many records it held: at least one.
    EXPECT_EQ(outcome.countedWhole, !row.lastChangeDamaged);
    if (row.lastChangeDamaged) {
      EXPECT_GT(outcome.recordsBefore, withoutTheLast);
      EXPECT_LE(outcome.recordsBefore, held);
    } else {
      EXPECT_EQ(outcome.recordsBefore, held);
    }
    EXPECT_EQ(outcome.lost.empty(), !row.lastChangeDamaged) << ::testing::PrintToString(outcome.lost);
    EXPECT_EQ(outcome.pendingWrites, row.lastChangeDamaged ? 2u : 3u);
    // The repaired cache holds the records counted and the repair's own one.
    {
      auto store = internal::DocumentStore::open(cache, "cache");
      std::string through;
      EXPECT_TRUE(store->get("!batch-repaired", &through));
      EXPECT_EQ(store->countRecords(), outcome.records + (row.repairedBefore ? 0 : 1));
    }
    if (row.way == RepairWay::salvage) {
      EXPECT_EQ(outcome.records, row.lastChangeDamaged ? withoutTheLast : held);
    }
    auto db = Database::open({cache, backend});
    EXPECT_EQ(db->pendingWriteCount(), outcome.pendingWrites);
  }
}

// A missing table, or one whose block is damaged, held newer values of
// records an older table still holds: the repair keeps the older ones and
// names those within that table's range (all the index tells of what it
// held), and no others.
TEST_F(StoreFaultTest, ARepairOverAMissingTableNamesTheRecordsThatMayShowOlderValues) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "a damaged block");
    const auto folder = tavrine::test::makeTempDir("older-values") / "backend";
    auto writeAndClose = [&](const std::vector<std::pair<std::string, std::string>>& puts) {
      auto store = internal::DocumentStore::open(folder, "backend");
      leveldb::WriteBatch b;
      for (const auto& [key, value] : puts) b.Put(key, value);
      store->write(b, true);
    };
    writeAndClose({{"a0", "first"}, {"a1", "first"}, {"a2", "first"}, {"z", "first"}});
    writeAndClose({{"a1", "second"}, {"b", "second"}});
    internal::DocumentStore::open(folder, "backend").reset();  // the second log into a table of its own
    std::filesystem::path newest;
    for (auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().extension() == ".ldb" && (newest.empty() || e.path().filename() > newest.filename())) newest = e.path();
    ASSERT_FALSE(newest.empty());
    std::optional<StoreDamage> damage;
    if (missing) {
      std::filesystem::remove(newest);
      try {
        internal::DocumentStore::open(folder, "backend");
      } catch (const DamagedStoreError& e) {
        damage = e.damage();
      }
    } else {
      damageFile(newest, Damage::flippedBit, 10);  // its one block of records
      if (const auto found = findDamagedTables(folder, "backend")) damage = found->damage;
      forgetDamageFoundByReads();
    }
    ASSERT_TRUE(damage);
    const RepairOutcome outcome = repairStore(*damage);
    EXPECT_EQ(outcome.mayBeOlder, (std::vector<std::string>{"a1", "a2"}));  // it ran from a1 to b
    EXPECT_FALSE(outcome.countedWhole);
    if (missing) {
      EXPECT_EQ(outcome.recordsBefore, 6u);  // its kind's, a0, a1, a2, z, and b, which it ends with
    }
    EXPECT_EQ(outcome.records, 5u);
    auto store = internal::DocumentStore::open(folder, "backend");
    std::string value;
    ASSERT_TRUE(store->get("a1", &value));
    EXPECT_EQ(value, "first");
  }
}

// A damaged manifest, or none named: the open names the file, and the
// repair builds the store's index anew from its files, with every record;
// nor does it count as lost what merges a close cut short left (a table
// with no footer, or empty), numbered after the index's records.
TEST_F(StoreFaultTest, ADamagedOrMissingManifestIsNamedAndItsRepairKeepsEveryRecord) {
  for (bool missing : {false, true})
  for (bool cutMerge : {false, true}) {
    SCOPED_TRACE(std::string(missing ? "no CURRENT file" : "a damaged manifest") + (cutMerge ? ", a merge cut short" : ""));
    auto logged = storeWithRecords("damaged-manifest", {"a", "b", "c"});
    internal::DocumentStore::open(logged.folder, "cache").reset();  // the log into a table, and a new manifest
    std::filesystem::path manifest;
    for (auto& e : std::filesystem::directory_iterator(logged.folder))
      if (e.path().filename().string().rfind("MANIFEST-", 0) == 0) manifest = e.path();
    ASSERT_FALSE(manifest.empty());
    if (cutMerge) {
      const std::string whole = tavrine::test::readFile(largestTable(logged.folder));
      tavrine::test::writeFile(logged.folder / "000099.ldb", whole.substr(0, whole.size() - 48));
      tavrine::test::writeFile(logged.folder / "000100.ldb", "");  // cut before its first block
    }
    std::string named = missing ? "CURRENT" : manifest.filename().string();
    if (missing) {
      std::filesystem::remove(logged.folder / "CURRENT");
    } else {
      std::string bytes = tavrine::test::readFile(manifest);
      bytes[9] = char(bytes[9] ^ 0x20);
      tavrine::test::writeFile(manifest, bytes);
    }
    std::optional<StoreDamage> damage;
    try {
      internal::DocumentStore::open(logged.folder, "cache");
      ADD_FAILURE() << "opened";
    } catch (const DamagedStoreError& e) {
      damage = e.damage();
      if (!missing) {
        EXPECT_NE(e.status().message().find(named + ": "), std::string::npos) << e.what();
      }
    }
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->file, named);
    const RepairOutcome outcome = repairStore(*damage);
    EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
    EXPECT_EQ(outcome.records, 4u);  // the kind's record and the three
    auto store = internal::DocumentStore::open(logged.folder, "cache");
    std::set<std::string> keys;
    store->scan("", [&](std::string_view key, std::string_view) { keys.emplace(key); });
    EXPECT_EQ(keys, (std::set<std::string>{"!format", "k0", "k1", "k2"}));
  }
}

// A repair reads past a damaged block of a table file: the records of the
// other blocks are saved, and the table is named as not read whole.
TEST_F(StoreFaultTest, ARepairSavesTheReadableBlocksOfADamagedTable) {
  const auto folder = tavrine::test::makeTempDir("repair-table") / "store";
  constexpr int kRecords = 400;
  {
    auto store = internal::DocumentStore::open(folder, "backend");
    leveldb::WriteBatch b;
    for (int i = 0; i < kRecords; ++i) b.Put("k" + std::to_string(1000 + i), std::string(300, char('a' + i % 26)));
    store->write(b, true);
  }
  internal::DocumentStore::open(folder, "backend").reset();  // the log into a table
  const auto table = largestTable(folder);
  damageFile(table, Damage::flippedBit, size_t(std::filesystem::file_size(table) / 2));
  // The store opens; the read that meets the block fails and is noted, for
  // the banner that offers the repair.
  forgetDamageFoundByReads();
  {
    auto store = internal::DocumentStore::open(folder, "backend");
    EXPECT_THROW(store->scan("k", [](std::string_view, std::string_view) {}), DocdbError);
  }
  const auto found = damageFoundByReads();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->damage.folder, folder);
  EXPECT_EQ(found->damage.kind, "backend");
  EXPECT_EQ(found->damage.file, table.filename().string());
  EXPECT_NE(found->message.find("block checksum mismatch"), std::string::npos) << found->message;
  forgetDamageFoundByReads();
  // Found with no read at all too, by the check of every block the start
  // begins, while the store is open.
  {
    auto store = internal::DocumentStore::open(folder, "backend");
    const auto checked = findDamagedTables(folder, "backend");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->damage.file, table.filename().string());
    EXPECT_EQ(damageFoundByReads()->damage.file, table.filename().string());
    forgetDamageFoundByReads();
  }
  const RepairOutcome outcome = repairStore(found->damage);
  EXPECT_FALSE(findDamagedTables(folder, "backend")) << "still damaged after the repair";
  ASSERT_EQ(outcome.lost.size(), 1u) << ::testing::PrintToString(outcome.lost);
  EXPECT_NE(outcome.lost[0].find("table file " + table.filename().string() + ": part of it could not be read"),
            std::string::npos)
      << outcome.lost[0];
  EXPECT_GT(outcome.records, size_t(kRecords / 2));
  EXPECT_LT(outcome.records, size_t(kRecords + 1));
  auto store = internal::DocumentStore::open(folder, "backend");
  EXPECT_EQ(store->countRecords(), outcome.records);
}

// The repair of a damaged cache: a copy of the folder as it was is kept
// beside it; the pending writes around the damaged one are saved and sent;
// the damaged one is named as lost. Fetched again instead, the cache keeps
// only its pending writes, and the documents come again from the backend.
TEST_F(StoreFaultTest, ARepairKeepsACopyAndSavesWhatCanBeRead) {
  for (RepairWay way : {RepairWay::salvage, RepairWay::fetchAgain}) {
    SCOPED_TRACE(way == RepairWay::salvage ? "salvage" : "fetch again");
    auto root = tavrine::test::makeTempDir("repair");
    auto backend = EmbeddedBackend::open(root / "backend");
    uint64_t damagedAt = 0;
    {
      auto db = Database::open({root / "cache", backend});
      ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/sent").setData({{"i", 0}}, c); }).ok());
      db.reset();
      db = Database::open({root / "cache", backend});
      backend->setOffline(true);
      const auto log = newestLog(root / "cache");
      for (int i = 1; i <= 3; ++i) {
        db->document("notes/n" + std::to_string(i)).setData({{"i", i}});
        if (i == 1) damagedAt = std::filesystem::file_size(log);
      }
    }
    const auto log = newestLog(root / "cache");
    std::string bytes = tavrine::test::readFile(log);
    bytes[damagedAt + 20] = char(bytes[damagedAt + 20] ^ 0x01);
    tavrine::test::writeFile(log, bytes);
    const std::optional<StoreDamage> damage = damageAtOpen(root / "cache", backend);
    ASSERT_TRUE(damage);
    const auto damagedFiles = storeFilesOf(root / "cache");
    const RepairOutcome outcome = repairStore(*damage, way);
    EXPECT_EQ(outcome.keptCopy.parent_path(), root);
    EXPECT_EQ(outcome.keptCopy.filename().string().rfind("cache-damaged-", 0), 0u) << outcome.keptCopy;
    EXPECT_TRUE(storeFilesOf(outcome.keptCopy) == damagedFiles) << "the copy is not the folder as it was";
    ASSERT_EQ(outcome.lost.size(), 1u) << ::testing::PrintToString(outcome.lost);
    EXPECT_NE(outcome.lost[0].find(log.filename().string()), std::string::npos) << outcome.lost[0];
    EXPECT_EQ(outcome.pendingWrites, 2u);
    auto db = Database::open({root / "cache", backend});
    EXPECT_EQ(db->pendingWriteCount(), 2u);
    auto cached = getDocs(db->collection("notes"), Source::Cache);
    std::set<std::string> ids;
    for (auto& d : cached.documents) ids.insert(d.documentID());
    if (way == RepairWay::salvage)
      EXPECT_EQ(ids, (std::set<std::string>{"sent", "n1", "n3"}));
    else
      EXPECT_EQ(ids, (std::set<std::string>{"n1", "n3"}));
    backend->setOffline(false);
    waitForPendingWrites(*db);
    ids.clear();
    for (auto& d : getDocs(db->collection("notes"), Source::Server).documents) ids.insert(d.documentID());
    EXPECT_EQ(ids, (std::set<std::string>{"sent", "n1", "n3"}));
    EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
  }
}

// A cache whose table file is gone: the repair names it, counts only the
// changes not yet sent that it can still send, and those are sent.
TEST_F(StoreFaultTest, ACacheWithoutItsTableKeepsAndSendsTheChangesInItsLog) {
  auto root = tavrine::test::makeTempDir("repair-no-table");
  auto backend = EmbeddedBackend::open(root / "backend");
  backend->setOffline(true);
  {
    auto db = Database::open({root / "cache", backend});
    for (int i = 0; i < 20; ++i) db->document("notes/old" + std::to_string(i)).setData({{"i", i}});
  }
  {
    auto db = Database::open({root / "cache", backend});  // the log into a table
    for (int i = 0; i < 3; ++i) db->document("notes/new" + std::to_string(i)).setData({{"i", i}});
  }
  const auto table = largestTable(root / "cache");
  ASSERT_FALSE(table.empty());
  std::filesystem::remove(table);
  const std::optional<StoreDamage> damage = damageAtOpen(root / "cache", backend);
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->file, table.filename().string());
  const RepairOutcome outcome = repairStore(*damage);
  ASSERT_FALSE(outcome.lost.empty());
  EXPECT_NE(outcome.lost[0].find("table file " + table.filename().string() + " is missing"), std::string::npos)
      << outcome.lost[0];
  EXPECT_EQ(outcome.pendingWrites, 3u);
  // The table held the id the cache sent them under, which the list beside
  // it gives back: made with nobody signed in, they go out with the first
  // account that signs in, as nobody's writes do, and are never held for good.
  auto db = Database::open({root / "cache", backend});
  EXPECT_EQ(db->pendingWriteCount() + db->heldWriteCount(), outcome.pendingWrites);
  db->setAccount("ada");
  EXPECT_EQ(db->pendingWriteCount(), outcome.pendingWrites);
  backend->setOffline(false);
  EXPECT_TRUE(eventually([&] { return db->pendingWriteCount() == 0; })) << db->pendingWriteCount() << " not sent";
  std::set<std::string> ids;
  for (auto& d : getDocs(db->collection("notes"), Source::Server).documents) ids.insert(d.documentID());
  EXPECT_EQ(ids, (std::set<std::string>{"new0", "new1", "new2"}));
}

// The same with two accounts' changes in the log: the ids they were made
// under, kept beside the store, come back with the repair, so each
// account's changes are sent once it signs in, as all it said were kept.
TEST_F(StoreFaultTest, ARepairGivesTheChangesOfEachAccountTheirSenderBack) {
  auto root = tavrine::test::makeTempDir("repair-no-table-accounts");
  auto backend = EmbeddedBackend::open(root / "backend");
  backend->setOffline(true);
  {
    auto db = Database::open({root / "cache", backend});
    for (const char* account : {"ada", "bob"}) {
      db->setAccount(account);
      for (int i = 0; i < 10; ++i) db->document(std::string("notes/old-") + account + std::to_string(i)).setData({{"i", i}});
    }
  }
  {
    auto db = Database::open({root / "cache", backend});  // the log into a table
    for (const auto& [account, count] : {std::pair{"ada", 3}, std::pair{"bob", 2}}) {
      db->setAccount(account);
      for (int i = 0; i < count; ++i) db->document(std::string("notes/") + account + std::to_string(i)).setData({{"i", i}});
    }
  }
  const auto table = largestTable(root / "cache");
  ASSERT_FALSE(table.empty());
  std::filesystem::remove(table);
  const std::optional<StoreDamage> damage = damageAtOpen(root / "cache", backend);
  ASSERT_TRUE(damage);
  const RepairOutcome outcome = repairStore(*damage);
  EXPECT_EQ(outcome.pendingWrites, 5u);
  for (const auto& lost : outcome.lost) EXPECT_EQ(lost.find("senders"), std::string::npos) << lost;
  auto db = Database::open({root / "cache", backend});
  backend->setOffline(false);
  for (const auto& [account, sentBy] :
       {std::pair{"ada", std::set<std::string>{"ada0", "ada1", "ada2"}},
        std::pair{"bob", std::set<std::string>{"ada0", "ada1", "ada2", "bob0", "bob1"}}}) {
    SCOPED_TRACE(account);
    const std::set<std::string>& ids = sentBy;
    db->setAccount(account);
    // Sent (and acknowledged) before the next account takes over.
    EXPECT_TRUE(eventually([&] { return db->pendingWriteCount() == 0; })) << db->pendingWriteCount() << " not sent";
    std::set<std::string> sent;
    for (auto& d : getDocs(db->collection("notes"), Source::Server).documents) sent.insert(d.documentID());
    EXPECT_EQ(sent, ids);
  }
  // The server may answer before the last acknowledgement is applied here.
  EXPECT_TRUE(eventually([&] { return db->pendingWriteCount() + db->heldWriteCount() == 0; }))
      << db->pendingWriteCount() << " pending, " << db->heldWriteCount() << " held";
}

// What a power cut leaves: every byte a store wrote and did not sync is
// gone. Each write whose commit returned is still there after it, pending
// (the backend was offline) or sent, also when threads commit at once.
TEST_F(StorePowerCutTest, APowerCutLosesNoWriteWhoseCommitReturned) {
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

// Server answers are cached without a sync of their own; once syncCache has
// returned, a power cut leaves every document of the answer in the cache,
// read whole or by pages (whoever keeps a record of the read elsewhere
// relies on it).
TEST_F(StorePowerCutTest, AnAnswerSyncedToTheCacheSurvivesAPowerCut) {
  StoresOnPowerCut stores;
  PowerCutEnv& env = stores.env;
  constexpr int kDocs = 40;
  enum class Read { whole, byPages, cachedBehind };
  for (Read how : {Read::whole, Read::byPages, Read::cachedBehind}) {
    SCOPED_TRACE(how == Read::whole ? "read whole" : how == Read::byPages ? "read by pages" : "cached behind");
    auto root = tavrine::test::makeTempDir("power-cut-answer");
    {
      auto backend = EmbeddedBackend::open(root / "backend");
      {
        auto writer = Database::open({root / "writer", backend});
        for (int i = 0; i < kDocs; ++i) writer->document("keys/k" + std::to_string(100 + i)).setData({{"i", i}});
        waitForPendingWrites(*writer);
      }
      auto db = Database::open({root / "cache", backend});
      const Query keys = db->collection("keys");
      if (how == Read::cachedBehind) {
        // Its end says the cache holds every page, on the disk.
        std::promise<Status> cached;
        readServerPagesCachedBehind(
            keys, 7, 7, [](const QuerySnapshot&, bool, const Status& status) { EXPECT_TRUE(status.ok()); },
            [&](const Status& status) { cached.set_value(status); });
        EXPECT_TRUE(cached.get_future().get().ok());
      } else if (how == Read::byPages) {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        readServerPages(keys, 7, 7, [&](const QuerySnapshot&, bool last, const Status& status) {
          EXPECT_TRUE(status.ok()) << status.toString();
          if (!last) return;
          std::lock_guard lock(mu);
          done = true;
          cv.notify_all();
        });
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return done; });
      } else {
        ASSERT_EQ(getDocs(keys, Source::Server).count(), size_t(kDocs));
      }
      if (how != Read::cachedBehind) syncCache(keys);
      env.freeze();  // the power goes before the stores close (a close syncs)
    }
    env.powerCut();
    auto backend = EmbeddedBackend::open(root / "backend");
    backend->setOffline(true);
    auto db = Database::open({root / "cache", backend});
    EXPECT_EQ(getDocs(db->collection("keys"), Source::Cache).count(), size_t(kDocs));
  }
}

// A store's synced writes from several threads at once, past the point
// where it moves to a new log file (its memory table full): each write that
// returned is there after a power cut, the ones that went to the old log too.
TEST_F(StorePowerCutTest, SyncedWritesSurviveAPowerCutAcrossAChangeOfLog) {
  StoresOnPowerCut stores;
  PowerCutEnv& env = stores.env;
  auto root = tavrine::test::makeTempDir("power-cut-logs");
  constexpr int kThreads = 4, kEach = 100;
  const std::string value(400 << 10, 'v');  // 160 MB in all, past the write buffer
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

// A store's memory written out in the middle of a run of writes, as a
// member's first sync has it done, puts those writes in a table file and
// the next ones in a new log: a power cut after it loses none that was
// synced, on either side of it.
TEST_F(StorePowerCutTest, SyncedWritesSurviveAPowerCutAfterTheMemoryWasWrittenOut) {
  StoresOnPowerCut stores;
  auto root = tavrine::test::makeTempDir("power-cut-written-out");
  const std::string value(64 << 10, 'v');
  auto tables = [&] {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(root / "store")) n += e.path().extension() == ".ldb";
    return n;
  };
  {
    auto store = internal::DocumentStore::open(root / "store", "cache");
    for (int i = 0; i < 6; ++i) {
      leveldb::WriteBatch b;
      b.Put("d" + std::to_string(i), value + std::to_string(i));
      store->write(b, true);
      if (i == 2) {
        ASSERT_EQ(tables(), 0u);
        store->writeOutMemory();
        ASSERT_EQ(tables(), 1u);
      }
    }
  }
  stores.env.powerCut();
  auto store = internal::DocumentStore::open(root / "store", "cache");
  for (int i = 0; i < 6; ++i) {
    std::string got;
    ASSERT_TRUE(store->get("d" + std::to_string(i), &got)) << i;
    EXPECT_EQ(got, value + std::to_string(i));
  }
}

// Many batches on their way at once (committed faster than the backend
// acknowledges them, several to a send), then a power cut in the middle:
// every batch acknowledged before it is on the disk, whole, and what is
// there is the batches in the order they were committed with none skipped.
TEST_F(StorePowerCutTest, APowerCutInABurstOfBatchesKeepsEveryAcknowledgedOneInOrder) {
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

namespace {

// The kill helper run as a process of its own, its lines read as it prints them.
struct Helper : ChildProcess {
  explicit Helper(const std::vector<std::string>& args) : ChildProcess(DOCDB_KILL_HELPER, args) {}
};

// What a folder beside the store holds, but for the store, its lock and the copies a repair keeps.
std::set<std::string> leftBeside(const std::filesystem::path& store) {
  std::set<std::string> names;
  const std::string name = store.filename().string();
  for (auto& e : std::filesystem::directory_iterator(store.parent_path())) {
    const std::string other = e.path().filename().string();
    if (other != name && other != name + ".lock" && other.rfind(name + "-damaged-", 0) != 0) names.insert(other);
  }
  return names;
}

// The copies repairs kept beside the store.
std::set<std::filesystem::path> copiesBeside(const std::filesystem::path& store) {
  std::set<std::filesystem::path> copies;
  for (auto& e : std::filesystem::directory_iterator(store.parent_path()))
    if (e.path().filename().string().starts_with(store.filename().string() + "-damaged-")) copies.insert(e.path());
  return copies;
}

// The program back after a crash while it stored the answer to Bob's batch
// refused in part (DocdbTestSupport.h).
void expectBothPartsOfTheRefusedBatch(const std::filesystem::path& root) {
  auto backend = EmbeddedBackend::open(root / "backend");
  auto alice = Database::open({root / "alice", backend});
  auto bob = Database::open({root / "bob", backend});
  platform::docdb::test::expectBothPartsOfTheRefusedBatch(*alice, *bob);
}

}  // namespace

// Killed (kill -9) at each step of storing the answer to a batch refused in
// part, the program keeps the batch or both its parts: the question and the
// writes that met no newer value.
TEST_F(StoreRepairKilledTest, ABatchRefusedInPartKilledAtEachStepKeepsItselfOrBothItsParts) {
  for (const char* step : refused::kSteps) {
    SCOPED_TRACE(step);
    const auto root = tavrine::test::makeTempDir("refused-killed");
    {
      Helper writer({"refused", root.string(), step});
      ASSERT_EQ(writer.readUntil("reached "), "reached " + std::string(step) + "\n");
      writer.kill();
    }
    expectBothPartsOfTheRefusedBatch(root);
  }
}

namespace {
PowerCutEnv* gCutEnv = nullptr;
const char* gCutAt = "";
std::atomic<bool> gCutArmed{false};
// The mark of the batches stored, written beside the cache and never synced:
// as it stood when the power went.
std::filesystem::path gMarkFile;
std::optional<std::string> gMarkAtCut;
void cutPowerAt(const char* step) {
  if (!gCutArmed || std::strcmp(step, gCutAt) != 0) return;
  gCutEnv->freeze();
  gCutArmed = false;
  gMarkAtCut = tavrine::test::readFile(gMarkFile);
}
}  // namespace

// The same with the power cut at each step: nothing the program syncs after
// it is kept, on the backend's disk either.
TEST_F(StorePowerCutTest, ABatchRefusedInPartKeepsItselfOrBothItsPartsThroughAPowerCutAtEachStep) {
  for (const char* step : refused::kSteps) {
    SCOPED_TRACE(step);
    StoresOnPowerCut stores;
    gCutEnv = &stores.env;
    gCutAt = step;
    setWriteStepHookForTests(cutPowerAt);
    const auto root = tavrine::test::makeTempDir("refused-power-cut");
    gMarkFile = root / "bob" / internal::kMarkFile;
    {
      auto backend = EmbeddedBackend::open(root / "backend");
      auto alice = Database::open({root / "alice", backend});
      auto bob = Database::open({root / "bob", backend});
      refused::prepare(*alice, *bob);
      gCutArmed = true;
      EXPECT_EQ(refused::wait([&](Completion c) { refused::commitBobs(*bob, c); }).code(), ErrorCode::Aborted);
      waitForPendingWrites(*bob);
    }
    setWriteStepHookForTests(nullptr);
    ASSERT_FALSE(gCutArmed) << "never reached";
    stores.env.powerCut();
    tavrine::test::writeFile(gMarkFile, *gMarkAtCut);
    expectBothPartsOfTheRefusedBatch(root);
  }
}

// A repair next to a process that holds the store (a client of a backend
// writing and acknowledged) refuses, saying why, and reads and changes
// nothing: every acknowledged write is there after. A store that opens and
// reads whole is not repaired at all.
TEST_F(StoreRepairKilledTest, ARepairRefusesAStoreAnotherProcessHolds) {
  const auto root = tavrine::test::makeTempDir("repair-held");
  constexpr int kDocs = 120;
  {
    Helper writer({(root / "cache").string(), (root / "backend").string(), std::to_string(kDocs)});
    for (int i = 0; i < kDocs; ++i) ASSERT_FALSE(writer.readUntil("acked ").empty()) << "acked " << i;
    for (const char* store : {"backend", "cache"}) {
      SCOPED_TRACE(store);
      try {
        repairStore({root / store, store, ""});
        ADD_FAILURE() << "repaired a store another process holds";
      } catch (const DocdbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::FailedPrecondition) << e.what();
        EXPECT_NE(std::string(e.what()).find("in use by another process"), std::string::npos) << e.what();
      }
    }
  }
  std::set<std::string> there;
  for (auto& e : std::filesystem::directory_iterator(root)) there.insert(e.path().filename().string());
  EXPECT_EQ(there, (std::set<std::string>{"backend", "cache", "backend.lock", "cache.lock"}));
  // Closed, the stores open whole: nothing to repair, and every write is there.
  for (const char* store : {"backend", "cache"}) {
    const RepairOutcome outcome = repairStore({root / store, store, ""});
    EXPECT_FALSE(outcome.needed) << store;
    EXPECT_TRUE(outcome.keptCopy.empty()) << store;
  }
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  EXPECT_EQ(getDocs(db->collection("projects/p1/translationKeys"), Source::Server).count(), size_t(kDocs));
  EXPECT_EQ(getDocs(db->collection("projects/p1/translationKeys"), Source::Cache).count(), size_t(kDocs));
}

// A repair killed (kill -9) at each of its steps, of each kind of store:
// the next open finishes it or undoes it, never makes a new store in its
// place, and leaves nothing of it beside the store; while it runs, an open
// of the store is refused.
TEST_F(StoreRepairKilledTest, ARepairKilledAtEachStepIsFinishedOrUndoneByTheNextOpen) {
  const struct {
    const char* step;
    bool finished;  // else the store is as it was, still to be repaired
  } steps[] = {{"copied", false},      {"mended", false},   {"note written", false}, {"note in place", false},
               {"marked", false},      {"moved aside", true}, {"moved in", true},      {"unmarked", true}};
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  auto keysOf = [](internal::DocumentStore& store) {
    std::set<std::string> keys;
    store.scan("", [&](std::string_view key, std::string_view) { keys.emplace(key); });
    return keys;
  };
  for (const std::string kind : {"cache", "backend", "accounts"})
  for (const auto& row : steps) {
    SCOPED_TRACE(kind + ", " + row.step);
    auto logged = storeWithRecords("repair-killed", {"a", "b", "c"}, kind);
    internal::DocumentStore::open(logged.folder, kind).reset();
    std::filesystem::remove(logged.folder / "CURRENT");
    {
      Helper repair({"repair", logged.folder.string(), kind, row.step});
      ASSERT_EQ(repair.readUntil("reached " + std::string(row.step)), "reached " + std::string(row.step) + "\n");
      // The other process meanwhile: refused, and no store made.
      try {
        internal::DocumentStore::open(logged.folder, kind);
        ADD_FAILURE() << "opened during the repair";
      } catch (const DocdbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::FailedPrecondition) << e.what();
      }
      repair.kill();
    }
    std::unique_ptr<internal::DocumentStore> store;
    try {
      store = internal::DocumentStore::open(logged.folder, kind);
      EXPECT_TRUE(row.finished) << "opened a store whose repair was undone";
    } catch (const DamagedStoreError& e) {
      EXPECT_FALSE(row.finished) << e.what();
      EXPECT_EQ(e.damage().file, "CURRENT");
      const RepairOutcome outcome = repairStore(e.damage());
      EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
      store = internal::DocumentStore::open(logged.folder, kind);
    }
    EXPECT_EQ(keysOf(*store), all);
    store.reset();
    EXPECT_TRUE(leftBeside(logged.folder).empty()) << ::testing::PrintToString(leftBeside(logged.folder));
    // One copy of the store as it was, also where it was repaired again.
    EXPECT_EQ(copiesBeside(logged.folder).size(), 1u) << ::testing::PrintToString(copiesBeside(logged.folder));
  }
  // Cut short between its moves by a repair that marked nothing: the store
  // as it was is put back; with only a repaired copy beside it, no store is made.
  auto logged = storeWithRecords("repair-unmarked", {"a", "b", "c"});
  internal::DocumentStore::open(logged.folder, "cache").reset();
  std::filesystem::rename(logged.folder, logged.folder.string() + ".replaced");
  EXPECT_EQ(keysOf(*internal::DocumentStore::open(logged.folder, "cache")), all);
  // With only a repaired copy beside it, no new store is made: the copy is
  // put in its place, and offered the repair.
  std::filesystem::rename(logged.folder, logged.folder.string() + ".repairing");
  try {
    internal::DocumentStore::open(logged.folder, "cache");
    ADD_FAILURE() << "opened a repair's copy without a word";
  } catch (const DamagedStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(".repairing"), std::string::npos) << e.what();
  }
  EXPECT_EQ(keysOf(*internal::DocumentStore::open(logged.folder, "cache")), all);
}

namespace {

// A store of `kind` holding three records whose CURRENT file is gone (its
// repair keeps them all), its repair killed at `step`: the folder beside it
// as the kill left it. `older` is the store as it was after its first
// record, before it was opened again (so its files are numbered lower).
struct CutRepair {
  std::filesystem::path root, store, older;
};
CutRepair repairKilledAt(const char* step, const std::string& kind = "cache") {
  const auto store = tavrine::test::makeTempDir("cut-repair") / "store";
  const auto older = tavrine::test::makeTempDir("cut-repair-older") / "store";
  auto write = [&](int from, int to) {
    auto opened = internal::DocumentStore::open(store, kind);
    for (int i = from; i < to; ++i) {
      leveldb::WriteBatch b;
      b.Put("k" + std::to_string(i), std::string(1, char('a' + i)));
      opened->write(b, true);
    }
  };
  write(0, 1);
  std::filesystem::copy(store, older, std::filesystem::copy_options::recursive);
  write(1, 3);
  internal::DocumentStore::open(store, kind).reset();
  std::filesystem::remove(store / "CURRENT");
  Helper repair({"repair", store.string(), kind, step});
  EXPECT_EQ(repair.readUntil("reached " + std::string(step)), "reached " + std::string(step) + "\n");
  repair.kill();
  return {store.parent_path(), store, older};
}

// A copy of the folder beside the store, links as links.
std::filesystem::path copyOf(const std::filesystem::path& root) {
  const auto to = tavrine::test::makeTempDir("cut-repair-copy");
  std::filesystem::copy(root, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  return to;
}

std::string withChecksum(std::string text) {
  char sum[9];
  std::snprintf(sum, sizeof sum, "%08x", internal::crc32c(text));
  return text + "end " + sum + "\n";
}

// What a start does with the store: opens it, or repairs it where the open
// says it is damaged (in `file`, which `*offered` gets the words of), then
// opens it. Its keys, and whether it was repaired.
std::set<std::string> openedAsAStartWould(const std::filesystem::path& store, bool* repaired,
                                          const std::string& kind = "cache", const std::string& file = "CURRENT",
                                          std::string* offered = nullptr) {
  std::set<std::string> keys;
  std::unique_ptr<internal::DocumentStore> opened;
  *repaired = false;
  try {
    opened = internal::DocumentStore::open(store, kind);
  } catch (const DamagedStoreError& e) {
    EXPECT_EQ(e.damage().file, file) << e.what();
    EXPECT_EQ(e.damage().kind, kind) << e.what();
    if (offered) *offered = e.what();
    const RepairOutcome outcome = repairStore(e.damage());
    EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
    *repaired = true;
    opened = internal::DocumentStore::open(store, kind);
  }
  opened->scan("", [&](std::string_view key, std::string_view) { keys.emplace(key); });
  return keys;
}

}  // namespace

// The note of a repair killed at each step of its moves, taken whole, cut,
// emptied, changed, swapped for a pipe or a link or for a note of another
// store: the open acts on a whole note alone; otherwise the folders there
// decide (the store in place, or the one moved aside put back), every
// record is there after it (a repair offered again where the store is
// damaged still), no folder that may hold the only copy goes, and what a
// finished repair saved and lost is told.
TEST_F(StoreRepairCutShortTest, ARepairsNoteIsActedOnOnlyWhereItIsWhole) {
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  const std::set<std::string> otherStore{"other.replaced", "other.repairing"};
  for (const std::string kind : {"cache", "backend", "accounts"})
  for (const char* step : {"marked", "moved aside", "moved in"}) {
    SCOPED_TRACE(kind + ", " + step);
    const CutRepair cut = repairKilledAt(step, kind);
    const std::string note = tavrine::test::readFile(internal::repairMarkPath(cut.store));
    ASSERT_TRUE(note.starts_with("tavrine store repair note 2\n")) << note;
    ASSERT_NE(note.find("\nend "), std::string::npos) << note;
    // Each row: the note's bytes (null: a pipe; "->": a link to the whole note).
    struct Row {
      std::string name;
      std::optional<std::string> bytes;
    };
    std::vector<Row> rows{{"whole", note},
                          {"empty", std::string()},
                          {"a pipe", std::nullopt},
                          {"a link", std::string("->")},
                          {"of another store", withChecksum([&] {
                             std::string text = note.substr(0, note.rfind("end "));
                             for (size_t at; (at = text.find("store.")) != std::string::npos;) text.replace(at, 5, "other");
                             text.replace(text.find("store store"), 11, "store other");
                             return text;
                           }())},
                          {"of before, naming another store", std::string("replaced other.replaced\nincoming other.repairing\nscratch \n")},
                          {"of before, cut after the store's name", std::string("replaced store.replaced\nincoming store")},
                          {"of before, naming the store itself", std::string("replaced store.replaced\nincoming store\nscratch \n")}};
    for (size_t at = note.find('\n'); at + 1 < note.size(); at = note.find('\n', at + 1)) {
      rows.push_back({"cut after line end at " + std::to_string(at), note.substr(0, at + 1)});
      rows.push_back({"cut before line end at " + std::to_string(at), note.substr(0, at)});
    }
    // Every byte of the cache's; of the other kinds', a sample (the note is the same but for its counts).
    for (size_t at = 0; at < note.size(); at += kind == "cache" ? 1 : 16) {
      std::string changed = note;
      changed[at] = char(changed[at] ^ (at % 2 ? 0x01 : 0x20));
      rows.push_back({"byte " + std::to_string(at) + " changed", changed});
    }
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const auto root = copyOf(cut.root);
      const auto store = root / "store", notePath = internal::repairMarkPath(store);
      std::filesystem::remove(notePath);
      if (!row.bytes) {
        ASSERT_EQ(::mkfifo(notePath.c_str(), 0600), 0);
      } else if (*row.bytes == "->") {
        tavrine::test::writeFile(root / "elsewhere", note);
        std::filesystem::create_symlink(root / "elsewhere", notePath);
      } else {
        tavrine::test::writeFile(notePath, *row.bytes);
      }
      // Another store's repair folders, which no note of this one may touch.
      for (const auto& name : otherStore) tavrine::test::writeFile(root / name / "kept", name);
      takeRepairsFinishedAtOpen();
      bool repaired = false;
      EXPECT_EQ(openedAsAStartWould(store, &repaired, kind), all);
      const bool whole = row.name == "whole";
      const bool movedIn = std::string(step) == "moved in";
      // Finished where the moves had begun and the note says how; else the
      // store as it was is back, and repaired again.
      EXPECT_EQ(repaired, std::string(step) == "marked" || (!whole && !movedIn));
      const auto finished = takeRepairsFinishedAtOpen();
      if (!repaired) {
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].folder, store);
        EXPECT_EQ(finished[0].noted, whole);
        EXPECT_TRUE(std::filesystem::is_directory(finished[0].outcome.keptCopy)) << finished[0].outcome.keptCopy;
        if (whole) {
          EXPECT_EQ(finished[0].outcome.records, 4u);
          EXPECT_EQ(finished[0].outcome.recordsBefore, 4u);
          EXPECT_TRUE(finished[0].outcome.lost.empty());
        }
      }
      // Nothing of the repair beside the store but the copies kept; the
      // other store's folders as they were; a pipe or a link left as it is
      // (till a repair's own note takes its place).
      std::set<std::string> left = leftBeside(store);
      for (const auto& name : otherStore) {
        EXPECT_EQ(left.erase(name), 1u) << name;
        EXPECT_EQ(tavrine::test::readFile(root / name / "kept"), name);
      }
      left.erase("elsewhere");
      if ((!row.bytes || *row.bytes == "->") && !repaired) {
        EXPECT_EQ(left.erase("store.repair"), 1u);
      }
      EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
      // One copy of the store as it was: never a second of the same files,
      // whether the store moved aside is found or it is repaired again.
      const auto copies = copiesBeside(store);
      EXPECT_EQ(copies.size(), 1u) << ::testing::PrintToString(copies);
      if (!repaired && finished.size() == 1) {
        EXPECT_TRUE(copies.count(finished[0].outcome.keptCopy)) << finished[0].outcome.keptCopy;
        EXPECT_TRUE(finished[0].outcome.otherCopies.empty());
      }
      std::filesystem::remove_all(root);
    }
    std::filesystem::remove_all(cut.root);
  }
}

// A repair cut short after its moves began, whose kept copy was changed
// since (a file of it altered or removed, a file added, the copy emptied
// or gone): the finish does not take it for the store as it was, which is
// kept as a copy of its own, byte for byte, and says so; the copy as it now
// is stays too.
TEST_F(StoreRepairCutShortTest, AFinishKeepsTheStoreAsItWasWhereItsCopyWasChanged) {
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  for (const char* step : {"moved aside", "moved in"}) {
    const CutRepair cut = repairKilledAt(step);
    const auto copies = copiesBeside(cut.store);
    ASSERT_EQ(copies.size(), 1u);
    const auto asItWas = storeFilesOf(cut.root / "store.replaced");
    // Its largest file of data (leveldb's own log is no part of a copy).
    std::filesystem::path file;
    uintmax_t largest = 0;
    for (const auto& [name, bytes] : asItWas)
      if (bytes.size() > largest) largest = bytes.size(), file = name;
    ASSERT_FALSE(file.empty());
    using Change = void (*)(const std::filesystem::path& copy, const std::filesystem::path& file);
    const std::pair<const char*, Change> changes[] = {
        {"its largest file changed",
         [](const std::filesystem::path& copy, const std::filesystem::path& file) {
           std::string bytes = tavrine::test::readFile(copy / file);
           bytes.back() = char(bytes.back() ^ 0x01);
           tavrine::test::writeFile(copy / file, bytes);
         }},
        {"its largest file removed",
         [](const std::filesystem::path& copy, const std::filesystem::path& file) { std::filesystem::remove(copy / file); }},
        {"a file added",
         [](const std::filesystem::path& copy, const std::filesystem::path&) {
           tavrine::test::writeFile(copy / "000999.log", "x");
         }},
        {"emptied",
         [](const std::filesystem::path& copy, const std::filesystem::path&) {
           std::filesystem::remove_all(copy);
           std::filesystem::create_directory(copy);
         }},
        {"gone", [](const std::filesystem::path& copy, const std::filesystem::path&) { std::filesystem::remove_all(copy); }},
    };
    for (const auto& [name, change] : changes) {
      SCOPED_TRACE(std::string(step) + ", the copy " + name);
      const auto root = copyOf(cut.root);
      const auto store = root / "store", copy = root / copies.begin()->filename();
      change(copy, file);
      takeRepairsFinishedAtOpen();
      bool repaired = false;
      EXPECT_EQ(openedAsAStartWould(store, &repaired), all);
      EXPECT_FALSE(repaired);
      const auto finished = takeRepairsFinishedAtOpen();
      ASSERT_EQ(finished.size(), 1u);
      const auto& kept = finished[0].outcome.keptCopy;
      ASSERT_TRUE(std::filesystem::is_directory(kept)) << kept;
      EXPECT_TRUE(storeFilesOf(kept) == asItWas) << "the store as it was is not kept whole";
      if (std::string(name) == "gone") {
        // Kept under a dated name, which may be the one the copy had: nothing else to tell.
        EXPECT_EQ(copiesBeside(store).size(), 1u);
      } else {
        EXPECT_NE(kept, copy);
        EXPECT_EQ(finished[0].keptCopyChanged, copy);
        EXPECT_TRUE(std::filesystem::is_directory(copy)) << "the copy as it now is went";
        EXPECT_EQ(copiesBeside(store).size(), 2u);
      }
      EXPECT_TRUE(leftBeside(store).empty()) << ::testing::PrintToString(leftBeside(store));
      std::filesystem::remove_all(root);
    }
    // The copy as it was kept: the store as it was goes, and nothing is said of a change.
    const auto root = copyOf(cut.root);
    takeRepairsFinishedAtOpen();
    bool repaired = false;
    EXPECT_EQ(openedAsAStartWould(root / "store", &repaired), all);
    const auto finished = takeRepairsFinishedAtOpen();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].keptCopyChanged.empty());
    EXPECT_EQ(finished[0].outcome.keptCopy, root / copies.begin()->filename());
    EXPECT_EQ(copiesBeside(root / "store").size(), 1u);
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(cut.root);
  }
}

// Each repair names the copies earlier ones kept beside the store, oldest
// first, and the room each takes (its own too); a store whose files are
// those of a copy already kept (put back from it) is repaired with that
// copy as its own, and no second one is made.
TEST_F(StoreRepairCutShortTest, EachRepairNamesTheOtherCopiesBesideTheStoreAndKeepsNoneTwice) {
  auto bytesOf = [](const std::filesystem::path& folder) {
    uintmax_t bytes = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.is_regular_file()) bytes += e.file_size();
    return bytes;
  };
  auto logged = storeWithRecords("repair-copies", {"a", "b", "c"});
  internal::DocumentStore::open(logged.folder, "cache").reset();
  std::vector<KeptCopy> earlier;
  // More than nine within a second: "-10" after "-9".
  for (size_t round = 0; round < 11; ++round) {
    SCOPED_TRACE("repair " + std::to_string(round + 1));
    std::filesystem::remove(logged.folder / "CURRENT");
    const RepairOutcome outcome = repairStore({logged.folder, "cache", "CURRENT"});
    ASSERT_EQ(outcome.otherCopies.size(), earlier.size());
    for (size_t i = 0; i < earlier.size(); ++i) {
      EXPECT_EQ(outcome.otherCopies[i].folder, earlier[i].folder);
      EXPECT_EQ(outcome.otherCopies[i].bytes, earlier[i].bytes);
    }
    EXPECT_GT(outcome.keptCopyBytes, 0u);
    EXPECT_EQ(outcome.keptCopyBytes, bytesOf(outcome.keptCopy));
    earlier.push_back({outcome.keptCopy, outcome.keptCopyBytes});
    // Written to again, so that the next damage is of other files.
    auto store = internal::DocumentStore::open(logged.folder, "cache");
    leveldb::WriteBatch b;
    b.Put("round", std::to_string(round));
    store->write(b, true);
  }
  // The same damaged files again, as a backup put back would bring them.
  std::filesystem::remove(logged.folder / "CURRENT");
  const auto damaged = tavrine::test::makeTempDir("repair-copies-damaged") / "store";
  std::filesystem::copy(logged.folder, damaged, std::filesystem::copy_options::recursive);
  const RepairOutcome first = repairStore({logged.folder, "cache", "CURRENT"});
  const auto copies = copiesBeside(logged.folder);
  EXPECT_EQ(copies.size(), earlier.size() + 1);
  std::filesystem::remove_all(logged.folder);
  std::filesystem::copy(damaged, logged.folder, std::filesystem::copy_options::recursive);
  const RepairOutcome again = repairStore({logged.folder, "cache", "CURRENT"});
  EXPECT_EQ(again.keptCopy, first.keptCopy);
  EXPECT_EQ(copiesBeside(logged.folder), copies);
  EXPECT_EQ(again.otherCopies.size(), earlier.size());
  EXPECT_TRUE(again.lost.empty()) << ::testing::PrintToString(again.lost);
  // A copy whose files differ by one byte is no copy of the store.
  std::filesystem::remove_all(logged.folder);
  std::filesystem::copy(damaged, logged.folder, std::filesystem::copy_options::recursive);
  const auto log = newestLog(logged.folder);
  std::string bytes = tavrine::test::readFile(first.keptCopy / log.filename());
  ASSERT_FALSE(bytes.empty());
  bytes.back() = char(bytes.back() ^ 0x01);
  tavrine::test::writeFile(first.keptCopy / log.filename(), bytes);
  const RepairOutcome third = repairStore({logged.folder, "cache", "CURRENT"});
  EXPECT_NE(third.keptCopy, first.keptCopy);
  EXPECT_EQ(copiesBeside(logged.folder).size(), copies.size() + 1);
}

// A pipe or a link where a repair writes its note before putting it in
// place: the repair fails naming that file, leaves it as it is and the
// store as it was; once it is gone, the repair goes through.
TEST_F(StoreRepairCutShortTest, APipeOrLinkWhereTheNoteIsWrittenIsNamedAndLeftAsItIs) {
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link");
    auto logged = storeWithRecords("repair-note-new", {"a", "b", "c"}, "backend");
    internal::DocumentStore::open(logged.folder, "backend").reset();
    std::filesystem::remove(logged.folder / "CURRENT");
    const auto planted = internal::DocumentStore::besideStore(logged.folder, ".repair.new");
    if (pipe) {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    } else {
      tavrine::test::writeFile(logged.folder.parent_path() / "elsewhere", "not a note");
      std::filesystem::create_symlink(logged.folder.parent_path() / "elsewhere", planted);
    }
    try {
      repairStore({logged.folder, "backend", "CURRENT"});
      ADD_FAILURE() << "repaired through " << planted;
    } catch (const DocdbError& e) {
      const std::string said = e.what();
      EXPECT_NE(said.find(planted.string() + (pipe ? " is not a file of this user's own" : " is a symbolic link")),
                std::string::npos)
          << said;
      EXPECT_EQ(said.find(internal::repairMarkPath(logged.folder).string() + " is"), std::string::npos)
          << said;
    }
    const auto status = std::filesystem::symlink_status(planted);
    EXPECT_TRUE(pipe ? std::filesystem::is_fifo(status) : std::filesystem::is_symlink(status)) << "removed";
    if (!pipe) {
      EXPECT_EQ(tavrine::test::readFile(logged.folder.parent_path() / "elsewhere"), "not a note");
    }
    bool repaired = false;
    EXPECT_THROW(internal::DocumentStore::open(logged.folder, "backend"), DamagedStoreError);
    std::filesystem::remove(planted);
    EXPECT_EQ(openedAsAStartWould(logged.folder, &repaired, "backend"), all);
    EXPECT_TRUE(repaired);
    EXPECT_EQ(copiesBeside(logged.folder).size(), 1u) << ::testing::PrintToString(copiesBeside(logged.folder));
  }
}

// A power cut before each sync of a repair's note: before the note's own it
// holds any part of what was written, not yet in place (or in place and
// empty, as a file system may leave it); before its folder's the rename may
// be lost. Every start finds the store as it was and repairs it again.
TEST_F(StoreRepairCutShortTest, APowerCutBeforeEachSyncOfTheNoteLeavesTheStoreToRepairAgain) {
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  for (const std::string kind : {"cache", "backend", "accounts"})
  for (const char* step : {"note written", "note in place"}) {
    SCOPED_TRACE(kind + ", " + step);
    const CutRepair cut = repairKilledAt(step, kind);
    const auto note = internal::repairMarkPath(cut.store);
    const auto written = internal::DocumentStore::besideStore(cut.store, ".repair.new");
    const bool inPlace = std::string(step) == "note in place";
    const std::string bytes = tavrine::test::readFile(inPlace ? note : written);
    ASSERT_FALSE(bytes.empty());
    // What the disk holds after the cut: the note's place, and the file beside it.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> after;
    if (inPlace) {
      after = {{bytes, std::nullopt}, {std::nullopt, bytes}};
    } else {
      for (size_t size : {size_t(0), size_t(1), bytes.size() / 2, bytes.size() - 1, bytes.size()})
        after.push_back({std::nullopt, bytes.substr(0, size)});
      after.push_back({std::string(), std::nullopt});
    }
    for (const auto& [inItsPlace, beside] : after) {
      SCOPED_TRACE(std::string(inItsPlace ? "in place: " + std::to_string(inItsPlace->size()) + " bytes" : "none in place") +
                   (beside ? ", beside: " + std::to_string(beside->size()) + " bytes" : ""));
      const auto root = copyOf(cut.root);
      const auto store = root / "store";
      std::filesystem::remove(root / note.filename());
      std::filesystem::remove(root / written.filename());
      if (inItsPlace) tavrine::test::writeFile(root / note.filename(), *inItsPlace);
      if (beside) tavrine::test::writeFile(root / written.filename(), *beside);
      bool repaired = false;
      EXPECT_EQ(openedAsAStartWould(store, &repaired, kind), all);
      EXPECT_TRUE(repaired);
      EXPECT_TRUE(leftBeside(store).empty()) << ::testing::PrintToString(leftBeside(store));
      std::filesystem::remove_all(root);
    }
  }
}

// No store, and no note to go by (none, empty, a byte changed, a pipe),
// beside the folders a repair killed after its first move left, and others:
// an older store moved aside (read whole or not), a partial copy. The most
// complete one takes the store's place, as its files prove it (the store a
// repair moved aside before any copy, whatever the names say; then the
// newest), and is offered the repair again; the others are kept, as they
// were, under dated names, and the words name them. Every record is there
// after the repair, for each kind of store.
TEST_F(StoreRepairCutShortTest, WithNoStoreAndNoNoteToGoByTheMostCompleteFolderIsRepairedAndTheOthersKept) {
  const std::set<std::string> all{"!format", "k0", "k1", "k2"};
  enum Older { none, storeAside, wholeStoreAside, partialCopy };
  const struct {
    const char* name;
    Older older;           // where the store as it was after its first record lies
    bool replacedRemoved;  // the store the repair moved aside gone
    const char* chosen;
  } states[] = {
      {"two stores moved aside", storeAside, false, "store.replaced"},
      {"two stores moved aside, the older reads whole", wholeStoreAside, false, "store.replaced"},
      {"only a repair's copy", none, true, "store.repairing"},
      {"a repair's copy and a partial one", partialCopy, true, "store.repairing"},
  };
  enum Note { missing, empty, byteChanged, pipe };
  for (const std::string kind : {"cache", "backend", "accounts"}) {
    SCOPED_TRACE(kind);
    const CutRepair cut = repairKilledAt("moved aside", kind);
    for (const auto& state : states) {
      SCOPED_TRACE(state.name);
      for (Note note : {missing, empty, byteChanged, pipe}) {
        SCOPED_TRACE(note == missing ? "no note" : note == empty ? "an empty note" : note == byteChanged ? "a byte changed" : "a pipe");
        const auto root = copyOf(cut.root);
        const auto store = root / "store", notePath = internal::repairMarkPath(store);
        // The older store under the name a later repair would take, so that names alone would choose it.
        const char* olderAt = state.older == partialCopy ? "store.repairing-2" : "store.replaced-2";
        if (state.older != none) std::filesystem::copy(cut.older, root / olderAt, std::filesystem::copy_options::recursive);
        if (state.older == storeAside) std::filesystem::remove(root / olderAt / "CURRENT");
        if (state.replacedRemoved) std::filesystem::remove_all(root / "store.replaced");
        std::string bytes = tavrine::test::readFile(notePath);
        std::filesystem::remove(notePath);
        if (note == empty) tavrine::test::writeFile(notePath, "");
        if (note == byteChanged) tavrine::test::writeFile(notePath, bytes.replace(40, 1, "#"));
        if (note == pipe) {
          ASSERT_EQ(::mkfifo(notePath.c_str(), 0600), 0);
        }
        // Each folder's files before, but for the one chosen.
        std::set<std::map<std::string, std::string>> others;
        std::set<std::string> named;
        for (const char* name : {"store.replaced", "store.repairing", olderAt}) {
          if (!std::filesystem::is_directory(root / name) || std::string(name) == state.chosen) continue;
          others.insert(storeFilesOf(root / name));
          named.insert(name);
        }
        std::set<std::string> kept;
        for (auto& e : std::filesystem::directory_iterator(root)) kept.insert(e.path().filename().string());
        bool repaired = false;
        std::string offered;
        EXPECT_EQ(openedAsAStartWould(store, &repaired, kind, "", &offered), all);
        EXPECT_TRUE(repaired);
        EXPECT_NE(offered.find("The repair starts from " + std::string(state.chosen) + ","), std::string::npos) << offered;
        EXPECT_NE(offered.find("Nothing was deleted"), std::string::npos) << offered;
        for (const auto& name : named) EXPECT_NE(offered.find(name + " as store-"), std::string::npos) << offered;
        // Every other folder is there as it was, under a dated name; nothing of the repair is left beside the store.
        std::set<std::map<std::string, std::string>> after;
        std::set<std::string> left = leftBeside(store);
        for (auto& e : std::filesystem::directory_iterator(root)) {
          const std::string name = e.path().filename().string();
          if (name.starts_with("store-") && !kept.count(name)) {
            after.insert(storeFilesOf(e.path()));
            left.erase(name);
          }
        }
        for (const auto& files : others) EXPECT_TRUE(after.count(files)) << "a folder was changed or is gone";
        if (note == pipe) left.erase("store.repair");
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
        std::filesystem::remove_all(root);
      }
    }
    std::filesystem::remove_all(cut.root);
  }
}

// A cache whose table (holding its client ids) is gone and whose list of
// them beside it is damaged (cut short, one bit flipped, a pipe, a link) or
// holds none (missing, empty). The changes the repair says it kept are sent
// by the account that made them; those it cannot give their sender back it
// counts as not kept, naming the list, and no other account sends them; none
// hangs. The next open notes the ids it makes beside the store.
TEST_F(StoreFaultTest, ADamagedListOfClientIdsCountsTheChangesItCannotSendAsLost) {
  enum Harm { cutShort, bitFlipped, pipe, link, missing, emptied };
  for (Harm harm : {cutShort, bitFlipped, pipe, link, missing, emptied}) {
    SCOPED_TRACE(harm == cutShort     ? "cut short"
                 : harm == bitFlipped ? "a bit flipped"
                 : harm == pipe       ? "a pipe"
                 : harm == link       ? "a link"
                 : harm == missing    ? "missing"
                                      : "empty");
    auto root = tavrine::test::makeTempDir("repair-ids");
    auto backend = EmbeddedBackend::open(root / "backend");
    backend->setOffline(true);
    {
      auto db = Database::open({root / "cache", backend});
      db->setAccount("ada");
      db->document("notes/first").setData({{"i", 0}});
    }
    {
      auto db = Database::open({root / "cache", backend});  // the log, and the ids, into a table
      db->setAccount("ada");
      for (int i = 0; i < 20; ++i) db->document("notes/n" + std::to_string(i)).setData({{"i", i}});
    }
    const auto table = largestTable(root / "cache");
    ASSERT_FALSE(table.empty());
    std::filesystem::remove(table);
    const auto ids = root / "cache" / "CLIENT-IDS";
    const std::string lines = tavrine::test::readFile(ids);
    ASSERT_NE(lines.find("!client:ada\t"), std::string::npos) << lines;
    std::filesystem::remove(ids);
    switch (harm) {
      case cutShort: tavrine::test::writeFile(ids, lines.substr(0, lines.size() - 5)); break;
      case bitFlipped: {
        std::string bytes = lines;
        const size_t at = bytes.find("!client:ada\t") + 14;  // in ada's id
        bytes[at] = char(bytes[at] ^ 0x01);
        tavrine::test::writeFile(ids, bytes);
        break;
      }
      case pipe: ASSERT_EQ(::mkfifo(ids.c_str(), 0600), 0); break;
      case link:
        tavrine::test::writeFile(root / "ids-elsewhere", lines);
        std::filesystem::create_symlink(root / "ids-elsewhere", ids);
        break;
      case missing: break;
      case emptied: tavrine::test::writeFile(ids, ""); break;
    }
    const std::optional<StoreDamage> damage = damageAtOpen(root / "cache", backend);
    ASSERT_TRUE(damage);
    const RepairOutcome outcome = repairStore(*damage);
    const std::string said = ::testing::PrintToString(outcome.lost);
    EXPECT_NE(said.find("the list of who made the changes not yet sent"), std::string::npos) << said;
    if (harm == missing || harm == emptied) {
      EXPECT_EQ(outcome.pendingWrites, 0u) << said;
      EXPECT_NE(said.find(std::string("CLIENT-IDS ") + (harm == missing ? "is missing" : "is empty")), std::string::npos)
          << said;
    }
    if (outcome.pendingWrites < 20) {
      EXPECT_NE(said.find(std::to_string(20 - outcome.pendingWrites) + " changes not yet sent"), std::string::npos)
          << said;
    }
    {
      auto db = Database::open({root / "cache", backend});
      backend->setOffline(false);
      // Another account first: it sends its own change, and none of ada's.
      db->setAccount("bob");
      db->document("notes/bob").setData({{"i", 0}});
      waitForPendingWrites(*db);
      std::set<std::string> sent;
      for (auto& d : getDocs(db->collection("notes"), Source::Server).documents) sent.insert(d.documentID());
      EXPECT_EQ(sent, std::set<std::string>{"bob"});
      // What it says it kept is sent by ada; the rest it says it could not send.
      db->setAccount("ada");
      EXPECT_TRUE(eventually([&] { return db->pendingWriteCount() == 0; })) << db->pendingWriteCount() << " not sent";
      EXPECT_EQ(getDocs(db->collection("notes"), Source::Server).count(), outcome.pendingWrites + 1) << said;
    }
    // Every id the cache holds is noted beside it, also those made since the repair.
    const std::string noted = tavrine::test::readFile(ids);
    auto store = internal::DocumentStore::open(root / "cache", "cache");
    size_t held = 0;
    store->scan("!client", [&](std::string_view key, std::string_view id) {
      ++held;
      EXPECT_NE(noted.find(std::string(key) + "\t" + std::string(id) + "\t"), std::string::npos) << key << " in " << noted;
    });
    EXPECT_GE(held, 2u);  // nobody's and bob's
  }
}

// A file system that cannot lock (ENOLCK): an open and a repair say so and
// what to do, never that another process has the store.
TEST_F(StoreFaultTest, ALockTheFileSystemRefusesIsNotTakenForAnotherHolder) {
  const auto folder = tavrine::test::makeTempDir("no-locks") / "store";
  internal::DocumentStore::open(folder, "cache").reset();
  platform::fs::failLocksForTests(ENOLCK);
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "open");
    try {
      if (repair)
        repairStore({folder, "cache", ""});
      else
        internal::DocumentStore::open(folder, "cache");
      ADD_FAILURE() << "locked";
    } catch (const DocdbError& e) {
      const std::string said = e.what();
      EXPECT_NE(e.code(), ErrorCode::FailedPrecondition) << said;
      for (const char* part : {"cannot lock files", "No locks available", "move the data folder"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
      EXPECT_EQ(said.find("another process"), std::string::npos) << said;
    }
  }
  platform::fs::failLocksForTests(0);
  EXPECT_NO_THROW(internal::DocumentStore::open(folder, "cache"));
}

// The disk fills up at each write of a store's log in turn (a record of one
// block, or of several, the write that fills it putting part of its bytes in
// the log): the writes acknowledged before it are kept, the store closes as
// usual, and the next open finds nothing damaged, with the mark of the last
// sync counting only what reached the log.
TEST_F(StoreFaultTest, AFullDiskAtEachLogWriteThenACloseOpensAsUsualWithEveryAcknowledgedWrite) {
  const size_t sizes[] = {100, 40000, 10, 70000, 300, 5000};
  // Writes each value in turn while the disk lets it; which were acknowledged.
  const auto writeAll = [&](internal::DocumentStore& store) {
    std::vector<size_t> acknowledged;
    for (size_t i = 0; i < std::size(sizes); ++i) {
      leveldb::WriteBatch b;
      b.Put("k" + std::to_string(i), std::string(sizes[i], char('a' + i)));
      try {
        store.write(b, true);
        acknowledged.push_back(i);
      } catch (const DocdbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::ResourceExhausted) << e.what();
      }
    }
    return acknowledged;
  };
  DiskFillingAtLogWrite env;
  struct StoresOn {
    explicit StoresOn(leveldb::Env* on) { internal::DocumentStore::setEnvForTests(on); }
    ~StoresOn() { internal::DocumentStore::setEnvForTests(nullptr); }
  };
  int writes = 0;
  {
    StoresOn on(&env);
    writeAll(*internal::DocumentStore::open(tavrine::test::makeTempDir("log-writes") / "store", "cache"));
    writes = env.logWrites;
  }
  ASSERT_GT(writes, int(std::size(sizes)));  // the larger records take a write per block
  for (int at = 1; at <= writes; ++at) {
    SCOPED_TRACE("the disk full at log write " + std::to_string(at));
    const auto folder = tavrine::test::makeTempDir("full-at-log-write") / "store";
    env.full = false;
    env.logWrites = 0;
    env.fullAt = at;
    std::vector<size_t> acknowledged;
    {
      StoresOn on(&env);
      try {
        acknowledged = writeAll(*internal::DocumentStore::open(folder, "cache"));
      } catch (const DocdbError& e) {
        // A first open writes to its log too.
        EXPECT_EQ(e.code(), ErrorCode::ResourceExhausted) << e.what();
      }
      ASSERT_TRUE(env.full);
    }
    env.full = false;
    std::unique_ptr<internal::DocumentStore> store;
    try {
      store = internal::DocumentStore::open(folder, "cache");
    } catch (const std::exception& e) {
      FAIL() << "the next open: " << e.what();
    }
    for (const size_t i : acknowledged) {
      std::string got;
      EXPECT_TRUE(store->get("k" + std::to_string(i), &got) && got == std::string(sizes[i], char('a' + i))) << i;
    }
    leveldb::WriteBatch b;
    b.Put("later", "x");
    EXPECT_NO_THROW(store->write(b, true));
  }
}

// Each byte of a cache's index (its manifest, of a store whose tables were
// merged and sent again over several runs) changed: the repair keeps every
// record and pending change, and lists no loss that did not happen (a table
// the damaged index still names, merged away since, is none).
TEST_F(StoreFaultTest, ADamagedByteOfACachesIndexListsNoLossThatDidNotHappen) {
  const auto folder = tavrine::test::makeTempDir("manifest-bytes") / "store";
  {
    auto backend = EmbeddedBackend::open(folder.parent_path() / "backend");
    backend->setOffline(true);
    {
      auto db = Database::open({folder, backend});
      for (int i = 0; i < 20; ++i) db->document("notes/old" + std::to_string(i)).setData({{"i", i}});
    }
    for (int round = 0; round < 4; ++round) {
      auto db = Database::open({folder, backend});  // the log before into a table
      for (int i = 0; i < 3; ++i) db->document("notes/new" + std::to_string(round) + std::to_string(i)).setData({{"i", i}});
      backend->setOffline(round % 2 == 1);
      if (round == 2) {
        waitForPendingWrites(*db);
        // The last round's changes stay pending, none of them answered before the close.
        backend->setOffline(true);
      }
    }
  }
  std::filesystem::path manifest;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("MANIFEST-", 0) == 0) manifest = e.path();
  ASSERT_FALSE(manifest.empty());
  const std::string original = tavrine::test::readFile(manifest);
  const auto pristine = copyOf(folder.parent_path());
  for (size_t at = 0; at < original.size(); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at));
    const auto root = copyOf(pristine);
    std::string bytes = original;
    bytes[at] = char(bytes[at] ^ 0x01);
    tavrine::test::writeFile(root / "store" / manifest.filename(), bytes);
    std::optional<StoreDamage> damage;
    try {
      internal::DocumentStore::open(root / "store", "cache");
    } catch (const DamagedStoreError& e) {
      damage = e.damage();
    }
    if (damage) {
      const RepairOutcome outcome = repairStore(*damage);
      EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
      EXPECT_TRUE(outcome.countedWhole);
      EXPECT_GE(outcome.records, outcome.recordsBefore);
      EXPECT_EQ(outcome.pendingWrites, 3u);
    }
    std::filesystem::remove_all(root);
  }
}

namespace {
// A store whose index ends with a merge of its first two tables, whose last
// record ("p", put and then deleted) left with it, so no file holds it any
// more; a third table of newer keys ("x1" to "x3") the merge did not take,
// its first and last keys written again in the log after. The index's record
// of the merge is then damaged (its last byte changed), and with `loseTable`
// the third table's file is gone too; with `cutMerge` merges a close cut
// short left their tables unfinished (no footer, or empty), numbered after
// the index's records. Returns the store and the third table.
std::pair<std::filesystem::path, std::filesystem::path> storeWithADamagedMerge(const char* name, bool loseTable,
                                                                               bool cutMerge) {
  const auto folder = tavrine::test::makeTempDir(name) / "store";
  auto write = [&](const std::function<void(leveldb::WriteBatch&)>& fill) {
    auto store = internal::DocumentStore::open(folder, "backend");  // the log before into a table
    leveldb::WriteBatch b;
    fill(b);
    store->write(b, true);
  };
  write([](leveldb::WriteBatch& b) {
    for (int i = 0; i < 5; ++i) b.Put("a" + std::to_string(i), "first");
    b.Put("p", "pending");
  });
  write([](leveldb::WriteBatch& b) {
    b.Delete("p");
    for (int i = 0; i < 5; ++i) b.Put("b" + std::to_string(i), "second");
  });
  write([](leveldb::WriteBatch& b) {
    for (const char* key : {"x1", "x2", "x3"}) b.Put(key, "third");
  });
  {
    // The merge a store's background work makes, made at once: leveldb's own.
    leveldb::Options options;
    options.compression = leveldb::kNoCompression;
    leveldb::DB* raw = nullptr;
    const leveldb::Status s = leveldb::DB::Open(options, folder.string(), &raw);  // the log into the third table
    EXPECT_TRUE(s.ok()) << s.ToString();
    std::unique_ptr<leveldb::DB> db(raw);
    const leveldb::Slice from("d"), to("q");
    if (db) db->CompactRange(&from, &to);
    leveldb::WriteOptions synced;
    synced.sync = true;
    for (const char* key : {"x1", "x3"}) EXPECT_TRUE(db && db->Put(synced, key, "again").ok());
  }
  std::vector<std::filesystem::path> tables;
  std::filesystem::path manifest;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".ldb") tables.push_back(e.path());
    if (e.path().filename().string().rfind("MANIFEST-", 0) == 0) manifest = e.path();
  }
  // The third table and the merge's, made after it.
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables.size(), 2u);
  std::string index = tavrine::test::readFile(manifest);
  index.back() = char(index.back() ^ 0x01);
  tavrine::test::writeFile(manifest, index);
  if (cutMerge && !tables.empty()) {
    const std::string whole = tavrine::test::readFile(tables.back());
    tavrine::test::writeFile(folder / "000099.ldb", whole.substr(0, whole.size() - 48));
    tavrine::test::writeFile(folder / "000100.ldb", "");  // cut before its first block
  }
  if (loseTable && !tables.empty()) std::filesystem::remove(tables.front());
  return {folder, tables.empty() ? std::filesystem::path() : tables.front()};
}
}  // namespace

// A table every record of which a newer one replaced, both merged into one
// whose index record is damaged (its last byte): the merge kept none of the
// older table's records, but every key it held is there, as new or newer,
// so nothing is lost; nor where the newer one left its last key out, whose
// older record the merge kept.
TEST_F(StoreFaultTest, ATableAllOfWhoseRecordsAMergeReplacedIsNoLoss) {
  for (const bool newerCoversAll : {true, false}) {
    SCOPED_TRACE(newerCoversAll ? "every key replaced" : "all but the last key replaced");
    const auto folder = tavrine::test::makeTempDir("merge-replaced") / "store";
    auto write = [&](const char* value, int to) {
      auto store = internal::DocumentStore::open(folder, "backend");  // the log before into a table
      leveldb::WriteBatch b;
      for (int i = 0; i < to; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%03d", i);
        b.Put(key, value);
      }
      store->write(b, true);
    };
    // The store's own first record in a table of its own, which the merge does not take.
    internal::DocumentStore::open(folder, "backend").reset();
    write("older", 150);
    write("newer", newerCoversAll ? 150 : 149);
    {
      leveldb::Options options;
      options.compression = leveldb::kNoCompression;
      leveldb::DB* raw = nullptr;
      ASSERT_TRUE(leveldb::DB::Open(options, folder.string(), &raw).ok());  // the log into a table
      std::unique_ptr<leveldb::DB> db(raw);
      const leveldb::Slice from("k"), to("l");
      db->CompactRange(&from, &to);
    }
    std::filesystem::path manifest;
    size_t tables = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.path().filename().string().starts_with("MANIFEST-")) manifest = e.path();
      tables += e.path().extension() == ".ldb";
    }
    ASSERT_EQ(tables, 2u);
    std::string index = tavrine::test::readFile(manifest);
    index.back() = char(index.back() ^ 0x01);
    tavrine::test::writeFile(manifest, index);
    std::optional<StoreDamage> damage;
    try {
      internal::DocumentStore::open(folder, "backend");
    } catch (const DamagedStoreError& e) {
      damage = e.damage();
    }
    ASSERT_TRUE(damage);
    const RepairOutcome outcome = repairStore(*damage);
    std::map<std::string, size_t> values;
    internal::DocumentStore::open(folder, "backend")->scan("k", [&](std::string_view, std::string_view v) {
      ++values[std::string(v)];
    });
    EXPECT_EQ(values, (newerCoversAll ? std::map<std::string, size_t>{{"newer", 150}}
                                      : std::map<std::string, size_t>{{"newer", 149}, {"older", 1}}));
    EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
    EXPECT_TRUE(outcome.countedWhole);
  }
}

// A damaged index that still names the tables a merge took in: they are no
// loss, though records they held were dropped by the merge (a change put and
// deleted), and nor is a table a later merge left unfinished; a table the
// merge did not take, whose file is gone, is one, though its first and last
// keys were written again since.
TEST_F(StoreFaultTest, ATableMergedAwayIsToldFromOneLostWhereTheIndexIsDamaged) {
  struct Case {
    const char* name;
    bool lost, cutMerge;
  };
  for (const Case& c : {Case{"merged-away", false, false}, Case{"merge-and-loss", true, false},
                        Case{"merge-cut-short", false, true}}) {
    SCOPED_TRACE(c.name);
    // Named, not bound: the scan's lambda takes the folder, and clang 14 cannot capture a binding.
    const auto made = storeWithADamagedMerge(c.name, c.lost, c.cutMerge);
    const std::filesystem::path& folder = made.first;
    const std::filesystem::path& third = made.second;
    std::optional<StoreDamage> damage;
    try {
      internal::DocumentStore::open(folder, "backend");
    } catch (const DamagedStoreError& e) {
      damage = e.damage();
    }
    ASSERT_TRUE(damage);
    const RepairOutcome outcome = repairStore(*damage);
    auto keys = [&] {
      std::set<std::string> out;
      auto store = internal::DocumentStore::open(folder, "backend");
      store->scan("", [&](std::string_view key, std::string_view) { out.insert(std::string(key)); });
      return out;
    }();
    EXPECT_EQ(keys.count("x2"), c.lost ? 0u : 1u);
    EXPECT_EQ(keys.count("p"), 0u);
    EXPECT_EQ(keys.count("a0") + keys.count("b4") + keys.count("x1") + keys.count("x3"), 4u);
    if (!c.lost) {
      EXPECT_TRUE(outcome.lost.empty()) << ::testing::PrintToString(outcome.lost);
      EXPECT_TRUE(outcome.countedWhole);
      EXPECT_EQ(outcome.records, outcome.recordsBefore);
    } else {
      ASSERT_EQ(outcome.lost.size(), 1u) << ::testing::PrintToString(outcome.lost);
      EXPECT_NE(outcome.lost[0].find("table file " + third.filename().string() + " is missing"), std::string::npos)
          << outcome.lost[0];
      EXPECT_FALSE(outcome.countedWhole);
    }
  }
}
