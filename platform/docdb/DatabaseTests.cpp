// Reads, writes, latency compensation, listeners and the backend switches on
// one client.
#include <gtest/gtest.h>

#include <future>

#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/Document.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "testsupport/TestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

// Gives each test a fresh Env and one client on it. The client is initialised from env and so has
// to be declared after it; members are destroyed in reverse order, so the fixture lets go of the
// client before the backend.
class DatabaseTest : public ::testing::Test {
 protected:
  Env env;
  std::shared_ptr<Database> db = env.client();
};

TEST_F(DatabaseTest, WriteIsVisibleToCacheReadsAtOnceAndAtServerAfterAck) {
  // Holding acknowledgements back pins the write in its pending state. Without this the backend
  // could accept it before the cache read, and the checks for hasPendingWrites and for one pending
  // write would depend on timing.
  env.backend->setDelayAcknowledgements(true);
  auto ref = db->collection("projects").document("p1");
  ref.setData({{"name", "Alpha"}, {"count", 3}});
  auto cached = getDoc(ref, Source::Cache);
  ASSERT_TRUE(cached.exists());
  EXPECT_EQ(cached.data().at("name"), Value("Alpha"));
  EXPECT_TRUE(cached.metadata().hasPendingWrites);
  EXPECT_TRUE(cached.metadata().fromCache);
  EXPECT_EQ(db->pendingWriteCount(), 1u);

  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  auto server = getDoc(ref, Source::Server);
  EXPECT_FALSE(server.metadata().fromCache);
  EXPECT_FALSE(server.metadata().hasPendingWrites);
  EXPECT_EQ(server.data().at("count"), Value(3));
}

// A field read before the document is decoded comes from its stored bytes;
// it is what the decoded fields hold.
TEST_F(DatabaseTest, FieldsReadBeforeDecodingAreTheDecodedOnes) {
  auto coll = db->collection("keys");
  Map fields{{"a", 1}, {"m", Map{{"k", "v"}, {"n", Map{{"x", 2.5}}}}}, {"s", "text"}, {"arr", Array{1, "b"}}};
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("k1").setData(fields, c); }).ok());
  // Nothing may call data() on this snapshot until the loop and the first getFields have run.
  // Otherwise the fields would already be decoded and the test would compare the decoded map with
  // itself.
  auto snap = getDocs(coll, Source::Cache).documents.at(0);
  std::vector<std::pair<std::string, std::optional<Value>>> read;
  // Besides plain hits, the paths cover a whole nested map ("m.n"), a step into a string ("s.k"),
  // a missing key in a map that exists and a missing top-level field.
  for (const char* path : {"a", "m.k", "m.n.x", "m.n", "s", "arr", "s.k", "m.missing", "missing"})
    read.emplace_back(path, snap.get(FieldPath(path)));
  // Several top-level fields in one pass, some absent ("m.k" is no top-level name).
  constexpr std::string_view names[] = {"s", "missing", "m", "a", "m.k", "arr"};
  // getFields fills one slot per name, at the same index. fromBytes is filled before data() and
  // fromMap after it, so both ways of reading are held against the same expectation.
  std::optional<Value> fromBytes[std::size(names)], fromMap[std::size(names)];
  snap.getFields(names, fromBytes);
  const Map& decoded = snap.data();
  EXPECT_EQ(decoded, fields);
  snap.getFields(names, fromMap);
  for (size_t i = 0; i < std::size(names); ++i) {
    // Names are looked up as whole top-level keys. "m.k" therefore gives nullopt here, while the
    // same text as a FieldPath in the loop above finds "v".
    auto it = fields.find(std::string(names[i]));
    EXPECT_EQ(fromBytes[i], it == fields.end() ? std::nullopt : std::optional<Value>(it->second)) << names[i];
    EXPECT_EQ(fromMap[i], fromBytes[i]) << names[i];
  }
  for (auto& [path, value] : read) {
    // lookupField gives a null pointer for an absent path, so presence is compared first and the
    // values only when both sides have one.
    const Value* expected = platform::docdb::internal::lookupField(decoded, FieldPath(path).names());
    EXPECT_EQ(value.has_value(), expected != nullptr) << path;
    if (value && expected) {
      EXPECT_EQ(*value, *expected) << path;
    }
  }
}

