// Several clients on one backend: two members of one project.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/HeldWriteConflict.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/QueryPlan.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;

namespace {

TEST(SharedBackendTest, ListenersSeeTheOtherClientsChanges) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  Recorder<QuerySnapshot> rec;
  auto reg = alice->collection("projects/p1/tags")
                 .whereField("deleted", FilterOp::Equal, false)
                 .addSnapshotListener(rec.callback());
  rec.waitUntil([](auto& s) { return !s.metadata.fromCache; });

  auto bobTags = bob->collection("projects/p1/tags");
  ASSERT_TRUE(waitFor([&](Completion c) { bobTags.document("t1").setData({{"deleted", false}, {"name", "ui"}}, c); }).ok());
  auto added = rec.waitUntil([](auto& s) { return s.count() == 1; });
  EXPECT_EQ(added.documents[0].data().at("name"), Value("ui"));
  EXPECT_FALSE(added.metadata.fromCache);
  EXPECT_FALSE(added.metadata.hasPendingWrites);

  Recorder<DocumentSnapshot> docRec;
  auto docReg = alice->document("projects/p1/tags/t1").addSnapshotListener(docRec.callback());
  bobTags.document("t1").setData({{"deleted", true}}, true);
  rec.waitUntil([](auto& s) { return s.count() == 0; });
  docRec.waitUntil([](auto& s) { return s.exists() && s.data().at("deleted") == Value(true); });
  bobTags.document("t1").deleteDocument();
  docRec.waitUntil([](auto& s) { return !s.exists(); });
  reg.remove();
  docReg.remove();
}

// A key written as new (made over its fields seen absent, as an import
// writes one) is stored as written where no document is; one of the same
// name a colleague made meanwhile is asked about, not replaced; and a write
// made over a value seen onto no document is asked about too.
TEST(SharedBackendTest, AWriteMadeOverNothingIsStoredWholeOrAskedAboutWhereTheDocumentCameMeanwhile) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  std::atomic<int> asked{0};
  bob->setHeldWriteConflictHandler([&](const HeldWriteConflict&) { ++asked; });
  auto text = [](const char* lang) { return FieldPath(std::vector<std::string>{"translations", lang, "phrase"}); };
  auto key = [](const char* phrase) {
    return Map{{"translations", Map{{"de", Map{{"phrase", phrase}, {"isBase", false}}}}}, {"createdBy", "u"}};
  };
  const std::vector<FieldSeen> absent = {{text("de"), std::nullopt},
                                         {FieldPath(std::vector<std::string>{"createdBy"}), std::nullopt}};
  auto doc = [](Database& db, const char* id) { return db.document(std::string("projects/p1/translationKeys/") + id); };

  ASSERT_TRUE(waitFor([&](Completion c) { doc(*bob, "new").mergeIfUnchanged(key("Neu"), absent, c); }).ok());
  EXPECT_EQ(getDoc(doc(*alice, "new"), Source::Server).data(), key("Neu"));
  EXPECT_EQ(getDoc(doc(*bob, "new"), Source::Cache).data(), key("Neu"));

  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice, "taken").setData(key("Von Alice"), c); }).ok());
  const Status over = waitFor([&](Completion c) { doc(*bob, "taken").mergeIfUnchanged(key("Von Bob"), absent, c); });
  EXPECT_EQ(over.code(), ErrorCode::Aborted) << over.message();
  const Status seen = waitFor([&](Completion c) {
    doc(*bob, "gone").mergeIfUnchanged(key("Von Bob"), {{text("de"), Value("Alt")}}, c);
  });
  EXPECT_EQ(seen.code(), ErrorCode::Aborted) << seen.message();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(getDoc(doc(*alice, "taken"), Source::Server).data(), key("Von Alice"));
  EXPECT_FALSE(getDoc(doc(*alice, "gone"), Source::Server).exists());
}

