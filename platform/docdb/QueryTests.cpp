// Query filters, orderings, limits and cursors, on the cache and on the backend.
#include <map>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

// Each snapshot's changes turn the one before into it: what they take out at
// its old place and put in at its new one.
void expectEachSnapshotsChangesMakeIt(const std::vector<QuerySnapshot>& snaps) {
  std::vector<std::string> was;
  for (size_t n = 0; n < snaps.size(); ++n) {
    const QuerySnapshot& s = snaps[n];
    std::vector<std::string> now = was;
    std::vector<size_t> gone;
    std::vector<std::pair<int, std::string>> came;
    for (auto& c : s.documentChanges) {
      if (c.type != DocumentChange::Type::Added) gone.push_back(size_t(c.oldIndex));
      if (c.type != DocumentChange::Type::Removed) came.emplace_back(c.newIndex, c.document.documentID());
    }
    std::sort(gone.rbegin(), gone.rend());
    for (size_t i : gone) {
      ASSERT_LT(i, now.size()) << "snapshot " << n;
      now.erase(now.begin() + long(i));
    }
    std::sort(came.begin(), came.end());
    for (auto& [at, id] : came) {
      ASSERT_LE(size_t(at), now.size()) << "snapshot " << n;
      now.insert(now.begin() + at, id);
    }
    ASSERT_EQ(s.count(), s.documents.all().size()) << "snapshot " << n;
    ASSERT_EQ(now, ids(s)) << "snapshot " << n;
    was = ids(s);
  }
}

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto batch = db->batch();
    auto put = [&](const char* id, Map m) { batch.setData(coll.document(id), std::move(m)); };
    put("a", {{"n", 1}, {"s", "x"}, {"t", Timestamp(100, 0)}, {"tags", Array{"red", "blue"}}, {"org", "o1"}});
    put("b", {{"n", 2.5}, {"s", "y"}, {"t", Timestamp(100, 1)}, {"tags", Array{"blue"}}, {"org", "o1"}});
    put("c", {{"n", 2}, {"s", "true"}, {"t", Timestamp(200, 0)}, {"org", "o2"}, {"nested", Map{{"k", 1}}}});
    put("d", {{"n", "2"}, {"b", true}, {"org", "o2"}, {"nested", Map{{"k", 2}}}});
    put("e", {{"n", 2}, {"t", 100}, {"tags", Array{}}, {"org", Value()}});
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
    // Cached whole rather than as a pointer into the batch's record.
    ASSERT_TRUE(waitFor([&](Completion c) { coll.document("e").updateData({{"t", 100}}, c); }).ok());
    // A sub-collection's documents are not the collection's.
    ASSERT_TRUE(waitFor([&](Completion c) { coll.document("a").collection("sub").document("z").setData({{"n", 1}}, c); }).ok());
  }
  // A new client over the same store, as the program's next start.
  void reopenClient() {
    db->close();
    db.reset();
    db = env.client();
    coll = db->collection(coll.path());
  }
  Env env;
  std::shared_ptr<Database> db = env.client();
  CollectionReference coll = db->collection("projects/p1/tasks");
};

TEST_F(QueryTest, FiltersOrdersLimitsAndCursors) {
  using V = std::vector<std::string>;
  struct Row {
    const char* name;
    std::function<Query(const CollectionReference&)> make;
    V expected;
  };
  auto docId = FieldPath::documentId();
  std::vector<Row> rows = {
      {"whole collection", [](auto& c) { return Query(c); }, {"a", "b", "c", "d", "e"}},
      {"== int matches int and equal double only", [](auto& c) { return c.whereField("n", FilterOp::Equal, 2); }, {"c", "e"}},
      {"== text is not a number", [](auto& c) { return c.whereField("n", FilterOp::Equal, "2"); }, {"d"}},
      {"== \"true\" is not a bool", [](auto& c) { return c.whereField("s", FilterOp::Equal, "true"); }, {"c"}},
      {"== true", [](auto& c) { return c.whereField("b", FilterOp::Equal, true); }, {"d"}},
      {"== null", [](auto& c) { return c.whereField("org", FilterOp::Equal, Value()); }, {"e"}},
      {"nested field", [](auto& c) { return c.whereField("nested.k", FilterOp::Equal, 2); }, {"d"}},
      {"< number skips text", [](auto& c) { return c.whereField("n", FilterOp::Less, 2.5); }, {"a", "c", "e"}},
      {"<=", [](auto& c) { return c.whereField("n", FilterOp::LessEqual, 2); }, {"a", "c", "e"}},
      {">", [](auto& c) { return c.whereField("n", FilterOp::Greater, 2); }, {"b"}},
      {">=", [](auto& c) { return c.whereField("n", FilterOp::GreaterEqual, 2); }, {"c", "e", "b"}},
      {"> timestamp is strict, skips numbers",
       [](auto& c) { return c.whereField("t", FilterOp::Greater, Timestamp(100, 0)); }, {"b", "c"}},
      {">= timestamp", [](auto& c) { return c.whereField("t", FilterOp::GreaterEqual, Timestamp(100, 0)); }, {"a", "b", "c"}},
      {"in", [](auto& c) { return c.whereField("org", FilterOp::In, Array{"o2", "zz"}); }, {"c", "d"}},
      {"in, values out of id order and one twice",
       [](auto& c) { return c.whereField("n", FilterOp::In, Array{"2", 2.5, 2, 2.0}); }, {"b", "c", "d", "e"}},
      {"in on the document id",
       [docId](auto& c) { return c.whereField(docId, FilterOp::In, Array{"e", "a", "missing"}); }, {"a", "e"}},
      {"== on the document id", [docId](auto& c) { return c.whereField(docId, FilterOp::Equal, "c"); }, {"c"}},
      {"a field and a range of ids",
       [docId](auto& c) { return c.whereField("org", FilterOp::Equal, "o2").whereField(docId, FilterOp::Greater, "c"); },
       {"d"}},
      {"array-contains", [](auto& c) { return c.whereField("tags", FilterOp::ArrayContains, "blue"); }, {"a", "b"}},
      {"two equality filters",
       [](auto& c) { return c.whereField("org", FilterOp::Equal, "o1").whereField("s", FilterOp::Equal, "y"); }, {"b"}},
      {"order by skips documents without the field", [](auto& c) { return c.orderBy("t"); }, {"e", "a", "b", "c"}},
      {"order by, id breaks ties", [](auto& c) { return c.orderBy("n"); }, {"a", "c", "e", "b", "d"}},
      {"order by descending, ids descending too", [](auto& c) { return c.orderBy("n", true); }, {"d", "b", "e", "c", "a"}},
      {"limit", [](auto& c) { return c.orderBy("n").limit(2); }, {"a", "c"}},
      {"startAt inclusive", [](auto& c) { return c.orderBy("n").startAt({2}); }, {"c", "e", "b", "d"}},
      {"startAfter exclusive", [](auto& c) { return c.orderBy("n").startAfter({2}); }, {"b", "d"}},
      {"endAt inclusive", [](auto& c) { return c.orderBy("n").endAt({2}); }, {"a", "c", "e"}},
      {"endBefore exclusive", [](auto& c) { return c.orderBy("n").endBefore({2}); }, {"a"}},
      {"cursor with the id", [](auto& c) { return c.orderBy("n").startAfter({2, "c"}); }, {"e", "b", "d"}},
      {"range of buckets", [](auto& c) { return c.orderBy("n").startAt({2}).endAt({2.5}); }, {"c", "e", "b"}},
      {"modified after, by the inequality field",
       [](auto& c) { return c.whereField("org", FilterOp::Equal, "o1").whereField("t", FilterOp::Greater, Timestamp(50, 0)); },
       {"a", "b"}},
  };
  for (auto& r : rows) {
    Query q = r.make(coll);
    EXPECT_EQ(ids(getDocs(q, Source::Cache)), r.expected) << "cache: " << r.name;
    // The first cache query built an index of the filtered field; this one reads through it.
    EXPECT_EQ(ids(getDocs(q, Source::Cache)), r.expected) << "cache, again: " << r.name;
    EXPECT_EQ(ids(getDocs(q, Source::Server)), r.expected) << "server: " << r.name;
  }
}

TEST_F(QueryTest, CacheQueriesAfterTheFirstSeeEveryLaterWrite) {
  using V = std::vector<std::string>;
  auto q = coll.whereField("n", FilterOp::Less, 2.5);
  auto tagged = coll.whereField("org", FilterOp::In, Array{"o1", "o3"});
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ids(getDocs(q)), (V{"a", "c", "e"}));
    ASSERT_EQ(ids(getDocs(tagged)), (V{"a", "b"}));
  }
  // Another member's writes reach this cache through a listener.
  Recorder<QuerySnapshot> seen;
  auto listener = coll.addSnapshotListener(seen.callback());
  auto other = env.client("other");
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    b.setData(other->collection("projects/p1/tasks").document("b"), {{"n", 1}, {"org", "o2"}});
    b.setData(other->collection("projects/p1/tasks").document("g"), {{"n", 0.5}, {"org", "o3"}});
    b.commit(c);
  }).ok());
  seen.waitUntil([](const QuerySnapshot& s) { return s.count() == 6; });
  listener.remove();
  EXPECT_EQ(ids(getDocs(q)), (V{"g", "a", "b", "c", "e"}));
  EXPECT_EQ(ids(getDocs(tagged)), (V{"a", "g"}));
  // Own writes: acknowledged, then still pending.
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("a").updateData({{"n", 9}, {"org", "o9"}}, c); }).ok());
  EXPECT_EQ(ids(getDocs(q)), (V{"g", "b", "c", "e"}));
  EXPECT_EQ(ids(getDocs(tagged)), (V{"g"}));
  env.backend->setDelayAcknowledgements(true);
  // Updates of documents whose cached values the filters pass over.
  coll.document("d").updateData({{"n", 0}});
  coll.document("b").updateData({{"org", "o1"}});
  coll.document("g").deleteDocument();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ids(getDocs(q)), (V{"d", "b", "c", "e"}));
    EXPECT_EQ(ids(getDocs(tagged)), (V{"b"}));
  }
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  EXPECT_EQ(ids(getDocs(q)), (V{"d", "b", "c", "e"}));
  EXPECT_EQ(ids(getDocs(tagged)), (V{"b"}));
}