TEST_F(DatabaseTest, SetReplacesMergeKeepsOtherFieldsUpdateNeedsTheDocument) {
  auto ref = db->document("apiKeys/k1");
  ref.setData({{"a", 1}, {"nested", Map{{"x", 1}, {"y", 2}}}, {"list", Array{1, 2}}});
  // The merge keeps "a" and nested x = 1, changes nested y from 2 to 3 and adds "b". The list
  // becomes {9}, not {1, 2, 9}, since arrays are not merged by element.
  ref.setData({{"b", 2}, {"nested", Map{{"y", 3}}}, {"list", Array{9}}}, true);
  auto merged = getDoc(ref).data();
  EXPECT_EQ(merged, (Map{{"a", 1}, {"b", 2}, {"nested", Map{{"x", 1}, {"y", 3}}}, {"list", Array{9}}}));

  ref.setData({{"c", 3}});
  EXPECT_EQ(getDoc(ref).data(), (Map{{"c", 3}}));

  // The key "d.e" is a path, so it creates a map "d" holding "e" instead of a field with a dot in
  // its name. With "c" deleted, "d" is all that is left.
  ref.updateData({{"d.e", "deep"}, {"c", FieldValue::deleteField()}});
  EXPECT_EQ(getDoc(ref).data(), (Map{{"d", Map{{"e", "deep"}}}}));

  auto missing = db->document("apiKeys/none");
  // The call itself does not throw for a missing document. The refusal arrives through the
  // completion, and the server read then shows that the update did not create the document.
  Status s = waitFor([&](Completion c) { missing.updateData({{"x", 1}}, c); });
  EXPECT_EQ(s.code(), ErrorCode::NotFound);
  EXPECT_FALSE(getDoc(missing, Source::Server).exists());

  // The delete shows in a default read at once, but the backend is asked only after the queue has
  // drained, because until then it may still hold the document.
  ref.deleteDocument();
  EXPECT_FALSE(getDoc(ref).exists());
  waitForPendingWrites(*db);
  EXPECT_FALSE(getDoc(ref, Source::Server).exists());
}

// A merge onto no document (the backend stores it as written) and merges
// after other writes of the same batch, read back from the backend and from
// the cache once acknowledged.
TEST_F(DatabaseTest, MergesInOneBatchOntoNothingAndOntoEarlierWrites) {
  auto coll = db->collection("keys");
  // The empty map is there on purpose: a merge onto no document has to keep it, not drop it as a
  // map with nothing to merge.
  const Map nested{{"t", Map{{"de", Map{{"text", "Hallo"}}}, {"empty", Map{}}}}, {"n", 1}};
  auto batch = db->batch();
  batch.setData(coll.document("fresh"), nested, true);
  batch.setData(coll.document("twice"), {{"a", 1}, {"m", Map{{"x", 1}}}}, true);
  batch.setData(coll.document("twice"), {{"b", 2}, {"m", Map{{"y", 2}}}}, true);
  // Set, delete and merge on one document must apply in this order. The merge then starts from
  // nothing, so "old" does not come back and only {"new": 2} remains.
  batch.setData(coll.document("gone"), {{"old", 1}});
  batch.deleteDocument(coll.document("gone"));
  batch.setData(coll.document("gone"), {{"new", 2}}, true);
  ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  const std::pair<const char*, Map> expected[] = {
      {"fresh", nested},
      {"twice", {{"a", 1}, {"b", 2}, {"m", Map{{"x", 1}, {"y", 2}}}}},
      {"gone", {{"new", 2}}},
  };
  for (const auto& [id, fields] : expected) {
    EXPECT_EQ(getDoc(coll.document(id), Source::Server).data(), fields) << id;
    auto cached = getDoc(coll.document(id), Source::Cache);
    EXPECT_EQ(cached.data(), fields) << id;
    EXPECT_FALSE(cached.metadata().hasPendingWrites) << id;
  }
}

