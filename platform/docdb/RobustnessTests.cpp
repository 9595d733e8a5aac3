// Restarts, a killed process and corrupt stores.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <thread>

#include <grpcpp/grpcpp.h>
#include <leveldb/db.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/docdb/tests/FullDiskEnv.h"
#include "testsupport/TestSupport.h"
#include "docdb.grpc.pb.h"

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

// Records of a closed store whose keys begin with `prefix`, by key.
std::map<std::string, std::string> storedRecords(const std::filesystem::path& store, const std::string& prefix) {
  leveldb::DB* raw = nullptr;
  EXPECT_TRUE(leveldb::DB::Open(leveldb::Options(), store.string(), &raw).ok());
  std::unique_ptr<leveldb::DB> db(raw);
  std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
  std::map<std::string, std::string> out;
  for (it->Seek(prefix); it->Valid() && it->key().starts_with(prefix); it->Next())
    out.emplace(it->key().ToString(), it->value().ToString());
  return out;
}

// Batch records of a closed cache (pending or kept), by key.
std::map<std::string, std::string> batchRecords(const std::filesystem::path& cache) {
  return storedRecords(cache, "m");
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
  EXPECT_EQ(batchRecords(root / "cache").size(), 1u);
  // Overwritten in part: the first record still holds k2's fields.
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("keys/k0").setData({{"round", 1}, {"text", "t0"}}, c); }).ok());
  }
  readOffline(1);
  EXPECT_EQ(batchRecords(root / "cache").size(), 2u);
  // Overwritten whole: only the newest record is left after the next open.
  write(2);
  readOffline(2);
  EXPECT_EQ(batchRecords(root / "cache").size(), 1u);
}

// Batches whose sends failed while the backend was down are acknowledged,
// once they get through, with what was read of their records at the first
// send: each cached document is its own, whether it points at its record's
// write or holds what the backend answered.
TEST(RobustnessTest, BatchesSentAgainAreAcknowledgedWithTheirOwnDocuments) {
  auto root = tavrine::test::makeTempDir("resent-acks");
  auto backend = EmbeddedBackend::open(root / "backend");
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("keys/k0").setData({{"n", 0}}, c); }).ok());
    backend->setOffline(true);
    auto first = db->batch();
    for (int i = 1; i < 4; ++i) first.setData(db->document("keys/k" + std::to_string(i)), {{"n", i}});
    first.commit();
    auto second = db->batch();
    second.updateData(db->document("keys/k0"), {{"m", 10}});  // answered with the backend's document
    second.setData(db->document("keys/k4"), {{"n", 4}, {"text", "four"}});
    second.setData(db->document("keys/k2"), {{"n", 22}});  // overwrites the first batch's
    second.commit();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // sent and refused a few times
    backend->setOffline(false);
    waitForPendingWrites(*db);
  }
  backend->setOffline(true);
  auto db = Database::open({root / "cache", backend});
  auto docs = getDocs(db->collection("keys"), Source::Cache);
  ASSERT_EQ(docs.count(), 5u);
  const std::vector<Map> expected{{{"n", 0}, {"m", 10}}, {{"n", 1}}, {{"n", 22}}, {{"n", 3}}, {{"n", 4}, {"text", "four"}}};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(docs.documents[i].data(), expected[i]) << i;
  EXPECT_EQ(db->pendingWriteCount(), 0u);
}

// Merges onto no document (an import's writes) are kept as written, as sets
// are: read back after a restart from their record, which the restart
// keeps; a later merge over one still merges.
TEST(RobustnessTest, AcknowledgedMergesOntoNothingAreReadBackAfterARestart) {
  auto root = tavrine::test::makeTempDir("kept-merges");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto expectOffline = [&](const std::vector<Map>& expected) {
    backend->setOffline(true);
    auto db = Database::open({root / "cache", backend});
    auto docs = getDocs(db->collection("keys"), Source::Cache);
    ASSERT_EQ(docs.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(docs.documents[i].data(), expected[i]) << i;
    backend->setOffline(false);
  };
  std::vector<Map> expected;
  {
    auto db = Database::open({root / "cache", backend});
    auto batch = db->batch();
    for (int i = 0; i < 3; ++i) {
      expected.push_back({{"round", 1}, {"m", Map{{"a", i}}}});
      batch.setData(db->document("keys/k" + std::to_string(i)), expected.back(), true);
    }
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  }
  EXPECT_EQ(batchRecords(root / "cache").size(), 1u);
  expectOffline(expected);
  expectOffline(expected);
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("keys/k0").setData({{"m", Map{{"b", 2}}}}, true, c); }).ok());
  }
  expected[0] = {{"round", 1}, {"m", Map{{"a", 0}, {"b", 2}}}};
  expectOffline(expected);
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