// The backend answers a filter from an index once a scan built it: every
// later write moves documents in and out as a fresh scan finds them.
TEST_F(QueryTest, BackendQueriesAfterTheFirstSeeEveryLaterWrite) {
  using V = std::vector<std::string>;
  auto since = coll.whereField("t", FilterOp::Greater, Timestamp(100, 0));
  auto low = coll.whereField("n", FilterOp::Less, 2.5);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ids(getDocs(since, Source::Server)), (V{"b", "c"}));
    ASSERT_EQ(ids(getDocs(low, Source::Server)), (V{"a", "c", "e"}));
  }
  auto other = env.client("other");
  auto tasks = other->collection("projects/p1/tasks");
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    b.setData(tasks.document("a"), {{"n", 9}, {"t", Timestamp(300, 0)}});
    b.updateData(tasks.document("c"), {{"t", Timestamp(50, 0)}});
    b.setData(tasks.document("g"), {{"n", 0.5}, {"t", Timestamp(100, 5)}});
    b.deleteDocument(tasks.document("b"));
    b.commit(c);
  }).ok());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"g", "a"}));
    EXPECT_EQ(ids(getDocs(low, Source::Server)), (V{"g", "c", "e"}));
  }
  // A write to another collection leaves the answers as they are.
  ASSERT_TRUE(waitFor([&](Completion c) { other->collection("projects/p2/tasks").document("a").setData({{"n", 0}}, c); }).ok());
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"g", "a"}));
  EXPECT_EQ(ids(getDocs(low, Source::Server)), (V{"g", "c", "e"}));
}

// A collection read from the backend page by page in id order, each page
// asked after the last id of the one before, gives the whole answer's
// documents once each: across ids whose escaped "/" and "%" sort otherwise
// in the store, with a filter, and with another member's writes between
// pages, where each page is the whole answer's as it stands then.
TEST(QueryPagesTest, PagesByIdAreTheWholeAnswerCut) {
  using V = std::vector<std::string>;
  Env env;
  auto db = env.client();
  auto other = env.client("other");
  auto keys = db->collection("projects/p1/keys");
  auto theirs = other->collection("projects/p1/keys");
  const auto docId = FieldPath::documentId();
  const V seeded = {"a",     "a/b",    "a-b",   "a.b",    "a&",    "a%",    "a/",  "a.", "b", "key.1", "key/1",
                    "key-1", "key.10", "key%2F", "x.y/z", "x.y.z", "x/y.z", "x/", "x.", "\xc3\xa9", "z"};
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (size_t i = 0; i < seeded.size(); ++i) b.setData(theirs.document(seeded[i]), {{"n", int64_t(i % 2)}});
    b.commit(c);
  }).ok());
  auto whole = [&](const Query& q) { return ids(getDocs(q.orderBy(docId), Source::Server)); };
  const Query all = keys;
  const Query odd = keys.whereField("n", FilterOp::Equal, 1);
  for (const Query* q : {&all, &odd}) {
    const V expected = whole(*q);
    ASSERT_EQ(expected.size(), q == &all ? seeded.size() : seeded.size() / 2);
    for (int64_t limit : {1, 2, 3, 7, 100}) {
      auto slice = [&](const std::optional<std::string>& after) { return idsAfter(expected, after, size_t(limit)); };
      EXPECT_EQ(readPagesById(*q, limit, slice), expected) << "limit " << limit;
    }
  }
  EXPECT_EQ(ids(getDocs(keys.orderBy(docId).startAt({"key.1"}).limit(2), Source::Server)), (V{"key.1", "key.10"}));
  // Up to a last id too, whose "/" or '&' to '.' the store's keys sort otherwise.
  expectIdRangesAreTheWholeAnswerCut(all, whole(all), {"", "a", "a.", "a/", "a/b", "key", "key.1", "key/1", "x.y/z", "x/", "~"});
  // Writes between pages: one before the cursor, one after it, one ahead deleted.
  const V read = readPagesById(
      all, 3, [&](const std::optional<std::string>& after) { return idsAfter(whole(all), after, 3); },
      [&](int page) {
        if (page != 1) return;
        ASSERT_TRUE(waitFor([&](Completion c) {
          auto b = other->batch();
          b.setData(theirs.document("a.a"), {{"n", 0}});
          b.setData(theirs.document("key.2"), {{"n", 0}});
          b.deleteDocument(theirs.document("x.y.z"));
          b.commit(c);
        }).ok());
      });
  V expected = seeded;
  expected.erase(std::find(expected.begin(), expected.end(), "x.y.z"));
  expected.push_back("key.2");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read, expected);
}

// A read by pages hands over the whole answer's documents in id order, page
// after page, each cached by the time it comes; a failed page ends it with
// its status, after the pages before it, which stay cached.
TEST(QueryPagesTest, AReadByPagesCachesEachPageAndEndsAtTheFirstFailure) {
  using V = std::vector<std::string>;
  Env env;
  auto db = env.client();
  auto other = env.client("other");
  V seeded;
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (int i = 0; i < 11; ++i) {
      seeded.push_back("k." + std::to_string(i) + (i % 3 ? "" : "/x"));
      b.setData(other->collection("projects/p1/keys").document(seeded.back()), {{"n", i}});
    }
    b.commit(c);
  }).ok());
  std::sort(seeded.begin(), seeded.end());
  auto keys = db->collection("projects/p1/keys");
  struct Page {
    V ids;
    V cached;
    bool last;
    Status status;
  };
  auto readAll = [&] {
    std::vector<Page> pages;
    std::promise<void> ended;
    readServerPages(keys, 2, 3, [&](const QuerySnapshot& page, bool last, const Status& status) {
      pages.push_back({ids(page), ids(getDocs(keys)), last, status});
      if (last) ended.set_value();
    }, immediateExecutor());
    ended.get_future().wait();
    return pages;
  };
  auto pages = readAll();
  // Two, then three a page: the last one, after eleven, is empty.
  ASSERT_EQ(pages.size(), 5u);
  V read;
  for (const auto& p : pages) {
    EXPECT_TRUE(p.status.ok()) << p.status.message();
    for (const auto& id : p.ids) EXPECT_NE(std::find(p.cached.begin(), p.cached.end(), id), p.cached.end()) << id;
    read.insert(read.end(), p.ids.begin(), p.ids.end());
  }
  EXPECT_EQ(read, seeded);
  EXPECT_EQ(pages[0].ids.size(), 2u);
  EXPECT_TRUE(pages.back().last);
  // On a fresh cache, the third page fails.
  auto fresh = env.client("fresh");
  keys = fresh->collection("projects/p1/keys");
  env.backend->setQueriesAnswered(2);
  pages = readAll();
  env.backend->setQueriesAnswered(-1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_FALSE(pages[1].last);
  EXPECT_TRUE(pages[2].last);
  EXPECT_EQ(pages[2].status.code(), ErrorCode::Unavailable);
  EXPECT_TRUE(pages[2].ids.empty());
  EXPECT_EQ(ids(getDocs(keys)), V(seeded.begin(), seeded.begin() + 5));
  EXPECT_THROW(readServerPages(keys.limit(2), 2, 2, [](const QuerySnapshot&, bool, const Status&) {}), DocdbError);
}

