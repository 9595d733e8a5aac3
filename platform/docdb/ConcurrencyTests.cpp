// Several threads on one client and two clients on one backend at once.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/docdb/FieldValue.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

// The distribution's gRPC, abseil and leveldb are not built with the thread
// sanitizer; their own synchronisation (leveldb's: a skip list read without
// its writer lock) is invisible to it. Our code stays checked. leveldb's
// locks are seen (its races are suppressed, its calls are not ignored): it
// hands one thread's write batch to another, which writes both.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libgrpc.so\n"
         "called_from_lib:libgpr.so\n"
         "called_from_lib:libabsl_graphcycles_internal.so\n"
         "race:libleveldb.so\n"
         "race:libgrpc.so\nrace:libgpr.so\nrace:libabsl_\nrace:grpc::\nrace:grpc_\nrace:absl::\n"
         "deadlock:libgrpc.so\ndeadlock:absl::\n";
}

namespace {

TEST(ConcurrencyTest, WritersReadersAndListenersOnOneClient) {
  Env env;
  auto db = env.client();
  auto coll = db->collection("projects/p1/translationKeys");
  Recorder<QuerySnapshot> rec;
  auto reg = coll.addSnapshotListener(rec.callback());
  constexpr int kThreads = 4, kEach = 50;
  std::atomic<int> acked{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto ref = coll.document("k" + std::to_string(t) + "-" + std::to_string(i));
        ref.setData({{"t", t}, {"i", i}}, [&](const Status& s) {
          if (s.ok()) ++acked;
        });
        // A write is visible to this thread's next cache read.
        EXPECT_TRUE(getDoc(ref).exists());
        if (i % 10 == 0) coll.whereField("t", FilterOp::Equal, t).getDocuments(Source::Default, [](auto&, auto&) {});
        if (i % 17 == 0) {
          auto r = ref.addSnapshotListener([](auto&, auto&) {});
          r.remove();
        }
      }
    });
  std::thread counter([&] {
    for (int i = 0; i < 20; ++i) coll.document("counter").setData({{"hits", FieldValue::arrayUnion({i})}}, true);
  });
  for (auto& th : threads) th.join();
  counter.join();
  waitForPendingWrites(*db);
  EXPECT_EQ(acked.load(), kThreads * kEach);
  rec.waitUntil([&](auto& s) { return s.count() == kThreads * kEach + 1 && !s.metadata.hasPendingWrites; });
  EXPECT_EQ(getDoc(coll.document("counter"), Source::Server).data().at("hits").arrayValue().size(), 20u);
  reg.remove();
}

TEST(ConcurrencyTest, TwoClientsWritingTheSameDocumentsConverge) {
  Env env;
  auto a = env.client("a");
  auto b = env.client("b");
  Recorder<QuerySnapshot> recA, recB;
  auto regA = a->collection("tasks").addSnapshotListener(recA.callback());
  auto regB = b->collection("tasks").addSnapshotListener(recB.callback());
  std::thread ta([&] {
    for (int i = 0; i < 40; ++i) a->document("tasks/t" + std::to_string(i % 8)).setData({{"by", "a"}, {"i", i}});
  });
  std::thread tb([&] {
    for (int i = 0; i < 40; ++i) b->document("tasks/t" + std::to_string(i % 8)).setData({{"by", "b"}, {"i", i}});
  });
  ta.join();
  tb.join();
  waitForPendingWrites(*a);
  waitForPendingWrites(*b);
  auto truth = getDocs(a->collection("tasks"), Source::Server);
  ASSERT_EQ(truth.count(), 8u);
  auto same = [&](const QuerySnapshot& s) {
    if (s.count() != truth.count() || s.metadata.hasPendingWrites) return false;
    for (size_t i = 0; i < s.count(); ++i)
      if (!(s.documents[i].data() == truth.documents[i].data())) return false;
    return true;
  };
  recA.waitUntil(same);
  recB.waitUntil(same);
  regA.remove();
  regB.remove();
}

}  // namespace