// Runs the kill helper until it printed `word` N for `enough` documents, kills
// it, and returns every N it printed.
std::set<int> killedWhileWriting(const std::filesystem::path& root, const char* word, size_t enough,
                                 bool offline) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::string cache = (root / "cache").string(), backend = (root / "backend").string();
    execl(DOCDB_KILL_HELPER, DOCDB_KILL_HELPER, cache.c_str(), backend.c_str(), "100000",
          offline ? "offline" : (char*)nullptr, (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  std::set<int> printed;
  std::string format = std::string(word) + " %d";
  char line[64];
  while (printed.size() < enough && std::fgets(line, sizeof line, in)) {
    int n;
    if (std::sscanf(line, format.c_str(), &n) == 1) printed.insert(n);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Lines already written to the pipe count too.
  while (std::fgets(line, sizeof line, in)) {
    int n;
    if (std::sscanf(line, format.c_str(), &n) == 1) printed.insert(n);
  }
  std::fclose(in);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_GE(printed.size(), enough);
  return printed;
}

// What the kill helper wrote as document n.
void expectWritten(const std::map<std::string, DocumentSnapshot>& docs, int n, const char* where) {
  auto it = docs.find("key " + std::to_string(n));
  ASSERT_TRUE(it != docs.end()) << "lost write " << n << " in the " << where;
  EXPECT_EQ(it->second.data().at("i"), Value(n)) << where;
  EXPECT_EQ(it->second.data().at("payload"), Value(std::string(1000, char('a' + n % 26)))) << where;
}

std::map<std::string, DocumentSnapshot> byId(const QuerySnapshot& s) {
  std::map<std::string, DocumentSnapshot> m;
  for (auto& d : s.documents) m.emplace(d.documentID(), d);
  return m;
}

TEST(RobustnessTest, KilledDuringAStreamOfWritesLosesNoAcknowledgedWrite) {
  auto root = tavrine::test::makeTempDir("kill");
  std::set<int> acked = killedWhileWriting(root, "acked", 300, false);
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  auto keys = db->collection("projects/p1/translationKeys");
  auto cached = byId(getDocs(keys, Source::Cache));
  auto server = byId(getDocs(keys, Source::Server));
  for (int n : acked) {
    expectWritten(server, n, "backend");
    expectWritten(cached, n, "cache");
  }
  // What was queued but not yet sent goes out now.
  waitForPendingWrites(*db);
  EXPECT_GE(getDocs(keys, Source::Server).count(), cached.size());
}

TEST(RobustnessTest, AWriteIsStoredLocallyBeforeTheCallReturns) {
  auto root = tavrine::test::makeTempDir("kill-offline");
  std::set<int> returned = killedWhileWriting(root, "returned", 500, true);
  auto backend = EmbeddedBackend::open(root / "backend");
  backend->setOffline(true);
  auto db = Database::open({root / "cache", backend});
  auto cached = byId(getDocs(db->collection("projects/p1/translationKeys"), Source::Cache));
  for (int n : returned) expectWritten(cached, n, "cache");
  EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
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
      // Damaged, not corrupt: no checksum said so.
      EXPECT_NE(std::string(e.what()).find("cannot be opened: a file of it is damaged"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("is corrupt"), std::string::npos) << e.what();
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
  // Data files without the CURRENT file naming them: refused, and nothing in
  // the folder changes (opened afresh, leveldb would delete the tables).
  for (const char* store : {"cache", "backend"}) {
    auto copy = root / (std::string(store) + "-no-current");
    std::filesystem::copy(root / store, copy);
    std::filesystem::remove(copy / "CURRENT");
    auto files = [&] {
      std::map<std::string, std::string> contents;
      for (auto& e : std::filesystem::directory_iterator(copy))
        if (e.path().filename() != "LOCK") contents[e.path().filename().string()] = tavrine::test::readFile(e.path());
      return contents;
    };
    auto before = files();
    try {
      if (std::string(store) == "backend")
        EmbeddedBackend::open(copy);
      else
        Database::open({copy, EmbeddedBackend::open(root / "backend3")});
      ADD_FAILURE() << "opened " << store << " without CURRENT";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::DataLoss) << e.what();
      EXPECT_NE(std::string(e.what()).find("no CURRENT"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(files() == before) << "the files of " << store << " changed";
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

// The state a kill leaves between the backend storing batches and the cache
// storing their acknowledgement: the backend applied them, the cache still
// has them pending. Sent again, they change nothing and nothing is refused.
TEST(RobustnessTest, BatchesSentAgainAfterARestartAreNotAppliedTwice) {
  auto root = tavrine::test::makeTempDir("resend");
  auto backend = EmbeddedBackend::open(root / "backend");
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("c/k").setData({{"n", 0}}, c); }).ok());
  }
  backend->setOffline(true);
  {
    auto db = Database::open({root / "cache", backend});
    db->document("c/k").updateData({{"n", 1}});
    db->document("c/k").deleteDocument();
    db->document("c/j").setData({{"by", "first"}});
  }
  std::filesystem::copy(root / "cache", root / "pending", std::filesystem::copy_options::recursive);
  backend->setOffline(false);
  {
    auto db = Database::open({root / "cache", backend});
    waitForPendingWrites(*db);
  }
  // Another member writes after them.
  {
    auto other = Database::open({root / "other", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { other->document("c/j").setData({{"by", "second"}}, c); }).ok());
  }
  std::filesystem::remove_all(root / "cache");
  std::filesystem::rename(root / "pending", root / "cache");
  // Offline while counting: otherwise the writer may send and settle them first.
  backend->setOffline(true);
  auto db = Database::open({root / "cache", backend});
  std::vector<Status> refused;
  db->setWriteRejectionHandler([&](const Status& s) { refused.push_back(s); });
  EXPECT_EQ(db->pendingWriteCount(), 3u);
  backend->setOffline(false);
  waitForPendingWrites(*db);
  EXPECT_TRUE(refused.empty()) << refused[0].toString();
  for (Source source : {Source::Server, Source::Cache}) {
    EXPECT_FALSE(getDoc(db->document("c/k"), source).exists());
    EXPECT_EQ(getDoc(db->document("c/j"), source).data().at("by"), Value("second"));
  }
}

// Stores opened in its scope write through `env`.
struct StoresOn {
  explicit StoresOn(leveldb::Env* env) { platform::docdb::internal::DocumentStore::setEnvForTests(env); }
  ~StoresOn() { platform::docdb::internal::DocumentStore::setEnvForTests(nullptr); }
};

// A backend of its own, and a cache over it opened on a file layer whose
// disk can fill up or refuse syncs.
struct CacheOnAFailingDisk {
  std::filesystem::path root;
  std::shared_ptr<EmbeddedBackend> backend;
  FullDiskEnv env;
  explicit CacheOnAFailingDisk(const char* name)
      : root(tavrine::test::makeTempDir(name)), backend(EmbeddedBackend::open(root / "backend")) {}
  std::shared_ptr<Database> open() {
    StoresOn on(&env);
    return Database::open({root / "cache", backend});
  }
};

// The disk refuses a sync of the cache's log: the write that waited for it
// fails and is rolled back, the cache takes no more writes until it is
// opened again, and what was stored before is still there then.
TEST(RobustnessTest, ASyncTheDiskRefusesFailsTheWriteAndTheCacheTakesNoMore) {
  CacheOnAFailingDisk cache("sync-fails");
  auto& [root, backend, env] = cache;
  auto db = cache.open();
  ASSERT_TRUE(waitFor([&](Completion c) { db->document("a/kept").setData({{"x", 1}}, c); }).ok());
  env.syncFails = true;
  Status s = waitFor([&](Completion c) { db->document("a/lost").setData({{"x", 2}}, c); });
  EXPECT_EQ(s.code(), ErrorCode::Internal) << s.toString();
  EXPECT_NE(s.message().find("cannot sync the document store at " + (root / "cache").string()), std::string::npos)
      << s.message();
  EXPECT_NE(s.message().find("Input/output error"), std::string::npos) << s.message();
  EXPECT_FALSE(getDoc(db->document("a/lost")).exists());
  env.syncFails = false;
  EXPECT_EQ(waitFor([&](Completion c) { db->document("a/later").setData({{"x", 3}}, c); }).code(),
            ErrorCode::Internal);
  EXPECT_EQ(db->writeStatus().code(), ErrorCode::Internal);
  db.reset();
  db = cache.open();
  EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
  EXPECT_TRUE(getDoc(db->document("a/kept")).exists());
  EXPECT_TRUE(waitFor([&](Completion c) { db->document("a/later").setData({{"x", 3}}, c); }).ok());
}

TEST(RobustnessTest, AFullDiskUnderTheCacheFailsTheWriteAndLosesNothingStored) {
  CacheOnAFailingDisk cache("full-cache");
  auto& [root, backend, env] = cache;
  auto db = cache.open();
  ASSERT_TRUE(waitFor([&](Completion c) { db->document("a/kept").setData({{"x", 1}}, c); }).ok());
  Recorder<QuerySnapshot> seen;
  auto listener = db->collection("a").addSnapshotListener(seen.callback());
  env.full = true;
  Status s = waitFor([&](Completion c) { db->document("a/lost").setData({{"x", 2}}, c); });
  EXPECT_EQ(s.code(), ErrorCode::ResourceExhausted) << s.toString();
  EXPECT_NE(s.message().find("disk is full"), std::string::npos) << s.message();
  EXPECT_FALSE(getDoc(db->document("a/lost")).exists());
  seen.waitUntil([](const QuerySnapshot& q) { return q.count() == 1; });
  // No more writes until it is opened again, also once there is space.
  env.full = false;
  EXPECT_EQ(waitFor([&](Completion c) { db->document("a/later").setData({{"x", 3}}, c); }).code(),
            ErrorCode::ResourceExhausted);
  EXPECT_EQ(db->writeStatus().code(), ErrorCode::ResourceExhausted);
  listener.remove();
  db.reset();

  // Acknowledgements the cache cannot store: the writes stay pending and are
  // sent again at the next open, never completed as saved; each caller, and
  // a wait for the pending writes, hears of the full disk meanwhile, those
  // still on their way behind the first too.
  db = cache.open();
  EXPECT_TRUE(getDoc(db->document("a/kept")).exists());
  backend->setDelayAcknowledgements(true);
  std::vector<std::shared_ptr<std::promise<Status>>> done;
  for (const char* id : {"a/acked", "a/acked2"}) {
    done.push_back(std::make_shared<std::promise<Status>>());
    db->document(id).setData({{"x", 4}}, [d = done.back()](const Status& st) { d->set_value(st); });
  }
  env.full = true;
  backend->setDelayAcknowledgements(false);
  for (auto& d : done) {
    const Status st = d->get_future().get();
    EXPECT_EQ(st.code(), ErrorCode::ResourceExhausted) << st.toString();
    EXPECT_NE(st.message().find("stays pending"), std::string::npos) << st.message();
  }
  EXPECT_EQ(db->writeStatus().code(), ErrorCode::ResourceExhausted);
  EXPECT_EQ(waitFor([&](Completion c) { db->waitForPendingWrites(c); }).code(), ErrorCode::ResourceExhausted);
  EXPECT_EQ(db->pendingWriteCount(), 2u);
  EXPECT_EQ(getDoc(db->document("a/acked")).data().at("x"), Value(4));
  db.reset();
  env.full = false;
  db = cache.open();
  waitForPendingWrites(*db);
  EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
  for (Source source : {Source::Cache, Source::Server}) {
    EXPECT_EQ(getDoc(db->document("a/acked"), source).data().at("x"), Value(4));
    EXPECT_EQ(getDoc(db->document("a/acked2"), source).data().at("x"), Value(4));
    EXPECT_EQ(getDoc(db->document("a/kept"), source).data().at("x"), Value(1));
    EXPECT_FALSE(getDoc(db->document("a/lost"), source).exists());
  }
}

// A read by pages cached behind over a full disk: every page is handed on
// all the same, and the cache's end says that the cache does not hold them.
TEST(RobustnessTest, PagesHandedOnBeforeAFullDiskRefusesThemAllComeAndTheCacheSaysSo) {
  CacheOnAFailingDisk cache("full-pages");
  auto& [root, backend, env] = cache;
  {
    auto writer = Database::open({root / "writer", backend});
    for (int i = 0; i < 9; ++i) writer->document("keys/k" + std::to_string(i)).setData({{"i", i}});
    waitForPendingWrites(*writer);
  }
  auto db = cache.open();
  env.full = true;
  std::mutex mu;
  std::vector<std::string> read;
  std::promise<Status> cached;
  readServerPagesCachedBehind(
      db->collection("keys"), 2, 2,
      [&](const QuerySnapshot& page, bool, const Status& status) {
        EXPECT_TRUE(status.ok()) << status.toString();
        std::lock_guard lock(mu);
        for (const auto& id : ids(page)) read.push_back(id);
      },
      [&](const Status& status) { cached.set_value(status); });
  const Status s = cached.get_future().get();
  EXPECT_EQ(s.code(), ErrorCode::ResourceExhausted) << s.toString();
  std::lock_guard lock(mu);
  EXPECT_EQ(read.size(), 9u);
}

// The cache's memory written out (as a member's first sync has it done)
// when the disk is full: the call returns, the next write says the disk is
// full, and the store opens again afterwards with every write synced before.
TEST(RobustnessTest, MemoryWrittenOutOnAFullDiskLeavesTheStoreAsItWas) {
  FullDiskEnv env;
  auto root = tavrine::test::makeTempDir("full-write-out");
  {
    StoresOn on(&env);
    auto store = internal::DocumentStore::open(root / "store", "cache");
    for (int i = 0; i < 3; ++i) {
      leveldb::WriteBatch b;
      b.Put("d" + std::to_string(i), std::string(32 << 10, char('a' + i)));
      store->write(b, true);
    }
    env.full = true;
    store->writeOutMemory();
    leveldb::WriteBatch b;
    b.Put("d9", "x");
    try {
      store->write(b, true);
      ADD_FAILURE() << "written on a full disk";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::ResourceExhausted) << e.what();
    }
    env.full = false;
  }
  auto store = internal::DocumentStore::open(root / "store", "cache");
  for (int i = 0; i < 3; ++i) {
    std::string got;
    ASSERT_TRUE(store->get("d" + std::to_string(i), &got)) << i;
    EXPECT_EQ(got, std::string(32 << 10, char('a' + i)));
  }
}

// A repair the disk fills up under fails as a full disk, leaves the store as
// it was, and says where the copy of it it made first is kept.
TEST(RobustnessTest, ARepairOnAFullDiskSaysWhereItKeptItsCopy) {
  FullDiskEnv env;
  const auto folder = tavrine::test::makeTempDir("full-repair") / "store";
  {
    auto store = internal::DocumentStore::open(folder, "backend");
    leveldb::WriteBatch b;
    b.Put("k1", "v1");
    store->write(b, true);
  }
  internal::DocumentStore::open(folder, "backend").reset();
  std::filesystem::remove(folder / "CURRENT");
  const auto files = [](const std::filesystem::path& of) {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::directory_iterator(of))
      if (e.path().filename() != "LOCK") out[e.path().filename().string()] = tavrine::test::readFile(e.path());
    return out;
  };
  const auto before = files(folder);
  {
    StoresOn on(&env);
    env.full = true;
    try {
      repairStore({folder, "backend", "CURRENT"});
      ADD_FAILURE() << "repaired on a full disk";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::ResourceExhausted) << e.what();
      const std::string said = e.what();
      const std::string tail = "; a copy of the store as it was is kept at ";
      const size_t at = said.find(tail);
      ASSERT_NE(at, std::string::npos) << said;
      const std::filesystem::path kept = said.substr(at + tail.size());
      EXPECT_EQ(kept.parent_path(), folder.parent_path()) << said;
      ASSERT_TRUE(std::filesystem::is_directory(kept)) << said;
      EXPECT_TRUE(files(kept) == before) << "the copy is not the store as it was";
    }
    env.full = false;
  }
  EXPECT_TRUE(files(folder) == before) << "the store changed";
  for (auto& e : std::filesystem::directory_iterator(folder.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".repairing"), std::string::npos) << e.path();
}