// Pages handed on before the cache has them: every page comes in order,
// then the cache's end once it holds them all; a failed page ends the read
// and the cache's end says why, with the pages before it cached.
TEST(QueryPagesTest, AReadByPagesCachedBehindHandsOnEachPageThenSaysWhenTheCacheHasThem) {
  using V = std::vector<std::string>;
  Env env;
  auto other = env.client("other");
  V seeded;
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (int i = 0; i < 11; ++i) {
      seeded.push_back("k." + std::to_string(i) + (i % 3 ? "" : "/x"));
      b.setData(other->collection("projects/p1/keys").document(seeded.back()), {{"n", i}});
    }
    b.commit(c);
  }).ok());
  std::sort(seeded.begin(), seeded.end());
  struct Read {
    V ids;
    std::vector<bool> lasts;
    Status pageStatus, cached;
    bool cachedAfterLast = false;
  };
  auto readAll = [&](const Query& keys) {
    Read read;
    std::mutex mu;
    std::promise<void> ended;
    bool lastSeen = false;
    readServerPagesCachedBehind(
        keys, 2, 3,
        [&](const QuerySnapshot& page, bool last, const Status& status) {
          std::lock_guard lock(mu);
          for (const auto& id : ids(page)) read.ids.push_back(id);
          read.lasts.push_back(last);
          if (last) read.pageStatus = status;
          lastSeen = lastSeen || last;
        },
        [&](const Status& status) {
          {
            std::lock_guard lock(mu);
            read.cached = status;
            read.cachedAfterLast = lastSeen;
          }
          ended.set_value();
        },
        immediateExecutor());
    ended.get_future().wait();
    return read;
  };
  auto db = env.client();
  auto keys = db->collection("projects/p1/keys");
  auto read = readAll(keys);
  EXPECT_EQ(read.ids, seeded);
  ASSERT_EQ(read.lasts.size(), 5u);
  EXPECT_EQ(std::count(read.lasts.begin(), read.lasts.end(), true), 1);
  EXPECT_TRUE(read.lasts.back());
  EXPECT_TRUE(read.cached.ok()) << read.cached.message();
  EXPECT_TRUE(read.cachedAfterLast);
  EXPECT_EQ(ids(getDocs(keys, Source::Cache)), seeded);
  // Read to its end, it notes where the changes since begin, as a read cached first does.
  std::promise<QuerySnapshot> changed;
  getChangesSinceLastRead(keys, "n", [&](const QuerySnapshot& snap, const Status&) { changed.set_value(snap); });
  EXPECT_EQ(changed.get_future().get().count(), 0u);

  auto fresh = env.client("fresh");
  keys = fresh->collection("projects/p1/keys");
  env.backend->setQueriesAnswered(2);
  read = readAll(keys);
  env.backend->setQueriesAnswered(-1);
  EXPECT_EQ(read.ids, V(seeded.begin(), seeded.begin() + 5));
  ASSERT_EQ(read.lasts.size(), 3u);
  EXPECT_EQ(read.pageStatus.code(), ErrorCode::Unavailable);
  EXPECT_EQ(read.cached.code(), ErrorCode::Unavailable);
  EXPECT_EQ(ids(getDocs(keys, Source::Cache)), V(seeded.begin(), seeded.begin() + 5));
  EXPECT_THROW(readServerPagesCachedBehind(keys, 2, 2, [](const QuerySnapshot&, bool, const Status&) {}, {}),
               DocdbError);
}

// The pages cached behind a read hold their documents' fields packed: every
// read of the cache after it (the whole collection, a filter, one document,
// the parallel parts of a key load, and the same from the tables after the
// cache is opened again) finds each document as the backend holds it.
TEST(QueryPagesTest, PagesCachedBehindAReadAreReadBackFromTheCacheAsTheyWereSent) {
  Env env;
  auto key = [](int i) {
    Map values;
    for (int l = 0; l < 27; ++l)
      values["l" + std::to_string(l)] =
          Map{{"phrase", "Translated text of key " + std::to_string(i)}, {"form", "other"}, {"base", l == 0}};
    return Map{{"n", i}, {"values", values}};
  };
  {
    auto other = env.client("other");
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = other->batch();
      for (int i = 0; i < 9; ++i) b.setData(other->collection("keys").document("k" + std::to_string(i)), key(i));
      b.commit(c);
    }).ok());
  }
  auto db = env.client();
  std::promise<Status> cached;
  readServerPagesCachedBehind(
      db->collection("keys"), 2, 3, [](const QuerySnapshot&, bool, const Status&) {},
      [&](const Status& status) { cached.set_value(status); });
  ASSERT_TRUE(cached.get_future().get().ok());
  auto expectSent = [&](const DocumentSnapshot& d) {
    EXPECT_EQ(d.data(), key(int(d.data().at("n").integerValue()))) << d.documentID();
  };
  for (int opened = 0; opened < 2; ++opened) {
    SCOPED_TRACE(opened ? "opened again" : "as synced");
    auto keys = db->collection("keys");
    const auto all = getDocs(keys);
    ASSERT_EQ(all.count(), 9u);
    for (const auto& d : all.documents.all()) expectSent(d);
    const auto some = getDocs(keys.whereField("n", FilterOp::GreaterEqual, 6));
    EXPECT_EQ(ids(some), (std::vector<std::string>{"k6", "k7", "k8"}));
    for (const auto& d : some.documents.all()) expectSent(d);
    // The filter's index, built by the query before, names the documents read next.
    const auto few = getDocs(keys.whereField("n", FilterOp::Less, 2));
    EXPECT_EQ(ids(few), (std::vector<std::string>{"k0", "k1"}));
    for (const auto& d : few.documents.all()) expectSent(d);
    expectSent(getDoc(db->document("keys/k4")));
    const auto parts = readInParallelParts(keys, 2, 2);
    ASSERT_TRUE(parts.status.ok());
    ASSERT_EQ(parts.documents.size(), 9u);
    for (const auto& d : parts.documents) expectSent(d);
    db->close();
    db = env.client();
  }
}

// A read cached behind holds at most four answers at once: while the callback
// keeps the pages it was given, the next page is not asked for; each one it
// lets go of lets one more come, until every page has (ten, the last short).
TEST(QueryPagesTest, AReadCachedBehindAsksForNoPageWhileFourAnswersAreHeld) {
  Env env;
  std::vector<std::string> seeded;
  {
    auto other = env.client("other");
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = other->batch();
      for (int i = 0; i < 19; ++i) {
        seeded.push_back("k" + std::to_string(100 + i));
        b.setData(other->collection("keys").document(seeded.back()), {{"n", i}});
      }
      b.commit(c);
    }).ok());
  }
  auto db = env.client();
  std::mutex mu;
  std::condition_variable changed;
  std::deque<QuerySnapshot> kept;
  std::vector<std::string> arrived;
  std::vector<size_t> releasedBefore;  // of each page, how many had been let go of when it came
  size_t released = 0;
  bool ended = false;
  Status cached;
  readServerPagesCachedBehind(
      db->collection("keys"), 2, 2,
      [&](const QuerySnapshot& page, bool, const Status&) {
        std::lock_guard lock(mu);
        kept.push_back(page);
        releasedBefore.push_back(released);
        for (const auto& id : ids(page)) arrived.push_back(id);
        changed.notify_all();
      },
      [&](const Status& status) {
        std::lock_guard lock(mu);
        cached = status;
        ended = true;
        changed.notify_all();
      },
      immediateExecutor());
  std::unique_lock lock(mu);
  while (true) {
    changed.wait(lock, [&] { return ended || kept.size() == 4; });
    if (kept.empty()) break;
    if (ended && kept.size() < 4) {
      kept.clear();
      break;
    }
    QuerySnapshot first = std::move(kept.front());
    kept.pop_front();
    ++released;
    lock.unlock();
    first = QuerySnapshot();
    lock.lock();
  }
  EXPECT_TRUE(cached.ok()) << cached.message();
  EXPECT_EQ(arrived, seeded);
  ASSERT_EQ(releasedBefore.size(), 10u);
  for (size_t page = 0; page < releasedBefore.size(); ++page)
    EXPECT_GE(releasedBefore[page] + 4, page + 1) << "page " << page;
}