TEST_F(DatabaseTest, ServerTimestampIsNullWhilePendingThenTheCommitTime) {
  Timestamp commit(1'700'000'000, 123'456'789);
  // A fixed clock makes the commit time a known value, so the resolved timestamp can be compared
  // exactly.
  env.backend->setClock([commit] { return commit; });
  env.backend->setDelayAcknowledgements(true);
  auto ref = db->document("projects/p1/tags/t1");
  Recorder<DocumentSnapshot> rec;
  auto reg = ref.addSnapshotListener(rec.callback());
  ref.setData({{"remoteDate", FieldValue::serverTimestamp()}});
  // While the write is pending the field is present but null: at() would throw if it were missing,
  // and a default Value is the null it is compared with.
  EXPECT_EQ(getDoc(ref).data().at("remoteDate"), Value());
  // The pending snapshot has to be seen before acknowledgements are released, so that the listener
  // is shown to report both states, first null and then the commit time.
  rec.waitUntil([](auto& s) { return s.exists() && s.metadata().hasPendingWrites; });

  env.backend->setDelayAcknowledgements(false);
  auto acked = rec.waitUntil([](auto& s) { return s.exists() && !s.metadata().hasPendingWrites; });
  EXPECT_EQ(acked.data().at("remoteDate"), Value(commit));
  EXPECT_EQ(getDoc(ref).data().at("remoteDate").timestampValue(), commit);
  reg.remove();
}

TEST_F(DatabaseTest, ArrayUnionAndRemove) {
  auto ref = db->document("users/u1");
  ref.setData({{"tags", Array{"a", "b"}}});
  // Only "c" is appended, since "b" is already there: {a, b} becomes {a, b, c}. The removal below
  // takes out "a" and ignores "zzz", which is not in the array, leaving {b, c}.
  ref.updateData({{"tags", FieldValue::arrayUnion({"b", "c"})}});
  EXPECT_EQ(getDoc(ref).data().at("tags"), Value(Array{"a", "b", "c"}));
  ref.updateData({{"tags", FieldValue::arrayRemove({"a", "zzz"})}});
  EXPECT_EQ(getDoc(ref).data().at("tags"), Value(Array{"b", "c"}));
  waitForPendingWrites(*db);
  EXPECT_EQ(getDoc(ref, Source::Server).data().at("tags"), Value(Array{"b", "c"}));
}

TEST_F(DatabaseTest, RejectedWriteIsRolledBackListenersSeeItAndTheHandlerGetsIt) {
  auto ref = db->document("orders/o1");
  // Waiting for this acknowledgement makes "old" the accepted version that the rollback returns
  // to, and keeps this write clear of the rejection switched on later.
  ASSERT_TRUE(waitFor([&](Completion c) { ref.setData({{"status", "old"}}, c); }).ok());
  std::mutex mu;
  std::vector<Status> rejected;
  db->setWriteRejectionHandler([&](const Status& s) {
    std::lock_guard l(mu);
    rejected.push_back(s);
  });
  Recorder<DocumentSnapshot> rec;
  auto reg = ref.addSnapshotListener(rec.callback());
  env.backend->setRejectWrites(true);
  // The completion reports the refusal, and by then the cache is already rolled back: the read
  // right after it finds "old".
  Status s = waitFor([&](Completion c) { ref.setData({{"status", "new"}}, c); });
  EXPECT_EQ(s.code(), ErrorCode::PermissionDenied);
  EXPECT_EQ(getDoc(ref).data().at("status"), Value("old"));
  // The listener is expected to see the local "new" first and then "old" again without pending
  // writes. The second condition alone could also be met by the snapshot from before the write.
  rec.waitUntil([](auto& snap) { return snap.exists() && snap.data().at("status") == Value("new"); });
  rec.waitUntil([](auto& snap) {
    return snap.exists() && snap.data().at("status") == Value("old") && !snap.metadata().hasPendingWrites;
  });
  std::lock_guard l(mu);
  // One refused write means one call of the handler, even though the write's own completion
  // received the same status.
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].code(), ErrorCode::PermissionDenied);
  reg.remove();
}