// A full disk when the stores open is said as a full disk: not as damage,
// and nothing is offered to mend; once there is space they open as they were.
TEST(RobustnessTest, AFullDiskAtOpenIsReportedAsAFullDisk) {
  CacheOnAFailingDisk cache("full-at-open");
  auto& [root, backend, env] = cache;
  {
    auto db = cache.open();
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("a/kept").setData({{"x", 1}}, c); }).ok());
  }
  backend.reset();
  auto other = EmbeddedBackend::open(root / "other-backend");
  env.full = true;
  for (const char* store : {"backend", "cache"}) {
    SCOPED_TRACE(store);
    try {
      StoresOn on(&env);
      if (std::string(store) == "backend")
        EmbeddedBackend::open(root / "backend");
      else
        Database::open({root / "cache", other});
      ADD_FAILURE() << "opened on a full disk";
    } catch (const DamagedStoreError& e) {
      ADD_FAILURE() << "called damage: " << e.what();
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::ResourceExhausted) << e.what();
      EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find((root / store).string()), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
  }
  env.full = false;
  backend = EmbeddedBackend::open(root / "backend");
  EXPECT_EQ(getDoc(cache.open()->document("a/kept"), Source::Server).data().at("x"), Value(1));
}

TEST(RobustnessTest, AFullDiskUnderTheBackendLeavesWritesPendingWithAClearError) {
  auto root = tavrine::test::makeTempDir("full-backend");
  FullDiskEnv env;
  std::shared_ptr<EmbeddedBackend> backend;
  {
    StoresOn on(&env);
    backend = EmbeddedBackend::open(root / "backend");
  }
  auto db = Database::open({root / "cache", backend});
  env.full = true;
  // Every write gets its completion, with the full disk, those still on
  // their way behind the first too; all stay pending and go again later.
  constexpr int kWrites = 60;
  std::vector<std::future<Status>> done;
  for (int i = 0; i < kWrites; ++i) {
    auto promise = std::make_shared<std::promise<Status>>();
    done.push_back(promise->get_future());
    db->document("a/b" + std::to_string(i)).setData({{"x", i}}, [promise](const Status& st) { promise->set_value(st); });
  }
  for (auto& d : done) {
    ASSERT_EQ(d.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Status st = d.get();
    EXPECT_EQ(st.code(), ErrorCode::ResourceExhausted) << st.toString();
    EXPECT_NE(st.message().find("disk is full"), std::string::npos) << st.message();
  }
  EXPECT_EQ(db->writeStatus().code(), ErrorCode::ResourceExhausted) << db->writeStatus().toString();
  EXPECT_NE(db->writeStatus().message().find("backend"), std::string::npos) << db->writeStatus().message();
  EXPECT_EQ(db->pendingWriteCount(), size_t(kWrites));
  EXPECT_EQ(waitFor([&](Completion c) { db->waitForPendingWrites(c); }).code(), ErrorCode::ResourceExhausted);
  db.reset();
  backend.reset();
  env.full = false;
  backend = EmbeddedBackend::open(root / "backend");
  db = Database::open({root / "cache", backend});
  waitForPendingWrites(*db);
  EXPECT_EQ(getDocs(db->collection("a"), Source::Server).count(), size_t(kWrites));
  EXPECT_EQ(getDoc(db->document("a/b1"), Source::Server).data().at("x"), Value(1));
}

// Rewrites the closed cache's only batch record with "world" in it changed to
// "World": still well-formed, and stored through leveldb, so leveldb's own
// checks pass.
void alterTheRecord(const std::filesystem::path& cache) {
  auto records = batchRecords(cache);
  ASSERT_EQ(records.size(), 1u);
  auto [key, record] = *records.begin();
  size_t at = record.find("world");
  ASSERT_NE(at, std::string::npos);
  record[at] = 'W';
  leveldb::DB* raw = nullptr;
  ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), cache.string(), &raw).ok());
  ASSERT_TRUE(raw->Put(leveldb::WriteOptions(), key, record).ok());
  delete raw;
}