// A read in id ranges at once: every document comes once, each range's in
// id order and the ranges apart from each other, ids the client did not
// make among them; a change committed meanwhile to a document already read
// is in the next read of changes, and a failure in one range ends the read
// as a failure that notes nothing.
TEST(QueryPagesTest, AReadInRangesHandsOnEachDocumentOnceAndItsChangesSinceFromItsFirstPage) {
  using V = std::vector<std::string>;
  Env env;
  auto other = env.client("other");
  auto theirs = other->collection("projects/p1/keys");
  V seeded = {"%x", "-a", "_b", "a/b", "k.1", "~z", "\xc3\xa9"};
  for (int i = 0; i < 120; ++i) seeded.push_back(theirs.document().documentID());
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (const auto& id : seeded) b.setData(theirs.document(id), {{"n", 0}});
    b.commit(c);
  }).ok());
  std::sort(seeded.begin(), seeded.end());
  constexpr size_t kRanges = 4;
  struct Read {
    std::vector<V> ranges = std::vector<V>(kRanges);
    size_t lasts = 0, afterLast = 0;
    Status pageStatus, cached;
  };
  auto readAll = [&](const Query& keys, const std::function<void(size_t range, size_t page)>& meanwhile) {
    Read read;
    std::mutex mu;
    std::promise<void> ended;
    std::vector<size_t> pages(kRanges, 0);
    readServerPagesInRanges(
        keys, 2, 3, kRanges,
        [&](size_t range, const QuerySnapshot& page, bool last, const Status& status) {
          {
            std::lock_guard lock(mu);
            read.afterLast += read.lasts;
            for (const auto& id : ids(page)) read.ranges.at(range).push_back(id);
            read.lasts += last;
            if (last) read.pageStatus = status;
          }
          if (meanwhile) meanwhile(range, pages[range]++);
        },
        [&](const Status& status) {
          {
            std::lock_guard lock(mu);
            read.cached = status;
          }
          ended.set_value();
        },
        immediateExecutor());
    ended.get_future().wait();
    return read;
  };
  auto db = env.client();
  auto keys = db->collection("projects/p1/keys");
  bool changed = false;
  auto read = readAll(keys, [&](size_t range, size_t page) {
    // Range 0's first page was read before any other range began.
    if (range != 2 || page != 0) return;
    ASSERT_TRUE(waitFor([&](Completion c) { theirs.document(seeded.front()).setData({{"n", 1}}, c); }).ok());
    changed = true;
  });
  ASSERT_TRUE(changed);
  EXPECT_TRUE(read.cached.ok()) << read.cached.message();
  EXPECT_TRUE(read.pageStatus.ok()) << read.pageStatus.message();
  EXPECT_EQ(read.lasts, 1u);
  EXPECT_EQ(read.afterLast, 0u);
  V all;
  for (size_t r = 0; r < kRanges; ++r) {
    EXPECT_FALSE(read.ranges[r].empty()) << "range " << r;
    EXPECT_TRUE(std::is_sorted(read.ranges[r].begin(), read.ranges[r].end())) << "range " << r;
    if (!all.empty() && !read.ranges[r].empty()) {
      EXPECT_LT(all.back(), read.ranges[r].front()) << "range " << r;
    }
    all.insert(all.end(), read.ranges[r].begin(), read.ranges[r].end());
  }
  EXPECT_EQ(all, seeded);
  EXPECT_EQ(ids(getDocs(keys, Source::Cache)), seeded);
  std::promise<QuerySnapshot> since;
  getChangesSinceLastRead(keys, "n", [&](const QuerySnapshot& snap, const Status&) { since.set_value(snap); });
  EXPECT_EQ(ids(since.get_future().get()), V{seeded.front()});

  // A range that fails: the read ends with its failure, once, and the cache's
  // end says so; nothing is noted, so the next read of changes is the whole.
  auto fresh = env.client("fresh");
  keys = fresh->collection("projects/p1/keys");
  env.backend->setQueriesAnswered(4);
  read = readAll(keys, {});
  env.backend->setQueriesAnswered(-1);
  EXPECT_EQ(read.lasts, 1u);
  EXPECT_EQ(read.afterLast, 0u);
  EXPECT_EQ(read.pageStatus.code(), ErrorCode::Unavailable);
  EXPECT_EQ(read.cached.code(), ErrorCode::Unavailable);
  std::promise<QuerySnapshot> whole;
  getChangesSinceLastRead(keys, "n", [&](const QuerySnapshot& snap, const Status&) { whole.set_value(snap); });
  EXPECT_EQ(whole.get_future().get().count(), seeded.size());
  EXPECT_THROW(readServerPagesInRanges(keys, 2, 2, 0, [](size_t, const QuerySnapshot&, bool, const Status&) {},
                                       [](const Status&) {}),
               DocdbError);
}

// The ids of this process's threads whose names start with one of `names`,
// less those of `apart` (ones an earlier test's reads may still be ending).
std::set<std::string> threadsNamed(const std::vector<std::string>& names, const std::set<std::string>& apart = {}) {
  std::set<std::string> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    const std::string id = task.path().filename().string();
    for (const auto& n : names)
      if (name.rfind(n, 0) == 0 && !apart.count(id)) found.insert(id);
  }
  return found;
}

// Closing the database ends its reads by pages with it: none of their
// threads runs on after close(), though the caller still holds pages whose
// answers keep the read (at a program's exit they would run into what the
// exit takes down). Its end is told once, as cancelled, and letting go of
// those pages afterwards asks for nothing.
TEST(QueryPagesTest, ClosingTheDatabaseEndsItsReadsByPagesThreadsAndAll) {
  Env env;
  {
    auto other = env.client("other");
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = other->batch();
      for (int i = 0; i < 40; ++i) b.setData(other->collection("keys").document(), {{"n", i}});
      b.commit(c);
    }).ok());
  }
  const std::vector<std::string> readThreads = {"docdb.pages", "docdb.handon", "docdb.writeout"};
  const auto before = threadsNamed(readThreads);
  auto db = env.client();
  std::mutex mu;
  std::condition_variable changed;
  std::deque<QuerySnapshot> kept;
  std::vector<Status> ends;
  readServerPagesInRanges(
      db->collection("keys"), 2, 2, 4,
      [&](size_t, const QuerySnapshot& page, bool, const Status&) {
        std::lock_guard lock(mu);
        kept.push_back(page);
        changed.notify_all();
      },
      [&](const Status& status) {
        std::lock_guard lock(mu);
        ends.push_back(status);
        changed.notify_all();
      },
      immediateExecutor());
  {
    // The answers held stop the read short of its end.
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return kept.size() >= 4; });
    EXPECT_TRUE(ends.empty());
  }
  EXPECT_FALSE(threadsNamed(readThreads, before).empty()) << "the read is under way";
  db->close();
  EXPECT_EQ(threadsNamed(readThreads, before).size(), 0u) << "a read's thread outlived the close";
  std::deque<QuerySnapshot> letGo;
  {
    std::lock_guard lock(mu);
    letGo.swap(kept);
  }
  letGo.clear();
  EXPECT_EQ(threadsNamed(readThreads, before).size(), 0u);
  std::lock_guard lock(mu);
  ASSERT_EQ(ends.size(), 1u) << "the read's end is told once";
  EXPECT_EQ(ends[0].code(), ErrorCode::Cancelled);
}

// An unlimited server answer takes the cached documents it leaves out for
// gone; after the first, the client finds them through its index of the
// filtered field, which follows each answer's writes. A cache query of the
// whole collection shows what the cache took for gone.
TEST_F(QueryTest, ServerAnswersTakeTheDocumentsTheyLeaveOutForGone) {
  using V = std::vector<std::string>;
  auto since = coll.whereField("t", FilterOp::Greater, Timestamp(100, 0));
  auto other = env.client("other");
  auto tasks = other->collection("projects/p1/tasks");
  // The other member's changes reach this cache only through the answers.
  env.backend->setHoldWatchEvents(true);
  auto write = [&](const std::function<void(WriteBatch&)>& make) {
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = other->batch();
      make(b);
      b.commit(c);
    }).ok());
  };
  for (int i = 0; i < 2; ++i) ASSERT_EQ(ids(getDocs(since, Source::Server)), (V{"b", "c"}));
  // Gone at the backend, moved out of the filter, moved in, added.
  write([&](WriteBatch& b) {
    b.deleteDocument(tasks.document("b"));
    b.updateData(tasks.document("c"), {{"t", Timestamp(50, 0)}});
    b.updateData(tasks.document("a"), {{"t", Timestamp(300, 0)}});
    b.setData(tasks.document("g"), {{"t", Timestamp(400, 0)}});
  });
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a", "g"}));
  EXPECT_EQ(ids(getDocs(since)), (V{"a", "g"}));
  EXPECT_EQ(ids(getDocs(coll)), (V{"a", "d", "e", "g"}));
  // A document the last answer brought in leaves the next one.
  write([&](WriteBatch& b) { b.updateData(tasks.document("g"), {{"t", Timestamp(1, 0)}}); });
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a"}));
  EXPECT_EQ(ids(getDocs(coll)), (V{"a", "d", "e"}));
  // A limited answer holds only some of the matches: the others stay.
  write([&](WriteBatch& b) {
    b.setData(tasks.document("h"), {{"t", Timestamp(500, 0)}});
    b.setData(tasks.document("i"), {{"t", Timestamp(600, 0)}});
  });
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a", "h", "i"}));
  write([&](WriteBatch& b) { b.deleteDocument(tasks.document("h")); });
  EXPECT_EQ(ids(getDocs(since.limit(1), Source::Server)), (V{"a"}));
  EXPECT_EQ(ids(getDocs(since)), (V{"a", "h", "i"}));
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a", "i"}));
  EXPECT_EQ(ids(getDocs(since)), (V{"a", "i"}));
  // A document whose own pending write took it out of the answer is not
  // taken for gone: the acknowledgement settles it.
  env.backend->setDelayAcknowledgements(true);
  coll.document("i").updateData({{"t", Timestamp(2, 0)}});
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a"}));
  EXPECT_EQ(ids(getDocs(coll)), (V{"a", "d", "e", "i"}));
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  EXPECT_EQ(ids(getDocs(coll)), (V{"a", "d", "e", "i"}));
  EXPECT_EQ(getDoc(coll.document("i")).get("t"), std::optional<Value>(Timestamp(2, 0)));
  EXPECT_EQ(ids(getDocs(since, Source::Server)), (V{"a"}));
  EXPECT_EQ(ids(getDocs(since)), (V{"a"}));
  env.backend->setHoldWatchEvents(false);
}