TEST_F(DatabaseTest, BatchesQueuedTogetherAreAcceptedOrRefusedEachOnItsOwn) {
  // Queued while offline, they reach the backend in one go.
  env.backend->setOffline(true);
  std::mutex mu;
  std::vector<std::pair<int, Status>> done;
  // Makes a completion that records its number and status. n is captured by value because the
  // parameter is gone by the time the completion runs; mu and done live in the test body and
  // outlast it.
  auto note = [&](int n) {
    return [&, n](const Status& s) {
      std::lock_guard l(mu);
      done.emplace_back(n, s);
    };
  };
  db->document("c/a").setData({{"n", 1}}, note(1));
  db->document("c/missing").updateData({{"n", 2}}, note(2));  // refused: nothing to update
  auto batch = db->batch();
  batch.setData(db->document("c/b"), {{"n", 3}});
  batch.updateData(db->document("c/a"), {{"m", 4}});  // sees the first batch's document
  batch.commit(note(3));
  // Runs after batch 3 has updated the same document, so "m" is lost with it. What remains is c/b
  // with n = 3 and c/d with n = 5.
  db->document("c/a").deleteDocument(note(4));
  db->document("c/d").setData({{"n", 5}}, note(5));
  env.backend->setOffline(false);
  // The checks below count on all five completions having run once this wait returns.
  waitForPendingWrites(*db);
  std::lock_guard l(mu);
  ASSERT_EQ(done.size(), 5u);
  // Only number 2 fails. Its refusal neither stops the writes queued after it nor changes the
  // order in which completions arrive, which is 1 to 5.
  for (auto& [n, s] : done) EXPECT_EQ(s.code(), n == 2 ? ErrorCode::NotFound : ErrorCode::Ok) << n;
  for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i].first, int(i) + 1) << "in order";
  auto server = getDocs(db->collection("c"), Source::Server);
  ASSERT_EQ(server.count(), 2u);
  EXPECT_EQ(server.documents[0].documentID(), "b");
  EXPECT_EQ(server.documents[1].data(), (Map{{"n", 5}}));
  EXPECT_EQ(getDocs(db->collection("c"), Source::Cache).count(), 2u);
  // Acknowledged together, they stay so: nothing pending after a restart,
  // and the cache reads what the backend holds.
  db->close();
  db = env.client();
  EXPECT_EQ(db->pendingWriteCount(), 0u);
  auto cached = getDocs(db->collection("c"), Source::Cache);
  ASSERT_EQ(cached.count(), 2u);
  EXPECT_EQ(cached.documents[0].data(), (Map{{"n", 3}}));
  EXPECT_EQ(cached.documents[1].data(), (Map{{"n", 5}}));
}