TEST(RobustnessTest, ADamagedPendingWriteIsReportedNotSent) {
  auto root = tavrine::test::makeTempDir("damaged");
  auto backend = EmbeddedBackend::open(root / "backend");
  backend->setOffline(true);
  {
    auto db = Database::open({root / "cache", backend});
    db->document("notes/n").setData({{"text", "hello world"}});
  }
  backend->setOffline(false);
  alterTheRecord(root / "cache");
  try {
    auto db = Database::open({root / "cache", backend});
    waitForPendingWrites(*db);
    ADD_FAILURE() << "opened, and sent \"" << getDoc(db->document("notes/n"), Source::Server).data().at("text").stringValue()
                  << "\"";
  } catch (const DocdbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::DataLoss);
    EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
  }
}

// Acknowledged documents read from the record they were sent in: a damaged
// record fails their reads instead of giving the altered fields.
TEST(RobustnessTest, ADamagedKeptRecordFailsTheReadsOfItsDocuments) {
  auto root = tavrine::test::makeTempDir("damaged-kept");
  auto backend = EmbeddedBackend::open(root / "backend");
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/n").setData({{"text", "hello world"}}, c); }).ok());
  }
  alterTheRecord(root / "cache");
  backend->setOffline(true);
  auto db = Database::open({root / "cache", backend});
  Status status;
  auto docs = getDocs(db->collection("notes"), Source::Cache, &status);
  EXPECT_EQ(status.code(), ErrorCode::DataLoss) << (docs.documents.empty() ? "" : docs.documents[0].data().at("text").stringValue());
  getDoc(db->document("notes/n"), Source::Cache, &status);
  EXPECT_EQ(status.code(), ErrorCode::DataLoss);
  auto parts = getDocsInParts(db->collection("notes"), 10);
  EXPECT_EQ(parts.status.code(), ErrorCode::DataLoss);
  EXPECT_TRUE(parts.ids().empty());
  auto parallel = readInParallelParts(db->collection("notes"), 10, 2);
  EXPECT_EQ(parallel.status.code(), ErrorCode::DataLoss);
  EXPECT_TRUE(parallel.parts.empty());
}