// A listener's snapshots hold what a fresh query finds after each change, and
// their changes turn the one before into the next.
TEST_F(QueryTest, ListenersFollowEachChangeAsAFreshQueryFindsIt) {
  auto other = env.client("other");
  auto theirs = other->collection("projects/p1/tasks");
  std::vector<std::function<Query(const CollectionReference&)>> queries = {
      [](auto& c) { return Query(c); },
      [](auto& c) { return c.orderBy("n"); },
      [](auto& c) { return c.orderBy("n", true); },
      [](auto& c) { return c.whereField("n", FilterOp::Less, 2.5); },
      [](auto& c) { return c.orderBy("n").startAfter({1}).endAt({3}); },
      [](auto& c) { return c.whereField("org", FilterOp::In, Array{"o1", "o3"}).orderBy("t"); },
  };
  struct Watch {
    Watch(Query q, Query w, const char* by) : query(std::move(q)), onWriter(std::move(w)), seenBy(by) {}
    Query query;
    Query onWriter;  // the same query, run by the writer
    const char* seenBy;
    Recorder<QuerySnapshot> rec;
    ListenerRegistration reg;
  };
  std::vector<std::unique_ptr<Watch>> watches;
  for (auto& make : queries)
    for (auto* client : {db.get(), other.get()}) {
      // Remote changes on this client, the writer's own on the other.
      auto w = std::make_unique<Watch>(make(client->collection("projects/p1/tasks")), make(theirs),
                                       client == db.get() ? "remote" : "own");
      w->reg = w->query.addSnapshotListener(w->rec.callback());
      watches.push_back(std::move(w));
    }
  using Contents = std::vector<std::pair<std::string, Map>>;
  auto contents = [](const QuerySnapshot& s) {
    Contents out;
    for (auto& d : s.documents) out.emplace_back(d.documentID(), d.data());
    return out;
  };
  std::vector<std::function<void(WriteBatch&)>> steps = {
      [&](WriteBatch& b) { b.setData(theirs.document("f"), {{"n", 2}, {"org", "o3"}, {"t", 5}}); },
      [&](WriteBatch& b) {
        b.updateData(theirs.document("a"), {{"n", 3}});
        b.deleteDocument(theirs.document("c"));
      },
      [&](WriteBatch& b) {
        b.setData(theirs.document("b"), {{"n", "x"}, {"org", "o1"}, {"t", 1}});
        b.setData(theirs.document("g"), {{"org", "o1"}});
        b.updateData(theirs.document("e"), {{"tags", Array{"new"}}});
      },
      [&](WriteBatch& b) {
        b.setData(theirs.document("c"), {{"n", 0}, {"org", "o3"}, {"t", 0}});
        b.updateData(theirs.document("f"), {{"n", 2.75}});
        b.deleteDocument(theirs.document("a"));
      },
      [&](WriteBatch& b) { b.updateData(theirs.document("g"), {{"n", 1}, {"t", 9}}); },
  };
  for (size_t step = 0; step < steps.size(); ++step) {
    auto batch = other->batch();
    steps[step](batch);
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
    for (auto& w : watches) {
      Contents expected = contents(getDocs(w->onWriter, Source::Server));
      EXPECT_NO_THROW(w->rec.waitUntil([&](const QuerySnapshot& s) { return contents(s) == expected; }))
          << "step " << step << ", " << w->seenBy << ", query " << (&w - watches.data()) / 2;
    }
  }
  for (auto& w : watches) {
    SCOPED_TRACE(std::string(w->seenBy) + ", query " + std::to_string((&w - watches.data()) / 2));
    expectEachSnapshotsChangesMakeIt(w->rec.snapshots());
  }
}

// A listener over a result of many documents: what each change takes out and
// puts in lands in its place, and every snapshot read after the later
// changes still holds what it held when it was made.
TEST_F(QueryTest, ListenersOverManyDocumentsKeepEachSnapshotAsItWas) {
  auto other = env.client("other");
  auto theirs = other->collection("projects/p2/keys");
  Recorder<QuerySnapshot> remote, own;
  std::vector<ListenerRegistration> regs = {db->collection("projects/p2/keys").orderBy("n").addSnapshotListener(remote.callback()),
               theirs.orderBy("n").addSnapshotListener(own.callback())};
  auto commit = [&](const std::function<void(WriteBatch&)>& fill) {
    auto batch = other->batch();
    fill(batch);
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  };
  std::mt19937 random(7);
  int next = 0;
  for (int b = 0; b < 3; ++b)
    commit([&](WriteBatch& batch) {
      for (int i = 0; i < 500; ++i, ++next) batch.setData(theirs.document("k" + std::to_string(next)), {{"n", next}});
    });
  std::vector<std::function<void(WriteBatch&)>> steps = {
      // Many into one place: the part of the result there has to split.
      [&](WriteBatch& batch) {
        for (int i = 0; i < 700; ++i, ++next)
          batch.setData(theirs.document("k" + std::to_string(next)), {{"n", 700.5 + i / 1000.0}});
      },
      // A whole run taken out.
      [&](WriteBatch& batch) {
        for (int i = 100; i < 500; ++i) batch.deleteDocument(theirs.document("k" + std::to_string(i)));
      },
      // Moves across the result, and documents at both ends.
      [&](WriteBatch& batch) {
        for (int i = 0; i < 40; ++i)
          batch.updateData(theirs.document("k" + std::to_string(500 + random() % 1000)),
                           {{"n", double(random() % 2400) - 100}});
        batch.setData(theirs.document("first"), {{"n", -1000}});
        batch.setData(theirs.document("last"), {{"n", 99999}});
      },
  };
  for (int i = 0; i < 30; ++i)
    steps.push_back([&](WriteBatch& batch) {
      batch.updateData(theirs.document("k" + std::to_string(1000 + random() % 1000)), {{"n", double(random() % 2400)}});
      batch.deleteDocument(theirs.document("k" + std::to_string(random() % 2000)));
    });
  for (size_t step = 0; step < steps.size(); ++step) {
    commit(steps[step]);
    auto expected = ids(getDocs(theirs.orderBy("n"), Source::Server));
    for (auto* rec : {&remote, &own})
      EXPECT_NO_THROW(rec->waitUntil([&](const QuerySnapshot& s) { return s.count() == expected.size() && ids(s) == expected; }))
          << "step " << step;
  }
  for (auto* rec : {&remote, &own}) {
    SCOPED_TRACE(rec == &remote ? "remote" : "own");
    expectEachSnapshotsChangesMakeIt(rec->snapshots());
  }
  for (auto& r : regs) r.remove();
}

// A client that writes while its listeners' first server answers arrive:
// each document its cache returns carries its own fields, as the server has them.
TEST_F(QueryTest, CacheReadsDuringTheFirstServerAnswersKeepEachDocumentsOwnFields) {
  using Contents = std::map<std::string, Map>;
  auto contents = [](const QuerySnapshot& s) {
    Contents out;
    for (auto& d : s.documents) out.emplace(d.documentID(), d.data());
    return out;
  };
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    auto other = env.client("other" + std::to_string(round));
    auto theirs = other->collection("projects/p1/tasks");
    std::vector<Query> queries = {Query(theirs), theirs.orderBy("n"), theirs.whereField("n", FilterOp::Less, 2.5),
                                  theirs.whereField("org", FilterOp::In, Array{"o1", "o3"}).orderBy("t")};
    std::vector<ListenerRegistration> regs;
    Recorder<QuerySnapshot> rec;
    for (auto& q : queries) regs.push_back(q.addSnapshotListener(rec.callback()));
    std::string f = "f" + std::to_string(round);
    std::vector<std::function<void(WriteBatch&)>> steps = {
        [&](WriteBatch& b) { b.setData(theirs.document(f), {{"n", 2}, {"org", "o3"}, {"t", 5}}); },
        [&](WriteBatch& b) { b.setData(theirs.document("g" + std::to_string(round)), {{"org", "o1"}}); },
        [&](WriteBatch& b) { b.updateData(theirs.document(f), {{"n", 2.75}}); },
    };
    for (size_t step = 0; step < steps.size(); ++step) {
      auto batch = other->batch();
      steps[step](batch);
      ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
      Contents cached = contents(getDocs(Query(theirs), Source::Cache));
      Contents server = contents(getDocs(Query(db->collection("projects/p1/tasks")), Source::Server));
      for (auto& [id, fields] : cached) {
        auto it = server.find(id);
        ASSERT_NE(it, server.end()) << "step " << step << ": " << id << " is not on the server";
        EXPECT_EQ(fields, it->second) << "step " << step << ": " << id;
      }
    }
    for (auto& r : regs) r.remove();
    other->close();
  }
}

TEST_F(QueryTest, IndexedQueriesAfterAReopenReadKeptRecordsAndPendingWrites) {
  using V = std::vector<std::string>;
  // More documents in kept records, over two batches, so candidates of one
  // query point at several records.
  for (int b = 0; b < 2; ++b) {
    auto batch = db->batch();
    for (int i = 0; i < 20; ++i) batch.setData(coll.document("k" + std::to_string(b * 20 + i)), {{"n", 10 + i % 4}});
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  }
  auto twelve = [&] { return coll.whereField("n", FilterOp::GreaterEqual, 12).whereField("n", FilterOp::Less, 13); };
  auto q = twelve();
  V twelves;
  for (int i = 2; i < 40; i += 4) twelves.push_back("k" + std::to_string(i));
  std::sort(twelves.begin(), twelves.end());  // by id, as text
  ASSERT_EQ(ids(getDocs(q)), twelves);
  db->close();
  db.reset();
  env.backend->setOffline(true);
  db = env.client();
  coll = db->collection("projects/p1/tasks");
  q = twelve();
  ASSERT_EQ(ids(getDocs(q)), twelves);
  // Read from their records, which this client read back from its store.
  auto snap = getDocs(q);
  for (auto& d : snap.documents) EXPECT_EQ(d.data(), (Map{{"n", 12}})) << d.documentID();
  // Pending while offline: a document moved into the range, one out of it, one deleted, one new.
  coll.document("k3").updateData({{"n", 12}});
  coll.document("k6").updateData({{"n", 11}});
  coll.document("k10").deleteDocument();
  coll.document("new").setData({{"n", 12.5}});
  V now = twelves;
  std::erase(now, "k6");
  std::erase(now, "k10");
  now.push_back("k3");
  std::sort(now.begin(), now.end());
  now.push_back("new");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ids(getDocs(q)), now) << "query " << i;
  env.backend->setOffline(false);
  waitForPendingWrites(*db);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ids(getDocs(q)), now) << "acknowledged, query " << i;
}