// A collection large enough to be read in key ranges on several threads:
// the load's scan, the server's query and the client's check of what the
// answer left out each read it so.
TEST(ConcurrencyTest, LargeCollectionReadInRangesAtOnce) {
  Env env;
  constexpr int kDocs = 4400;
  auto idOf = [](int i) {
    std::string id = std::to_string(i);
    return "k" + std::string(5 - id.size(), '0') + id;
  };
  const std::string keys = "projects/p1/translationKeys/";
  {
    auto a = env.client("a");
    for (int from = 0; from < kDocs; from += 400) {
      auto batch = a->batch();
      for (int i = from; i < from + 400; ++i)
        batch.setData(a->document(keys + idOf(i)), {{"i", i}, {"text", std::string(40, 'x')}});
      ASSERT_TRUE(waitFor([&](Completion done) { batch.commit(done); }).ok());
    }
    ASSERT_TRUE(getDoc(a->document(keys + idOf(11)), Source::Server).exists());  // cached whole
  }
  // While a is closed, so its cache keeps them: two in kept records, one cached whole.
  auto b = env.client("b");
  for (int i : {7, 11, 4321})
    ASSERT_TRUE(waitFor([&](Completion done) { b->document(keys + idOf(i)).deleteDocument(done); }).ok());
  auto a = env.client("a");
  auto coll = a->collection("projects/p1/translationKeys");
  std::vector<std::string> all;
  for (int i = 0; i < kDocs; ++i) all.push_back(idOf(i));
  // Twice: the second read's ranges are the ones the first found even.
  for (int read = 0; read < 2; ++read) {
    auto parts = readInParallelParts(coll, 64, 4, Source::Cache, threadPerTask());
    ASSERT_TRUE(parts.status.ok()) << parts.status.message();
    EXPECT_EQ(parts.ids(), all);
  }
  // The answers' checks take the three for gone.
  auto low = coll.whereField("i", FilterOp::Less, 100);
  for (int read = 0; read < 2; ++read) EXPECT_EQ(getDocs(low, Source::Server).documents.size(), 98u);
  EXPECT_EQ(getDocs(coll.whereField("i", FilterOp::GreaterEqual, kDocs - 100), Source::Server).documents.size(), 99u);
  auto cached = readInParallelParts(coll, 64, 4, Source::Cache, threadPerTask());
  EXPECT_EQ(cached.documents.size(), size_t(kDocs - 3));
}

// A client closed while a read by pages is cached behind the pages it hands
// on: no page is written to the cache once the close has let go of it (a
// page that came after the close began wrote on into the freed store).
TEST(ConcurrencyTest, AClientClosedWhileItsPagesAreCachedLetsGoOfTheCacheLast) {
  Env env;
  const std::string keys = "projects/p1/translationKeys";
  {
    auto writer = env.client("writer");
    for (int from = 0; from < 2000; from += 500) {
      auto batch = writer->batch();
      for (int i = from; i < from + 500; ++i)
        batch.setData(writer->document(keys + "/k" + std::to_string(i)), {{"i", i}, {"text", std::string(40, 'x')}});
      ASSERT_TRUE(waitFor([&](Completion done) { batch.commit(done); }).ok());
    }
  }
  for (int round = 0; round < 40; ++round) {
    auto db = env.client("reader" + std::to_string(round));
    // Outlives the round: pages may still be handed on while the client closes.
    struct Seen {
      std::atomic<int> pages{0};
      std::promise<void> some;
    };
    auto seen = std::make_shared<Seen>();
    readServerPagesCachedBehind(
        db->collection(keys), 20, 20,
        [seen, round](const QuerySnapshot&, bool, const Status&) {
          if (++seen->pages == 1 + round % 4) seen->some.set_value();
        },
        [](const Status&) {}, threadPerTask());
    ASSERT_EQ(seen->some.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    db->close();
  }
}