// A kept record's marker holds its checksum when every set in it was laid
// out as the encoder writes it, and its documents are then read without
// checking each; a record with a geo point, or a marker that does not hold
// the checksum, is checked as before. Either way each document reads right.
TEST(RobustnessTest, AKeptRecordsMarkerSaysWhetherItsSetsAreLaidOut) {
  auto root = tavrine::test::makeTempDir("laid-out");
  auto backend = EmbeddedBackend::open(root / "backend");
  const Map plain{{"text", "hello"}, {"n", 7}, {"at", Timestamp(1700000000, 5)}, {"in", Map{{"a", Array{1, "b"}}}}};
  const Map placed{{"text", "there"}, {"where", GeoPoint(48.1, 11.5)}};
  {
    auto db = Database::open({root / "cache", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/a").setData(plain, c); }).ok());
    auto batch = db->batch();
    batch.setData(db->document("notes/b"), plain);
    batch.setData(db->document("notes/c"), placed);
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  }
  auto markers = storedRecords(root / "cache", "a");
  auto sums = storedRecords(root / "cache", "c");
  ASSERT_EQ(markers.size(), 2u);
  auto marker = markers.begin();
  EXPECT_EQ(marker->second, sums.at("c" + marker->first.substr(1)));  // plain sets only
  ++marker;
  EXPECT_EQ(marker->second, "");  // a geo point is not laid out
  auto expectRead = [&](const char* when) {
    backend->setOffline(true);
    auto db = Database::open({root / "cache", backend});
    auto query = getDocs(db->collection("notes"), Source::Cache);
    auto parallel = readInParallelParts(db->collection("notes"), 1, 2);
    ASSERT_EQ(query.count(), 3u) << when;
    ASSERT_EQ(parallel.documents.size(), 3u) << when;
    for (const std::vector<DocumentSnapshot>* documents : {&query.documents.all(), &std::as_const(parallel.documents)}) {
      for (const auto& document : *documents) {
        Map read;
        for (auto fields = document.storedFields(); fields.next();) read.emplace(fields.name(), fields.value());
        EXPECT_EQ(read, document.documentID() == "c" ? placed : plain) << when << " " << document.documentID();
      }
    }
    backend->setOffline(false);
  };
  expectRead("marked");
  {
    leveldb::DB* raw = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), (root / "cache").string(), &raw).ok());
    std::unique_ptr<leveldb::DB> store(raw);
    ASSERT_TRUE(store->Put(leveldb::WriteOptions(), markers.begin()->first, "nope").ok());
  }
  expectRead("with a wrong marker");
}

TEST(RobustnessTest, ALogCutShortThatDroppedPendingWritesIsReported) {
  auto root = tavrine::test::makeTempDir("cut");
  auto backend = EmbeddedBackend::open(root / "backend");
  backend->setOffline(true);
  {
    auto db = Database::open({root / "cache", backend});
    for (int i = 0; i < 5; ++i) db->document("notes/n" + std::to_string(i)).setData({{"text", std::string(4000, 'x')}});
  }
  std::filesystem::path log;
  for (auto& e : std::filesystem::directory_iterator(root / "cache"))
    if (e.path().extension() == ".log") log = e.path();
  ASSERT_FALSE(log.empty());
  std::filesystem::resize_file(log, std::filesystem::file_size(log) - 1000);
  // The mark of the log's last sync says what is gone: the open offers the
  // repair, which names the log; the batches' mark says the same once open.
  std::optional<StoreDamage> damage;
  try {
    Database::open({root / "cache", backend});
    ADD_FAILURE() << "opened";
  } catch (const DamagedStoreError& e) {
    damage = e.damage();
    EXPECT_NE(e.status().message().find("the log ends before what its last sync covered"), std::string::npos)
        << e.what();
  }
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->file, log.filename().string());
  const RepairOutcome outcome = repairStore(*damage);
  ASSERT_EQ(outcome.lost.size(), 1u) << ::testing::PrintToString(outcome.lost);
  EXPECT_NE(outcome.lost[0].find(log.filename().string()), std::string::npos) << outcome.lost[0];
  EXPECT_EQ(outcome.pendingWrites, 4u);
  auto db = Database::open({root / "cache", backend});
  EXPECT_EQ(db->pendingWriteCount(), 4u);
  // The repair told of the loss, and kept what it could: the store no longer
  // says writes were lost, and takes new ones.
  EXPECT_TRUE(db->writeStatus().ok()) << db->writeStatus().toString();
  // What was kept is sent.
  backend->setOffline(false);
  waitForPendingWrites(*db);
  EXPECT_EQ(getDocs(db->collection("notes"), Source::Server).documents.size(), 4u);
  // Batches lost after the repair are news again: the mark of the last sync
  // gone as well, the open goes on, and the store says writes were lost.
  backend->setOffline(true);
  for (int i = 0; i < 3; ++i) db->document("notes/later" + std::to_string(i)).setData({{"text", std::string(4000, 'y')}});
  db.reset();
  log.clear();
  for (auto& e : std::filesystem::directory_iterator(root / "cache"))
    if (e.path().extension() == ".log" && (log.empty() || e.path().filename() > log.filename())) log = e.path();
  std::filesystem::resize_file(log, std::filesystem::file_size(log) - 1000);
  std::filesystem::remove(root / "cache" / "SYNCED");
  db = Database::open({root / "cache", backend});
  EXPECT_EQ(db->writeStatus().code(), ErrorCode::DataLoss);
  EXPECT_NE(db->writeStatus().message().find("lost pending writes"), std::string::npos) << db->writeStatus().message();
}