TEST_F(QueryTest, WholeCachedDocumentsReadThroughAnIndexShowEveryLaterChange) {
  using V = std::vector<std::string>;
  auto other = env.client("other");
  auto theirs = other->collection("projects/p1/keys");
  auto keys = db->collection("projects/p1/keys");
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (int i = 0; i < 8; ++i) b.setData(theirs.document("w" + std::to_string(i)), {{"n", i}, {"text", "v1"}});
    b.commit(c);
  }).ok());
  // Read from the server, so cached whole.
  ASSERT_EQ(getDocs(keys, Source::Server).count(), 8u);
  auto q = keys.whereField("n", FilterOp::Less, 4);
  auto texts = [&] {
    V out;
    for (auto& d : getDocs(q).documents) out.push_back(d.documentID() + "=" + *d.data().at("text").ifString());
    return out;
  };
  // Builds the index, keeps the candidates' fields, then reads them from there.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(texts(), (V{"w0=v1", "w1=v1", "w2=v1", "w3=v1"})) << i;
  // Another member changes a text (not the indexed field) and deletes a
  // document; this cache learns both from the server.
  ASSERT_TRUE(waitFor([&](Completion c) { theirs.document("w2").updateData({{"text", "v2"}}, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { theirs.document("w1").deleteDocument(c); }).ok());
  ASSERT_EQ(getDocs(keys, Source::Server).count(), 7u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(texts(), (V{"w0=v1", "w2=v2", "w3=v1"})) << i;
  // Own writes, pending and then acknowledged.
  env.backend->setDelayAcknowledgements(true);
  keys.document("w3").updateData({{"text", "v3"}});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(texts(), (V{"w0=v1", "w2=v2", "w3=v3"})) << "pending " << i;
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(texts(), (V{"w0=v1", "w2=v2", "w3=v3"})) << "acknowledged " << i;
}

// Parts come in the whole read's order ("k/1" is stored escaped, before
// "k.1", but is ordered after it), each full but the last, the last marked.
TEST_F(QueryTest, ACollectionReadInPartsIsTheWholeReadCutInOrder) {
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = db->batch();
    for (const char* id : {"k/1", "k.1", "k%1", "f"}) b.setData(coll.document(id), {{"id", id}});
    b.commit(c);
  }).ok());
  // A document deleted after it was cached is not read.
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("f").deleteDocument(c); }).ok());
  auto whole = getDocs(coll);
  ASSERT_EQ(whole.count(), 8u);
  for (size_t size : {1, 3, 8, 100}) {
    SCOPED_TRACE(size);
    auto read = getDocsInParts(coll, size, Source::Cache, immediateExecutor());
    ASSERT_TRUE(read.status.ok()) << read.status.toString();
    EXPECT_EQ(read.ids(), ids(whole));
    ASSERT_EQ(read.parts.size(), (whole.count() + size - 1) / size);
    for (size_t i = 0; i + 1 < read.parts.size(); ++i) EXPECT_EQ(read.parts[i].size(), size);
    size_t at = 0;
    for (auto& part : read.parts)
      for (auto& d : part) {
        EXPECT_EQ(d.data(), whole.documents[at].data()) << d.documentID();
        EXPECT_EQ(d.path(), whole.documents[at++].path());
        EXPECT_TRUE(d.metadata().fromCache);
      }
  }
  // The client's own callback thread by default.
  EXPECT_EQ(getDocsInParts(coll, 5).ids(), ids(whole));
  auto empty = getDocsInParts(db->collection("projects/p1/none"), 5);
  EXPECT_TRUE(empty.status.ok());
  ASSERT_EQ(empty.parts.size(), 1u);
  EXPECT_TRUE(empty.parts[0].empty());
}

// Reads the parts do not stream come whole, as one last part.
TEST_F(QueryTest, ReadsInPartsThatDoNotStreamComeAsOneLastPart) {
  struct Row {
    const char* name;
    Query query;
    Source source;
  };
  std::vector<Row> rows = {
      {"filtered", coll.whereField("n", FilterOp::Equal, 2), Source::Cache},
      {"ordered", coll.orderBy("n"), Source::Cache},
      {"limited", coll.limit(2), Source::Cache},
      {"from the server", coll, Source::Server},
      {"by default", coll, Source::Default},
  };
  auto check = [](const Row& row) {
    SCOPED_TRACE(row.name);
    auto read = getDocsInParts(row.query, 1, row.source);
    ASSERT_TRUE(read.status.ok()) << read.status.toString();
    ASSERT_EQ(read.parts.size(), 1u);
    EXPECT_EQ(read.ids(), ids(getDocs(row.query, row.source)));
    ASSERT_FALSE(read.parts[0].empty());
    EXPECT_EQ(read.parts[0][0].metadata().fromCache, row.source == Source::Cache);
  };
  for (auto& row : rows) check(row);
  // A pending write in the collection is applied over the whole read.
  env.backend->setDelayAcknowledgements(true);
  coll.document("b").updateData({{"n", 7}});
  coll.document("z").setData({{"n", 8}});
  auto read = getDocsInParts(coll, 1);
  ASSERT_EQ(read.parts.size(), 1u);
  EXPECT_EQ(read.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "z"}));
  EXPECT_EQ(read.parts[0][1].data().at("n"), Value(7));
  EXPECT_TRUE(read.parts[0][1].metadata().hasPendingWrites);
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
}

// The database closed by a part's reader: the stream ends with the close's
// error, nothing read after it.
TEST_F(QueryTest, AReadInPartsEndsWhenTheDatabaseIsClosedMeanwhile) {
  std::vector<size_t> sizes;
  Status ended;
  getDocumentsInParts(
      coll, Source::Cache, 2,
      [&](std::vector<DocumentSnapshot> part, bool last, const Status& status) {
        sizes.push_back(part.size());
        if (last) ended = status;
        if (sizes.size() == 1) db->close();
      },
      immediateExecutor());
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 0}));
  EXPECT_EQ(ended.code(), ErrorCode::Cancelled);
}

// Parts read at once on several threads, each document in its place (the
// whole read's order, escaped ids included), never more readers at once
// than asked for, the parts cutting the batch's one record anywhere.
TEST_F(QueryTest, ACollectionReadInParallelPartsPutsEachDocumentInItsPlace) {
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = db->batch();
    for (const char* id : {"k/1", "k.1", "k%1", "f"}) b.setData(coll.document(id), {{"id", id}});
    for (int i = 0; i < 40; ++i) b.setData(coll.document("m" + std::to_string(i)), {{"n", i}});
    b.commit(c);
  }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("f").deleteDocument(c); }).ok());
  auto whole = getDocs(coll);
  ASSERT_EQ(whole.count(), 48u);
  for (size_t size : {1, 7, 48, 100}) {
    for (size_t readers : {1, 3}) {
      SCOPED_TRACE("part size " + std::to_string(size) + ", readers " + std::to_string(readers));
      auto read = readInParallelParts(coll, size, readers, Source::Cache, threadPerTask());
      ASSERT_TRUE(read.status.ok()) << read.status.toString();
      EXPECT_EQ(read.ids(), ids(whole));
      for (size_t at = 0; at < whole.count(); ++at) {
        EXPECT_EQ(read.documents[at].data(), whole.documents[at].data()) << at;
        EXPECT_EQ(read.documents[at].path(), whole.documents[at].path());
        EXPECT_TRUE(read.documents[at].metadata().fromCache);
      }
      ASSERT_EQ(read.parts.size(), (whole.count() + size - 1) / size);
      for (auto [first, count] : read.parts) {
        EXPECT_EQ(first % size, 0u);
        EXPECT_EQ(count, std::min(size, whole.count() - first));
      }
      EXPECT_LE(read.mostAtOnce, readers);
    }
  }
  auto empty = readInParallelParts(db->collection("projects/p1/none"), 5, 3, Source::Cache, threadPerTask());
  EXPECT_TRUE(empty.status.ok());
  EXPECT_TRUE(empty.documents.empty());
  // The documents point into the store's own bytes of their record: they
  // still read right after the database is closed.
  auto kept = readInParallelParts(coll, 7, 3, Source::Cache, threadPerTask());
  db->close();
  ASSERT_EQ(kept.documents.size(), whole.count());
  for (size_t at = 0; at < whole.count(); ++at) EXPECT_EQ(kept.documents[at].data(), whole.documents[at].data()) << at;
  EXPECT_TRUE(empty.parts.empty());
}