// A write made over what its writer last saw of a field goes through while
// nobody changed that field since (other fields may have changed; a missing
// field, null and empty text are one); over a colleague's newer value it is
// refused and rolled back, the writer's handler is shown both, and only Keep
// mine sends it, then made over the colleague's value.
TEST(SharedBackendTest, AWriteOverAFieldChangedSinceItWasSeenIsAskedAboutNotApplied) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  std::mutex mu;
  std::vector<HeldWriteConflict> asked;
  bob->setHeldWriteConflictHandler([&](const HeldWriteConflict& c) {
    std::lock_guard lock(mu);
    asked.push_back(c);
  });
  auto doc = [&](Database& db) { return db.document("projects/p1/translationKeys/k1"); };
  auto text = [](const char* lang) { return FieldPath(std::vector<std::string>{"translations", lang, "phrase"}); };
  auto value = [](const char* lang, const char* phrase) {
    return Map{{"translations", Map{{lang, Map{{"phrase", phrase}, {"modifiedBy", "someone"}}}}}};
  };
  auto phrase = [&](Database& db, const char* lang, Source source) {
    auto d = getDoc(doc(db), source);
    const auto v = d.exists() ? d.get(FieldPath(std::vector<std::string>{"translations", lang, "phrase"})) : std::nullopt;
    return v ? v->stringValue() : std::string("(none)");
  };
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(value("de", "Alt"), c); }).ok());
  // Nobody changed it, an empty field taken for a missing one, another field changed meanwhile: applied.
  EXPECT_TRUE(waitFor([&](Completion c) { doc(*bob).mergeIfUnchanged(value("de", "Neu"), {{text("de"), Value("Alt")}}, c); }).ok());
  EXPECT_TRUE(waitFor([&](Completion c) { doc(*bob).mergeIfUnchanged(value("fr", "Neuf"), {{text("fr"), Value("")}}, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(value("fr", "Vieux"), true, c); }).ok());
  EXPECT_TRUE(waitFor([&](Completion c) { doc(*bob).mergeIfUnchanged(value("de", "Neuer"), {{text("de"), Value("Neu")}}, c); }).ok());
  EXPECT_TRUE(asked.empty());

  // Crossing: both made over "Neuer"; alice's lands first.
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).mergeIfUnchanged(value("de", "Von Alice"), {{text("de"), Value("Neuer")}}, c); }).ok());
  // Bob's batch also holds a French text nobody else touched.
  Map bobs = value("de", "Von Bob");
  {
    Map values = bobs["translations"].mapValue();
    values["fr"] = Map{{"phrase", "Bob en fran\u00e7ais"}};
    bobs["translations"] = values;
  }
  const Status refused = waitFor([&](Completion c) {
    doc(*bob).mergeIfUnchanged(bobs, {{text("de"), Value("Neuer")}, {text("fr"), Value("Vieux")}}, c);
  });
  EXPECT_EQ(refused.code(), ErrorCode::Aborted) << refused.message();
  EXPECT_EQ(refused.askedWrites(), 1u);
  EXPECT_EQ(refused.message().find("projects/"), std::string::npos) << "no path in what a writer may be told";
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].fields.size(), 1u);
    EXPECT_EQ(asked[0].fields[0].document, "projects/p1/translationKeys/k1");
    EXPECT_EQ(asked[0].fields[0].field, "translations.de.phrase");
    EXPECT_EQ(asked[0].fields[0].mine, Value("Von Bob"));
    EXPECT_EQ(asked[0].fields[0].theirs, Value("Von Alice"));
  }
  EXPECT_EQ(phrase(*bob, "de", Source::Cache), "Von Alice") << "rolled back to the newer value";
  EXPECT_EQ(phrase(*alice, "de", Source::Server), "Von Alice");
  EXPECT_EQ(phrase(*alice, "fr", Source::Server), "Vieux") << "nothing of the batch is applied while he is asked";
  EXPECT_TRUE(bob->resolveHeldWriteConflict(asked[0].id, false));
  EXPECT_FALSE(bob->resolveHeldWriteConflict(asked[0].id, true)) << "answered once";
  EXPECT_TRUE(waitFor([&](Completion c) { bob->waitForPendingWrites(c); }).ok());
  EXPECT_EQ(phrase(*alice, "de", Source::Server), "Von Alice") << "taken: hers stays";
  EXPECT_EQ(phrase(*alice, "fr", Source::Server), "Bob en fran\u00e7ais") << "what he was not asked about goes out";

  // Crossing again, and bob keeps his.
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(value("de", "Alice, neuer"), true, c); }).ok());
  EXPECT_FALSE(waitFor([&](Completion c) {
                 doc(*bob).mergeIfUnchanged(value("de", "Wieder von Bob"), {{text("de"), Value("Von Alice")}}, c);
               }).ok());
  int64_t id = 0;
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(asked.size(), 2u);
    id = asked[1].id;
    EXPECT_EQ(asked[1].fields[0].theirs, Value("Alice, neuer"));
  }
  EXPECT_EQ(phrase(*alice, "de", Source::Server), "Alice, neuer");
  EXPECT_TRUE(bob->resolveHeldWriteConflict(id, true));
  EXPECT_TRUE(waitFor([&](Completion c) { bob->waitForPendingWrites(c); }).ok());
  EXPECT_EQ(phrase(*alice, "de", Source::Server), "Wieder von Bob") << "kept: made over alice's, it goes through";

  // Asked, and alice saves again before he answers: read anew, the question shows hers and his Keep mine
  // goes over it; unread, it would be refused again.
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(value("de", "Alice, wieder"), true, c); }).ok());
  EXPECT_FALSE(waitFor([&](Completion c) {
                 doc(*bob).mergeIfUnchanged(value("de", "Bob, zum dritten"), {{text("de"), Value("Wieder von Bob")}}, c);
               }).ok());
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(asked.size(), 3u);
    id = asked[2].id;
  }
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(value("de", "Alice, zuletzt"), true, c); }).ok());
  ASSERT_EQ(phrase(*bob, "de", Source::Server), "Alice, zuletzt");
  const auto fresh = bob->refreshHeldWriteConflict(id);
  ASSERT_TRUE(fresh);
  ASSERT_FALSE(fresh->fields.empty());
  EXPECT_EQ(fresh->fields[0].theirs, Value("Alice, zuletzt"));
  const Status kept = waitFor([&](Completion c) { EXPECT_TRUE(bob->resolveHeldWriteConflict(id, HeldWriteAnswer{}, c)); });
  EXPECT_TRUE(kept.ok()) << kept.toString();
  EXPECT_EQ(phrase(*alice, "de", Source::Server), "Bob, zum dritten");
  EXPECT_FALSE(bob->refreshHeldWriteConflict(id)) << "answered";
}

