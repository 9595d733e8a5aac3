// How each kind of write changes a document, locally and at the backend.
#include <gtest/gtest.h>

#include <future>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/FieldsEncoder.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;
using namespace platform::docdb::test;
using internal::Write;

namespace {

// Set or merge on a fixed path. applyWrite is handed the document's fields directly, so the path
// picks nothing there; it only has to parse.
Write setW(Map m, bool merge = false) {
  Write w;
  w.kind = merge ? Write::Kind::Merge : Write::Kind::Set;
  w.path = ResourcePath::parse("c/d");
  w.fields = std::move(m);
  return w;
}

// "a.a.a...", `names` names.
std::string dotted(size_t names) {
  // The first name is there from the start, so the loop adds `names` - 1 more: 3 gives "a.a.a",
  // and 0 gives the same "a" as 1. The length is 2 * names - 1 characters.
  std::string out = "a";
  for (size_t i = 1; i < names; ++i) out += ".a";
  return out;
}

// Maps nested `depth` deep around an integer.
Value nested(int depth) {
  // Built from the inside out: each turn wraps the value so far as field "a" of a new map. Depth 0
  // is the bare integer, depth 2 is {a: {a: 1}}. Used as a field's value, it sits under the
  // document's own top-level map, which `depth` does not count.
  Value v(1);
  for (int i = 0; i < depth; ++i) v = Value(Map{{"a", std::move(v)}});
  return v;
}

// Takes ready-made FieldPaths instead of a Map, so that a row decides itself how a dotted name is
// split and in which order the updates come.
Write updateW(std::vector<std::pair<FieldPath, Value>> u) {
  Write w;
  w.kind = Write::Kind::Update;
  w.path = ResourcePath::parse("c/d");
  w.updates = std::move(u);
  return w;
}

// applyWrite is tested alone, with no client or backend: document in, write applied, document out.
// Its last argument is the time that server timestamps become.
TEST(WriteTest, ApplyingWrites) {
  const Timestamp now(42, 7);
  // Holds one of each shape the rows treat differently: a scalar, a map two levels deep and an
  // array. "keep" is the text that most rows must leave alone, and that the non-array union
  // replaces.
  const Map base = {{"a", 1}, {"m", Map{{"x", 1}, {"y", Map{{"z", 1}}}}}, {"arr", Array{1, 2}}, {"keep", "k"}};
  struct Row {
    const char* name;
    Write write;
    std::optional<Map> expected;
  };
  // Each row starts again from `base`, so the rows do not depend on their order. In the array
  // rows, a union of 2, 3, 3 into [1, 2] finds the 2 present and adds 3 once, giving [1, 2, 3].
  // Removing 1.0 and 2 gives [1], because the double 1.0 does not equal the integer 1. Deleting
  // "gone.x" must not create an empty map "gone" on the way.
  std::vector<Row> rows = {
      {"set replaces", setW({{"b", 2}}), Map{{"b", 2}}},
      {"merge is deep for maps", setW({{"m", Map{{"y", Map{{"w", 2}}}}}}, true),
       Map{{"a", 1}, {"m", Map{{"x", 1}, {"y", Map{{"z", 1}, {"w", 2}}}}}, {"arr", Array{1, 2}}, {"keep", "k"}}},
      {"merge replaces arrays whole", setW({{"arr", Array{3}}}, true),
       Map{{"a", 1}, {"m", base.at("m")}, {"arr", Array{3}}, {"keep", "k"}}},
      {"merge replaces a map by a scalar", setW({{"m", 5}}, true),
       Map{{"a", 1}, {"m", 5}, {"arr", Array{1, 2}}, {"keep", "k"}}},
      {"merge deletes fields, nested too",
       setW({{"a", FieldValue::deleteField()}, {"m", Map{{"x", FieldValue::deleteField()}}}}, true),
       Map{{"m", Map{{"y", Map{{"z", 1}}}}}, {"arr", Array{1, 2}}, {"keep", "k"}}},
      {"update by field path", updateW({{FieldPath("m.y.z"), 9}, {FieldPath("new.deep"), true}}),
       Map{{"a", 1}, {"m", Map{{"x", 1}, {"y", Map{{"z", 9}}}}}, {"arr", Array{1, 2}}, {"keep", "k"}, {"new", Map{{"deep", true}}}}},
      {"update replaces a map value whole", updateW({{FieldPath("m"), Map{{"q", 1}}}}),
       Map{{"a", 1}, {"m", Map{{"q", 1}}}, {"arr", Array{1, 2}}, {"keep", "k"}}},
      {"update deletes", updateW({{FieldPath("m.y"), FieldValue::deleteField()}, {FieldPath("gone.x"), FieldValue::deleteField()}}),
       Map{{"a", 1}, {"m", Map{{"x", 1}}}, {"arr", Array{1, 2}}, {"keep", "k"}}},
      {"server timestamp, nested", setW({{"m", Map{{"at", FieldValue::serverTimestamp()}}}}),
       Map{{"m", Map{{"at", now}}}}},
      {"array union keeps order, adds missing", updateW({{FieldPath("arr"), FieldValue::arrayUnion({2, 3, 3})}}),
       Map{{"a", 1}, {"m", base.at("m")}, {"arr", Array{1, 2, 3}}, {"keep", "k"}}},
      {"array union on a non-array", updateW({{FieldPath("keep"), FieldValue::arrayUnion({1})}}),
       Map{{"a", 1}, {"m", base.at("m")}, {"arr", Array{1, 2}}, {"keep", Array{1}}}},
      {"array remove is strict about types", updateW({{FieldPath("arr"), FieldValue::arrayRemove({1.0, 2})}}),
       Map{{"a", 1}, {"m", base.at("m")}, {"arr", Array{1}}, {"keep", "k"}}},
  };
  for (auto& r : rows) EXPECT_EQ(internal::applyWrite(base, r.write, now), r.expected) << r.name;

  // With no document to start from, an update yields no document, whereas a merge creates one from
  // its own fields.
  EXPECT_EQ(internal::applyWrite(std::nullopt, updateW({{FieldPath("a"), 1}}), now), std::nullopt);
  EXPECT_EQ(internal::applyWrite(std::nullopt, setW({{"a", 1}}, true), now), (Map{{"a", 1}}));
  // Local view of a pending server timestamp.
  EXPECT_EQ(internal::applyWrite(std::nullopt, setW({{"t", FieldValue::serverTimestamp()}}), std::nullopt),
            (Map{{"t", Value()}}));
}

TEST(WriteTest, InvalidWritesAreRefusedAtTheCall) {
  Env env;
  auto db = env.client();
  auto ref = db->document("c/d");
  // Each entry must throw from the call itself; no completion is passed that could report the
  // error later. The batch entry is never committed, so its throw can only come from adding the
  // write.
  std::vector<std::pair<const char*, std::function<void()>>> rows = {
      {"deleteField in a set", [&] { ref.setData({{"a", FieldValue::deleteField()}}); }},
      {"sentinel inside an array", [&] { ref.setData({{"a", Array{FieldValue::serverTimestamp()}}}); }},
      {"empty field name", [&] { ref.setData({{"", 1}}); }},
      {"empty nested field name", [&] { ref.setData({{"m", Map{{"", 1}}}}); }},
      {"empty segment in an update path", [&] { ref.updateData({{"a..b", 1}}); }},
      {"batch with a bad write", [&] { db->batch().setData(ref, {{"a", FieldValue::deleteField()}}); }},
      // Stored texts are UTF-8; other bytes go in a bytes value.
      {"text not UTF-8", [&] { ref.setData({{"m", Map{{"a", "caf\xe9"}}}}); }},
      {"field name not UTF-8", [&] { ref.setData({{"\xe9", 1}}); }},
      {"array union element not UTF-8", [&] { ref.updateData({{"a", FieldValue::arrayUnion({"\xff"})}}); }},
      {"document id not UTF-8", [&] { db->collection("c").document("caf\xe9"); }},
  };
  for (auto& [name, run] : rows) {
    try {
      run();
      ADD_FAILURE() << "accepted: " << name;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << name;
    }
  }
  // A refused write must leave nothing behind in the queue, or it would be sent to the backend
  // later.
  EXPECT_EQ(db->pendingWriteCount(), 0u);
}

// A batch checks its writes while encoding them: it must refuse exactly what
// a single write refuses, with the same message.
TEST(WriteTest, BatchesRefuseWhatSingleWritesRefuse) {
  Env env;
  auto db = env.client();
  auto ref = db->document("c/d");
  enum Kind { Set, Merge, Update };
  struct Row {
    const char* name;
    Kind kind;
    Map data;
    bool valid;
  };
  // Depth is counted in maps below the document's top one. Were the limit 3, "a.a.a.a" would make
  // three maps around the last name and pass, and a fifth name would make a fourth map and fail.
  // The last row adds up both sources: the path "a.b" makes one map and its value brings
  // kMaxNesting more. An array union takes a level of its own, so it fails at a path where a plain
  // integer passes.
  std::vector<Row> rows = {
      {"plain set", Set, {{"a", 1}, {"m", Map{{"t", "caf\xc3\xa9"}}}}, true},
      {"server timestamp nested in a set", Set, {{"m", Map{{"at", FieldValue::serverTimestamp()}}}}, true},
      {"deleteField in a merge, nested too", Merge, {{"a", FieldValue::deleteField()}, {"m", Map{{"b", FieldValue::deleteField()}}}}, true},
      {"deleteField in an update", Update, {{"a", FieldValue::deleteField()}}, true},
      {"deleteField in a set", Set, {{"a", FieldValue::deleteField()}}, false},
      {"deleteField nested in a set", Set, {{"m", Map{{"b", FieldValue::deleteField()}}}}, false},
      {"sentinel inside an array", Merge, {{"a", Array{Map{{"b", FieldValue::serverTimestamp()}}}}}, false},
      {"empty field name", Set, {{"", 1}}, false},
      {"empty nested field name", Merge, {{"m", Map{{"", 1}}}}, false},
      {"text not UTF-8 in an array", Set, {{"a", Array{"ok", "caf\xe9"}}}, false},
      {"field name not UTF-8", Set, {{"m", Map{{"\xe9", 1}}}}, false},
      {"array union element not UTF-8", Update, {{"a", FieldValue::arrayUnion({"\xff"})}}, false},
      {"array union inside an array", Update, {{"a", Array{FieldValue::arrayUnion({1})}}}, false},
      // Nested as deep as a reader reads, and one map deeper.
      {"the deepest path", Update, {{dotted(internal::kMaxNesting + 1), 1}}, true},
      {"a path one map too deep", Update, {{dotted(internal::kMaxNesting + 2), 1}}, false},
      {"an array union at the deepest path", Update, {{dotted(internal::kMaxNesting + 1), FieldValue::arrayUnion({1})}}, false},
      {"the deepest map", Set, {{"a", nested(internal::kMaxNesting)}}, true},
      {"a map one too deep", Merge, {{"a", nested(internal::kMaxNesting + 1)}}, false},
      {"a map too deep under a short path", Update, {{"a.b", nested(internal::kMaxNesting)}}, false},
  };
  // Turns an outcome into a text that can be compared: empty when accepted, else the message.
  // Comparing two such texts checks both the verdict and the wording.
  auto attempt = [](const std::function<void()>& run) -> std::string {
    try {
      run();
      return "";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
      return e.what();
    }
  };
  for (auto& row : rows) {
    std::string single = attempt([&] {
      if (row.kind == Update)
        ref.updateData(row.data);
      else
        ref.setData(row.data, row.kind == Merge);
    });
    // A fresh batch for each row, never committed: a write refused in one row cannot affect the
    // next, and only adding is tested.
    std::string batched = attempt([&] {
      auto batch = db->batch();
      if (row.kind == Update)
        batch.updateData(ref, row.data);
      else
        batch.setData(ref, row.data, row.kind == Merge);
    });
    // The single write is held against the table and the batch against the single write, so a
    // failure shows which of the two strayed.
    EXPECT_EQ(single.empty(), row.valid) << row.name << ": " << single;
    EXPECT_EQ(batched, single) << row.name;
  }
}

// A write queued by a version that let it by: the local view leaves the
// document as it is rather than build (or recurse into) what no reader reads.
TEST(WriteTest, AnUpdateNestedTooDeepChangesNothingInTheLocalView) {
  const Map base{{"t", "Hello"}};
  // The first length is the shortest one refused, one map beyond the limit. The second is far
  // beyond it, where code recursing once per name could run out of stack.
  for (size_t names : {size_t(internal::kMaxNesting) + 2, size_t(40'000)}) {
    auto after = internal::applyWrite(base, updateW({{FieldPath(dotted(names)), Value("x")}}), std::nullopt);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, base) << names;
    try {
      internal::validateWrite(updateW({{FieldPath(dotted(names)), Value("x")}}));
      ADD_FAILURE() << names;
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
      // The message has to state the limit but not repeat the path: with 40,000 names the path
      // alone is 79,999 characters.
      EXPECT_NE(std::string(e.what()).find("100"), std::string::npos) << e.what();
      EXPECT_LT(std::string(e.what()).size(), 300u);
    }
  }
  // The other side of the boundary: one name fewer is applied, and the result must survive
  // encoding and decoding, which shows that the limit on writes agrees with what the reader takes.
  auto deepest = internal::applyWrite(base, updateW({{FieldPath(dotted(internal::kMaxNesting + 1)), Value("x")}}), std::nullopt);
  ASSERT_TRUE(deepest);
  Map read;
  EXPECT_TRUE(internal::decodeFields(internal::encodeFields(*deepest), read));
  EXPECT_EQ(read, *deepest);
}

TEST(WriteTest, TimestampsAndAllTypesRoundTripExactly) {
  Env env;
  auto db = env.client();
  auto ref = db->document("c/d");
  // Values that a careless conversion would change. The integer is -(2^53 + 1), which a double
  // cannot hold and would round to -2^53. The bytes value is given its length, since it starts
  // with a NUL that would end a C string. The time has negative seconds with nanoseconds that
  // still count upwards.
  Map all = {{"null", Value()},
             {"bool", false},
             {"int", int64_t(-9007199254740993)},
             {"double", 0.1},
             {"text", "Yes/No \xe2\x9c\x93"},
             {"bytes", Value::bytes(std::string("\0\xff", 2))},
             {"time", Timestamp(-62135596800, 999'999'999)},
             {"geo", GeoPoint(47.5, -122.25)},
             {"ref", db->document("projects/p1").toValue()},
             {"array", Array{1, "two", Array{}, Map{}}},
             {"map", Map{{"inner", Map{{"x", Timestamp(1, 1)}}}}}};
  ASSERT_TRUE(waitFor([&](Completion c) { ref.setData(all, c); }).ok());
  EXPECT_EQ(getDoc(ref, Source::Server).data(), all);
  // A second client reads the document too, so the result cannot come from anything the writing
  // client kept in memory.
  auto other = env.client("other");
  EXPECT_EQ(getDoc(other->document("c/d"), Source::Server).data(), all);
}

// What a caller of the encoder does: each map's entries last name first.
void encodeInto(FieldsEncoder& e, const Map& m) {
  // The encoder refuses names in ascending order, hence the reverse walk. A nested map is named
  // only when it ends, after its entries: {a: 1, m: {x: 1, y: 2}} becomes beginMap, y, x,
  // endMap("m"), a.
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    const Value& v = it->second;
    if (auto text = v.ifString()) e.text(it->first, *text);
    else if (auto b = v.ifBoolean()) e.boolean(it->first, *b);
    else if (auto i = v.ifInteger()) e.integer(it->first, *i);
    else if (auto t = v.ifTimestamp()) e.timestamp(it->first, *t);
    else if (auto inner = v.ifMap()) {
      e.beginMap();
      encodeInto(e, *inner);
      e.endMap(it->first);
    } else {
      // Nulls, doubles, bytes and arrays, among others, have no branch here. Failing the test
      // keeps such a field from being dropped unnoticed when someone adds it to a map.
      ADD_FAILURE() << "no encoder call for " << it->first;
    }
  }
}

TEST(WriteTest, EncodedFieldsAreTheBytesOfTheSameMap) {
  // The last map tests the order of names: "Z" comes before "a", and "a" before the longer "ab",
  // with the same kind of case again inside a nested map.
  const std::vector<Map> maps = {
      {},
      {{"a", 1}},
      {{"bool", false}, {"int", int64_t(-9007199254740993)}, {"text", "Yes/No \xe2\x9c\x93"}, {"empty", ""},
       {"zero time", Timestamp(0, 0)}, {"time", Timestamp(-62135596800, 999'999'999)}, {"nanos only", Timestamp(0, 5)}},
      {{"m", Map{}}, {"n", Map{{"x", Map{{"y", Map{{"z", true}}}}}, {"w", 2}}}, {"\xc3\xa9t\xc3\xa9", "summer"}},
      {{"Z", 1}, {"a", 2}, {"ab", 3}, {"b", Map{{"B", 1}, {"a", Map{}}}}},
  };
  // One encoder serves all the maps, so finish() must also leave it empty for the next.
  FieldsEncoder e;
  for (const auto& m : maps) {
    encodeInto(e, m);
    EncodedFields encoded = e.finish();
    // Equal bytes, not just equal meaning: an entry order or a default value written differently
    // would fail here even if it decoded to the same map.
    EXPECT_EQ(encoded.bytes(), internal::encodeFields(m));
    Map back;
    ASSERT_TRUE(internal::decodeFields(encoded.bytes(), back));
    EXPECT_EQ(back, m);
  }

  // Refused at the call, and the encoder is empty afterwards.
  std::vector<std::pair<const char*, std::function<void()>>> refused = {
      {"names in ascending order", [&] { e.text("a", "1"), e.text("b", "2"); }},
      {"the same name twice", [&] { e.integer("a", 1), e.integer("a", 2); }},
      {"a map named as the entry before it", [&] { e.integer("m", 1), e.beginMap(), e.endMap("m"); }},
      {"empty name", [&] { e.boolean("", true); }},
      {"name not UTF-8", [&] { e.text("\xe9", "x"); }},
      {"text not UTF-8", [&] { e.beginMap(), e.text("t", "caf\xe9"); }},
      {"a map ended that was not begun", [&] { e.endMap("m"); }},
      {"a map left open", [&] { e.beginMap(), e.text("t", "x"), e.finish(); }},
  };
  for (auto& [name, run] : refused) {
    EXPECT_THROW(run(), DocdbError) << name;
    // Several of the refused calls come after accepted entries or inside an open map. A nested map
    // encoded next would show any of that left over, as extra bytes or as another throw.
    encodeInto(e, maps[3]);
    EXPECT_EQ(e.finish().bytes(), internal::encodeFields(maps[3])) << "after " << name;
  }
}

// Encoded fields are written, shown while pending and merged as their map.
TEST(WriteTest, EncodedFieldsWriteAsTheirMap) {
  Env env;
  auto db = env.client();
  auto merged = db->document("c/merged");
  // Waiting makes this document exist at the backend before the batch, so the later merge has an
  // "x" to keep.
  ASSERT_TRUE(waitFor([&](Completion c) { merged.setData({{"keep", 1}, {"m", Map{{"x", 1}}}}, c); }).ok());
  const Map set = {{"a", "text"}, {"m", Map{{"t", Timestamp(5, 6)}}}};
  const Map merge = {{"m", Map{{"y", 2}}}};
  const Map mergedMap = {{"keep", 1}, {"m", Map{{"x", 1}, {"y", 2}}}};
  Recorder<QuerySnapshot> listened;
  auto registration = db->collection("c").addSnapshotListener(listened.callback());
  // The listener's first view, with the one document, is awaited so that the batch's effect
  // arrives as a later snapshot.
  listened.waitUntil([](const QuerySnapshot& s) { return s.count() == 1; });

  // Holding back acknowledgements keeps the batch pending for as long as the checks below need it;
  // otherwise they would race with the backend's answer.
  env.backend->setDelayAcknowledgements(true);
  FieldsEncoder e;
  auto batch = db->batch();
  encodeInto(e, set);
  // The overload for encoded fields takes only a temporary reference, which is why each call makes
  // its own and `merged` is not passed below.
  batch.setData(db->document("c/set"), e.finish());
  encodeInto(e, merge);
  batch.setData(db->document("c/merged"), e.finish(), true);
  encodeInto(e, merge);
  // A merge into a document that does not exist, which must create it with just the merged fields.
  batch.setData(db->document("c/fresh"), e.finish(), true);
  batch.commit();
  auto pending = getDoc(db->document("c/set"));
  EXPECT_TRUE(pending.metadata().hasPendingWrites);
  EXPECT_EQ(pending.data(), set);
  EXPECT_EQ(getDoc(merged).data(), mergedMap);
  // One document was there already and the batch adds two, "set" and "fresh", so three means that
  // the whole batch shows.
  auto seen = listened.waitUntil([](const QuerySnapshot& s) { return s.count() == 3; });
  // Keyed by id so that the comparison does not depend on the snapshot's order.
  std::map<std::string, Map> byId;
  for (const auto& d : seen.documents.all()) byId[d.documentID()] = d.data();
  EXPECT_EQ(byId, (std::map<std::string, Map>{{"fresh", merge}, {"merged", mergedMap}, {"set", set}}));

  // From here the batch can be acknowledged. The same contents are then checked at the backend
  // through another client, and once more locally, where the pending mark must be gone and the
  // data unchanged.
  env.backend->setDelayAcknowledgements(false);
  waitForPendingWrites(*db);
  auto other = env.client("other");
  EXPECT_EQ(getDoc(other->document("c/set"), Source::Server).data(), set);
  EXPECT_EQ(getDoc(other->document("c/merged"), Source::Server).data(), mergedMap);
  EXPECT_EQ(getDoc(other->document("c/fresh"), Source::Server).data(), merge);
  EXPECT_FALSE(getDoc(merged).metadata().hasPendingWrites);
  EXPECT_EQ(getDoc(merged).data(), mergedMap);
  // `listened` is destroyed before `db`, so the listener is removed first, lest a late snapshot
  // reach a recorder that is gone.
  registration.remove();
}

}  // namespace