// A reader of the stored documents alone gets each document's id and fields
// in its place, the records cut anywhere by the parts, and what does not
// stream as one part, as the snapshots' readers do.
// A cache read handing on its stored documents: each document's id and
// fields in its place, and the parts it came in.
struct StoredRead {
  std::mutex mu;
  std::vector<std::pair<std::string, Map>> documents;
  std::map<size_t, size_t> parts;
  Status status;
  std::promise<void> done;
};
std::shared_ptr<StoredRead> readStoredParts(const Query& query, size_t size, Executor executor = threadPerTask()) {
  auto got = std::make_shared<StoredRead>();
  ParallelParts parts;
  parts.readers = 3;
  parts.begin = [got](size_t count) { got->documents.resize(count); };
  parts.storedPart = [got](size_t first, const std::vector<StoredDocument>& part) {
    std::lock_guard lock(got->mu);
    got->parts[first] = part.size();
    for (size_t i = 0; i < part.size(); ++i) {
      auto& [id, fields] = got->documents.at(first + i);
      id = std::string(part[i].id);
      for (auto entries = part[i].fields; entries.next();) fields.emplace(std::string(entries.name()), entries.value());
    }
  };
  parts.end = [got](const Status& status) {
    got->status = status;
    got->done.set_value();
  };
  readDocumentsInParallelParts(query, Source::Cache, size, std::move(parts), std::move(executor));
  got->done.get_future().wait();
  return got;
}

// The read holds the snapshot's documents, in its order.
void expectStoredReadHolds(const StoredRead& got, const QuerySnapshot& whole) {
  ASSERT_TRUE(got.status.ok()) << got.status.toString();
  ASSERT_EQ(got.documents.size(), whole.count());
  for (size_t at = 0; at < whole.count(); ++at) {
    EXPECT_EQ(got.documents[at].first, whole.documents[at].documentID()) << at;
    EXPECT_EQ(got.documents[at].second, whole.documents[at].data()) << at;
  }
}

TEST_F(QueryTest, StoredPartsAreTheWholeReadsDocuments) {
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = db->batch();
    for (const char* id : {"k/1", "k.1", "f"}) b.setData(coll.document(id), {{"id", id}});
    for (int i = 0; i < 30; ++i) b.setData(coll.document("m" + std::to_string(i)), {{"n", i}, {"t", "x"}});
    b.commit(c);
  }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("f").deleteDocument(c); }).ok());
  auto expect = [&](const Query& query, size_t size, size_t partCount) {
    SCOPED_TRACE("part size " + std::to_string(size));
    auto whole = getDocs(query);
    ASSERT_GT(whole.count(), 0u);
    auto got = readStoredParts(query, size);
    expectStoredReadHolds(*got, whole);
    EXPECT_EQ(got->parts.size(), partCount);
  };
  for (size_t size : {1, 7, 100}) expect(coll, size, (getDocs(coll).count() + size - 1) / size);
  expect(coll.whereField("n", FilterOp::Less, 5), 2, 1);
}

// The same handed on while the scan reads: the parts put together by range
// and place are the whole read's documents, whichever executor runs them.
// `handed`: each part's documents as it came.
std::shared_ptr<StoredRead> readStreamedParts(const Query& query, size_t size, size_t readers, Executor executor,
                                              std::vector<std::vector<std::pair<std::string, Map>>>* handed = nullptr) {
  auto got = std::make_shared<StoredRead>();
  auto byPlace = std::make_shared<std::map<std::pair<size_t, size_t>, std::vector<std::pair<std::string, Map>>>>();
  ParallelParts parts;
  parts.readers = readers;
  parts.begin = [](size_t) { ADD_FAILURE() << "a streamed read knows no count before its parts"; };
  parts.streamedPart = [got, byPlace, handed](size_t range, size_t first, const std::vector<StoredDocument>& part) {
    std::vector<std::pair<std::string, Map>> documents;
    for (const auto& d : part) {
      Map fields;
      for (auto entries = d.fields; entries.next();) fields.emplace(std::string(entries.name()), entries.value());
      documents.emplace_back(std::string(d.id), std::move(fields));
    }
    std::lock_guard lock(got->mu);
    if (handed) handed->push_back(documents);
    EXPECT_TRUE(byPlace->emplace(std::make_pair(range, first), std::move(documents)).second);
  };
  parts.end = [got, byPlace](const Status& status) {
    {
      std::lock_guard lock(got->mu);
      for (auto& [at, documents] : *byPlace) {
        got->parts[got->documents.size()] = documents.size();
        std::move(documents.begin(), documents.end(), std::back_inserter(got->documents));
      }
      got->status = status;
    }
    got->done.set_value();
  };
  readDocumentsInParallelParts(query, Source::Cache, size, std::move(parts), std::move(executor));
  got->done.get_future().wait();
  return got;
}

TEST_F(QueryTest, StreamedPartsAreTheWholeReadsDocuments) {
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = db->batch();
    for (const char* id : {"k%1", "k.1", "f"}) b.setData(coll.document(id), {{"id", id}});
    for (int i = 0; i < 300; ++i) b.setData(coll.document("m" + std::to_string(i)), {{"n", i}, {"t", "x"}});
    b.commit(c);
  }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("f").deleteDocument(c); }).ok());
  auto whole = getDocs(coll);
  ASSERT_GT(whole.count(), 300u);
  // The documents in the batch's kept record, then read from the store's files.
  for (bool reopened : {false, true}) {
    if (reopened) reopenClient();
    for (size_t size : {1, 7, 1000})
      for (size_t readers : {1, 3}) {
        SCOPED_TRACE(std::string(reopened ? "reopened, " : "") + "part size " + std::to_string(size) + ", readers " +
                     std::to_string(readers));
        auto got = readStreamedParts(coll, size, readers, threadPerTask());
        auto& ids = got->documents;
        // Put together by place, the stored forms' order: "k%1" is stored escaped.
        std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        expectStoredReadHolds(*got, whole);
        EXPECT_EQ(readStreamedParts(coll, size, readers, immediateExecutor())->documents.size(), whole.count());
      }
  }
  // What does not stream comes as one part of range 0.
  auto filtered = readStreamedParts(coll.whereField("t", FilterOp::Equal, "x"), 2, 3, threadPerTask());
  EXPECT_EQ(filtered->parts, (std::map<size_t, size_t>{{0, 300}}));
}

// A streamed read hands the documents of the batches the client stored on
// once the scan has ended, record by record: a part's documents of one
// batch come one after another, in the order the batch wrote them, over
// batches whose ids alternate (as keys written in the order made rather
// than in id order are); put together by id they are the whole read's.
TEST_F(QueryTest, StreamedPartsOfStoredBatchesComeRecordByRecord) {
  // Three batches whose ids alternate, as keys written in the order made
  // rather than in id order are, each written from its highest id down.
  for (int batch = 0; batch < 3; ++batch)
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = db->batch();
      for (int i = 59 - batch; i >= 0; i -= 3) {
        char id[16];
        std::snprintf(id, sizeof id, "p%02d", i);
        b.setData(coll.document(id), {{"batch", batch}, {"n", i}, {"text", std::string(200, char('a' + i % 26))}});
      }
      if (batch == 1) b.setData(coll.document("k%1"), {{"batch", batch}, {"n", -1}});
      b.commit(c);
    }).ok());
  // One cached whole and one deleted among them.
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("p07").updateData({{"whole", true}}, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("p08").deleteDocument(c); }).ok());
  auto whole = getDocs(coll);
  ASSERT_GT(whole.count(), 60u);
  for (bool reopened : {false, true}) {
    if (reopened) reopenClient();
    for (size_t size : {1, 7, 1000})
      for (size_t readers : {1, 3}) {
        SCOPED_TRACE(std::string(reopened ? "reopened, " : "") + "part size " + std::to_string(size) + ", readers " +
                     std::to_string(readers));
        std::vector<std::vector<std::pair<std::string, Map>>> handed;
        auto got = readStreamedParts(coll, size, readers, threadPerTask(), &handed);
        auto& ids = got->documents;
        std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        expectStoredReadHolds(*got, whole);
        for (const auto& part : handed) {
          EXPECT_LE(part.size(), size);
          // A batch's documents in a part: one run, in the order written.
          std::set<int64_t> seen;
          std::optional<int64_t> batch, n;
          for (const auto& [id, fields] : part) {
            if (!fields.count("batch") || fields.count("whole")) continue;
            const int64_t b = *fields.at("batch").ifInteger(), at = *fields.at("n").ifInteger();
            if (batch != b)
              EXPECT_TRUE(seen.insert(b).second) << id << ": its batch came earlier in the part";
            else
              EXPECT_LT(at, *n) << id;
            batch = b;
            n = at;
          }
        }
      }
  }
}

// Documents read one by one, by id, out of batches whose ids alternate
// (as keys written in the order made rather than in id order are): each is
// its batch's write, after a reopen too, where its record is read anew.
TEST_F(QueryTest, DocumentsReadByIdAcrossBatchesHoldTheirOwnFields) {
  for (int batch = 0; batch < 2; ++batch)
    ASSERT_TRUE(waitFor([&](Completion c) {
      auto b = db->batch();
      for (int i = batch; i < 40; i += 2)
        b.setData(coll.document("d" + std::to_string(100 + i)), {{"n", i}, {"text", std::string(300, char('a' + i % 26))}});
      b.commit(c);
    }).ok());
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "reopened" : "as written");
    if (reopened) {
      db->close();
      db.reset();
      db = env.client();
      coll = db->collection(coll.path());
    }
    for (int i : {0, 1, 38, 39, 2, 3}) {
      auto doc = getDoc(coll.document("d" + std::to_string(100 + i)));
      ASSERT_TRUE(doc.exists());
      EXPECT_EQ(doc.get("n"), std::optional<Value>(int64_t(i)));
      EXPECT_EQ(doc.get("text"), std::optional<Value>(std::string(300, char('a' + i % 26))));
    }
  }
}