// A batch of writes each made over what its writer saw (an import over many
// keys), some of whose documents a colleague changed since: it is refused
// with every newer document at once, one question asks about exactly those,
// and the writes to the others go through on their own; the colleague's
// texts stand until answered.
TEST(SharedBackendTest, ABatchMadeOverTextsSomeOfWhichChangedSinceAsksAboutThoseAndSendsTheRest) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  std::mutex mu;
  std::vector<HeldWriteConflict> asked;
  bob->setHeldWriteConflictHandler([&](const HeldWriteConflict& c) {
    std::lock_guard lock(mu);
    asked.push_back(c);
  });
  const FieldPath text(std::vector<std::string>{"translations", "de", "phrase"});
  auto value = [](const std::string& phrase) { return Map{{"translations", Map{{"de", Map{{"phrase", phrase}}}}}}; };
  auto path = [](int i) { return "projects/p1/translationKeys/k" + std::to_string(i); };
  auto phrase = [&](Database& db, int i) {
    const auto v = getDoc(db.document(path(i)), Source::Server).get(text);
    return v ? v->stringValue() : std::string("(none)");
  };
  constexpr int kKeys = 6;
  for (int i = 0; i < kKeys; ++i)
    ASSERT_TRUE(waitFor([&](Completion c) { alice->document(path(i)).setData(value("Alt"), c); }).ok());
  getDocs(bob->collection("projects/p1/translationKeys"), Source::Server);
  // Alice changes two of the keys after bob's program read them (it has not heard of it since).
  for (int i : {1, 4})
    ASSERT_TRUE(waitFor([&](Completion c) { alice->document(path(i)).setData(value("Von Alice"), true, c); }).ok());
  auto batch = bob->batch();
  for (int i = 0; i < kKeys; ++i) batch.mergeIfUnchanged(bob->document(path(i)), value("Von Bob"), {{text, Value("Alt")}});
  std::promise<Status> done;
  batch.commit([&](const Status& s) { done.set_value(s); });
  const Status status = done.get_future().get();
  EXPECT_EQ(status.code(), ErrorCode::Aborted) << status.toString();
  // Its writer hears how many of its writes wait for an answer: the rest went out.
  EXPECT_EQ(status.askedWrites(), 2u);
  waitForPendingWrites(*bob);
  std::set<std::string> documents;
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(asked.size(), 1u) << "one question for the batch";
    for (const auto& f : asked[0].fields) {
      documents.insert(f.document);
      EXPECT_EQ(f.mine, Value("Von Bob"));
      EXPECT_EQ(f.theirs, Value("Von Alice"));
    }
  }
  EXPECT_EQ(documents, (std::set<std::string>{path(1), path(4)}));
  for (int i = 0; i < kKeys; ++i)
    EXPECT_EQ(phrase(*alice, i), i == 1 || i == 4 ? "Von Alice" : "Von Bob") << "key " << i;
  // Kept his: made over hers, it goes through.
  EXPECT_TRUE(bob->resolveHeldWriteConflict(asked[0].id, true));
  waitForPendingWrites(*bob);
  EXPECT_EQ(phrase(*alice, 1), "Von Bob");
  EXPECT_EQ(phrase(*alice, 4), "Von Bob");
}

// A change asked about outlives its program: kept in the cache, it is asked
// about again when the database opens, and answered field by field: the
// fields taken keep theirs, the rest goes out as mine, dated as the answer says.
TEST(SharedBackendTest, AChangeAskedAboutIsKeptAcrossARestartAndAnsweredFieldByField) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto doc = [&](Database& db) { return db.document("projects/p1/translationKeys/k1"); };
  auto text = [](const char* lang) { return FieldPath(std::vector<std::string>{"translations", lang, "phrase"}); };
  auto values = [](const char* de, const char* fr) {
    return Map{{"translations", Map{{"de", Map{{"phrase", de}, {"modifiedDate", Timestamp(1, 0)}}},
                                    {"fr", Map{{"phrase", fr}, {"modifiedDate", Timestamp(1, 0)}}}}}};
  };
  auto onServer = [&](const char* lang, const char* field) {
    auto d = getDoc(doc(*alice), Source::Server);
    return d.get(FieldPath(std::vector<std::string>{"translations", lang, field})).value_or(Value());
  };
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(values("Alt", "Vieux"), c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { doc(*alice).setData(values("Von Alice", "D'Alice"), true, c); }).ok());
  EXPECT_EQ(waitFor([&](Completion c) {
              doc(*bob).mergeIfUnchanged(values("Von Bob", "De Bob"), {{text("de"), Value("Alt")}, {text("fr"), Value("Vieux")}}, c);
            }).code(),
            ErrorCode::Aborted);
  ASSERT_EQ(bob->heldWriteConflicts().size(), 1u);
  const int64_t id = bob->heldWriteConflicts()[0].id;
  bob->close();
  bob.reset();

  bob = env.client("bob");
  std::mutex mu;
  std::vector<HeldWriteConflict> asked;
  bob->setHeldWriteConflictHandler([&](const HeldWriteConflict& c) {
    std::lock_guard lock(mu);
    asked.push_back(c);
  });
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(asked.size(), 1u) << "asked again once the handler is there";
    EXPECT_EQ(asked[0].id, id);
    std::set<std::string> fields;
    for (const auto& f : asked[0].fields) fields.insert(f.field);
    EXPECT_TRUE(fields.count("translations.de.phrase") && fields.count("translations.fr.phrase"));
  }
  EXPECT_EQ(bob->pendingWriteCount(), 0u) << "not sent again by itself";
  EXPECT_EQ(onServer("de", "phrase"), Value("Von Alice"));

  HeldWriteAnswer answer;
  for (const auto& f : asked[0].fields)
    if (f.field.rfind("translations.de.", 0) == 0) answer.taken.push_back({f.document, f.field});
  answer.restamped.push_back({"projects/p1/translationKeys/k1", "translations.fr.modifiedDate", Value(Timestamp(2000, 0)), std::nullopt});
  EXPECT_TRUE(bob->resolveHeldWriteConflict(id, answer));
  EXPECT_FALSE(bob->resolveHeldWriteConflict(id, true)) << "answered once";
  EXPECT_TRUE(waitFor([&](Completion c) { bob->waitForPendingWrites(c); }).ok());
  EXPECT_EQ(onServer("de", "phrase"), Value("Von Alice")) << "taken";
  EXPECT_EQ(onServer("de", "modifiedDate"), Value(Timestamp(1, 0)));
  EXPECT_EQ(onServer("fr", "phrase"), Value("De Bob")) << "kept";
  EXPECT_EQ(onServer("fr", "modifiedDate"), Value(Timestamp(2000, 0))) << "dated at the answer";
  bob->close();
  bob.reset();
  bob = env.client("bob");
  EXPECT_TRUE(bob->heldWriteConflicts().empty()) << "answered: not asked again";
}

