// The document service on PostgreSQL, through real clients over TLS.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/CommitCallCases.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/docdb/tests/RefusedInPart.h"
#include "docdb.pb.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/sync/Mutex.h"
#include "server/DocumentStorage.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace {

using namespace platform::docdb;
using platform::docdb::test::eventually;
using platform::docdb::test::expectIdRangesAreTheWholeAnswerCut;
using platform::docdb::test::getDoc;
using platform::docdb::test::getDocs;
using platform::docdb::test::ids;
using platform::docdb::test::idsAfter;
using platform::docdb::test::readPagesById;
using platform::docdb::test::Recorder;
using platform::docdb::test::waitFor;

class DocumentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
  }
  std::unique_ptr<TeamServer> replica(int port = 0) {
    // Storage and replication alone; the rules have tests of their own.
    return std::make_unique<TeamServer>(replicaConfig(database, port), std::make_shared<OpenRules>());
  }
  std::string database;
};

Status put(const DocumentReference& ref, Map data) {
  return waitFor([&](Completion c) { ref.setData(std::move(data), std::move(c)); });
}

TEST_F(DocumentServerTest, QueriesAreAnsweredByTheIndexWithTheClientsSemantics) {
  auto server = replica();
  auto db = openMember(settingsFor({server->port()}));
  auto tasks = db->collection("tasks");
  Timestamp early(1'700'000'000, 5), late(1'700'000'000, 900);
  ASSERT_TRUE(put(tasks.document("a"), {{"project", "p1"}, {"due", early}, {"n", 1}, {"tags", Array{"x", "y"}},
                                        {"meta", Map{{"lang", "de"}}}}).ok());
  ASSERT_TRUE(put(tasks.document("b"), {{"project", "p1"}, {"due", late}, {"n", 2.0}, {"tags", Array{"y"}}}).ok());
  ASSERT_TRUE(put(tasks.document("c"), {{"project", "p2"}, {"due", late}, {"n", int64_t(1) << 60}}).ok());
  ASSERT_TRUE(put(tasks.document("d/e"), {{"project", "p1"}, {"due", "not a date"}}).ok());

  struct Case {
    const char* name;
    Query query;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"equality", tasks.whereFieldIsEqualTo("project", "p1"), {"a", "b", "d/e"}},
      {"in", tasks.whereField("project", FilterOp::In, Value(Array{"p2", "zz"})), {"c"}},
      {"ids", tasks.whereField(FieldPath::documentId(), FilterOp::In, Value(Array{"d/e", "c"})), {"c", "d/e"}},
      // Dates an instant apart, and a text in the same field that is no date.
      {"later than, with equality",
       tasks.whereFieldIsEqualTo("project", "p1").whereField("due", FilterOp::Greater, Value(early)), {"b"}},
      {"numbers of both kinds", tasks.whereField("n", FilterOp::Equal, Value(1.0)), {"a"}},
      {"huge integers", tasks.whereField("n", FilterOp::GreaterEqual, Value(int64_t(1) << 60)), {"c"}},
      {"array contains", tasks.whereField("tags", FilterOp::ArrayContains, Value("y")), {"a", "b"}},
      {"nested field", tasks.whereFieldIsEqualTo("meta.lang", "de"), {"a"}},
      {"order and limit", tasks.whereFieldIsEqualTo("project", "p1").orderBy("n", true).limit(1), {"b"}},
  };
  for (auto& c : cases) {
    Status st;
    auto snap = getDocs(c.query, Source::Server, &st);
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.message();
    auto got = ids(snap);
    if (std::string(c.name) != "order and limit") std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The index keeps a bounded prefix of each text: values far over a btree
// row's 2,704 bytes are stored, and queries on them stay exact where two
// values share the whole prefix.
TEST_F(DocumentServerTest, LongTextsAreStoredAndQueriedExactly) {
  auto server = replica();
  auto writer = openMember(settingsFor({server->port()}));
  auto reader = openMember(settingsFor({server->port()}));
  std::mt19937 random(7);
  auto noise = [&](size_t n) {  // text that compresses poorly
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('!' + random() % 90);
    return s;
  };
  const std::string shared = "~" + noise(3000);  // orders after every other text here
  const std::string prose = [] {
    std::string s;
    while (s.size() < 9000) s += "The quick brown fox jumps over the lazy dog, and then some more words follow. ";
    return s;
  }();
  auto keys = writer->collection("projects/p/keys");
  std::map<std::string, Value> values = {
      {"noise-2700", Value(noise(2700))},   {"prose-9k", Value(prose)},
      {"shared-a", Value(shared + "a")},    {"shared-b", Value(shared + "b")},
      {"bytes-100k", Value::bytes(noise(100'000))}, {"short", Value("a")},
  };
  for (auto& [id, v] : values) ASSERT_TRUE(put(keys.document(id), {{"v", v}, {"tags", Array{v}}}).ok()) << id;

  auto theirs = reader->collection("projects/p/keys");
  for (auto& [id, v] : values) EXPECT_EQ(getDoc(theirs.document(id), Source::Server).data().at("v"), v) << id;
  struct Case {
    const char* name;
    Query query;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"equal, prefix shared", theirs.whereFieldIsEqualTo("v", values["shared-a"]), {"shared-a"}},
      {"equal, long prose", theirs.whereFieldIsEqualTo("v", Value(prose)), {"prose-9k"}},
      {"in", theirs.whereField("v", FilterOp::In, Value(Array{values["shared-b"], Value("a")})), {"shared-b", "short"}},
      {"greater, prefix shared", theirs.whereField("v", FilterOp::Greater, values["shared-a"]), {"shared-b"}},
      {"less or equal, prefix shared", theirs.whereField("v", FilterOp::LessEqual, values["shared-a"]).whereField("v", FilterOp::Greater, Value(shared)),
       {"shared-a"}},
      {"array contains", theirs.whereField("tags", FilterOp::ArrayContains, values["noise-2700"]), {"noise-2700"}},
      {"bytes", theirs.whereFieldIsEqualTo("v", values["bytes-100k"]), {"bytes-100k"}},
  };
  for (auto& c : cases) {
    Status st;
    auto got = ids(getDocs(c.query, Source::Server, &st));
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.message();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Rules that let nobody read "secret/...": what a watcher may not read is
// never queued for it.
class NoSecrets final : public AccessRules {
 public:
  std::string checkRead(const Caller&, const ResourcePath& path, const Map&, const DocumentLookup&) const override {
    return path.canonical().rfind("secret/", 0) == 0 ? "secret" : "";
  }
  std::string checkWrite(const Caller&, const ResourcePath&, const std::optional<Map>&, const std::optional<Map>&,
                         const DocumentLookup&) const override {
    return {};
  }
  std::string checkFile(const Caller&, const std::string&, bool, const DocumentLookup&) const override { return {}; }
};

// Rules that let nobody read a document whose id begins with "h-".
class NoHidden final : public AccessRules {
 public:
  std::string checkRead(const Caller&, const ResourcePath& path, const Map&, const DocumentLookup&) const override {
    return path.lastSegment().rfind("h-", 0) == 0 ? "hidden" : "";
  }
  std::string checkWrite(const Caller&, const ResourcePath&, const std::optional<Map>&, const std::optional<Map>&,
                         const DocumentLookup&) const override {
    return {};
  }
  std::string checkFile(const Caller&, const std::string&, bool, const DocumentLookup&) const override { return {}; }
};

// A collection read page by page in id order, each page asked after the
// last id of the one before, is the whole answer cut: what the caller may
// not read is left out of the pages as of the whole answer (a run of them
// longer than a page included), with a filter, and with writes between
// pages, each page the whole answer's as it stands then.
TEST_F(DocumentServerTest, PagesByIdAreTheWholeAnswerCutWithTheRulesOnEachPage) {
  auto server = std::make_unique<TeamServer>(replicaConfig(database), std::make_shared<NoHidden>());
  auto writer = openMember(settingsFor({server->port()}));
  auto reader = openMember(settingsFor({server->port()}));
  using V = std::vector<std::string>;
  const V seeded = {"a", "a/b", "a-b", "a.b", "b", "h-1", "h-2", "h-3", "h-4", "h-5", "key.1", "key/1", "key.10", "x", "\xc3\xa9"};
  auto theirs = writer->collection("projects/p/keys");
  for (size_t i = 0; i < seeded.size(); ++i) ASSERT_TRUE(put(theirs.document(seeded[i]), {{"n", int64_t(i % 2)}}).ok());
  auto keys = reader->collection("projects/p/keys");
  auto whole = [&](const Query& q) {
    Status st;
    auto got = ids(getDocs(q, Source::Server, &st));
    EXPECT_TRUE(st.ok()) << st.message();
    std::sort(got.begin(), got.end());
    return got;
  };
  const Query all = keys;
  const Query odd = keys.whereField("n", FilterOp::Equal, 1);
  for (const Query* q : {&all, &odd}) {
    const V expected = whole(*q);
    for (const auto& id : expected) EXPECT_NE(id.rfind("h-", 0), 0u) << id;
    for (int64_t limit : {1, 2, 3, 50}) {
      auto slice = [&](const std::optional<std::string>& after) { return idsAfter(expected, after, size_t(limit)); };
      EXPECT_EQ(readPagesById(*q, limit, slice), expected) << "limit " << limit;
    }
  }
  expectIdRangesAreTheWholeAnswerCut(all, whole(all), {"", "a", "a/", "a/b", "h-3", "key.1", "key/1", "~"});
  const V read = readPagesById(
      all, 2, [&](const std::optional<std::string>& after) { return idsAfter(whole(all), after, 2); },
      [&](int page) {
        if (page != 1) return;
        ASSERT_TRUE(put(theirs.document("a.a"), {{"n", 0}}).ok());  // before the cursor
        ASSERT_TRUE(put(theirs.document("key.2"), {{"n", 0}}).ok());
        ASSERT_TRUE(waitFor([&](Completion c) { theirs.document("x").deleteDocument(c); }).ok());
      });
  EXPECT_EQ(read, (V{"a", "a-b", "a.b", "a/b", "b", "key.1", "key.10", "key.2", "key/1", "\xc3\xa9"}));
}

// A client that reads nothing holds no more than its queue's bound on the
// server, and only of what it may read; past the bound its stream ends
// with a status its client answers by reading again, and a reading watcher
// goes on.
TEST_F(DocumentServerTest, AWatcherThatDoesNotReadIsBoundedAndEndedNotHeldFor) {
  auto config = replicaConfig(database);
  config.watchQueueBytes = 64 << 10;
  TeamServer server(config, std::make_shared<NoSecrets>());
  wire::DocumentService::Stub stub(grpc::CreateCustomChannel(
      "127.0.0.1:" + std::to_string(server.port()),
      grpc::SslCredentials(grpc::SslCredentialsOptions{TestTls::get().certificate, "", ""}), [] {
        grpc::ChannelArguments args;
        args.SetSslTargetNameOverride("localhost");
        // What this client's transport takes in unread stays small.
        args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
        args.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 << 10);
        return args;
      }()));
  grpc::ClientContext idle;
  wire::WatchRequest req;
  req.set_client_id("idle");
  auto unread = stub.Watch(&idle, req);  // never read until the end
  RawDocuments raw(server.port(), "");
  auto reading = raw.watch("reading");
  wire::WatchEvent event;
  ASSERT_TRUE(reading->next(&event, std::chrono::seconds(10)));  // open
  ASSERT_TRUE(eventually([&] { return server.openWatchStreams() == 2; }, 10'000));
  const std::string big(10'000, 'x');
  int64_t batch = 0;
  int seen = 0;
  auto writeMany = [&](const std::string& collection, int n, bool readable = false) {
    for (int i = 0; i < n; ++i) {
      wire::CommitOutcome outcome;
      ASSERT_TRUE(raw.commit("writer", ++batch, {setWrite(collection + "/d" + std::to_string(i), {{"t", big}})}, &outcome).ok());
      ASSERT_EQ(outcome.code(), 0) << outcome.message();
      // What waits is bounded whatever the unread stream was sent.
      EXPECT_LE(server.watchQueuedBytes(), 2 * config.watchQueueBytes);
      // The reading watcher takes each change before the next is written: a
      // reader starved of the CPU for a few writes falls as far behind as the
      // unread one, and is rightly ended too.
      while (readable && reading->next(&event, std::chrono::seconds(10)))
        if (event.changes_size()) {
          ++seen;
          break;
        }
    }
  };
  // A megabyte nobody may read: none of it waits for the unread stream
  // (the marker after it arrives once the feed has handed all of it on).
  writeMany("secret", 100);
  writeMany("marker", 1);
  ASSERT_TRUE(reading->next(&event, std::chrono::seconds(10)));
  EXPECT_EQ(event.changes_size(), 1);
  EXPECT_EQ(server.openWatchStreams(), 2u) << "nothing of the secret changes was held for it";
  EXPECT_LT(server.watchQueuedBytes(), 20'000);
  // A megabyte it may read: its stream ends once it is too far behind.
  writeMany("open", 100, true);
  EXPECT_TRUE(eventually([&] { return server.openWatchStreams() == 1; }, 20'000));
  int read = 0;
  while (unread->Read(&event)) ++read;
  grpc::Status st = unread->Finish();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::ABORTED) << st.error_message();
  EXPECT_NE(st.error_message().find("watchQueueBytes"), std::string::npos) << st.error_message();
  EXPECT_LT(read, 100) << "ended, not sent everything";
  // The reader saw every readable change.
  EXPECT_EQ(seen, 100);
  grpc::Status readerEnd;
  EXPECT_FALSE(reading->ended(std::chrono::milliseconds(0), &readerEnd)) << readerEnd.error_message();
  // A message leaves the queue when gRPC reports it written, which may come
  // after the client has already read it.
  EXPECT_TRUE(eventually([&] { return server.watchQueuedBytes() == 0; }, 10'000)) << server.watchQueuedBytes();
}

// Watch streams whose clients read nothing until asked, each on a
// connection of its own whose transport takes in little unread.
struct UnreadWatches {
  UnreadWatches(int port, int n) {
    for (int i = 0; i < n; ++i) {
      grpc::ChannelArguments args;
      args.SetSslTargetNameOverride("localhost");
      args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
      args.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 << 10);
      args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
      stubs.push_back(wire::DocumentService::NewStub(grpc::CreateCustomChannel(
          "127.0.0.1:" + std::to_string(port),
          grpc::SslCredentials(grpc::SslCredentialsOptions{TestTls::get().certificate, "", ""}), args)));
      contexts.push_back(std::make_unique<grpc::ClientContext>());
      wire::WatchRequest req;
      req.set_client_id("unread" + std::to_string(i));
      streams.push_back(stubs.back()->Watch(contexts.back().get(), req));
    }
  }
  // Reads stream i to its end: the changes it was sent, and how it ended.
  std::pair<int, grpc::Status> finish(size_t i) {
    int changes = 0;
    wire::WatchEvent event;
    while (streams[i]->Read(&event)) changes += event.changes_size();
    return {changes, streams[i]->Finish()};
  }
  std::vector<std::unique_ptr<wire::DocumentService::Stub>> stubs;
  std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
  std::vector<std::unique_ptr<grpc::ClientReader<wire::WatchEvent>>> streams;
};

// `n` changes of 100 kB every stream may read, each in a commit of its own.
void commitBigChanges(RawDocuments& raw, int n) {
  const std::string big(100'000, 'x');
  for (int i = 0; i < n; ++i) {
    wire::CommitOutcome outcome;
    ASSERT_TRUE(raw.commit("writer", i + 1, {setWrite("open/d" + std::to_string(i), {{"t", big}})}, &outcome).ok());
    ASSERT_EQ(outcome.code(), 0) << outcome.message();
  }
}

// Streams waiting for the same changes hold them once, each charged a
// share: none is ended while the others are as far behind, and the one
// still behind once the others have read holds them alone, and is ended.
TEST_F(DocumentServerTest, ChangesWaitingForSeveralStreamsAreCountedOnceAndTheOneLeftBehindEnds) {
  auto config = replicaConfig(database);
  config.watchQueueBytes = 4 << 20;
  TeamServer server(config, std::make_shared<NoSecrets>());
  RawDocuments raw(server.port(), "");
  constexpr int kUnread = 4;
  UnreadWatches unread(server.port(), kUnread);
  auto reading = raw.watch("reading");
  wire::WatchEvent event;
  ASSERT_TRUE(reading->next(&event, std::chrono::seconds(10)));  // open
  ASSERT_TRUE(eventually([&] { return server.openWatchStreams() == kUnread + 1u; }, 10'000));
  // 8 MB: twice the bound waits for each unread stream.
  constexpr int kChanges = 80;
  commitBigChanges(raw, kChanges);
  for (int seen = 0; seen < kChanges;) {
    ASSERT_TRUE(reading->next(&event, std::chrono::seconds(20))) << seen;
    seen += event.changes_size();
  }
  EXPECT_GT(server.watchQueuedBytes(), config.watchQueueBytes);
  EXPECT_LT(server.watchQueuedBytes(), kChanges * 110'000) << "held once, not once a stream";
  EXPECT_EQ(server.openWatchStreams(), kUnread + 1u) << "a stream ended for what every other one waits for too";
  // All but the last read theirs: what is left waits for it alone.
  std::vector<std::thread> readers;
  std::vector<int> read(kUnread - 1, 0);
  for (int i = 0; i + 1 < kUnread; ++i)
    readers.emplace_back([&, i] {
      wire::WatchEvent e;
      while (read[size_t(i)] < kChanges && unread.streams[size_t(i)]->Read(&e)) read[size_t(i)] += e.changes_size();
    });
  for (auto& t : readers) t.join();
  EXPECT_EQ(read, std::vector<int>(kUnread - 1, kChanges));
  EXPECT_TRUE(eventually([&] { return server.openWatchStreams() == size_t(kUnread); }, 10'000));
  auto [left, st] = unread.finish(kUnread - 1);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::ABORTED) << st.error_message();
  EXPECT_NE(st.error_message().find("watchQueueBytes"), std::string::npos) << st.error_message();
  EXPECT_LT(left, kChanges);
  for (int i = 0; i + 1 < kUnread; ++i) unread.contexts[size_t(i)]->TryCancel();
  EXPECT_TRUE(eventually([&] { return server.watchQueuedBytes() == 0; }, 10'000)) << server.watchQueuedBytes();
  // The replica ends its streams before their clients go, not after.
  server.shutdown();
}

// However many streams share what waits, none waits for more than four
// times the bound: streams that all stop reading are ended, their memory
// given back.
TEST_F(DocumentServerTest, StreamsThatAllStopReadingAreEndedPastFourTimesTheBound) {
  auto config = replicaConfig(database);
  config.watchQueueBytes = 1 << 20;
  TeamServer server(config, std::make_shared<NoSecrets>());
  RawDocuments raw(server.port(), "");
  // Enough that each one's share stays within the bound.
  constexpr int kUnread = 6;
  UnreadWatches unread(server.port(), kUnread);
  ASSERT_TRUE(eventually([&] { return server.openWatchStreams() == size_t(kUnread); }, 10'000));
  commitBigChanges(raw, 50);
  EXPECT_TRUE(eventually([&] { return server.openWatchStreams() == 0; }, 20'000)) << server.openWatchStreams();
  for (size_t i = 0; i < kUnread; ++i) {
    auto [changes, st] = unread.finish(i);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::ABORTED) << i << ": " << st.error_message();
    EXPECT_LT(changes, 50) << i;
  }
  EXPECT_EQ(server.watchQueuedBytes(), 0);
  server.shutdown();
}

// New documents and their index rows are copied into the database in bulk,
// replaced ones rewritten: every value arrives as it was written, and the
// index follows a replacement.
TEST_F(DocumentServerTest, ValuesWrittenInBulkAreStoredIndexedAndReplacedExactly) {
  auto server = replica();
  auto writer = openMember(settingsFor({server->port()}));
  auto reader = openMember(settingsFor({server->port()}));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* id;
    Value value;
  };
  std::vector<Row> rows = {
      {"tab-newline-backslash", Value("a\tb\nc\\d\r\"'")},
      {"zero-byte", Value(std::string("a\0b", 3))},
      {"empty-text", Value("")},
      {"unicode", Value("Gr\u00fc\u00dfe \u65e5\u672c")},
      {"negative-infinity", Value(-inf)},
      {"nan", Value(nan)},
      {"negative-zero", Value(-0.0)},
      {"huge-integer", Value(int64_t(1) << 62)},
      {"null", Value()},
      {"nested", Value(Map{{"x", Map{{"y", Array{1, "two", Map{}}}}}})},
  };
  auto batch = writer->batch();
  auto mine = writer->collection("projects/p/keys");
  for (auto& r : rows) batch.setData(mine.document(r.id), {{"v", r.value}, {"id", r.id}});
  ASSERT_TRUE(waitFor([&](Completion c) { batch.commit(c); }).ok());
  auto theirs = reader->collection("projects/p/keys");
  auto same = [](const Value& a, const Value& b) {
    auto* x = a.ifDouble();
    auto* y = b.ifDouble();
    if (x && y && std::isnan(*x)) return std::isnan(*y);
    if (x && y && *x == 0 && *y == 0) return std::signbit(*x) == std::signbit(*y);
    return a == b;
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.id);
    // The writer keeps what it wrote; the reader gets it from the database.
    EXPECT_TRUE(same(getDoc(mine.document(r.id), Source::Cache).data().at("v"), r.value));
    EXPECT_TRUE(same(getDoc(theirs.document(r.id), Source::Server).data().at("v"), r.value));
    if (r.value.ifDouble() && std::isnan(*r.value.ifDouble())) continue;  // NaN equals nothing
    EXPECT_EQ(ids(getDocs(theirs.whereFieldIsEqualTo("v", r.value), Source::Server)),
              (std::vector<std::string>{r.id}));
  }
  // A replacement takes the old value out of the index.
  ASSERT_TRUE(put(mine.document("empty-text"), {{"v", "now set"}}).ok());
  EXPECT_TRUE(ids(getDocs(theirs.whereFieldIsEqualTo("v", ""), Source::Server)).empty());
  EXPECT_EQ(ids(getDocs(theirs.whereFieldIsEqualTo("v", "now set"), Source::Server)),
            (std::vector<std::string>{"empty-text"}));
  EXPECT_EQ(getDoc(theirs.document("empty-text"), Source::Server).data(), (Map{{"v", "now set"}}));
}

// A batch of thousands of keys, half of them already stored: those are
// replaced, the rest added, and nothing of the first write is left.
TEST_F(DocumentServerTest, ABatchOfThousandsReplacesTheDocumentsThatExistAndAddsTheRest) {
  auto server = replica();
  auto writer = openMember(settingsFor({server->port()}));
  auto reader = openMember(settingsFor({server->port()}));
  auto mine = writer->collection("projects/p/keys");
  auto write = [&](int count, int64_t round) {
    auto batch = writer->batch();
    for (int i = 0; i < count; ++i) batch.setData(mine.document("k" + std::to_string(i)), {{"round", round}});
    return waitFor([&](Completion c) { batch.commit(c); });
  };
  ASSERT_TRUE(write(1500, 1).ok());
  ASSERT_TRUE(write(3000, 2).ok());
  auto theirs = reader->collection("projects/p/keys");
  EXPECT_TRUE(ids(getDocs(theirs.whereFieldIsEqualTo("round", int64_t(1)), Source::Server)).empty());
  EXPECT_EQ(ids(getDocs(theirs.whereFieldIsEqualTo("round", int64_t(2)), Source::Server)).size(), 3000u);
  EXPECT_EQ(ids(getDocs(theirs, Source::Server)).size(), 3000u);
  EXPECT_EQ(getDoc(theirs.document("k1499"), Source::Server).data(), (Map{{"round", int64_t(2)}}));
  EXPECT_EQ(getDoc(theirs.document("k2999"), Source::Server).data(), (Map{{"round", int64_t(2)}}));
}

TEST_F(DocumentServerTest, MembersOnTwoReplicasSeeEachOthersWritesThroughListeners) {
  auto one = replica();
  auto two = replica();
  auto alice = openMember(settingsFor({one->port()}));
  auto bob = openMember(settingsFor({two->port()}));
  Recorder<QuerySnapshot> seenByBob;
  auto reg = bob->collection("projects/p/keys").addSnapshotListener(seenByBob.callback());
  Recorder<DocumentSnapshot> seenByAlice;
  auto reg2 = alice->document("projects/p/keys/k2").addSnapshotListener(seenByAlice.callback());

  ASSERT_TRUE(put(alice->document("projects/p/keys/k1"), {{"text", "Hello"}}).ok());
  seenByBob.waitUntil([](const QuerySnapshot& s) {
    return s.count() == 1 && !s.metadata.fromCache && s.documents[0].data().at("text") == Value("Hello");
  });
  ASSERT_TRUE(put(bob->document("projects/p/keys/k2"), {{"text", "Hallo"}}).ok());
  seenByAlice.waitUntil([](const DocumentSnapshot& s) { return s.exists() && s.data().at("text") == Value("Hallo"); });
  reg.remove();
  reg2.remove();
}

// One write of `kind`: an update sets each of `fields` on its own.
internal::Write write(const char* path, internal::Write::Kind kind, Map fields = {}) {
  internal::Write w;
  w.kind = kind;
  w.path = ResourcePath::parse(path);
  if (kind == internal::Write::Kind::Update)
    for (auto& [k, v] : fields) w.updates.emplace_back(FieldPath({k}), v);
  else
    w.fields = std::move(fields);
  return w;
}

TEST_F(DocumentServerTest, ABatchIsOneTransactionAndARetriedBatchAppliesOnce) {
  auto storage = std::make_shared<DocumentStorage>(std::make_shared<PgPool>(database, 2), std::make_shared<OpenRules>());
  auto server = replica();  // migrates the database
  using internal::Write;
  Map n{{"n", 1}};
  // The update of a missing document refuses the whole batch.
  auto refused = internal::encodeCommitRecord(
      "c1", 1, {write("a/x", Write::Kind::Set, n), write("a/missing", Write::Kind::Update, n)});
  EXPECT_EQ(storage->commit({}, refused).code, 5);  // not found
  auto again = storage->commit({}, refused);
  EXPECT_EQ(again.code, 5) << "a refusal is answered again the same way";

  auto applied = internal::encodeCommitRecord(
      "c1", 2, {write("a/y", Write::Kind::Set, n), write("a/y", Write::Kind::Update, {{"n", 2}})});
  ASSERT_TRUE(storage->commit({}, applied).ok());
  ASSERT_TRUE(storage->commit({}, applied).ok());
  PgConnection c(database);
  EXPECT_EQ(c.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes("a/x")}).integer(0, 0), 0);
  EXPECT_EQ(c.exec("SELECT version FROM docdb_state").integer(0, 0), 1) << "applied once";
  auto db = openMember(settingsFor({server->port()}));
  EXPECT_EQ(getDoc(db->document("a/y"), Source::Server).data().at("n"), Value(2));
}

// The database adds a commit's version to a document encoded without one,
// byte for byte as the replica would have encoded it, whatever the
// version's length.
TEST_F(DocumentServerTest, TheDatabaseAddsTheVersionAsTheReplicaWouldEncodeIt) {
  auto server = replica();  // migrates the database
  PgConnection c(database);
  wire::Path wirePath;
  internal::encodePath(ResourcePath::parse("a/b"), &wirePath);
  const std::string path = wirePath.SerializeAsString();
  const std::string fields = internal::encodeFields(Map{{"n", 1}});
  const Timestamp at(1'700'000'000, 5);
  std::string without, with;
  internal::encodeStoredDocument(path, fields, at, 0, without);
  for (int64_t version : {int64_t(1), int64_t(127), int64_t(128), int64_t(16'384), int64_t(1) << 35,
                          std::numeric_limits<int64_t>::max()}) {
    internal::encodeStoredDocument(path, fields, at, version, with);
    EXPECT_EQ(std::string(c.exec("SELECT docdb_with_version($1, $2)", {PgParam::bytes(without), PgParam::integer(version)})
                              .bytes(0, 0)),
              with)
        << version;
  }
}

// The answer and the change say what each document became, once each, in
// the order first written: the answer leaves out what the writer holds.
TEST_F(DocumentServerTest, ACommitsAnswerAndChangeSayWhatEachDocumentBecame) {
  auto storage = std::make_shared<DocumentStorage>(std::make_shared<PgPool>(database, 2), std::make_shared<OpenRules>());
  auto server = replica();  // migrates the database
  RawDocuments raw(server->port(), "");
  auto watch = raw.watch("watcher");
  wire::WatchEvent delivered;
  ASSERT_TRUE(watch->next(&delivered, std::chrono::seconds(10)));  // open
  using Kind = internal::Write::Kind;
  ASSERT_TRUE(storage
                  ->commit({}, internal::encodeCommitRecord(
                                   "c1", 1, {write("a/q", Kind::Set, {{"n", 1}}), write("a/r", Kind::Set, {{"n", 7}})}))
                  .ok());
  auto applied = storage->commit(
      {}, internal::encodeCommitRecord("c1", 2,
                                       {write("a/p", Kind::Set, {{"n", 4}}), write("a/q", Kind::Update, {{"n", 2}}),
                                        write("a/r", Kind::Delete), write("a/p", Kind::Set, {{"n", 5}})}));
  ASSERT_TRUE(applied.ok()) << applied.message;

  auto fieldsOf = [](const wire::Document& d) {
    Map fields;
    EXPECT_TRUE(internal::decodeFields(d.fields(), fields));
    return fields;
  };
  auto pathOf = [](const wire::DocumentResult& r) { return internal::decodePath(r.path()).canonical(); };
  wire::CommitResponse answer;
  ASSERT_TRUE(answer.ParseFromString(applied.response));
  EXPECT_EQ(answer.version(), 2);
  EXPECT_GT(answer.commit_time().seconds(), 0);
  ASSERT_EQ(answer.results_size(), 3);
  const auto& p = answer.results(0);
  EXPECT_EQ(pathOf(p), "a/p");
  EXPECT_TRUE(p.exists() && p.same_as_written() && !p.has_document()) << "the writer holds what it wrote";
  EXPECT_EQ(p.write_index(), 3) << "its last write";
  const auto& q = answer.results(1);
  EXPECT_EQ(pathOf(q), "a/q");
  EXPECT_TRUE(q.exists() && !q.same_as_written());
  EXPECT_EQ(q.write_index(), 1);
  ASSERT_TRUE(q.has_document()) << "an update's result is sent back";
  EXPECT_EQ(fieldsOf(q.document()).at("n"), Value(2));
  EXPECT_EQ(q.document().version(), 2);
  EXPECT_EQ(internal::decodePath(q.document().path()).canonical(), "a/q");
  const auto& r = answer.results(2);
  EXPECT_EQ(pathOf(r), "a/r");
  EXPECT_TRUE(!r.exists() && !r.has_document());
  EXPECT_EQ(r.write_index(), 2);

  PgConnection c(database);
  // The stored documents carry the commit's version, as the answer does.
  PgResult stored = c.exec("SELECT body, version FROM documents WHERE path = 'a/p'::bytea");
  ASSERT_EQ(stored.rows(), 1);
  wire::Document p2;
  ASSERT_TRUE(p2.ParseFromString(std::string(stored.bytes(0, 0))));
  EXPECT_EQ(p2.version(), 2);
  EXPECT_EQ(stored.integer(0, 1), 2);
  // Watchers get the change with its version, the event's and each document's.
  bool seen = false;
  while (!seen && watch->next(&delivered, std::chrono::seconds(10))) seen = delivered.changes_size() == 3;
  ASSERT_TRUE(seen);
  EXPECT_EQ(delivered.version(), 2);
  for (const auto& ch : delivered.changes()) {
    if (ch.exists()) {
      EXPECT_EQ(ch.document().version(), 2) << pathOf(ch);
    }
  }
  wire::WatchEvent event;
  ASSERT_TRUE(event.ParseFromString(
      std::string(c.exec("SELECT event FROM docdb_changes WHERE version = 2").bytes(0, 0))));
  EXPECT_EQ(event.origin_client(), "c1");
  ASSERT_EQ(event.changes_size(), 3);
  EXPECT_EQ(pathOf(event.changes(0)), "a/p");
  ASSERT_TRUE(event.changes(0).exists() && event.changes(0).has_document()) << "watchers get the body";
  EXPECT_EQ(fieldsOf(event.changes(0).document()).at("n"), Value(5));
  EXPECT_EQ(fieldsOf(event.changes(1).document()).at("n"), Value(2));
  EXPECT_FALSE(event.changes(2).exists());
  ASSERT_TRUE(event.changes(2).has_document()) << "a deletion carries the document as it was, for the rules";
  EXPECT_EQ(fieldsOf(event.changes(2).document()).at("n"), Value(7));
}

// A call's batches of one client are committed in one transaction, yet each
// gets its own version, answer and change, delivered one by one in order.
TEST_F(DocumentServerTest, ACallsBatchesShareATransactionEachWithItsOwnVersionAnswerAndChange) {
  auto server = replica();
  RawDocuments raw(server->port(), "");
  using Kind = internal::Write::Kind;
  ASSERT_TRUE(raw.commit("c0", 1, {write("a/z", Kind::Set, {{"n", 0}})}).ok());
  auto watch = raw.watch("watcher");
  wire::WatchEvent delivered;
  ASSERT_TRUE(watch->next(&delivered, std::chrono::seconds(10)));  // open
  auto pathOf = [](const wire::DocumentResult& r) { return internal::decodePath(r.path()).canonical(); };
  wire::CommitBatches call;
  for (int b = 1; b <= 4; ++b) {
    std::vector<internal::Write> writes{write(("a/d" + std::to_string(b)).c_str(), Kind::Set, {{"n", b}})};
    if (b == 2) writes.push_back(write("a/z", Kind::Delete));
    if (b == 3) writes.push_back(write("a/e", Kind::Set, {{"n", 30}}));
    call.add_batches(internal::encodeCommitRecord("c1", b, writes));
  }
  std::string response;
  ASSERT_TRUE(raw.raw("/platform.docdb.wire.DocumentService/Commit", call.SerializeAsString(), &response).ok());
  wire::CommitOutcomes outcomes;
  ASSERT_TRUE(outcomes.ParseFromString(response));
  ASSERT_EQ(outcomes.outcomes_size(), 4);
  for (int b = 1; b <= 4; ++b) {
    const auto& o = outcomes.outcomes(b - 1);
    ASSERT_EQ(o.code(), 0) << o.message();
    wire::CommitResponse answer;
    ASSERT_TRUE(answer.ParseFromString(o.response()));
    EXPECT_EQ(answer.version(), b + 1);
    ASSERT_EQ(answer.results_size(), b == 2 || b == 3 ? 2 : 1) << b;
    EXPECT_EQ(pathOf(answer.results(0)), "a/d" + std::to_string(b));
    EXPECT_TRUE(answer.results(0).same_as_written());
  }
  PgConnection c(database);
  EXPECT_EQ(c.exec("SELECT count(DISTINCT xmin::text) FROM docdb_changes WHERE version > 1").integer(0, 0), 1)
      << "one transaction";
  EXPECT_EQ(c.exec("SELECT batch_id FROM docdb_clients WHERE client_id = $1", {PgParam::text("c1")}).integer(0, 0), 4);
  EXPECT_EQ(c.exec("SELECT count(*) FROM document_fields WHERE path = 'a/z'::bytea").integer(0, 0), 0);
  PgResult stored = c.exec("SELECT path, version, body FROM documents ORDER BY version, path");
  std::vector<std::pair<std::string, int64_t>> versions;
  for (int i = 0; i < stored.rows(); ++i) {
    versions.emplace_back(std::string(stored.bytes(i, 0)), stored.integer(i, 1));
    wire::Document d;
    ASSERT_TRUE(d.ParseFromString(std::string(stored.bytes(i, 2))));
    EXPECT_EQ(d.version(), stored.integer(i, 1)) << "the body carries its batch's version";
  }
  EXPECT_EQ(versions, (std::vector<std::pair<std::string, int64_t>>{
                          {"a/d1", 2}, {"a/d2", 3}, {"a/d3", 4}, {"a/e", 4}, {"a/d4", 5}}));
  for (int b = 1; b <= 4; ++b) {
    // The feed may bring the first commit's change after the stream opened.
    do {
      ASSERT_TRUE(watch->next(&delivered, std::chrono::seconds(10))) << b;
    } while (delivered.version() == 1);
    EXPECT_EQ(delivered.version(), b + 1);
    ASSERT_EQ(delivered.changes_size(), b == 2 || b == 3 ? 2 : 1) << b;
    EXPECT_EQ(pathOf(delivered.changes(0)), "a/d" + std::to_string(b));
    EXPECT_EQ(delivered.changes(0).document().version(), b + 1);
    if (b == 2) {
      EXPECT_TRUE(pathOf(delivered.changes(1)) == "a/z" && !delivered.changes(1).exists()) << "deleted";
    }
  }
}

// The rules of the shared call cases.
class CallCaseRules final : public AccessRules {
 public:
  std::string checkRead(const Caller&, const ResourcePath&, const Map&, const DocumentLookup&) const override {
    return {};
  }
  std::string checkWrite(const Caller&, const ResourcePath& path, const std::optional<Map>&, const std::optional<Map>&,
                         const DocumentLookup& lookup) const override {
    return platform::docdb::test::callCaseRefusal(path, lookup);
  }
  std::string checkFile(const Caller&, const std::string&, bool, const DocumentLookup&) const override { return {}; }
};

// A batch that cannot share the transaction of those before it in its call
// (of another client, sent before, not valid, refused, it writes or its
// rules read what they write, it goes over a byte limit) ends it and goes as
// it would alone; the call sent again is answered the same and applies
// nothing twice.
TEST_F(DocumentServerTest, ABatchThatCannotShareItsCallsTransactionGoesAsItWouldAlone) {
  for (const auto& k : platform::docdb::test::commitCallCases()) {
    const std::string db = PgCluster::shared()->createDatabase();
    auto config = replicaConfig(db);
    config.maxDocumentBytesPerAccount = platform::docdb::test::kCallCaseAccountBytes;
    TeamServer server(config, std::make_shared<CallCaseRules>());
    const auto ann = server.identity()->createAccount("ann@example.org", "correct horse 1");
    RawDocuments calls(server.port(), ann.idToken);
    wire::CommitBatches call;
    for (const auto& b : k.batches) call.add_batches(internal::encodeCommitRecord(b.clientId, b.id, b.writes));
    PgConnection c(db);
    for (int round = 0; round < 2; ++round) {
      const std::string when = round ? " (sent again)" : "";
      std::string response;
      ASSERT_TRUE(calls.raw("/platform.docdb.wire.DocumentService/Commit", call.SerializeAsString(), &response).ok());
      wire::CommitOutcomes outcomes;
      ASSERT_TRUE(outcomes.ParseFromString(response));
      ASSERT_EQ(outcomes.outcomes_size(), int(k.codes.size())) << k.name;
      for (size_t b = 0; b < k.codes.size(); ++b)
        EXPECT_EQ(outcomes.outcomes(int(b)).code(), k.codes[b]) << k.name << when << ": batch " << b << ": "
                                                                 << outcomes.outcomes(int(b)).message();
      if (k.overByteLimit) {
        EXPECT_EQ(outcomes.outcomes(1).message().rfind("the change to big/b cannot be stored: the documents made by the "
                                                       "account " + ann.account.uid + " would hold", 0),
                  0u)
            << outcomes.outcomes(1).message();
      }
      for (const auto& [path, version] : k.versions) {
        PgResult r = c.exec("SELECT version FROM documents WHERE path = $1", {PgParam::bytes(path)});
        EXPECT_EQ(r.rows() ? r.integer(0, 0) : 0, version) << k.name << when << ": " << path;
      }
      EXPECT_EQ(c.exec("SELECT count(DISTINCT xmin::text) FROM docdb_changes").integer(0, 0), k.transactions)
          << k.name << when;
      EXPECT_EQ(c.exec("SELECT count(*) FROM docdb_changes").integer(0, 0),
                c.exec("SELECT version FROM docdb_state").integer(0, 0))
          << k.name << when << ": a change for each version";
    }
  }
}

// Each document is its "reader"'s alone.
class ReaderRules : public AccessRules {
 public:
  std::string checkRead(const Caller& caller, const ResourcePath&, const Map& doc, const DocumentLookup&) const override {
    auto it = doc.find("reader");
    return it != doc.end() && it->second == Value(caller.uid) ? std::string() : "not its reader";
  }
  std::string checkWrite(const Caller&, const ResourcePath&, const std::optional<Map>&, const std::optional<Map>&,
                         const DocumentLookup&) const override {
    return {};
  }
  std::string checkFile(const Caller&, const std::string&, bool, const DocumentLookup&) const override { return {}; }
};

// Commits made faster than one at a time reach each watcher as they were
// made: each stream gets, in version order, every change its caller may
// read and no other, and never its own client's changes back.
TEST_F(DocumentServerTest, ChangesCommittedInARushReachEachWatcherInOrderAndOnlyWhatItMayRead) {
  auto rules = std::make_shared<ReaderRules>();
  TeamServer server(replicaConfig(database), rules);
  const auto ann = server.identity()->createAccount("ann@example.org", "correct horse 1");
  const auto bob = server.identity()->createAccount("bob@example.org", "correct horse 2");
  DocumentStorage storage(std::make_shared<PgPool>(database, 2), rules);
  RawDocuments annsCalls(server.port(), ann.idToken), bobsCalls(server.port(), bob.idToken);
  auto annsWatch = annsCalls.watch("anns-program");
  auto bobsWatch = bobsCalls.watch("bobs-program");
  wire::WatchEvent event;
  ASSERT_TRUE(annsWatch->next(&event, std::chrono::seconds(10)));  // open
  ASSERT_TRUE(bobsWatch->next(&event, std::chrono::seconds(10)));
  constexpr int kCommits = 120;
  std::set<std::string> annExpects, bobExpects;
  for (int i = 0; i <= kCommits; ++i) {
    const bool last = i == kCommits;  // for both, from another program: everything before has gone out
    const std::string reader = i % 3 == 0 ? ann.account.uid : i % 3 == 1 ? bob.account.uid : "nobody";
    const std::string origin = i % 2 == 0 && !last ? "anns-program" : "another-program";
    std::vector<internal::Write> writes;
    for (const std::string& who : last ? std::vector<std::string>{ann.account.uid, bob.account.uid}
                                       : std::vector<std::string>{reader}) {
      const std::string path = "d/" + std::to_string(i) + (last ? "-" + who : std::string());
      internal::Write w;
      w.path = ResourcePath::parse(path);
      w.fields = {{"reader", who}};
      writes.push_back(std::move(w));
      if (who == ann.account.uid && origin != "anns-program") annExpects.insert(path);
      if (who == bob.account.uid) bobExpects.insert(path);
    }
    ASSERT_TRUE(storage.commit({}, internal::encodeCommitRecord(origin, i + 1, writes)).ok()) << i;
  }
  auto collect = [&](RawDocuments::Watch& watch, const std::string& uid) {
    std::set<std::string> seen;
    int64_t version = 0;
    const std::string marker = "d/" + std::to_string(kCommits) + "-" + uid;
    while (!seen.count(marker) && watch.next(&event, std::chrono::seconds(10))) {
      EXPECT_GT(event.version(), version) << "in version order";
      version = event.version();
      for (const auto& ch : event.changes()) {
        const std::string path = internal::decodePath(ch.path()).canonical();
        EXPECT_TRUE(seen.insert(path).second) << path << " twice";
      }
    }
    return seen;
  };
  EXPECT_EQ(collect(*annsWatch, ann.account.uid), annExpects);
  EXPECT_EQ(collect(*bobsWatch, bob.account.uid), bobExpects);
}

TEST_F(DocumentServerTest, AMemberOfflineForAWhileCatchesUp) {
  auto two = replica();
  int port = freePort();
  // Alice's replica is down: she keeps working from her cache.
  auto alice = openMember(settingsFor({port}));
  auto bob = openMember(settingsFor({two->port()}));
  Recorder<QuerySnapshot> seenByAlice;
  auto reg = alice->collection("keys").addSnapshotListener(seenByAlice.callback());
  std::atomic<int> acknowledged{0};
  for (int i = 0; i < 5; ++i)
    alice->document("keys/a" + std::to_string(i)).setData({{"i", i}}, [&](const Status& s) {
      if (s.ok()) ++acknowledged;
    });
  ASSERT_TRUE(put(bob->document("keys/b"), {{"by", "bob"}}).ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(acknowledged, 0);
  EXPECT_EQ(alice->pendingWriteCount(), 5u);

  auto one = replica(port);
  seenByAlice.waitUntil(
      [](const QuerySnapshot& s) { return s.count() == 6 && !s.metadata.fromCache && !s.metadata.hasPendingWrites; },
      15000);
  EXPECT_TRUE(eventually([&] { return acknowledged == 5; }, 10000));
  EXPECT_EQ(getDocs(bob->collection("keys"), Source::Server).count(), 6u);
  reg.remove();
}

// Alice edits offline, stamped before Bob's listener starts; her edit reaches
// the server while Bob is still away. Bob, back, is told of it once: by the
// commit version the server gave it, not by the stamp Alice wrote.
TEST_F(DocumentServerTest, AnEditDeliveredWhileAMemberWasAwayArrivesByItsCommitNotItsStamp) {
  const int alicePort = freePort(), bobPort = freePort();
  auto one = replica(alicePort);
  auto two = replica(bobPort);
  auto alice = openMember(settingsFor({alicePort}));
  auto bob = openMember(settingsFor({bobPort}));
  ASSERT_TRUE(put(alice->document("projects/p/keys/k0"), {{"text", "Hello"}}).ok());
  EXPECT_EQ(getDocs(bob->collection("projects/p/keys"), Source::Server).count(), 1u);
  one.reset();
  two.reset();

  alice->document("projects/p/keys/k1").setData({{"text", "offline"}, {"modifiedDate", Timestamp{1, 0}}});
  std::mutex mu;
  std::vector<std::string> arrived;
  auto reg = bob->addArrivalListener(bob->collection("projects/p/keys"), [&](const std::vector<std::string>& ids) {
    std::lock_guard lock(mu);
    arrived.insert(arrived.end(), ids.begin(), ids.end());
  });
  auto seen = [&] {
    std::lock_guard lock(mu);
    return arrived;
  };
  // Alice's replica first: her edit is on the server before Bob's stream is back.
  one = replica(alicePort);
  ASSERT_TRUE(eventually([&] { return alice->pendingWriteCount() == 0; }, 15000));
  two = replica(bobPort);
  ASSERT_TRUE(eventually([&] { return seen() == std::vector<std::string>{"k1"}; }, 15000)) << seen().size();
  EXPECT_EQ(getDoc(bob->document("projects/p/keys/k1")).data().at("text"), Value("offline"));

  // Then through the stream, once each.
  ASSERT_TRUE(put(alice->document("projects/p/keys/k2"), {{"text", "online"}}).ok());
  ASSERT_TRUE(put(bob->document("projects/p/keys/mine"), {{"text", "own"}}).ok());
  EXPECT_TRUE(eventually([&] { return seen() == std::vector<std::string>{"k1", "k2"}; }, 10000)) << seen().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(seen(), (std::vector<std::string>{"k1", "k2"}));
  reg.remove();
}

// Each record provider's read of what changed, on two replicas: by the
// server's commits, whatever the writer's clock stamped.
TEST_F(DocumentServerTest, EachProvidersReadOfChangesGetsAnotherMembersChangeOnceWhateverTheirClock) {
  auto one = replica();
  auto two = replica();
  auto alice = openMember(settingsFor({one->port()}));
  auto bob = openMember(settingsFor({two->port()}));
  platform::docdb::test::expectChangesReachTheOtherMemberOnce(*alice, *bob);
}

TEST_F(DocumentServerTest, AReplicaKilledWhileMembersWriteLosesNoAcknowledgedWrite) {
  auto survivor = replica();
  int port = freePort();
  auto victim = std::make_unique<ChildReplica>(database, port);
  auto settings = settingsFor({port, survivor->port()});
  // The child replica applies the team's rules: members sign in.
  platform::identity::RemoteIdentityService ids(settingsFor({survivor->port()}));
  std::vector<std::shared_ptr<Database>> members;
  for (int i = 0; i < 3; ++i)
    members.push_back(openMember(settings, [t = ids.signInAnonymously().idToken] { return t; }));
  std::mutex mu;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int m = 0; m < 3; ++m)
    writers.emplace_back([&, m] {
      for (int i = 0; !stop; ++i) {
        std::string id = "m" + std::to_string(m) + "-" + std::to_string(i);
        members[size_t(m)]->document("writes/" + id).setData({{"i", i}}, [&, id](const Status& s) {
          if (!s.ok()) return;
          std::lock_guard lock(mu);
          acknowledged.push_back(id);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return acknowledged.size() > 50;
  }));
  victim->kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  for (auto& t : writers) t.join();
  for (auto& m : members) platform::docdb::test::waitForPendingWrites(*m);

  PgConnection c(database);
  std::lock_guard lock(mu);
  for (const auto& id : acknowledged)
    EXPECT_EQ(c.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes("writes/" + id)}).integer(0, 0), 1)
        << id;
  // Every write got through in the end, each once.
  int64_t written = 0;
  for (auto& m : members) written += int64_t(getDocs(m->collection("writes"), Source::Cache).count());
  EXPECT_EQ(c.exec("SELECT count(*) FROM documents").integer(0, 0), written);
}

}  // namespace
}  // namespace tavrine::server::test

namespace tavrine::server::test {
namespace {

// The tokens of a member's program: the one of the account its database
// sends as (as the program's supplier gives it), or none to be had for an
// account whose identity service is out of reach, which keeps calls waiting.
struct AccountTokens {
  platform::Mutex mu;
  std::map<std::string, std::optional<std::string>> byUid GUARDED_BY(mu);
  std::weak_ptr<Database> db GUARDED_BY(mu);
  platform::remote::IdTokenSupplier supplier() {
    return [this]() -> std::optional<std::string> {
      platform::MutexLock lock(mu);
      auto d = db.lock();
      auto it = byUid.find(d ? d->account() : std::string());
      return it == byUid.end() ? std::optional<std::string>(std::string()) : it->second;
    };
  }
  void set(const std::string& uid, std::optional<std::string> t) {
    platform::MutexLock lock(mu);
    byUid[uid] = std::move(t);
  }
};

// Two accounts take turns on one program's cache: each one's writes go out
// as its own, and what one left unsent waits for it, also across a restart.
TEST_F(DocumentServerTest, AccountsTakingTurnsOnOneCacheEachWriteAsThemselves) {
  auto server = replica();
  platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
  const auto alice = ids.signInAnonymously();
  const auto bob = ids.signInAnonymously();
  const auto folder = tavrine::test::makeTempDir("shared-program");
  AccountTokens tokens;
  tokens.set(alice.account.uid, alice.idToken);
  tokens.set(bob.account.uid, bob.idToken);
  auto open = [&] {
    auto db = RemoteBackend::open(folder, RemoteBackend::connect(settingsFor({server->port()}), tokens.supplier()));
    db->setWriteRejectionHandler([](const Status&) {});
    platform::MutexLock lock(tokens.mu);
    tokens.db = db;
    return db;
  };
  auto db = open();
  db->setAccount(alice.account.uid);
  ASSERT_TRUE(put(db->document("notes/a1"), {{"by", "alice"}}).ok());

  auto turn = db->setAccount(bob.account.uid);
  EXPECT_EQ(turn.keptForPrevious, 0u);
  ASSERT_TRUE(put(db->document("notes/b1"), {{"by", "bob"}}).ok()) << "the second account's writes land";

  // Alice's token cannot be had: her write stays pending when she leaves.
  tokens.set(alice.account.uid, std::nullopt);
  db->setAccount(alice.account.uid);
  db->document("notes/a2").setData({{"by", "alice"}}, nullptr);
  turn = db->setAccount(bob.account.uid);
  EXPECT_EQ(turn.keptForPrevious, 1u);
  EXPECT_EQ(turn.keptForOthers, 1u);
  EXPECT_EQ(db->heldWriteCount(), 1u);
  EXPECT_FALSE(getDoc(db->document("notes/a2"), Source::Cache).exists()) << "not part of Bob's view";
  ASSERT_TRUE(put(db->document("notes/b2"), {{"by", "bob"}}).ok()) << "Bob's writes pass Alice's held one";
  PgConnection c(database);
  auto stored = [&](const std::string& path) {
    return c.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes(path)}).integer(0, 0);
  };
  EXPECT_EQ(stored("notes/a2"), 0) << "never sent under Bob's identity";

  // The program ends; Alice signs in on it again later.
  db->close();
  db.reset();
  db = open();
  EXPECT_EQ(db->heldWriteCount(), 1u) << "held across the restart";
  tokens.set(alice.account.uid, alice.idToken);
  turn = db->setAccount(alice.account.uid);
  EXPECT_EQ(turn.resumed, 1u);
  platform::docdb::test::waitForPendingWrites(*db);
  EXPECT_EQ(stored("notes/a2"), 1);
  EXPECT_EQ(db->heldWriteCount(), 0u);
  EXPECT_TRUE(getDoc(db->document("notes/a2"), Source::Server).exists());
}

// A change held for one account is not sent over a field another account
// changed since: the account is shown both values and chooses (also after a
// restart). A field nobody else changed goes out as usual.
TEST_F(DocumentServerTest, AHeldChangeIsNotSentOverANewerValueAndItsAccountChooses) {
  auto server = replica();
  platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
  const auto alice = ids.signInAnonymously();
  const auto bob = ids.signInAnonymously();
  const auto folder = tavrine::test::makeTempDir("held-under-newer");
  AccountTokens tokens;
  tokens.set(alice.account.uid, alice.idToken);
  tokens.set(bob.account.uid, bob.idToken);
  std::mutex seenMu;
  std::vector<HeldWriteConflict> seen;
  auto open = [&] {
    auto db = RemoteBackend::open(folder, RemoteBackend::connect(settingsFor({server->port()}), tokens.supplier()));
    db->setWriteRejectionHandler([](const Status&) {});
    db->setHeldWriteConflictHandler([&](const HeldWriteConflict& c) {
      std::lock_guard lock(seenMu);
      seen.push_back(c);
    });
    platform::MutexLock lock(tokens.mu);
    tokens.db = db;
    return db;
  };
  auto merge = [](const DocumentReference& ref, Map data) {
    return waitFor([&](Completion c) { ref.setData(std::move(data), true, std::move(c)); });
  };
  auto onServer = [&](Database& db, const char* field) {
    auto data = getDoc(db.document("notes/n1"), Source::Server).data();
    return data.count(field) ? data.at(field) : Value();
  };
  auto db = open();
  db->setAccount(alice.account.uid);
  ASSERT_TRUE(put(db->document("notes/n1"), {{"text", "first"}, {"note", "kept"}}).ok());

  // Alice's change waits (her token cannot be had); Bob signs in and changes the same field.
  tokens.set(alice.account.uid, std::nullopt);
  db->document("notes/n1").setData({{"text", "Alice's"}}, true, nullptr);
  EXPECT_EQ(db->setAccount(bob.account.uid).keptForPrevious, 1u);
  ASSERT_TRUE(merge(db->document("notes/n1"), {{"text", "Bob's"}}).ok());
  db->close();
  db.reset();
  db = open();

  tokens.set(alice.account.uid, alice.idToken);
  auto turn = db->setAccount(alice.account.uid);
  EXPECT_EQ(turn.resumed, 0u);
  platform::docdb::test::waitForPendingWrites(*db);
  EXPECT_EQ(onServer(*db, "text"), Value("Bob's")) << "the newer value is not replaced unasked";
  EXPECT_EQ(db->heldWriteCount(), 0u);
  std::vector<HeldWriteConflict> shown;
  {
    std::lock_guard lock(seenMu);
    shown = seen;
  }
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].fields.size(), 1u);
  EXPECT_EQ(shown[0].fields[0].document, "notes/n1");
  EXPECT_EQ(shown[0].fields[0].field, "text");
  EXPECT_EQ(shown[0].fields[0].mine, std::optional<Value>(Value("Alice's")));
  EXPECT_EQ(shown[0].fields[0].theirs, std::optional<Value>(Value("Bob's")));
  // Another account neither sees nor answers it; Alice's next sign-in asks again.
  db->setAccount(bob.account.uid);
  EXPECT_TRUE(db->heldWriteConflicts().empty());
  EXPECT_FALSE(db->resolveHeldWriteConflict(shown[0].id, false));
  db->setAccount(alice.account.uid);
  {
    std::lock_guard lock(seenMu);
    ASSERT_EQ(seen.size(), 2u) << "asked again at the sign-in";
    EXPECT_EQ(seen.back().id, shown[0].id);
  }
  EXPECT_EQ(onServer(*db, "text"), Value("Bob's"));
  // Alice keeps hers.
  EXPECT_TRUE(db->resolveHeldWriteConflict(shown[0].id, true));
  EXPECT_FALSE(db->resolveHeldWriteConflict(shown[0].id, true)) << "resolved once";
  platform::docdb::test::waitForPendingWrites(*db);
  EXPECT_EQ(onServer(*db, "text"), Value("Alice's"));

  // A held change of a field Bob left alone goes out without a question.
  tokens.set(alice.account.uid, std::nullopt);
  db->document("notes/n1").setData({{"note", "Alice's note"}}, true, nullptr);
  db->setAccount(bob.account.uid);
  ASSERT_TRUE(merge(db->document("notes/n1"), {{"text", "Bob again"}}).ok());
  tokens.set(alice.account.uid, alice.idToken);
  EXPECT_EQ(db->setAccount(alice.account.uid).resumed, 1u);
  platform::docdb::test::waitForPendingWrites(*db);
  EXPECT_EQ(onServer(*db, "note"), Value("Alice's note"));
  EXPECT_EQ(onServer(*db, "text"), Value("Bob again"));
  std::lock_guard lock(seenMu);
  EXPECT_EQ(seen.size(), 2u) << "asked once more at the sign-in, then no more";
}

// Killed (kill -9) at each step of storing the team server's answer to a
// batch refused in part, the program keeps the batch or both its parts: the
// question and the writes that met no newer value.
TEST_F(DocumentServerTest, ABatchRefusedInPartKilledAtEachStepKeepsItselfOrBothItsParts) {
  auto server = replica();
  const auto settings = settingsFor({server->port()});
  platform::identity::RemoteIdentityService ids(settings);
  const auto alice = ids.signInAnonymously();
  const auto bob = ids.signInAnonymously();
  auto member = [&](const std::filesystem::path& folder, const std::string& token) {
    auto db = RemoteBackend::open(folder, RemoteBackend::connect(settings, [token] { return std::optional<std::string>(token); }));
    db->setWriteRejectionHandler([](const Status&) {});
    return db;
  };
  for (const char* step : platform::docdb::test::refused::kSteps) {
    SCOPED_TRACE(step);
    const auto root = tavrine::test::makeTempDir("refused-killed");
    tavrine::test::writeFile(root / "ca.pem", settings.caCertificatePem);
    tavrine::test::writeFile(root / "tokens", alice.idToken + "\n" + bob.idToken + "\n");
    {
      platform::docdb::test::ChildProcess helper(DOCDB_KILL_HELPER, {"refused-remote", root.string(), settings.address, step});
      ASSERT_EQ(helper.readUntil("reached "), "reached " + std::string(step) + "\n");
      helper.kill();
    }
    auto reader = member(root / "reader", alice.idToken);
    auto again = member(root / "bob", bob.idToken);
    platform::docdb::test::expectBothPartsOfTheRefusedBatch(*reader, *again);
  }
}

}  // namespace
}  // namespace tavrine::server::test