// A streamed read of a closed database ends with the close's error.
TEST_F(QueryTest, AStreamedReadOfAClosedDatabaseEndsWithItsError) {
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("z").setData({{"n", 1}}, c); }).ok());
  db->close();
  auto got = readStreamedParts(coll, 2, 2, threadPerTask());
  EXPECT_EQ(got->status.code(), ErrorCode::Cancelled);
  EXPECT_TRUE(got->documents.empty());
}

// A listener added through the reference of a document read in parallel
// parts is removed as any other once the read's documents are gone: the
// registration's hold on the client is the client's own.
TEST_F(QueryTest, AListenerThroughAParallelReadsDocumentIsRemovedAfterItsDocumentsAreGone) {
  ListenerRegistration reg;
  Recorder<DocumentSnapshot> through;
  std::string id;
  {
    auto read = readInParallelParts(coll, 1, 1, Source::Cache, threadPerTask());
    ASSERT_TRUE(read.status.ok()) << read.status.toString();
    ASSERT_FALSE(read.documents.empty());
    id = read.documents[0].documentID();
    reg = read.documents[0].reference().addSnapshotListener(through.callback());
  }
  through.waitUntil([](const DocumentSnapshot& s) { return s.exists(); });
  reg.remove();
  Recorder<DocumentSnapshot> after;
  auto other = coll.document(id).addSnapshotListener(after.callback());
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document(id).setData({{"n", "removed"}}, c); }).ok());
  auto changed = [](const DocumentSnapshot& s) { return s.exists() && s.get("n") == Value("removed"); };
  after.waitUntil(changed);
  other.remove();
  for (const auto& s : through.snapshots()) EXPECT_FALSE(changed(s));
}

// Documents another member wrote reach this cache whole from the server's
// answer: read in parallel parts they are the whole read's, small ones that
// share the scan's blocks and one larger than them alike.
TEST_F(QueryTest, ServerDocumentsReadInParallelPartsAreTheWholeReadsDocuments) {
  auto other = env.client("other");
  const std::string keys = "projects/p1/keys";
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = other->batch();
    for (int i = 0; i < 90; ++i)
      b.setData(other->collection(keys).document("k" + std::to_string(i)),
                {{"n", i}, {"text", std::string(1500 + 37 * i, char('a' + i % 26))}});
    b.setData(other->collection(keys).document("large"), {{"text", std::string(40000, 'z')}, {"n", -1}});
    b.commit(c);
  }).ok());
  auto theirs = db->collection(keys);
  auto answer = getDocs(theirs, Source::Server);
  ASSERT_EQ(answer.count(), 91u);
  auto whole = getDocs(theirs);
  ASSERT_EQ(ids(whole), ids(answer));
  for (size_t size : {1, 7, 100}) {
    SCOPED_TRACE("part size " + std::to_string(size));
    auto read = readInParallelParts(theirs, size, 3, Source::Cache, threadPerTask());
    ASSERT_TRUE(read.status.ok()) << read.status.toString();
    ASSERT_EQ(read.ids(), ids(whole));
    for (size_t at = 0; at < whole.count(); ++at) EXPECT_EQ(read.documents[at].data(), answer.documents[at].data()) << at;
  }
  // Reopened, the cache holds them in its files: a read handing them on
  // reads them where the files lie in memory, on the readers' threads.
  db->close();
  db.reset();
  db = env.client();
  theirs = db->collection(keys);
  for (size_t size : {1, 7, 100}) {
    SCOPED_TRACE("reopened, part size " + std::to_string(size));
    expectStoredReadHolds(*readStoredParts(theirs, size), answer);
  }
}

// A reader's thread may hold its task a while after the read has ended: the
// read has let go of the store by then, so the cache closes and opens again
// at once, as after every way of reading in parts.
TEST_F(QueryTest, AReadInPartsLetsGoOfTheStoreBeforeItEnds) {
  ASSERT_TRUE(waitFor([&](Completion c) {
    auto b = db->batch();
    for (int i = 0; i < 40; ++i) b.setData(coll.document("m" + std::to_string(i)), {{"n", i}});
    b.commit(c);
  }).ok());
  waitForPendingWrites(*db);
  const Executor lingering = [](Task task) {
    std::thread([task = std::move(task)] {
      task();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }).detach();
  };
  const std::vector<std::pair<const char*, std::function<Status()>>> reads = {
      {"in parts", [&] { return readInParallelParts(coll, 7, 3, Source::Cache, lingering).status; }},
      {"stored parts", [&] { return readStoredParts(coll, 7, lingering)->status; }},
      {"streamed parts", [&] { return readStreamedParts(coll, 7, 3, lingering)->status; }},
      {"no parts", [&] { return readInParallelParts(db->collection("projects/p1/none"), 7, 3, Source::Cache, lingering).status; }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(read().ok());
    ASSERT_NO_THROW(reopenClient());
  }
}

// What does not stream comes as one part of the whole read, as in parts; a
// pending write in the collection is applied over it.
TEST_F(QueryTest, ParallelReadsThatDoNotStreamComeAsOnePart) {
  auto filtered = coll.whereField("n", FilterOp::Equal, 2);
  auto read = readInParallelParts(filtered, 1, 3);
  ASSERT_TRUE(read.status.ok()) << read.status.toString();
  EXPECT_EQ(read.ids(), ids(getDocs(filtered)));
  EXPECT_EQ(read.parts, (std::map<size_t, size_t>{{0, 2}}));
  auto server = readInParallelParts(coll, 1, 3, Source::Server);
  EXPECT_EQ(server.ids(), ids(getDocs(coll, Source::Server)));
  EXPECT_FALSE(server.documents.at(0).metadata().fromCache);
  env.backend->setDelayAcknowledgements(true);
  coll.document("b").updateData({{"n", 7}});
  auto pending = readInParallelParts(coll, 1, 3);
  EXPECT_EQ(pending.parts.size(), 1u);
  EXPECT_EQ(pending.documents.at(1).data().at("n"), Value(7));
  EXPECT_TRUE(pending.documents.at(1).metadata().hasPendingWrites);
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
}

// The database closed by a part's reader: the read ends with the close's
// error and reads no further part.
TEST_F(QueryTest, AParallelReadEndsWhenTheDatabaseIsClosedMeanwhile) {
  std::vector<size_t> firsts;
  Status ended;
  ParallelParts parts;
  parts.readers = 1;
  parts.begin = [](size_t) {};
  parts.part = [&](size_t first, std::vector<DocumentSnapshot>) {
    firsts.push_back(first);
    db->close();
  };
  parts.end = [&](const Status& status) { ended = status; };
  readDocumentsInParallelParts(coll, Source::Cache, 2, std::move(parts), immediateExecutor());
  EXPECT_EQ(firsts, (std::vector<size_t>{0}));
  EXPECT_EQ(ended.code(), ErrorCode::Cancelled);
}

TEST_F(QueryTest, QueriesTheDatabaseCannotRunAreRefused) {
  std::vector<std::pair<const char*, std::function<void()>>> rows = {
      {"in with 11 values",
       [&] { coll.whereField("n", FilterOp::In, Array{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); }},
      {"in with no value", [&] { coll.whereField("n", FilterOp::In, Array{}); }},
      {"in with one value, not a list", [&] { coll.whereField("n", FilterOp::In, 1); }},
      {"inequalities on two fields",
       [&] { coll.whereField("n", FilterOp::Less, 1).whereField("t", FilterOp::Greater, 1); }},
      {"ordering not starting with the inequality field",
       [&] { coll.whereField("n", FilterOp::Less, 1).orderBy("t"); }},
      {"more cursor values than orderings", [&] { coll.orderBy("n").startAt({1, "a", 3}); }},
      {"negative limit", [&] { coll.limit(-1); }},
      {"sentinel as a filter value", [&] { coll.whereField("n", FilterOp::Equal, FieldValue::serverTimestamp()); }},
      {"empty field name", [&] { coll.whereField("a..b", FilterOp::Equal, 1); }},
  };
  for (auto& [name, run] : rows) {
    try {
      run();
      ADD_FAILURE() << "accepted: " << name;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << name;
    }
  }
  EXPECT_NO_THROW(coll.whereField("n", FilterOp::In, Array{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(QueryTest, PendingWritesAreMergedIntoServerResults) {
  env.backend->setDelayAcknowledgements(true);
  coll.document("a").setData({{"org", "o9"}}, true);
  coll.document("f").setData({{"org", "o9"}});
  coll.document("c").deleteDocument();
  auto q = coll.whereField("org", FilterOp::Equal, "o9");
  for (Source s : {Source::Cache, Source::Server}) {
    auto snap = getDocs(q, s);
    EXPECT_EQ(ids(snap), (std::vector<std::string>{"a", "f"}));
    EXPECT_TRUE(snap.metadata.hasPendingWrites);
    EXPECT_EQ(snap.metadata.fromCache, s == Source::Cache);
  }
  EXPECT_EQ(getDocs(coll, Source::Server).count(), 5u);  // c deleted, f added
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  EXPECT_FALSE(getDocs(q, Source::Server).metadata.hasPendingWrites);
}

}  // namespace