TEST(SharedBackendTest, AfterAnOutageListenersCatchUpAndQueuedWritesArrive) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  Recorder<QuerySnapshot> rec;
  auto reg = alice->collection("threads").addSnapshotListener(rec.callback());
  rec.waitUntil([](auto& s) { return !s.metadata.fromCache; });

  env.backend->setOffline(true);
  rec.waitUntil([](auto& s) { return s.metadata.fromCache; });
  bob->document("threads/th1").setData({{"title", "offline"}});
  alice->document("threads/th2").setData({{"title", "mine"}});
  auto local = rec.waitUntil([](auto& s) { return s.count() == 1; });
  EXPECT_TRUE(local.metadata.hasPendingWrites);
  EXPECT_EQ(ids(local), (std::vector<std::string>{"th2"}));

  env.backend->setOffline(false);
  auto synced = rec.waitUntil([](auto& s) {
    return s.count() == 2 && !s.metadata.fromCache && !s.metadata.hasPendingWrites;
  });
  EXPECT_EQ(ids(synced), (std::vector<std::string>{"th1", "th2"}));
  reg.remove();
}

// What other clients' commits bring, by when they reach the backend: a write
// made offline before the listener started and delivered after it is seen
// once, as are writes while connected and deletions; own writes and other
// collections are not.
TEST(SharedBackendTest, ArrivalListenersSeeWhatReachesTheBackendAfterThemOnce) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  struct Seen {
    std::mutex mu;
    std::vector<std::string> ids;
    ArrivalCallback callback() {
      return [this](const std::vector<std::string>& arrived) {
        std::lock_guard lock(mu);
        ids.insert(ids.end(), arrived.begin(), arrived.end());
      };
    }
    std::vector<std::string> get() {
      std::lock_guard lock(mu);
      return ids;
    }
  };
  auto keys = [](const std::shared_ptr<Database>& db) { return db->collection("projects/p1/keys"); };
  ASSERT_TRUE(waitFor([&](Completion c) { keys(alice).document("k0").setData({{"text", "old"}}, c); }).ok());
  getDocs(keys(bob), Source::Server);  // bob's cache has the project's keys

  // Both offline; alice edits, stamped before bob's listener starts.
  env.backend->setOffline(true);
  alice->document("projects/p1/keys/k1").setData({{"text", "offline"}, {"modifiedDate", Timestamp{1, 0}}});
  Seen offlineStart;
  auto fromOffline = bob->addArrivalListener(keys(bob), offlineStart.callback());
  env.backend->setOffline(false);
  ASSERT_TRUE(eventually([&] { return offlineStart.get() == std::vector<std::string>{"k1"}; }, 10000))
      << offlineStart.get().size();
  EXPECT_EQ(getDoc(bob->document("projects/p1/keys/k1"), Source::Cache).data().at("text"), Value("offline"))
      << "in the cache when reported";

  Seen online;
  auto fromOnline = bob->addArrivalListener(keys(bob), online.callback());
  struct Step {
    const char* what;
    std::function<void()> write;
    std::vector<std::string> seen;
  } steps[] = {
      {"bob's own write", [&] { waitFor([&](Completion c) { keys(bob).document("b1").setData({{"text", "mine"}}, c); }); }, {}},
      {"another collection", [&] { waitFor([&](Completion c) { alice->document("projects/p2/keys/x").setData({{"n", 1}}, c); }); }, {}},
      {"alice's edit", [&] { keys(alice).document("k0").setData({{"text", "new"}}); }, {"k0"}},
      {"alice's deletion", [&] { keys(alice).document("k1").deleteDocument(); }, {"k0", "k1"}},
  };
  for (auto& step : steps) {
    step.write();
    waitForPendingWrites(*alice);
    if (step.seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(eventually([&] { return online.get() == step.seen; })) << step.what << ": " << online.get().size();
  }
  EXPECT_EQ(offlineStart.get(), (std::vector<std::string>{"k1", "k0", "k1"})) << "each arrival once";

  // Gone: removed listeners hear nothing more.
  fromOffline.remove();
  fromOnline.remove();
  waitFor([&](Completion c) { keys(alice).document("k2").setData({{"text", "later"}}, c); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(online.get().size(), 2u);

  // Queries do not filter on the commit version: only the catch-up read does.
  EXPECT_THROW(keys(bob).whereField(internal::commitVersionField(), FilterOp::Greater, Value(int64_t(0)))
                   .addSnapshotListener([](const QuerySnapshot&, const Status&) {}),
               DocdbError);
}

// Alice changes a key, and bob's merge into it is answered before the
// stream brings him alice's change: the answer carries it into his cache,
// and with it an arrival (the stream's event, older than the answer, no
// longer counts), so a list following bob's arrivals shows alice's text.
TEST(SharedBackendTest, AnotherClientsChangeThatComesWithTheAnswerToAnOwnWriteIsAnArrival) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto keys = [](const std::shared_ptr<Database>& db) { return db->collection("projects/p1/keys"); };
  ASSERT_TRUE(waitFor([&](Completion c) { keys(alice).document("k").setData({{"text", "old"}}, c); }).ok());
  getDocs(keys(bob), Source::Server);
  std::mutex mu;
  std::vector<std::string> seen;
  auto listening = bob->addArrivalListener(keys(bob), [&](const std::vector<std::string>& ids) {
    std::lock_guard lock(mu);
    seen.insert(seen.end(), ids.begin(), ids.end());
  });

  env.backend->setHoldWatchEvents(true);
  ASSERT_TRUE(waitFor([&](Completion c) { keys(alice).document("k").setData({{"text", "alice's"}}, true, c); }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) { keys(bob).document("k").setData({{"note", "bob's"}}, true, c); }).ok());
  EXPECT_EQ(getDoc(keys(bob).document("k"), Source::Cache).data().at("text"), Value("alice's")) << "the answer's";
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return seen == std::vector<std::string>{"k"};
  })) << seen.size();
  env.backend->setHoldWatchEvents(false);
  listening.remove();
}

