// The direct encoder, decoder and checker of document fields against the
// protobuf messages they stand in for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldCursor.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/WireFormat.h"

using namespace platform::docdb;
using namespace platform::docdb::internal;

namespace {

// The reference the direct encoder is held to: the same map is built as a message and serialised
// by protobuf itself.
std::string protobufBytes(const Map& m) {
  wire::MapValue message;
  encodeMap(m, &message);
  return message.SerializeAsString();
}

// The map a reader rebuilds entry by entry through a cursor, keeping the
// first entry of a name as decoding does; nested maps through their cursors.
Map mapThroughCursor(FieldCursor cursor) {
  // Besides building the map, this checks the cursor's other ways of reading against each other at
  // every entry, so a test that calls it checks more than the map it compares.
  Map out;
  // Counting sees the entries stepping does, repeated names included.
  std::size_t left = cursor.count();
  while (cursor.next()) {
    EXPECT_GT(left, 0u);
    // count() tells how many entries are still ahead, so each step must lower it by exactly one.
    EXPECT_EQ(cursor.count(), --left);
    std::string name(cursor.name());
    // A repeat is passed over only after it was counted, since the cursor steps on it like on
    // another entry.
    if (out.count(name)) continue;
    // A nested map is followed through its own cursor and not read by value(), so the typed checks
    // below see values that are not maps.
    if (auto inner = cursor.map()) {
      out.emplace(name, mapThroughCursor(*inner));
      continue;
    }
    const Value value = cursor.value();
    EXPECT_EQ(cursor.type(), value.type()) << name;
    // A typed read gives the value exactly when it is of that type.
    auto same = [](const auto& read, const auto* expected) { return expected ? read == *expected : !read; };
    // The optional read is held against a pointer that is null on another type: for a text entry,
    // text() must give that text while boolean(), integer() and timestamp() give nothing.
    EXPECT_TRUE(same(cursor.text(), value.ifString())) << name;
    EXPECT_TRUE(same(cursor.boolean(), value.ifBoolean())) << name;
    EXPECT_TRUE(same(cursor.integer(), value.ifInteger())) << name;
    EXPECT_TRUE(same(cursor.timestamp(), value.ifTimestamp())) << name;
    EXPECT_EQ(cursor.isEmptyArray(), value.ifArray() && value.ifArray()->empty()) << name;
    out.emplace(name, value);
  }
  // Stepping must end just when the count runs out; a cursor that stops early leaves a rest here.
  EXPECT_EQ(left, 0u);
  return out;
}

TEST(WireFormatTest, EncodesAsProtobufDoesAndDecodesBack) {
  const auto ref = Value::reference(ResourcePath::parse("projects/p1/keys/Yes%2FNo"));
  // The long texts push lengths past one byte: a varint holds 7 bits a byte, so 300 takes two
  // bytes and 20,000 three. Bytes with a NUL in them are given an explicit length, as a string
  // made from the literal alone would stop at the NUL.
  std::vector<std::pair<const char*, Map>> rows = {
      {"empty", {}},
      {"scalars", {{"n", Value()}, {"f", false}, {"t", true}, {"zero", 0}, {"neg", -1},
                   {"min", std::numeric_limits<int64_t>::min()}, {"d", 0.1}, {"negzero", -0.0}, {"inf", INFINITY}}},
      {"texts and bytes", {{"empty", ""}, {"long", std::string(300, 'x')}, {"utf8", "\xc3\xa9\xe2\x9c\x93"},
                           {"bytes", Value::bytes(std::string("\0\xff", 2))}, {"nobytes", Value::bytes("")}}},
      {"timestamps", {{"epoch", Timestamp(0, 0)}, {"ns", Timestamp(0, 1)}, {"s", Timestamp(1, 0)},
                      {"old", Timestamp(-62135596800, 999'999'999)}}},
      {"geo and reference", {{"origin", GeoPoint(0, 0)}, {"g", GeoPoint(-90, 180)}, {"ref", ref}}},
      {"nesting", {{"a", Array{}}, {"b", Array{1, "two", Array{Map{}}, Map{{"x", Array{3}}}}},
                   {"m", Map{{"inner", Map{{"deeper", Map{{"t", Timestamp(5, 6)}}}}}}},
                   {"big", Map{{"k", std::string(20'000, 'y')}}}}},
      {"sentinels", {{"st", FieldValue::serverTimestamp()}, {"del", FieldValue::deleteField()},
                     {"u", FieldValue::arrayUnion({1, "a"})}, {"r", FieldValue::arrayRemove({})},
                     {"nested", Map{{"st", FieldValue::serverTimestamp()}}},
                     // Read by the general walk, as the sentinels are not laid out.
                     {"none", Array{}}, {"one", Array{1}}}},
  };
  for (auto& [name, m] : rows) {
    std::string bytes = encodeFields(m);
    // Equality is byte for byte, stricter than decoding to the same map: the order of the fields
    // and the way defaults are written must match protobuf's too.
    EXPECT_EQ(bytes, protobufBytes(m)) << name;
    Map back;
    ASSERT_TRUE(decodeFields(bytes, back)) << name;
    EXPECT_EQ(back, m) << name;
    EXPECT_EQ(mapThroughCursor(fieldCursorOf(bytes)), m) << name;
    bool plain = true;
    EXPECT_TRUE(checkEncodedMap(bytes, &plain)) << name;
    // The row's name picks the expected answer, so renaming the row of sentinels changes what is
    // tested. plain starts true, hence the check must clear it itself for that row.
    EXPECT_EQ(plain, std::string(name) != "sentinels") << name;
  }
  // NaN has a test of its own that looks at the decoded double, because two maps holding NaN are
  // equal only through Value's special case.
  Map nan{{"nan", std::nan("")}};
  Map back;
  ASSERT_TRUE(decodeFields(encodeFields(nan), back));
  EXPECT_TRUE(std::isnan(back.at("nan").doubleValue()));
}

TEST(WireFormatTest, MalformedOrInvalidBytesAreRefused) {
  // An empty value string leaves the entry's value field unset, which is not the same bytes as a
  // value that is present and empty; the rows below hold one of each.
  auto entry = [](const std::string& key, const std::string& value) {
    wire::MapValue m;
    auto* e = m.add_entries();
    e->set_key(key);
    if (!value.empty()) e->mutable_value()->ParseFromString(value);
    return m.SerializePartialAsString();
  };
  auto value = [](auto fill) {
    wire::Value v;
    fill(v);
    return v.SerializePartialAsString();
  };
  std::string good = encodeFields({{"a", "text"}, {"m", Map{{"b", 1}}}});
  // The rows written by hand are tags and lengths: 0x0a is field 1 with a length, so 0x0a 0x7f
  // promises 127 bytes that are not there; 0x0b is field 1 opening a group. In the value without a
  // kind, an entry of 5 bytes holds the name "a" and, under 0x12, a value of length 0. Its literal
  // is split after \x01 because the letter a would otherwise be read as part of the hex escape.
  std::vector<std::pair<const char*, std::string>> rows = {
      {"truncated", good.substr(0, good.size() - 1)},
      {"length past the end", std::string("\x0a\x7f", 2)},
      {"field number zero", std::string("\x00\x01", 2)},
      {"group wire type", std::string("\x0b", 1)},
      {"entry without a value", entry("a", "")},
      {"value without a kind", std::string("\x0a\x05\x0a\x01" "a\x12\x00", 7)},
      {"text not UTF-8", entry("a", value([](wire::Value& v) { v.set_string_value("\xff"); }))},
      {"name not UTF-8", entry("\xc3", value([](wire::Value& v) { v.set_integer_value(1); }))},
      {"reference to a collection",
       entry("r", value([](wire::Value& v) { v.mutable_reference_value()->add_segments("c"); }))},
      {"nanoseconds out of range",
       entry("t", value([](wire::Value& v) { v.mutable_timestamp_value()->set_nanos(1'000'000'000); }))},
      {"geo point out of range",
       entry("g", value([](wire::Value& v) { v.mutable_geo_point_value()->set_latitude(91); }))},
  };
  for (auto& [name, bytes] : rows) {
    bool plain;
    EXPECT_FALSE(checkEncodedMap(bytes, &plain)) << name;
  }
  // Decoding trusts texts (they were checked on their way in) but not structure.
  for (auto& [name, bytes] : rows) {
    std::string n = name;
    if (n == "text not UTF-8" || n == "name not UTF-8") continue;
    Map out;
    EXPECT_FALSE(decodeFields(bytes, out)) << name;
    EXPECT_THROW(fieldCursorOf(bytes), DocdbError) << name;
  }
  // Nesting is limited, as protobuf limits it.
  Map deep{{"leaf", 1}};
  // Each turn wraps the map once more, which ends well past protobuf's default limit of 100 nested
  // messages. The encoder still writes it; the readers have to refuse it.
  for (int i = 0; i < 150; ++i) deep = Map{{"m", std::move(deep)}};
  std::string deepBytes = encodeFields(deep);
  bool deepPlain;
  EXPECT_FALSE(checkEncodedMap(deepBytes, &deepPlain));
  Map deepOut;
  EXPECT_FALSE(decodeFields(deepBytes, deepOut));
  EXPECT_THROW(fieldCursorOf(deepBytes), DocdbError);
  // Unknown fields are skipped, as protobuf does.
  bool plain;
  // 0x10 0x01 is field 2 as a varint with value 1, appended after a map whose entries are field 1.
  EXPECT_TRUE(checkEncodedMap(good + std::string("\x10\x01", 2), &plain));
}

// Bytes laid out otherwise than the encoder writes them read through a cursor
// as they decode: a repeated name keeps its first entry, a value with two
// kinds its last, unknown fields are skipped.
TEST(WireFormatTest, CursorReadsOddLayoutsAsDecodingDoes) {
  // The tag and length are written by hand so that entries can be joined in any order and
  // repeated. The length gets a single byte, so an entry must stay below 128 bytes: from there on
  // the high bit would announce another length byte.
  auto entry = [](const std::string& key, wire::Value v) {
    wire::MapEntry e;
    e.set_key(key);
    *e.mutable_value() = std::move(v);
    return "\x0a" + std::string(1, char(e.ByteSizeLong())) + e.SerializeAsString();
  };
  wire::Value one, two, text;
  one.set_integer_value(1);
  two.set_integer_value(2);
  text.set_string_value("last");
  // Joining two serialised messages is how protobuf merges them, and of two kinds in a oneof the
  // later stays. The parse below confirms that protobuf accepts these bytes.
  const std::string twoKinds = one.SerializeAsString() + text.SerializeAsString();
  wire::Value both;
  ASSERT_TRUE(both.ParseFromString(twoKinds));
  // The last entry is laid out by hand. Its length is 5 more than the value's: three bytes for the
  // name (tag, length, "c") and two for the tag and length of the value. The unknown field stands
  // between entries, so a reader that stops at it would lose "c".
  const std::string bytes = entry("b", one) + entry("a", two) + entry("b", text) + std::string("\x10\x01", 2) +
                            "\x0a" + std::string(1, char(5 + twoKinds.size())) + "\x0a\x01" "c\x12" +
                            std::string(1, char(twoKinds.size())) + twoKinds;
  Map decoded;
  ASSERT_TRUE(decodeFields(bytes, decoded));
  // "b" keeps 1 and not the later "last", while "c" takes its later kind: the first entry wins
  // among names, the last kind within a value.
  EXPECT_EQ(decoded, (Map{{"a", 2}, {"b", 1}, {"c", "last"}}));
  EXPECT_EQ(mapThroughCursor(fieldCursorOf(bytes)), decoded);
}

// A cached record says its fields were found laid out only when the writer
// checked them so: records without the mark (older ones, odd layouts,
// absences) are read as unchecked.
TEST(WireFormatTest, CachedRecordsCarryTheCheckOfTheirLayout) {
  wire::Value one;
  one.set_integer_value(1);
  wire::MapEntry e;
  e.set_key("b");
  *e.mutable_value() = one;
  // An unknown field after the entry keeps the map valid, so the check passes it, but it is not
  // how the encoder lays a map out.
  const std::string odd = "\x0a" + std::string(1, char(e.ByteSizeLong())) + e.SerializeAsString() +
                          std::string("\x10\x01", 2);
  const std::string plain = encodeFields(Map{{"text", "hello"}, {"n", 2}});
  wire::Path at;
  at.add_segments("notes");
  at.add_segments("n");
  const std::string path = at.SerializeAsString();
  struct Row {
    const char* what;
    std::string fields;
    bool checkedLaidOut;
  };
  for (const auto& row : std::vector<Row>{{"as the encoder writes them", plain, true},
                                          {"an entry's unknown field after it", odd, false}}) {
    // laidOut starts as the opposite of what is expected, so a check that leaves it untouched
    // fails the test.
    bool isPlain = false, laidOut = !row.checkedLaidOut;
    ASSERT_TRUE(checkEncodedMap(row.fields, &isPlain, &laidOut)) << row.what;
    EXPECT_EQ(laidOut, row.checkedLaidOut) << row.what;
    // Both settings are tried, as a writer may leave the mark out even for fields that are laid
    // out; the reader must then report them as unchecked.
    for (bool mark : {false, true}) {
      std::string record;
      const std::string_view fields(row.fields);
      // The mark is the caller's word and is joined here with what the check found, so the odd row
      // goes unmarked in both turns.
      encodeCachedDocument(std::string_view(path), Timestamp(1700000000, 5), 7, &fields, record, mark && laidOut);
      bool exists = false, readLaidOut = !mark;
      std::string_view readFields;
      int64_t blob = -1, blobWrite = -1;
      ASSERT_TRUE(readCachedFields(record, &exists, &readFields, &blob, &blobWrite, &readLaidOut)) << row.what;
      EXPECT_TRUE(exists);
      EXPECT_EQ(readFields, row.fields) << row.what;
      // Starts at -1, so the 0 of a record without a blob has to come from the read.
      EXPECT_EQ(blob, 0);
      EXPECT_EQ(readLaidOut, mark && laidOut) << row.what << ", marked " << mark;
      // The record must also be an ordinary message to protobuf, with the same fields and the same
      // mark.
      wire::CachedDocument parsed;
      ASSERT_TRUE(parsed.ParseFromString(record)) << row.what;
      EXPECT_EQ(parsed.fields(), row.fields);
      EXPECT_EQ(parsed.fields_laid_out(), mark && laidOut);
    }
  }
  std::string absent;
  // A null pointer for the fields records that the document does not exist. The mark is passed as
  // true all the same, and the read must still come back without it.
  encodeCachedDocument(std::string_view(path), {}, 3, nullptr, absent, true);
  bool exists = true, laidOut = true;
  std::string_view fields;
  int64_t blob, blobWrite;
  ASSERT_TRUE(readCachedFields(absent, &exists, &fields, &blob, &blobWrite, &laidOut));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(laidOut);
}

// A server page's documents are cached with their fields packed where that
// saves bytes, and read back as they were sent; a short or incompressible
// document stays plain, and a damaged packed record fails its read rather
// than handing on fields it does not hold.
TEST(WireFormatTest, PackedCachedRecordsReadBackAsTheirFields) {
  // Many small maps with the same names and nearly the same texts: repetition that packing can
  // save bytes on.
  Map many;
  for (int i = 0; i < 27; ++i)
    many["value" + std::to_string(i)] = Map{{"phrase", "Translated text " + std::to_string(i)}, {"form", "other"}};
  std::string noise;
  // A fixed start and unsigned wrap-around give the same 2000 bytes on every run. The top byte of
  // each state is taken, since the low bits of such a generator repeat after short cycles.
  for (uint32_t x = 12345; noise.size() < 2000; x = x * 1103515245u + 12345u) noise += char(x >> 24);
  wire::Path at;
  at.add_segments("keys");
  at.add_segments("k");
  const std::string path = at.SerializeAsString();
  struct Row {
    const char* what;
    std::string fields;
    bool packed;
  };
  for (const auto& row : std::vector<Row>{{"a key of many languages", encodeFields(many), true},
                                          {"a short document", encodeFields(Map{{"n", 1}}), false},
                                          {"random bytes", encodeFields(Map{{"b", Value::bytes(noise)}}), false}}) {
    std::string record, scratch;
    encodePackedCachedDocument(path, Timestamp(1700000000, 5), 9, row.fields, record, true, scratch);
    // The record also carries the path, the time and the version, so it can be smaller than the
    // fields alone only if they were packed.
    EXPECT_EQ(record.size() < row.fields.size(), row.packed) << row.what;
    bool exists = false, laidOut = false;
    std::string_view fields;
    int64_t blob = -1, blobWrite = -1, version = 0;
    // A packed record does not hold its fields as they are, so they need this buffer to be spread
    // into. It must outlive the view in fields.
    std::string unpacked;
    ASSERT_TRUE(readCachedFields(record, &exists, &fields, &blob, &blobWrite, &laidOut, &unpacked)) << row.what;
    EXPECT_TRUE(exists);
    EXPECT_TRUE(laidOut) << row.what;
    EXPECT_EQ(blob, 0);
    EXPECT_EQ(fields, row.fields) << row.what;
    // The version can be read without a buffer, packed or not.
    ASSERT_TRUE(readCachedVersion(record, &version));
    EXPECT_EQ(version, 9);
    // A reader of no fields needs no buffer.
    ASSERT_TRUE(readCachedFields(record, &exists, &fields, &blob, &blobWrite));
    EXPECT_TRUE(exists);
    // Without a buffer the read of a packed record still succeeds but hands back empty fields,
    // while a plain record gives them in place. A caller that wants fields must therefore pass the
    // buffer and not take empty fields as an empty document.
    EXPECT_EQ(fields.empty(), row.packed) << row.what;
  }
  std::string record, scratch;
  encodePackedCachedDocument(path, Timestamp(1700000000, 5), 9, encodeFields(many), record, false, scratch);
  wire::CachedDocument parsed;
  ASSERT_TRUE(parsed.ParseFromString(record));
  ASSERT_FALSE(parsed.packed_fields().empty());
  // Serialises the altered message again, so that the record itself stays well formed and the read
  // can fail only over what was changed in it.
  auto unreadable = [](const wire::CachedDocument& doc) {
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    std::string unpacked;
    return !readCachedFields(doc.SerializeAsString(), &exists, &fields, &blob, &blobWrite, nullptr, &unpacked);
  };
  // The unaltered message must read, or the refusals below would prove nothing.
  EXPECT_FALSE(unreadable(parsed));
  auto cut = parsed;
  cut.set_packed_fields(parsed.packed_fields().substr(0, parsed.packed_fields().size() / 2));
  EXPECT_TRUE(unreadable(cut));
  // A length far beyond anything stored, which a reader must not allocate.
  size_t lengthEnds = 0;
  while (uint8_t(parsed.packed_fields()[lengthEnds]) & 0x80) ++lengthEnds;
  auto huge = parsed;
  // The packed bytes begin with a length as a varint, where a set high bit means that another byte
  // follows. lengthEnds is the index of its last byte, so the rest begins one further. The five
  // bytes put in its place spell 4,294,967,295.
  huge.set_packed_fields(std::string("\xff\xff\xff\xff\x0f", 5) + parsed.packed_fields().substr(lengthEnds + 1));
  EXPECT_TRUE(unreadable(huge));
  auto both = parsed;
  // Plain and packed fields in one record contradict each other, and the read refuses it instead
  // of choosing one.
  both.set_fields(encodeFields(Map{{"n", 1}}));
  EXPECT_TRUE(unreadable(both));
}

// The encoder says, as it appends a write, whether the reader's fast check
// would pass its fields; what it says must be what the check finds.
TEST(WireFormatTest, EncoderKnowsWhetherItsFieldsAreLaidOut) {
  // The outer map counts as a level too: nested(1) is {top: {m: 1}}, two maps deep, so nested(99)
  // is the 100 levels that still pass and nested(100) the first that does not.
  auto nested = [](int depth) {
    Value v = 1;
    for (int i = 0; i < depth; ++i) v = Map{{"m", v}};
    return Map{{"top", v}};
  };
  // Arrays use up the same limit as maps, again with the outer map as the first level.
  auto nestedArrays = [](int depth) {
    Value v = 1;
    for (int i = 0; i < depth; ++i) v = Array{v};
    return Map{{"top", v}};
  };
  struct Row {
    const char* what;
    Map fields;
    bool laidOut;
  };
  // A false here does not mean a bad write: those rows are encoded and parsed back like the
  // others, but their fields do not pass the fast check.
  const std::vector<Row> rows{
      {"plain values", Map{{"s", "text"}, {"n", -3}, {"d", 2.5}, {"b", false}, {"null", Value()},
                           {"t", Timestamp(1700000000, 5)}, {"bytes", Value::bytes(std::string("\0\1", 2))}},
       true},
      {"nested maps and arrays", Map{{"m", Map{{"a", Array{1, "x", Map{{"k", true}}}}}}, {"e", Map{}}, {"a", Array{}}},
       true},
      {"no fields", Map{}, true},
      {"a reference", Map{{"r", Value::reference(ResourcePath::parse("a/b"))}}, false},
      {"a geo point in a map", Map{{"m", Map{{"g", GeoPoint(10, 20)}}}}, false},
      {"a server timestamp", Map{{"t", FieldValue::serverTimestamp()}}, false},
      {"a field deleted", Map{{"gone", FieldValue::deleteField()}}, false},
      {"an array union", Map{{"a", FieldValue::arrayUnion({1})}}, false},
      {"an empty name", Map{{"", 1}}, false},
      {"an empty name inside", Map{{"m", Map{{"", 1}}}}, false},
      {"maps as deep as the check reads", nested(99), true},
      {"maps deeper", nested(100), false},
      {"arrays as deep as the check reads", nestedArrays(99), true},
      {"arrays deeper", nestedArrays(100), false},
  };
  for (const auto& row : rows) {
    // Set and Merge both store their fields whole, so the encoder's answer has to hold for either
    // kind.
    for (auto kind : {Write::Kind::Set, Write::Kind::Merge}) {
      Write w;
      w.kind = kind;
      w.path = ResourcePath::parse("notes/n");
      w.fields = row.fields;
      std::string record;
      // Starts as the wrong answer, so the encoder has to set it.
      bool said = !row.laidOut;
      appendRecordWrite(record, w, &said);
      // Writes are appended first; the client and the commit's id complete the record, which can
      // then be parsed.
      finishCommitRecord(record, "client", 1);
      std::string_view client;
      int64_t id = 0;
      std::vector<RawWrite> raw;
      ASSERT_TRUE(parseCommitRecord(record, &client, &id, &raw)) << row.what;
      ASSERT_EQ(raw.size(), 1u);
      // Two separate demands: the encoder agrees with the check run on the bytes it wrote, and
      // both agree with the table. The first alone would pass if the two were wrong in the same
      // way.
      EXPECT_EQ(said, isLaidOut(raw[0].fields)) << row.what;
      EXPECT_EQ(said, row.laidOut) << row.what;
    }
  }
  Write update;
  update.kind = Write::Kind::Update;
  update.path = ResourcePath::parse("notes/n");
  // The same reference among a Set's fields would make the answer false. An update carries it as a
  // path and value pair instead, so the answer stays true.
  update.updates.emplace_back(FieldPath("r"), Value::reference(ResourcePath::parse("a/b")));
  std::string record;
  bool said = false;
  appendRecordWrite(record, update, &said);
  EXPECT_TRUE(said) << "an update stores no fields whole";
}

TEST(WireFormatTest, Utf8Validation) {
  // The refused rows include a lead byte without its tail, a tail byte without a lead, and a bad
  // byte after 20 plain ones, which a check that takes several ASCII bytes at a time must still
  // find.
  std::vector<std::pair<std::string, bool>> rows = {
      {"", true}, {"plain ascii text, longer than eight", true}, {"\xc3\xa9", true}, {"\xe2\x9c\x93", true},
      {"\xf0\x9f\x98\x80", true}, {"\xc3", false}, {"\x80", false}, {"\xc0\xaf", false} /* overlong */,
      {"\xed\xa0\x80", false} /* surrogate */, {"\xf4\x90\x80\x80", false} /* past U+10FFFF */,
      {std::string(20, 'a') + "\xff", false},
  };
  for (auto& [text, valid] : rows) EXPECT_EQ(isValidUtf8(text), valid) << text;
}

// The backend's record of a document: sealed, then read back in place, its
// parts are those protobuf parses from the document it holds, and a change
// to any byte after the first fails its checksum.
TEST(WireFormatTest, StoredRecordsReadBackAsProtobufParsesThem) {
  wire::Path path;
  path.add_segments("notes");
  path.add_segments("n");
  struct Row {
    const char* what;
    Map fields;
    Timestamp time;
    int64_t version;
  };
  for (auto& row : std::vector<Row>{
           {"fields, time and version", Map{{"text", "hello"}, {"n", 2}}, Timestamp(1700000000, 5), 7},
           {"no fields", Map{}, Timestamp(1700000000, 0), 1},
           {"time and version zero", Map{{"n", 1}}, Timestamp(0, 0), 0},
       }) {
    std::string record;
    // The view returned is the document alone, without what the record adds to seal it, and
    // unsealing must give back the same bytes.
    std::string_view sent =
        encodeSealedDocument(path.SerializeAsString(), encodeFields(row.fields), row.time, row.version, record);
    std::string_view document;
    ASSERT_EQ(unsealStoredDocument(record, &document), StoredRecord::Sealed) << row.what;
    EXPECT_EQ(document, sent) << row.what;
    wire::StoredDocument parsed;
    ASSERT_TRUE(parsed.ParseFromArray(document.data(), int(document.size()))) << row.what;
    RawDocument raw;
    ASSERT_TRUE(readRawDocument(document, &raw)) << row.what;
    // The raw parts are the undecoded bytes of the path and time messages, so they are compared
    // with those messages serialised again.
    EXPECT_EQ(raw.path, parsed.path().SerializeAsString()) << row.what;
    EXPECT_EQ(raw.fields, parsed.fields()) << row.what;
    EXPECT_EQ(raw.updateTime, parsed.update_time().SerializeAsString()) << row.what;
    EXPECT_EQ(raw.version, parsed.version()) << row.what;
    // A cut does not always make the document unreadable: one that falls between two fields leaves
    // a shorter but valid message. So protobuf's verdict on the same bytes is what is expected,
    // not a plain false.
    for (size_t cut = 1; cut < document.size(); ++cut) {
      bool read = readRawDocument(document.substr(0, cut), &raw);
      wire::StoredDocument prefix;
      EXPECT_EQ(read, prefix.ParseFromArray(document.data(), int(cut))) << row.what << ", cut at " << cut;
    }
    for (size_t at = 1; at < record.size(); ++at) {
      std::string changed = record;
      // Flips a single bit, so the changed byte is sure to differ from the one it replaces.
      changed[at] ^= 0x20;
      std::string_view inChanged;
      EXPECT_EQ(unsealStoredDocument(changed, &inChanged), StoredRecord::Damaged) << row.what << ", byte " << at;
    }
  }
}

// A query's answer written document by document is what protobuf parses as
// the answer's message, and one serialised as a message (as another server
// sends it: fields in its own order, one it does not know) is read in place
// to the same parts; a cut or damaged answer is refused.
TEST(WireFormatTest, QueryAnswersReadInPlaceAsProtobufParsesThem) {
  struct Doc {
    std::string id;
    Map fields;
    Timestamp time;
    int64_t version;
  };
  // The rows cover the sizes of lengths and numbers: "b" has nothing but its path set to other
  // than a default, and "c" has a text whose length needs three varint bytes and a version that
  // needs two.
  const std::vector<Doc> docs = {
      {"a", Map{{"text", "hello"}, {"n", 2}}, Timestamp(1700000000, 5), 7},
      {"b", Map{}, Timestamp(0, 0), 0},
      {"c", Map{{"t", std::string(70000, 'x')}}, Timestamp(1, 0), 300},
  };
  auto pathOf = [](const std::string& id) {
    wire::Path path;
    path.add_segments("notes");
    path.add_segments(id);
    return path;
  };
  // Documents are appended one after another to a single string with no outer length to fill in
  // afterwards; the read version closes the answer.
  std::string written;
  for (auto& d : docs)
    appendAnswerDocument(written, pathOf(d.id).SerializeAsString(), encodeFields(d.fields), d.time, d.version);
  appendAnswerReadVersion(written, 12345);
  wire::QueryResponse message;
  ASSERT_TRUE(message.ParseFromString(written));
  ASSERT_EQ(message.documents_size(), 3);
  EXPECT_EQ(message.read_version(), 12345);
  for (size_t i = 0; i < docs.size(); ++i) {
    // Segment 0 is the collection "notes", so the document's id is segment 1.
    EXPECT_EQ(message.documents(int(i)).path().segments(1), docs[i].id);
    EXPECT_EQ(message.documents(int(i)).fields(), encodeFields(docs[i].fields));
    EXPECT_EQ(message.documents(int(i)).update_time().seconds(), docs[i].time.seconds());
    EXPECT_EQ(message.documents(int(i)).version(), docs[i].version);
  }
  // Led by a field of a newer answer (3, a varint), which is passed over.
  const std::string serialised = std::string("\x18\x05", 2) + message.SerializeAsString();
  // as_const makes both pointers the same type, const std::string*; without it the braced list
  // would hold two types and the loop would not compile.
  for (const std::string* answer : {&std::as_const(written), &serialised}) {
    std::vector<RawDocument> read;
    int64_t readVersion = 0;
    ASSERT_TRUE(parseQueryAnswer(*answer, &read, &readVersion));
    EXPECT_EQ(readVersion, 12345);
    ASSERT_EQ(read.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
      EXPECT_EQ(read[i].path, pathOf(docs[i].id).SerializeAsString());
      EXPECT_EQ(read[i].fields, encodeFields(docs[i].fields));
      EXPECT_EQ(read[i].updateTime, message.documents(int(i)).update_time().SerializeAsString());
      EXPECT_EQ(read[i].version, docs[i].version);
      // The fields must be views into the answer and not copies, so the answer has to outlive
      // them. Empty fields are let off, as an empty view need not point anywhere.
      EXPECT_TRUE(read[i].fields.empty() || liesWithin(read[i].fields, *answer));  // in place
    }
  }
  std::vector<RawDocument> read;
  int64_t readVersion;
  // No bytes at all are a valid answer: no documents and read version 0, which the call must set,
  // since readVersion has no value before it.
  EXPECT_TRUE(parseQueryAnswer("", &read, &readVersion));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(readVersion, 0);
  // Every cut in the first 64 bytes is tried, then one in 997, because the answer is over 70,000
  // bytes long and each cut is parsed twice.
  for (size_t cut = 1; cut < written.size(); cut += cut < 64 ? 1 : 997) {
    wire::QueryResponse prefix;
    // A cut between two documents is still a valid, shorter answer, so here too protobuf decides
    // what is expected.
    EXPECT_EQ(parseQueryAnswer(std::string_view(written).substr(0, cut), &read, &readVersion),
              prefix.ParseFromArray(written.data(), int(cut)))
        << "cut at " << cut;
  }
  // The first row's length is 2^35 - 1, more than 32 bits hold, so a reader that drops the high
  // bits would misjudge it. The second promises two bytes and has one; the others open a group and
  // use field number zero.
  for (const std::string& bad : {std::string("\x0a\xff\xff\xff\xff\x7f", 6), std::string("\x0a\x02\x0a", 3),
                                std::string("\x0b", 1), std::string("\x00\x01", 2)})
    EXPECT_FALSE(parseQueryAnswer(bad, &read, &readVersion)) << testing::PrintToString(bad);
}

}  // namespace