// A link planted where a store keeps a mark of its own (the batches stored,
// the last sync) is refused at open, naming it; its target is left as it was.
TEST(RobustnessTest, ALinkInPlaceOfAStoresMarkIsRefused) {
  for (const char* mark : {"STORED-BATCH", "SYNCED"}) {
    SCOPED_TRACE(mark);
    auto root = tavrine::test::makeTempDir("mark-link");
    auto backend = EmbeddedBackend::open(root / "backend");
    Database::open({root / "cache", backend}).reset();
    const auto outside = tavrine::test::makeTempDir("mark-link-outside") / "theirs";
    tavrine::test::writeFile(outside, "their bytes, longer than a mark");
    std::filesystem::permissions(outside, std::filesystem::perms(0644));
    std::filesystem::remove(root / "cache" / mark);
    std::filesystem::create_symlink(outside, root / "cache" / mark);
    try {
      Database::open({root / "cache", backend});
      ADD_FAILURE() << "opened";
    } catch (const DocdbError& e) {
      EXPECT_NE(std::string(e.what()).find((root / "cache" / mark).string() + " is a symbolic link"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(tavrine::test::readFile(outside), "their bytes, longer than a mark");
    EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms(0644));
  }
}

// The backend's document records, each led by a checksum of its own that its
// scans check in place of leveldb's block checksums.

// Stores `records` through leveldb (whose own checks then pass), and leaves
// the whole store in one table file, uncompressed as the stores keep theirs.
void rewriteIntoOneTable(const std::filesystem::path& store, const std::map<std::string, std::string>& records) {
  leveldb::Options options;
  options.compression = leveldb::kNoCompression;
  leveldb::DB* raw = nullptr;
  ASSERT_TRUE(leveldb::DB::Open(options, store.string(), &raw).ok());
  std::unique_ptr<leveldb::DB> db(raw);
  for (auto& [key, record] : records) ASSERT_TRUE(db->Put(leveldb::WriteOptions(), key, record).ok());
  db->CompactRange(nullptr, nullptr);
}

// Rewrites each document record of a closed backend as stores written before
// the checksum hold them: the document alone.
void dropTheChecksums(const std::filesystem::path& backend) {
  auto records = storedRecords(backend, "d");
  ASSERT_FALSE(records.empty());
  for (auto& [key, record] : records) {
    std::string_view document;
    ASSERT_EQ(internal::unsealStoredDocument(record, &document), internal::StoredRecord::Sealed) << key;
    record = std::string(document);
  }
  rewriteIntoOneTable(backend, records);
}

// Reads the backend's copies can fail on: queries that return the damaged
// document, and one that leaves it out (where leaving it out silently would
// make clients take it for gone).
void expectServerReadsFail(Database& db, const std::string& what) {
  auto notes = db.collection("notes");
  struct Read {
    const char* what;
    Query query;
  };
  for (auto& read : std::vector<Read>{
           {"the collection", notes},
           {"a filter the altered document matches", notes.whereField("text", FilterOp::Equal, "hello World")},
           {"a filter it fails", notes.whereField("text", FilterOp::Equal, "other")},
       }) {
    Status status;
    auto docs = getDocs(read.query, Source::Server, &status);
    EXPECT_EQ(status.code(), ErrorCode::DataLoss) << what << ", " << read.what << ": " << docs.count() << " documents";
  }
  Status status;
  getDoc(db.document("notes/n"), Source::Server, &status);
  EXPECT_EQ(status.code(), ErrorCode::DataLoss) << what << ", the document";
  // Read by pages: the page that holds it ends the read.
  std::promise<Status> paged;
  readServerPages(notes, 1, 1, [&](const QuerySnapshot&, bool last, const Status& s) {
    if (last) paged.set_value(s);
  });
  EXPECT_EQ(paged.get_future().get().code(), ErrorCode::DataLoss) << what << ", by pages";
}

TEST(RobustnessTest, ADamagedBackendRecordFailsTheServerReads) {
  // Each document fills a table block of its own, so damage in one block
  // touches one document, and the store's own records open.
  const std::string padding(5000, '.');
  struct Damage {
    const char* what;
    bool withoutChecksums;  // the store as written before records had them
    bool inTheFile;         // changed in the table file; otherwise rewritten through leveldb
    std::string from = "hello world", to = "hello World";  // in the table file: its text, or its key
  };
  for (auto& damage : std::vector<Damage>{
           {"rewritten through leveldb", false, false},
           {"changed in its table file", false, true},
           {"changed in its table file, without its own checksum", true, true},
           // Keys are not covered by a record's checksum.
           {"its key changed to another document's", false, true, "notes/n", "notes/z"},
           {"its key changed out of the collection", false, true, "notes/n", "notez/n"},
       }) {
    auto root = tavrine::test::makeTempDir("damaged-backend");
    {
      auto backend = EmbeddedBackend::open(root / "backend");
      auto db = Database::open({root / "writer", backend});
      for (auto [id, text] : {std::pair{"m", "other"}, std::pair{"n", "hello world"}})
        ASSERT_TRUE(waitFor([&, id = id, text = text](Completion c) {
                      db->document(std::string("notes/") + id).setData({{"text", text}, {"pad", padding}}, c);
                    }).ok());
    }
    if (damage.withoutChecksums) dropTheChecksums(root / "backend");
    if (damage.inTheFile) {
      rewriteIntoOneTable(root / "backend", {});
      int changed = 0;
      for (auto& e : std::filesystem::directory_iterator(root / "backend")) {
        if (e.path().extension() != ".ldb") continue;
        std::string bytes = tavrine::test::readFile(e.path());
        size_t at = bytes.find(damage.from);
        if (at == std::string::npos) continue;
        bytes.replace(at, damage.to.size(), damage.to);
        tavrine::test::writeFile(e.path(), bytes);
        ++changed;
      }
      ASSERT_EQ(changed, 1) << damage.what;
    } else {
      auto records = storedRecords(root / "backend", "d");
      auto altered = std::find_if(records.begin(), records.end(),
                                  [](auto& r) { return r.second.find("hello world") != std::string::npos; });
      ASSERT_NE(altered, records.end());
      altered->second[altered->second.find("hello world") + 6] = 'W';
      rewriteIntoOneTable(root / "backend", {*altered});
    }
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "reader", backend});
    expectServerReadsFail(*db, damage.what);
  }
}