// Bob's write reaches the backend, and the catch-up read after a reconnection
// returns it before its answer comes: it is bob's own, no arrival.
TEST(SharedBackendTest, AnOwnWriteTheCatchUpReadReturnsBeforeItsAnswerIsNoArrival) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto keys = [](const std::shared_ptr<Database>& db) { return db->collection("projects/p1/keys"); };
  ASSERT_TRUE(waitFor([&](Completion c) { keys(bob).document("k").setData({{"text", "old"}}, c); }).ok());
  std::mutex mu;
  std::vector<std::string> seen;
  auto listening = bob->addArrivalListener(keys(bob), [&](const std::vector<std::string>& ids) {
    std::lock_guard lock(mu);
    seen.insert(seen.end(), ids.begin(), ids.end());
  });

  env.backend->server().setHoldAnswers(true);
  keys(bob).document("b").setData({{"text", "mine"}});
  ASSERT_TRUE(eventually([&] { return getDoc(keys(alice).document("b"), Source::Server).exists(); })) << "applied";
  env.backend->setOffline(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  env.backend->setOffline(false);
  // Time for bob to connect again and read what came meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  env.backend->server().setHoldAnswers(false);
  waitForPendingWrites(*bob);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard lock(mu);
  EXPECT_TRUE(seen.empty()) << seen.front();
  listening.remove();
}

// What a member's arrival listeners have been told, in order.
struct ArrivalsSeen {
  std::mutex mu;
  std::vector<std::string> ids;
  ArrivalCallback callback() {
    return [this](const std::vector<std::string>& arrived) {
      std::lock_guard lock(mu);
      ids.insert(ids.end(), arrived.begin(), arrived.end());
    };
  }
  std::vector<std::string> get() {
    std::lock_guard lock(mu);
    return ids;
  }
};