// A server read the backend does not answer holds no close: the read out is
// cancelled and the one queued behind it never goes; both hear the close.
TEST_F(DatabaseTest, ClosingCancelsTheServerReadsStillOut) {
  ASSERT_TRUE(waitFor([&](Completion c) { db->document("c/a").setData({{"n", 1}}, c); }).ok());
  env.backend->server().setHoldReads(true);
  // A promise can be set only once and throws on a second attempt, so each callback has to run
  // exactly one time.
  std::promise<Status> document, query;
  db->document("c/a").getDocument(Source::Server,
                                  [&](const DocumentSnapshot&, const Status& s) { document.set_value(s); });
  db->collection("c").getDocuments(Source::Server, [&](const QuerySnapshot&, const Status& s) { query.set_value(s); });
  // Waits until the document read has reached the backend. Closing sooner could cancel it before
  // it went out, and the case of a read in flight would not be tested. The count is 1, not 2,
  // because the query waits behind it.
  ASSERT_TRUE(eventually([&] { return env.backend->server().readsHeld() == 1; }));
  const auto began = std::chrono::steady_clock::now();
  db->close();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << "not held for the read's deadline";
  for (auto* read : {&document, &query}) {
    auto status = read->get_future();
    ASSERT_EQ(status.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(status.get().code(), ErrorCode::Cancelled);
  }
  EXPECT_EQ(env.backend->server().readsHeld(), 1) << "the queued query never went out";
  env.backend->server().setHoldReads(false);
}

TEST_F(DatabaseTest, OfflineWritesQueueAndReadsFallBackToTheCache) {
  auto coll = db->collection("tasks");
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("a").setData({{"n", 1}}, c); }).ok());
  env.backend->setOffline(true);
  bool acked = false;
  std::mutex mu;
  coll.document("b").setData({{"n", 2}}, [&](const Status& s) {
    std::lock_guard l(mu);
    acked = s.ok();
  });
  // With the backend offline, Source::Default answers from the cache, including the queued "b".
  // That one unacknowledged document is enough to mark the whole result as having pending writes.
  auto snap = getDocs(coll, Source::Default);
  EXPECT_TRUE(snap.metadata.fromCache);
  EXPECT_TRUE(snap.metadata.hasPendingWrites);
  EXPECT_EQ(ids(snap), (std::vector<std::string>{"a", "b"}));
  Status st;
  // Source::Server has no such fallback: it reports Unavailable although the cache could answer.
  getDocs(coll, Source::Server, &st);
  EXPECT_EQ(st.code(), ErrorCode::Unavailable);

  env.backend->setOffline(false);
  waitForPendingWrites(*db);
  {
    std::lock_guard l(mu);
    EXPECT_TRUE(acked);
  }
  // The same Default read now goes to the backend, which fromCache = false shows.
  auto server = getDocs(coll, Source::Default);
  EXPECT_FALSE(server.metadata.fromCache);
  EXPECT_EQ(ids(server), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DatabaseTest, QueryListenerGetsInitialSnapshotChangesAndStopsAfterRemove) {
  auto coll = db->collection("projects/p1/status");
  coll.document("s1").setData({{"name", "New"}});
  Recorder<QuerySnapshot> rec;
  auto reg = coll.orderBy("name").addSnapshotListener(rec.callback());
  // Accepts any first snapshot, because s1 may or may not be acknowledged by now. Either way s1 is
  // reported as Added, there being no earlier snapshot to compare with.
  auto first = rec.waitUntil([](auto&) { return true; });
  EXPECT_EQ(ids(first), (std::vector<std::string>{"s1"}));
  ASSERT_EQ(first.documentChanges.size(), 1u);
  EXPECT_EQ(first.documentChanges[0].type, DocumentChange::Type::Added);
  // Lets the listener settle on the backend's state before the next write, so that the later
  // snapshots can be put down to the changes made below.
  rec.waitUntil([](auto& s) { return !s.metadata.fromCache && !s.metadata.hasPendingWrites; });

  // "Done" sorts before "New", so s0 comes first although it was written later.
  coll.document("s0").setData({{"name", "Done"}});
  auto added = rec.waitUntil([](auto& s) { return s.count() == 2; });
  EXPECT_EQ(ids(added), (std::vector<std::string>{"s0", "s1"}));

  coll.document("s1").setData({{"name", "Zzz"}}, true);
  auto modified = rec.waitUntil([](auto& s) {
    // The empty check has to come first: indexing a snapshot without document changes would be
    // undefined behaviour.
    return !s.documentChanges.empty() && s.documentChanges[0].type == DocumentChange::Type::Modified;
  });
  EXPECT_EQ(modified.documentChanges[0].document.documentID(), "s1");

  coll.document("s0").deleteDocument();
  auto removed = rec.waitUntil([](auto& s) {
    return !s.documentChanges.empty() && s.documentChanges[0].type == DocumentChange::Type::Removed;
  });
  EXPECT_EQ(ids(removed), (std::vector<std::string>{"s1"}));

  reg.remove();
  waitForPendingWrites(*db);
  // Counted only after removal and after the earlier writes have settled, so a late event from
  // them is not mistaken for one caused by s9.
  size_t before = rec.count();
  ASSERT_TRUE(waitFor([&](Completion c) { coll.document("s9").setData({{"name", "x"}}, c); }).ok());
  getDocs(coll);  // the callback queue has drained past any late event
  EXPECT_EQ(rec.count(), before);
}