TEST(RobustnessTest, BackendRecordsWithoutTheirOwnChecksumAreStillRead) {
  auto root = tavrine::test::makeTempDir("unsealed");
  {
    auto backend = EmbeddedBackend::open(root / "backend");
    auto db = Database::open({root / "writer", backend});
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/a").setData({{"n", 1}}, c); }).ok());
    ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/b").setData({{"n", 2}}, c); }).ok());
  }
  dropTheChecksums(root / "backend");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "reader", backend});
  auto values = [&](const Query& query) {
    Status status;
    auto docs = getDocs(query, Source::Server, &status);
    EXPECT_TRUE(status.ok()) << status.toString();
    std::map<std::string, Value> out;
    for (auto& d : docs.documents) out.emplace(d.documentID(), d.data().at("n"));
    return out;
  };
  auto notes = db->collection("notes");
  EXPECT_EQ(values(notes), (std::map<std::string, Value>{{"a", Value(1)}, {"b", Value(2)}}));
  EXPECT_EQ(values(notes.whereField("n", FilterOp::Greater, 1)), (std::map<std::string, Value>{{"b", Value(2)}}));
  {
    std::vector<std::string> paged;
    std::promise<Status> ended;
    readServerPages(notes, 1, 1, [&](const QuerySnapshot& page, bool last, const Status& s) {
      for (const auto& id : ids(page)) paged.push_back(id);
      if (last) ended.set_value(s);
    });
    EXPECT_TRUE(ended.get_future().get().ok());
    EXPECT_EQ(paged, (std::vector<std::string>{"a", "b"}));
  }
  EXPECT_EQ(getDoc(db->document("notes/a"), Source::Server).data().at("n"), Value(1));
  // An update reads the old record and stores it anew, with its checksum:
  // the collection then holds both kinds.
  ASSERT_TRUE(waitFor([&](Completion c) { db->document("notes/a").updateData({{"n", 10}}, c); }).ok());
  EXPECT_EQ(values(notes), (std::map<std::string, Value>{{"a", Value(10)}, {"b", Value(2)}}));
  EXPECT_EQ(values(notes.whereField("n", FilterOp::Greater, 1)),
            (std::map<std::string, Value>{{"a", Value(10)}, {"b", Value(2)}}));
}

// What the backend sends of a stored document is the document alone, as
// before records had a checksum: a commit's answer, the same batch's answer
// again, a peer's watch event, a document read and a query.
TEST(RobustnessTest, TheBackendSendsStoredDocumentsWithoutTheirChecksum) {
  auto root = tavrine::test::makeTempDir("sent");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  grpc::ClientContext watching;
  wire::WatchRequest peer;
  peer.set_client_id("peer");
  auto watch = stub->Watch(&watching, peer);
  wire::WatchEvent event;
  ASSERT_TRUE(watch->Read(&event));  // the stream is up

  // A set, then an update of it: the answer carries the document the batch made.
  wire::CommitRequest batch;
  batch.set_client_id("writer");
  batch.set_batch_id(1);
  wire::Path path;
  path.add_segments("notes");
  path.add_segments("n");
  auto* set = batch.add_writes();
  set->set_kind(wire::Write::SET);
  *set->mutable_path() = path;
  set->set_fields(internal::encodeFields(Map{{"text", Value("hello")}}));
  auto* update = batch.add_writes();
  update->set_kind(wire::Write::UPDATE);
  *update->mutable_path() = path;
  auto* u = update->add_updates();
  u->add_field("n");
  u->mutable_value()->set_integer_value(2);
  wire::CommitBatches request;
  request.add_batches(batch.SerializeAsString());

  auto expectTheDocument = [](const wire::Document& d, const char* what) {
    EXPECT_TRUE(d.GetReflection()->GetUnknownFields(d).empty()) << what;
    Map fields;
    EXPECT_TRUE(internal::decodeFields(d.fields(), fields)) << what;
    EXPECT_EQ(fields, (Map{{"n", Value(2)}, {"text", Value("hello")}})) << what;
    EXPECT_GT(d.version(), 0) << what;
  };
  for (const char* what : {"the commit's answer", "the answer to the batch sent again"}) {
    grpc::ClientContext ctx;
    wire::CommitOutcomes outcomes;
    ASSERT_TRUE(stub->Commit(&ctx, request, &outcomes).ok()) << what;
    ASSERT_EQ(outcomes.outcomes_size(), 1) << what;
    ASSERT_EQ(outcomes.outcomes(0).code(), 0) << outcomes.outcomes(0).message();
    wire::CommitResponse answer;
    ASSERT_TRUE(answer.ParseFromString(outcomes.outcomes(0).response())) << what;
    ASSERT_EQ(answer.results_size(), 1) << what;
    expectTheDocument(answer.results(0).document(), what);
  }
  ASSERT_TRUE(watch->Read(&event));
  ASSERT_EQ(event.changes_size(), 1);
  expectTheDocument(event.changes(0).document(), "the watch event");
  watching.TryCancel();
  watch->Finish();

  grpc::ClientContext reading;
  wire::GetRequest get;
  *get.mutable_path() = path;
  wire::GetResponse got;
  ASSERT_TRUE(stub->GetDocument(&reading, get, &got).ok());
  expectTheDocument(got.result().document(), "the document read");

  grpc::ClientContext querying;
  wire::StructuredQuery query;
  query.mutable_collection()->add_segments("notes");
  wire::QueryResponse found;
  ASSERT_TRUE(stub->RunQuery(&querying, query, &found).ok());
  ASSERT_EQ(found.documents_size(), 1);
  expectTheDocument(found.documents(0), "the query");
}