// Alice's new document that one of bob's server reads brings into his cache
// before the stream does is an arrival there, once, for each of his
// listeners of the collection: the stream's copy, which comes after it,
// finds it cached; so is her deletion of one he was told of. Bob's own
// write that a read returns before its answer comes is none.
TEST(SharedBackendTest, AnotherClientsDocumentAServerReadBringsBeforeTheStreamArrivesOnce) {
  using V = std::vector<std::string>;
  auto keys = [](Database& db) { return db.collection("projects/p1/keys"); };
  auto readByPages = [](const Query& query, bool cachedBehind) {
    std::promise<void> ended;
    auto page = [&](const QuerySnapshot&, bool last, const Status& status) {
      EXPECT_TRUE(status.ok()) << status.message();
      if (last && !cachedBehind) ended.set_value();
    };
    if (cachedBehind)
      readServerPagesCachedBehind(query, 1, 1, page, [&](const Status&) { ended.set_value(); }, immediateExecutor());
    else
      readServerPages(query, 1, 1, page, immediateExecutor());
    ended.get_future().wait();
  };
  struct Case {
    const char* what;
    std::function<void(Database& bob)> read;  // brings document k into bob's cache
    bool own = false;                         // k is bob's write, its answer held
    bool deletion = false;                    // alice deletes k, which bob was told of
  } cases[] = {
      {"a document's read", [&](Database& bob) { EXPECT_TRUE(getDoc(keys(bob).document("k"), Source::Server).exists()); }},
      {"a query's read", [&](Database& bob) { EXPECT_EQ(getDocs(keys(bob), Source::Server).count(), 2u); }},
      {"a document listener's first read",
       [&](Database& bob) {
         Recorder<DocumentSnapshot> rec;
         auto reg = keys(bob).document("k").addSnapshotListener(rec.callback());
         rec.waitUntil([](auto& s) { return s.exists() && !s.metadata().fromCache; });
         reg.remove();
       }},
      {"a query listener's first read",
       [&](Database& bob) {
         Recorder<QuerySnapshot> rec;
         auto reg = keys(bob).whereField("n", FilterOp::Equal, 1).addSnapshotListener(rec.callback());
         rec.waitUntil([](auto& s) { return s.count() == 1 && !s.metadata.fromCache; });
         reg.remove();
       }},
      {"a read of the changes since the last",
       [&](Database& bob) {
         std::promise<QuerySnapshot> read;
         getChangesSinceLastRead(keys(bob), "modifiedDate", [&](const QuerySnapshot& s, const Status&) { read.set_value(s); });
         EXPECT_EQ(read.get_future().get().count(), 2u);
       }},
      {"a read by pages", [&](Database& bob) { readByPages(keys(bob), false); }},
      {"a read by pages cached behind", [&](Database& bob) { readByPages(keys(bob), true); }},
      {"bob's own write read before its answer",
       [&](Database& bob) { EXPECT_TRUE(getDoc(keys(bob).document("k"), Source::Server).exists()); }, true},
      {"a deletion a document's read finds",
       [&](Database& bob) { EXPECT_FALSE(getDoc(keys(bob).document("k"), Source::Server).exists()); }, false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    auto alice = env.client("alice");
    auto bob = env.client("bob");
    ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k0").setData({{"n", 0}}, done); }).ok());
    {
      // Bob's stream is up once a listener's server read is in.
      Recorder<QuerySnapshot> rec;
      auto reg = keys(*bob).addSnapshotListener(rec.callback());
      rec.waitUntil([](auto& s) { return s.count() == 1 && !s.metadata.fromCache; });
      reg.remove();
    }
    ArrivalsSeen first, second;
    auto one = bob->addArrivalListener(keys(*bob), first.callback());
    auto two = bob->addArrivalListener(keys(*bob), second.callback());
    V byTheRead = c.own ? V{} : V{"k"};
    if (c.deletion) {
      ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k").setData({{"n", 1}}, done); }).ok());
      ASSERT_TRUE(eventually([&] { return first.get() == byTheRead && second.get() == byTheRead; }));
      byTheRead.push_back("k");
    }

    env.backend->setHoldWatchEvents(true);
    if (c.deletion) {
      ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k").deleteDocument(done); }).ok());
    } else if (c.own) {
      env.backend->server().setHoldAnswers(true);
      keys(*bob).document("k").setData({{"n", 1}});
      ASSERT_TRUE(eventually([&] { return getDoc(keys(*alice).document("k"), Source::Server).exists(); })) << "applied";
    } else {
      ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k").setData({{"n", 1}}, done); }).ok());
    }
    c.read(*bob);
    if (c.own) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(eventually([&] { return first.get() == byTheRead && second.get() == byTheRead; }))
        << "told by the read, the stream held: " << first.get().size() << ", " << second.get().size();

    env.backend->setHoldWatchEvents(false);
    env.backend->server().setHoldAnswers(false);
    waitForPendingWrites(*bob);
    // The stream brings k's event before this one's.
    ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("later").setData({{"n", 2}}, done); }).ok());
    V all = byTheRead;
    all.push_back("later");
    EXPECT_TRUE(eventually([&] { return first.get() == all && second.get() == all; }))
        << "once: " << first.get().size() << ", " << second.get().size();
    one.remove();
    two.remove();
  }
}

// Two listeners of a collection wait out an outage, and the first one's
// catch-up read brings what alice wrote meanwhile: the second one, whose
// own read then finds it cached, is told of it too, and neither twice.
TEST(SharedBackendTest, EachListenerIsToldOfWhatAnotherListenersCatchUpReadBrought) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto keys = [](Database& db) { return db.collection("projects/p1/keys"); };
  ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k0").setData({{"n", 0}}, done); }).ok());
  {
    Recorder<QuerySnapshot> rec;
    auto reg = keys(*bob).addSnapshotListener(rec.callback());
    rec.waitUntil([](auto& s) { return s.count() == 1 && !s.metadata.fromCache; });
    reg.remove();
  }
  // Alice's change reaches the backend, and bob's stream drops its event with the outage.
  env.backend->setHoldWatchEvents(true);
  ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("k").setData({{"n", 1}}, done); }).ok());
  env.backend->setOffline(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ArrivalsSeen first, second;
  auto one = bob->addArrivalListener(keys(*bob), first.callback());
  auto two = bob->addArrivalListener(keys(*bob), second.callback());
  env.backend->setHoldWatchEvents(false);
  env.backend->setOffline(false);
  EXPECT_TRUE(eventually([&] { return first.get() == std::vector<std::string>{"k"} && second.get() == first.get(); }, 10000))
      << first.get().size() << ", " << second.get().size();
  ASSERT_TRUE(waitFor([&](Completion done) { keys(*alice).document("later").setData({{"n", 2}}, done); }).ok());
  EXPECT_TRUE(eventually([&] {
    return first.get() == std::vector<std::string>{"k", "later"} && second.get() == first.get();
  })) << first.get().size() << ", " << second.get().size();
  one.remove();
  two.remove();
}

// A server query that no longer returns a cached document only guesses that
// it is gone: the document may merely have stopped matching. The server's
// next answer about it must count, whatever versions the guess was given.
TEST(SharedBackendTest, ADocumentThatLeftAQueryIsReadAgainFromTheServer) {
  Env env;
  const Value waiting(int64_t(42));
  {
    auto alice = env.client("alice");
    ASSERT_TRUE(waitFor([&](Completion c) { alice->document("invites/i1").setData({{"status", waiting}}, c); }).ok());
  }
  auto bob = env.client("bob");
  ASSERT_TRUE(waitFor([&](Completion c) {
                bob->document("invites/i1").setData({{"status", Value(int64_t(80))}}, true, c);
              }).ok());
  // A later commit, so the backend reads past the invitation's version.
  ASSERT_TRUE(waitFor([&](Completion c) { bob->document("other/o1").setData({{"n", Value(int64_t(1))}}, c); }).ok());
  // Opened again, alice's cache still holds the invitation as waiting.
  auto alice = env.client("alice");
  auto waitingInvites = alice->collection("invites").whereField("status", FilterOp::Equal, waiting);
  EXPECT_EQ(getDocs(waitingInvites, Source::Server).count(), 0u);
  EXPECT_EQ(getDocs(waitingInvites, Source::Cache).count(), 0u);
  auto read = getDoc(alice->document("invites/i1"), Source::Server);
  ASSERT_TRUE(read.exists());
  EXPECT_EQ(read.data().at("status"), Value(int64_t(80)));
  EXPECT_TRUE(getDoc(alice->document("invites/i1"), Source::Cache).exists());
  EXPECT_EQ(getDocs(alice->collection("invites"), Source::Server).count(), 1u);
}

