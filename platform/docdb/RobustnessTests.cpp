// Restarts, a killed process and corrupt stores.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include <leveldb/db.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "testsupport/TestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

TEST(RobustnessTest, PendingWritesSurviveARestartAndAreSentLater) {
  auto root = tavrine::test::makeTempDir("restart");
  {
    auto backend = EmbeddedBackend::open(root / "backend");
    backend->setOffline(true);
    auto db = Database::open({root / "cache", backend});
    for (int i = 0; i < 5; ++i) db->document("tasks/t" + std::to_string(i)).setData({{"i", i}});
    db->document("tasks/t0").updateData({{"i", 10}});
    EXPECT_EQ(db->pendingWriteCount(), 6u);
  }
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  EXPECT_EQ(getDocs(db->collection("tasks"), Source::Cache).count(), 5u);
  waitForPendingWrites(*db);
  EXPECT_EQ(db->pendingWriteCount(), 0u);
  auto server = getDocs(db->collection("tasks"), Source::Server);
  ASSERT_EQ(server.count(), 5u);
  EXPECT_EQ(server.documents[0].data().at("i"), Value(10));
}

// Batch records left in a closed cache folder.
size_t storedRecords(const std::filesystem::path& cache) {
  leveldb::DB* raw = nullptr;
  leveldb::Options o;
  EXPECT_TRUE(leveldb::DB::Open(o, cache.string(), &raw).ok());
  std::unique_ptr<leveldb::DB> db(raw);
  std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
  size_t n = 0;
  for (it->Seek("m"); it->Valid() && it->key().starts_with("m"); it->Next()) ++n;
  return n;
}

TEST(RobustnessTest, AcknowledgedSetsAreReadBackAfterARestartUntilOverwritten) {
  auto root = tavrine::test::makeTempDir("kept");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto write = [&](int round) {
    auto db = Database::open({root / "cache", backend});
    auto batch = db->batch();
    for (int i = 0; i < 3; ++i)
      batch.setData(db->document("keys/k" + std::to_string(i)), {{"round", round}, {"text", "t" + std::to_string(i)}});
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  };
  auto readOffline = [&](int round) {
    backend->setOffline(true);
    auto db = Database::open({root / "cache", backend});
    auto docs = getDocs(db->collection("keys"), Source::Cache);
    ASSERT_EQ(docs.count(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(docs.documents[size_t(i)].data().at("round"), Value(round));
      EXPECT_EQ(getDoc(db->document("keys/k" + std::to_string(i))).data().at("text"), Value("t" + std::to_string(i)));
    }
    backend->setOffline(false);
  };
  write(1);
  readOffline(1);
  EXPECT_EQ(storedRecords(root / "cache"), 1u);
  // Overwritten in part: the first record still holds k2's fields.
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("keys/k0").setData({{"round", 1}, {"text", "t0"}}, c); }).ok());
  }
  readOffline(1);
  EXPECT_EQ(storedRecords(root / "cache"), 2u);
  // Overwritten whole: only the newest record is left after the next open.
  write(2);
  readOffline(2);
  EXPECT_EQ(storedRecords(root / "cache"), 1u);
}

// Documents in key order that point at more batch records than memory keeps
// are all read back, each with its own fields (the benchmark shows the speed).
TEST(RobustnessTest, ACacheQueryReadsDocumentsInterleavedOverManyRecords) {
  auto root = tavrine::test::makeTempDir("interleaved");
  auto backend = EmbeddedBackend::open(root / "backend");
  constexpr int kBatches = 40, kPerBatch = 50;  // records of 1 MB each
  std::string payload(20000, 'x');
  {
    auto db = Database::open({root / "cache", backend});
    for (int b = 0; b < kBatches; ++b) {
      auto batch = db->batch();
      for (int i = 0; i < kPerBatch; ++i) {
        int n = i * kBatches + b;
        char id[16];
        std::snprintf(id, sizeof id, "k%05d", n);
        batch.setData(db->document(std::string("keys/") + id), {{"n", n}, {"p", payload}});
      }
      batch.commit();
    }
    waitForPendingWrites(*db);
  }
  auto db = Database::open({root / "cache", backend});
  auto docs = getDocs(db->collection("keys"), Source::Cache);
  ASSERT_EQ(docs.count(), size_t(kBatches * kPerBatch));
  for (size_t n = 0; n < docs.count(); ++n) {
    EXPECT_EQ(docs.documents[n].data().at("n"), Value(int64_t(n)));
    EXPECT_EQ(docs.documents[n].data().at("p").stringValue().size(), payload.size());
  }
}

TEST(RobustnessTest, KilledDuringAStreamOfWritesLosesNoAcknowledgedWrite) {
  auto root = tavrine::test::makeTempDir("kill");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::string cache = (root / "cache").string(), backend = (root / "backend").string();
    execl(DOCDB_KILL_HELPER, DOCDB_KILL_HELPER, cache.c_str(), backend.c_str(), "100000", (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  std::set<int> acked;
  char line[64];
  while (acked.size() < 300 && std::fgets(line, sizeof line, in)) {
    int n;
    if (std::sscanf(line, "acked %d", &n) == 1) acked.insert(n);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Completions already written to the pipe count too.
  while (std::fgets(line, sizeof line, in)) {
    int n;
    if (std::sscanf(line, "acked %d", &n) == 1) acked.insert(n);
  }
  std::fclose(in);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(acked.size(), 300u);

  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  auto keys = db->collection("projects/p1/translationKeys");
  auto cached = getDocs(keys, Source::Cache);
  auto server = getDocs(keys, Source::Server);
  std::set<std::string> onServer;
  for (auto& d : server.documents) onServer.insert(d.documentID());
  for (int n : acked) EXPECT_TRUE(onServer.count("key " + std::to_string(n))) << "lost acknowledged write " << n;
  EXPECT_GE(cached.count(), acked.size());
  // What was queued but not yet sent goes out now.
  waitForPendingWrites(*db);
  EXPECT_GE(getDocs(keys, Source::Server).count(), cached.count());
}

TEST(RobustnessTest, ACorruptStoreIsReportedAtOpen) {
  auto root = tavrine::test::makeTempDir("corrupt");
  {
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("a/b").setData({{"x", 1}}, c); }).ok());
  }
  auto expectDataLoss = [](const std::function<void()>& open, const char* what) {
    try {
      open();
      ADD_FAILURE() << "opened " << what;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::DataLoss) << what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("corrupt"), std::string::npos) << e.what();
    }
  };
  // A damaged manifest pointer in each store.
  for (const char* store : {"cache", "backend"}) {
    auto copy = root / (std::string(store) + "-copy");
    std::filesystem::copy(root / store, copy);
    tavrine::test::writeFile(copy / "CURRENT", "garbage");
    if (std::string(store) == "backend")
      expectDataLoss([&] { EmbeddedBackend::open(copy); }, store);
    else
      expectDataLoss([&] { Database::open({copy, EmbeddedBackend::open(root / "backend2")}); }, store);
  }
  // A store of the wrong kind.
  try {
    EmbeddedBackend::open(root / "cache");
    ADD_FAILURE() << "opened a cache as a backend";
  } catch (const DocdbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::DataLoss);
  }
  // The originals are untouched and still open.
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  EXPECT_TRUE(getDoc(db->document("a/b"), Source::Server).exists());
}

}  // namespace