TEST_F(DatabaseTest, ListenerCallbacksRunOnTheGivenExecutor) {
  std::mutex mu;
  int ran = 0;
  // Counts the task under the lock but runs it after the inner block has released it, so the
  // listener's callback never runs with mu held.
  Executor counting = [&](Task t) {
    {
      std::lock_guard l(mu);
      ++ran;
    }
    t();
  };
  Recorder<DocumentSnapshot> rec;
  auto reg = db->document("users/u1").addSnapshotListener(rec.callback(), counting);
  rec.waitUntil([](auto&) { return true; });
  {
    std::lock_guard l(mu);
    // At least one, not exactly one, since a further snapshot may pass through the executor before
    // the listener is removed.
    EXPECT_GE(ran, 1);
  }
  // Not under `mu`, which a later snapshot's delivery takes in the executor: the two
  // could wait for each other (hung one run in a hundred under load).
  reg.remove();
}

TEST_F(DatabaseTest, WriteBatchOfManyWritesCompletesWhenTheBackendAcceptsIt) {
  // Without the delay the batch could be accepted before the check that done is still false.
  env.backend->setDelayAcknowledgements(true);
  auto coll = db->collection("projects/p1/translationKeys");
  auto batch = db->batch();
  for (int i = 0; i < 600; ++i) batch.setData(coll.document("key " + std::to_string(i)), {{"i", i}});
  std::atomic<bool> done{false};
  batch.commit([&](const Status& s) { done = s.ok(); });
  // All 600 documents are readable as soon as commit returns, long before the backend has accepted
  // them.
  EXPECT_EQ(getDocs(coll).count(), 600u);
  EXPECT_FALSE(done.load());
  env.backend->setDelayAcknowledgements(false);
  EXPECT_TRUE(eventually([&] { return done.load(); }));
  EXPECT_EQ(getDocs(coll, Source::Server).count(), 600u);
  // A batch can be committed once. The second attempt throws at the call instead of reporting
  // through a completion.
  EXPECT_THROW(batch.commit(), DocdbError);
}

TEST_F(DatabaseTest, SettingsAreReadableAndRefusedAfterFirstUse) {
  Settings s;
  // Larger than 32 bits can hold, so a narrowed field would show: cut to 32 bits it would read
  // back as 1'410'065'408.
  s.cacheSizeBytes = 10'000'000'000;
  s.sslEnabled = true;
  db->setSettings(s);
  EXPECT_EQ(db->settings().cacheSizeBytes, 10'000'000'000);
  EXPECT_TRUE(db->settings().sslEnabled);
  // Just asking for a collection counts as first use, with no read or write needed. From here on
  // setSettings throws, and the refused call leaves the earlier settings as they were.
  db->collection("projects");
  try {
    db->setSettings(Settings{});
    FAIL() << "settings changed after first use";
  } catch (const DocdbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::FailedPrecondition);
  }
  EXPECT_EQ(db->settings(), s);
}