// Documents another client took out of a query are taken for gone by the
// query's next server answer wherever their fields are cached: in either of
// two kept records their ids alternate between, or cached whole. One that
// never matched (c) stays.
TEST(SharedBackendTest, DocumentsThatLeftAQueryAreTakenForGoneWhereverTheirFieldsAreCached) {
  Env env;
  const Value waiting(int64_t(42));
  {
    auto alice = env.client("alice");
    for (auto& ids : {std::vector<std::string>{"a", "c", "e"}, std::vector<std::string>{"b", "d", "f"}}) {
      auto batch = alice->batch();
      for (auto& id : ids)
        batch.setData(alice->document("invites/" + id), {{"status", id == "c" ? Value(int64_t(7)) : waiting}});
      ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
    }
  }
  auto bob = env.client("bob");
  ASSERT_TRUE(waitFor([&](Completion c) { bob->document("invites/g").setData({{"status", waiting}}, c); }).ok());
  ASSERT_TRUE(getDoc(env.client("alice")->document("invites/g"), Source::Server).exists());  // cached whole
  // While alice is closed, so her cache keeps them as they were.
  for (const char* id : {"b", "e", "g"})
    ASSERT_TRUE(waitFor([&](Completion c) {
                  bob->document(std::string("invites/") + id).setData({{"status", Value(int64_t(80))}}, true, c);
                }).ok());
  auto alice = env.client("alice");
  auto waitingInvites = alice->collection("invites").whereField("status", FilterOp::Equal, waiting);
  EXPECT_EQ(ids(getDocs(waitingInvites, Source::Server)), (std::vector<std::string>{"a", "d", "f"}));
  EXPECT_EQ(ids(getDocs(alice->collection("invites"), Source::Cache)), (std::vector<std::string>{"a", "c", "d", "f"}));
}

// A server answer over documents the cache already holds at their versions
// leaves those as they are and takes what changed since: a large answer,
// whose documents are checked and looked up on several threads at once.
TEST(SharedBackendTest, AnAnswerOverCachedDocumentsKeepsThemAndTakesTheChanges) {
  Env env;
  constexpr int kDocs = 5000;
  auto name = [](int i) {
    std::string id = std::to_string(i);
    return "keys/k" + std::string(5 - id.size(), '0') + id;
  };
  {
    auto alice = env.client("alice");
    auto batch = alice->batch();
    for (int i = 0; i < kDocs; ++i) batch.setData(alice->document(name(i)), {{"n", Value(int64_t(i))}});
    ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  }
  {
    auto bob = env.client("bob");
    ASSERT_EQ(getDocs(bob->collection("keys"), Source::Server).documents.size(), size_t(kDocs));
  }
  // While bob is closed: one document changes, one goes.
  {
    auto alice = env.client("alice");
    ASSERT_TRUE(waitFor([&](Completion c) { alice->document(name(1)).setData({{"n", Value(int64_t(-1))}}, c); }).ok());
    ASSERT_TRUE(waitFor([&](Completion c) { alice->document(name(2)).deleteDocument(c); }).ok());
  }
  auto bob = env.client("bob");
  for (Source source : {Source::Server, Source::Cache}) {
    auto docs = getDocs(bob->collection("keys"), source);
    ASSERT_EQ(docs.documents.size(), size_t(kDocs - 1));
    std::map<std::string, int64_t> values;
    for (const auto& d : docs.documents) values[d.documentID()] = *d.get("n")->ifInteger();
    EXPECT_EQ(values.at("k00001"), -1);
    EXPECT_FALSE(values.count("k00002"));
    EXPECT_EQ(values.at("k00000"), 0);
    EXPECT_EQ(values.at("k04999"), 4999);
  }
}

// A client's own write that takes a document out of a query may be applied
// at the backend before a server query runs and acknowledged after it: the
// acknowledged document must stay in the cache.
TEST(SharedBackendTest, AnOwnWriteThatTakesADocumentOutOfAQueryIsKept) {
  Env env;
  auto alice = env.client("alice");
  const Value waiting(int64_t(42));
  auto waitingInvites = alice->collection("invites").whereField("status", FilterOp::Equal, waiting);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) getDocs(waitingInvites, Source::Server);
  });
  int lost = 0;
  for (int i = 0; i < 200; ++i) {
    auto doc = alice->document("invites/i" + std::to_string(i));
    ASSERT_TRUE(waitFor([&](Completion c) { doc.setData({{"status", waiting}}, c); }).ok());
    doc.setData({{"status", Value(int64_t(80))}}, true);
    // A commit right after it, so a query may read past the invitation's version.
    alice->document("other/o1").setData({{"n", Value(int64_t(i))}});
    waitForPendingWrites(*alice);
    if (!getDoc(doc, Source::Cache).exists()) ++lost;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(lost, 0);
}

}  // namespace