// The backend looks up the documents of a send's later batches while it
// applies the first: a merge of the second batch onto a document the first
// one creates still merges into it. The first batch is held until the
// second has been looked up.
TEST(RobustnessTest, AMergeSeesTheDocumentAnEarlierBatchOfTheSameSendCreated) {
  auto root = tavrine::test::makeTempDir("ahead");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  auto path = [](const char* id) {
    wire::Path p;
    p.add_segments("notes");
    p.add_segments(id);
    return p;
  };
  auto write = [&](wire::CommitRequest& batch, wire::Write::Kind kind, const char* id, const Map& fields) {
    auto* w = batch.add_writes();
    w->set_kind(kind);
    *w->mutable_path() = path(id);
    w->set_fields(internal::encodeFields(fields));
  };
  wire::CommitRequest first;
  first.set_client_id("writer");
  first.set_batch_id(1);
  write(first, wire::Write::SET, "a", Map{{"x", Value(1)}});
  wire::CommitRequest second;
  second.set_client_id("writer");
  second.set_batch_id(2);
  write(second, wire::Write::MERGE, "a", Map{{"y", Value(2)}});
  write(second, wire::Write::MERGE, "b", Map{{"z", Value(3)}});
  wire::CommitBatches request;
  request.add_batches(first.SerializeAsString());
  request.add_batches(second.SerializeAsString());

  backend->server().setDelayAcknowledgements(true);
  wire::CommitOutcomes outcomes;
  auto committed = std::async(std::launch::async, [&] {
    grpc::ClientContext ctx;
    return stub->Commit(&ctx, request, &outcomes).ok();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  backend->server().setDelayAcknowledgements(false);
  ASSERT_TRUE(committed.get());
  ASSERT_EQ(outcomes.outcomes_size(), 2);
  for (const auto& o : outcomes.outcomes()) ASSERT_EQ(o.code(), 0) << o.message();

  for (const auto& [id, expected] : std::vector<std::pair<const char*, Map>>{
           {"a", Map{{"x", Value(1)}, {"y", Value(2)}}}, {"b", Map{{"z", Value(3)}}}}) {
    grpc::ClientContext reading;
    wire::GetRequest get;
    *get.mutable_path() = path(id);
    wire::GetResponse got;
    ASSERT_TRUE(stub->GetDocument(&reading, get, &got).ok());
    ASSERT_TRUE(got.result().exists()) << id;
    Map fields;
    ASSERT_TRUE(internal::decodeFields(got.result().document().fields(), fields)) << id;
    EXPECT_EQ(fields, expected) << id;
  }
}

// Each batch is stored on a thread of its own while the next is applied: a
// merge onto the document the batch before it writes waits until that one is
// stored, and sees it.
TEST(RobustnessTest, EachMergeOfASendSeesTheBatchBeforeItStillStoring) {
  auto root = tavrine::test::makeTempDir("storing");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  wire::Path path;
  path.add_segments("notes");
  path.add_segments("a");
  constexpr int kBatches = 8;
  wire::CommitBatches request;
  Map expected;
  for (int n = 0; n < kBatches; ++n) {
    wire::CommitRequest batch;
    batch.set_client_id("writer");
    batch.set_batch_id(n + 1);
    auto* w = batch.add_writes();
    w->set_kind(n == 0 ? wire::Write::SET : wire::Write::MERGE);
    *w->mutable_path() = path;
    const Map fields{{"f" + std::to_string(n), Value(int64_t(n))}};
    w->set_fields(internal::encodeFields(fields));
    expected["f" + std::to_string(n)] = Value(int64_t(n));
    request.add_batches(batch.SerializeAsString());
  }
  wire::CommitOutcomes outcomes;
  grpc::ClientContext ctx;
  ASSERT_TRUE(stub->Commit(&ctx, request, &outcomes).ok());
  ASSERT_EQ(outcomes.outcomes_size(), kBatches);
  for (const auto& o : outcomes.outcomes()) ASSERT_EQ(o.code(), 0) << o.message();
  grpc::ClientContext reading;
  wire::GetRequest get;
  *get.mutable_path() = path;
  wire::GetResponse got;
  ASSERT_TRUE(stub->GetDocument(&reading, get, &got).ok());
  ASSERT_TRUE(got.result().exists());
  Map fields;
  ASSERT_TRUE(internal::decodeFields(got.result().document().fields(), fields));
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(got.result().document().version(), kBatches);
}

// A stored document's fields travel as the bytes they were stored as, in a
// read, a query and a peer's watch event: neither side builds and encodes
// again a tree of every value (held that way, a whole collection's answer
// took many times its stored size). Entries out of key order show that
// nothing decoded and encoded them on the way.
TEST(RobustnessTest, StoredFieldsTravelAsTheyWereWritten) {
  auto root = tavrine::test::makeTempDir("bytes");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  grpc::ClientContext watching;
  wire::WatchRequest peer;
  peer.set_client_id("peer");
  auto watch = stub->Watch(&watching, peer);
  wire::WatchEvent event;
  ASSERT_TRUE(watch->Read(&event));

  wire::MapValue inner;
  auto* z = inner.add_entries();
  z->set_key("z");
  z->mutable_value()->set_string_value("last");
  auto* y = inner.add_entries();
  y->set_key("y");
  y->mutable_value()->set_integer_value(-7);
  wire::MapValue fields;
  auto* b = fields.add_entries();
  b->set_key("b");
  *b->mutable_value()->mutable_map_value() = inner;
  auto* a = fields.add_entries();
  a->set_key("a");
  a->mutable_value()->set_string_value("fr\xc3\xa9");
  const std::string written = fields.SerializeAsString();

  wire::CommitRequest batch;
  batch.set_client_id("writer");
  batch.set_batch_id(1);
  wire::Path path;
  path.add_segments("notes");
  path.add_segments("n");
  auto* set = batch.add_writes();
  set->set_kind(wire::Write::SET);
  *set->mutable_path() = path;
  set->set_fields(written);
  wire::CommitBatches request;
  request.add_batches(batch.SerializeAsString());
  grpc::ClientContext committing;
  wire::CommitOutcomes outcomes;
  ASSERT_TRUE(stub->Commit(&committing, request, &outcomes).ok());
  ASSERT_EQ(outcomes.outcomes(0).code(), 0) << outcomes.outcomes(0).message();

  ASSERT_TRUE(watch->Read(&event));
  ASSERT_EQ(event.changes_size(), 1);
  EXPECT_EQ(event.changes(0).document().fields(), written) << "the watch event";
  watching.TryCancel();
  watch->Finish();
  grpc::ClientContext reading;
  wire::GetRequest get;
  *get.mutable_path() = path;
  wire::GetResponse got;
  ASSERT_TRUE(stub->GetDocument(&reading, get, &got).ok());
  EXPECT_EQ(got.result().document().fields(), written) << "the document read";
  grpc::ClientContext querying;
  wire::StructuredQuery query;
  query.mutable_collection()->add_segments("notes");
  wire::QueryResponse found;
  ASSERT_TRUE(stub->RunQuery(&querying, query, &found).ok());
  ASSERT_EQ(found.documents_size(), 1);
  EXPECT_EQ(found.documents(0).fields(), written) << "the query";

  // A client reads them as the values they are, from the server and from
  // the cache the answer filled.
  auto db = Database::open({root / "cache", backend});
  const Map expected{{"a", Value("fr\xc3\xa9")}, {"b", Map{{"y", Value(-7)}, {"z", Value("last")}}}};
  for (Source source : {Source::Server, Source::Cache}) {
    auto snapshot = getDocs(db->collection("notes"), source);
    ASSERT_EQ(snapshot.documents.size(), 1u);
    EXPECT_EQ(snapshot.documents[0].data(), expected);
  }
}

}  // namespace