TEST_F(DatabaseTest, ServerReadReplacesStaleCacheEntriesAndForgetsRemovedDocuments) {
  auto other = env.client("other");
  auto mine = db->collection("filters");
  ASSERT_TRUE(waitFor([&](Completion c) { mine.document("f1").setData({{"v", 1}}, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { mine.document("f2").setData({{"v", 1}}, c); }).ok());
  // Written through the other client, so this client's cache still holds v = 1 for both documents
  // until it asks the backend.
  ASSERT_TRUE(waitFor([&](Completion c) { other->document("filters/f1").setData({{"v", 2}}, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { other->document("filters/f2").deleteDocument(c); }).ok());
  // The server read has to do two things to the cache: replace f1 with v = 2 and drop f2, which
  // the answer no longer contains.
  auto server = getDocs(mine, Source::Server);
  EXPECT_EQ(ids(server), (std::vector<std::string>{"f1"}));
  auto cached = getDocs(mine, Source::Cache);
  EXPECT_EQ(ids(cached), (std::vector<std::string>{"f1"}));
  EXPECT_EQ(cached.documents[0].data().at("v"), Value(2));
}

// A change query's answer read before a deletion or a write that is
// acknowledged while the answer is on its way gives way to them: neither its
// result nor the cache brings back the older version. First the whole
// collection (nothing noted yet), then the changes since that read.
TEST_F(DatabaseTest, ChangesAnsweredAfterAnAcknowledgedWriteGiveWayToIt) {
  using V = std::vector<std::string>;
  auto coll = db->collection("c");
  // ASSERT_TRUE returns from the function it stands in, which works here because the lambda
  // returns nothing. heldChanges returns a snapshot and so has to use EXPECT_TRUE.
  auto put = [&](const char* id, int n) {
    ASSERT_TRUE(waitFor([&](Completion c) { coll.document(id).setData({{"n", n}}, c); }).ok());
  };
  auto& server = env.backend->server();
  // Runs a change query and, while its answer is held, deletes one document and sets another to n
  // = 2, both acknowledged. The wait for the held answer fixes the order: it is read before the
  // two writes and delivered after them.
  auto heldChanges = [&](const char* deleted, const char* updated) {
    server.setHoldQueryAnswers(true);
    std::promise<std::pair<QuerySnapshot, Status>> changed;
    getChangesSinceLastRead(coll, "t", [&](const QuerySnapshot& s, const Status& st) { changed.set_value({s, st}); });
    EXPECT_TRUE(eventually([&] { return server.queryAnswersHeld() == 1; }));
    EXPECT_TRUE(waitFor([&](Completion c) { coll.document(deleted).deleteDocument(c); }).ok());
    put(updated, 2);
    server.setHoldQueryAnswers(false);
    auto [snap, st] = changed.get_future().get();
    EXPECT_TRUE(st.ok()) << st.message();
    return snap;
  };
  using N = std::vector<int64_t>;
  auto numbers = [](const QuerySnapshot& snap) {
    N all;
    for (auto& d : snap.documents) all.push_back(d.data().at("n").integerValue());
    return all;
  };

  for (const char* id : {"a", "b", "c"}) put(id, 1);
  // The held answer still has a, b and c with n = 1. Giving way to the writes, it must yield b = 2
  // and c = 1, without "a".
  auto whole = heldChanges("a", "b");
  EXPECT_EQ(ids(whole), (V{"b", "c"}));
  EXPECT_EQ(numbers(whole), (N{2, 1}));
  EXPECT_FALSE(getDoc(coll.document("a")).exists());
  EXPECT_EQ(numbers(getDocs(coll)), (N{2, 1}));

  for (const char* id : {"d", "e"}) put(id, 1);
  // "b" is reported again because its change to 2 came after the first answer was read. "c" has
  // not changed since and is left out, though the cache still holds it, so the full read gives b,
  // c and e.
  auto since = heldChanges("d", "e");
  EXPECT_EQ(ids(since), (V{"b", "e"}));
  EXPECT_EQ(numbers(since), (N{2, 2}));
  EXPECT_EQ(ids(getDocs(coll)), (V{"b", "c", "e"}));
  EXPECT_EQ(numbers(getDocs(coll)), (N{2, 1, 2}));
}

TEST_F(DatabaseTest, TheProcessInstanceLivesUnderTheDataFolder) {
  auto a = Database::instance();
  // Repeated calls hand out the same object, not merely an equal one.
  EXPECT_EQ(a, Database::instance());
  ASSERT_TRUE(waitFor([&](Completion c) { a->document("version/v1").setData({{"v", "1.0"}}, c); }).ok());
  EXPECT_TRUE(std::filesystem::exists(tavrine::test::dataDir() / "docdb" / "backend"));
}

}  // namespace

namespace {

// The callback writes to the document it is listening to, on whatever thread delivers the
// snapshot. A lock held by the client during delivery and needed again by setData would hang here.
TEST_F(DatabaseTest, CallbacksOnAnInlineExecutorMayWriteAgain) {
  auto ref = db->document("users/u1");
  std::atomic<int> seen{0};
  auto reg = ref.addSnapshotListener(
      [&](const DocumentSnapshot& s, const Status&) {
        ++seen;
        // The condition ends the recursion: the snapshot with n = 2 triggers no further write. The
        // exists check covers the first snapshot, taken before there is a document.
        if (s.exists() && s.data().at("n") == Value(1)) ref.setData({{"n", 2}});
      },
      immediateExecutor());
  ref.setData({{"n", 1}});
  EXPECT_EQ(getDoc(ref).data().at("n"), Value(2));
  // At least three calls: the initial snapshot without a document, n = 1 and n = 2.
  // Acknowledgements may add more.
  EXPECT_GE(seen.load(), 3);
  reg.remove();
}

}  // namespace