namespace {

std::vector<std::string> changesSinceLastRead(const Query& firstRead, Status* status = nullptr,
                                              std::optional<ChangesMark> from = std::nullopt) {
  std::promise<std::pair<QuerySnapshot, Status>> done;
  getChangesSinceLastRead(
      firstRead, "modifiedDate", [&](const QuerySnapshot& s, const Status& st) { done.set_value({s, st}); }, {},
      std::move(from));
  auto [snap, st] = done.get_future().get();
  if (status) *status = st;
  auto got = ids(snap);
  std::sort(got.begin(), got.end());
  return got;
}

std::vector<std::string> readWhole(const Query& collection) {
  std::promise<void> done;
  std::vector<std::string> got;
  readServerPages(collection, 2, 2, [&](const QuerySnapshot& page, bool last, const Status&) {
    for (auto& id : ids(page)) got.push_back(id);
    if (last) done.set_value();
  });
  done.get_future().wait();
  return got;
}

}  // namespace

// What another member committed since the last read, whatever its date says:
// a slow clock's change is not missed, a fast one's not read again and again.
TEST(SharedBackendTest, ChangesSinceTheLastReadGoByCommitsNotByTheirDates) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto keys = [](Database& db) { return db.collection("projects/p1/keys"); };
  const Timestamp now = Timestamp::now();
  auto modifiedAfter = [&](Database& db) {
    return keys(db).whereField("modifiedDate", FilterOp::Greater, Value(now.addingSeconds(-5400)));
  };
  auto put = [&](const std::string& id, Timestamp modified) {
    ASSERT_TRUE(waitFor([&](Completion c) {
                  keys(*alice).document(id).setData({{"text", id}, {"modifiedDate", modified}}, c);
                }).ok());
  };
  put("before", now);
  EXPECT_EQ(readWhole(keys(*bob)), std::vector<std::string>{"before"});

  put("slow", Timestamp(631'152'000, 0));     // 1990
  put("fast", Timestamp(4'102'444'800, 0));   // 2100
  Status st;
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*bob), &st), (std::vector<std::string>{"fast", "slow"}));
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*bob)), std::vector<std::string>{}) << "each change once";
  put("slow", Timestamp(631'152'000, 0));
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*bob)), std::vector<std::string>{"slow"});

  // A query with other filters keeps them, each noted on its own.
  auto ofProject = [&](Database& db, const char* project) {
    return keys(db).whereFieldIsEqualTo("project", project).whereField("modifiedDate", FilterOp::Greater, Value(now));
  };
  EXPECT_EQ(changesSinceLastRead(ofProject(*bob, "a")), std::vector<std::string>{});
  ASSERT_TRUE(waitFor([&](Completion c) {
                keys(*alice).document("pa").setData({{"project", "a"}, {"modifiedDate", Timestamp(631'152'000, 0)}}, c);
              }).ok());
  ASSERT_TRUE(waitFor([&](Completion c) {
                keys(*alice).document("pb").setData({{"project", "b"}, {"modifiedDate", Timestamp(631'152'000, 0)}}, c);
              }).ok());
  EXPECT_EQ(changesSinceLastRead(ofProject(*bob, "a")), std::vector<std::string>{"pa"});
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*bob)), (std::vector<std::string>{"pa", "pb"}));

  // Never read before: the whole query whatever its dates, then the commits after it.
  auto carol = env.client("carol");
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*carol)),
            (std::vector<std::string>{"before", "fast", "pa", "pb", "slow"}));
  put("slow", Timestamp(631'152'000, 0));
  EXPECT_EQ(changesSinceLastRead(modifiedAfter(*carol)), std::vector<std::string>{"slow"});
  // What was read is in the cache.
  EXPECT_EQ(getDoc(keys(*carol).document("slow")).data().at("text"), Value("slow"));
}

// Read from a mark taken before a cache read, the changes reach back to it
// past what another read of the query noted meanwhile; a mark of none noted,
// or of another account, reads the whole query.
TEST(SharedBackendTest, ChangesReadFromAMarkReachBackToIt) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  auto keys = [](Database& db) { return db.collection("projects/p1/keys"); };
  auto put = [&](const std::string& id) {
    ASSERT_TRUE(waitFor([&](Completion c) {
                  keys(*alice).document(id).setData({{"modifiedDate", Timestamp(631'152'000, 0)}}, c);
                }).ok());
  };
  put("a");
  EXPECT_EQ(changesReadMark(keys(*bob), "modifiedDate").version, -1);
  EXPECT_EQ(changesSinceLastRead(keys(*bob)), std::vector<std::string>{"a"});
  const ChangesMark mark = changesReadMark(keys(*bob), "modifiedDate");
  EXPECT_GT(mark.version, 0);
  put("b");
  EXPECT_EQ(changesSinceLastRead(keys(*bob)), std::vector<std::string>{"b"}) << "another read takes it";
  EXPECT_EQ(changesSinceLastRead(keys(*bob), nullptr, mark), std::vector<std::string>{"b"});
  EXPECT_EQ(changesSinceLastRead(keys(*bob)), std::vector<std::string>{}) << "the note stays where it was";
  for (const ChangesMark& whole : {ChangesMark{mark.account, -1}, ChangesMark{"someone else", mark.version}}) {
    EXPECT_EQ(changesSinceLastRead(keys(*bob), nullptr, whole), (std::vector<std::string>{"a", "b"}))
        << whole.account << " " << whole.version;
  }
}

TEST(SharedBackendTest, EachProvidersReadOfChangesGetsAnotherMembersChangeOnceWhateverTheirClock) {
  Env env;
  auto alice = env.client("alice");
  auto bob = env.client("bob");
  expectChangesReachTheOtherMemberOnce(*alice, *bob);
}
