/*
 * Translates documents, values, writes and queries to and from their protobuf form in two ways.
 * One goes through the generated wire classes, where the value, array and map functions call one
 * another to follow nesting. The other writes and reads the protobuf bytes by hand for stored
 * documents, cached records, and query and commit messages. Those readers copy little: most hand
 * back string_views into the caller's buffer, which must stay alive and unchanged while the views
 * are used. Writers and readers agree only through the field numbers spelled out in each, so a
 * number changed on one side must change on the other.
 */
#include "platform/docdb/internal/Codec.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/WireFormat.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>
#include <snappy.h>

namespace platform::docdb::internal {

void encodePath(const ResourcePath& p, wire::Path* out) {
  for (auto& s : p.segments()) out->add_segments(s);
}

ResourcePath decodePath(const wire::Path& in) {
  return ResourcePath(std::vector<std::string>(in.segments().begin(), in.segments().end()));
}

void encodeTimestamp(const Timestamp& t, wire::Timestamp* out) {
  out->set_seconds(t.seconds());
  out->set_nanos(t.nanoseconds());
}

Timestamp decodeTimestamp(const wire::Timestamp& in) { return Timestamp(in.seconds(), in.nanos()); }

static void encodeArray(const Array& a, google::protobuf::RepeatedPtrField<wire::Value>* out) {
  out->Reserve(int(a.size()));
  for (auto& e : a) encodeValue(e, out->Add());
}

static Array decodeArray(const google::protobuf::RepeatedPtrField<wire::Value>& in) {
  Array a;
  a.reserve(size_t(in.size()));
  for (auto& e : in) a.push_back(decodeValue(e));
  return a;
}

void encodeValue(const Value& v, wire::Value* out) {
  switch (v.type()) {
    // Null is written as a set field, because a wire::Value with no kind set is not null to
    // decodeValue but an error.
    case Value::Type::Null: out->set_null_value(true); break;
    case Value::Type::Boolean: out->set_boolean_value(v.booleanValue()); break;
    case Value::Type::Integer: out->set_integer_value(v.integerValue()); break;
    case Value::Type::Double: out->set_double_value(v.doubleValue()); break;
    case Value::Type::Timestamp: encodeTimestamp(v.timestampValue(), out->mutable_timestamp_value()); break;
    case Value::Type::String: out->set_string_value(v.stringValue()); break;
    case Value::Type::Bytes: out->set_bytes_value(v.bytesValue()); break;
    case Value::Type::Reference: encodePath(v.referenceValue(), out->mutable_reference_value()); break;
    case Value::Type::GeoPoint: {
      auto* g = out->mutable_geo_point_value();
      g->set_latitude(v.geoPointValue().latitude());
      g->set_longitude(v.geoPointValue().longitude());
      break;
    }
    case Value::Type::Array: encodeArray(v.arrayValue(), out->mutable_array_value()->mutable_values()); break;
    case Value::Type::Map: encodeMap(v.mapValue(), out->mutable_map_value()); break;
    // The four sentinels share one message and are told apart by its kind; only union and remove
    // also carry elements.
    case Value::Type::ServerTimestamp:
      out->mutable_sentinel_value()->set_kind(wire::Sentinel::SERVER_TIMESTAMP);
      break;
    case Value::Type::DeleteField: out->mutable_sentinel_value()->set_kind(wire::Sentinel::DELETE_FIELD); break;
    case Value::Type::ArrayUnion:
    case Value::Type::ArrayRemove: {
      auto* s = out->mutable_sentinel_value();
      s->set_kind(v.type() == Value::Type::ArrayUnion ? wire::Sentinel::ARRAY_UNION : wire::Sentinel::ARRAY_REMOVE);
      encodeArray(v.sentinelElements(), s->mutable_elements());
      break;
    }
  }
}

// Rebuilds a value by the kind that is set, recursing through decodeArray and decodeMap. A value
// with no kind, or a sentinel of unknown kind, breaks out of the switch and reaches the throw at
// the end.
Value decodeValue(const wire::Value& in) {
  switch (in.kind_case()) {
    case wire::Value::kNullValue: return Value();
    case wire::Value::kBooleanValue: return Value(in.boolean_value());
    case wire::Value::kIntegerValue: return Value(int64_t(in.integer_value()));
    case wire::Value::kDoubleValue: return Value(in.double_value());
    case wire::Value::kTimestampValue: return Value(decodeTimestamp(in.timestamp_value()));
    case wire::Value::kStringValue: return Value(in.string_value());
    case wire::Value::kBytesValue: return Value::bytes(in.bytes_value());
    case wire::Value::kReferenceValue: return Value::reference(decodePath(in.reference_value()));
    case wire::Value::kGeoPointValue:
      return Value(GeoPoint(in.geo_point_value().latitude(), in.geo_point_value().longitude()));
    case wire::Value::kArrayValue: return Value(decodeArray(in.array_value().values()));
    case wire::Value::kMapValue: return Value(decodeMap(in.map_value()));
    case wire::Value::kSentinelValue:
      switch (in.sentinel_value().kind()) {
        case wire::Sentinel::SERVER_TIMESTAMP: return FieldValue::serverTimestamp();
        case wire::Sentinel::DELETE_FIELD: return FieldValue::deleteField();
        case wire::Sentinel::ARRAY_UNION: return FieldValue::arrayUnion(decodeArray(in.sentinel_value().elements()));
        case wire::Sentinel::ARRAY_REMOVE:
          return FieldValue::arrayRemove(decodeArray(in.sentinel_value().elements()));
        default: break;
      }
      break;
    default: break;
  }
  throw DocdbError(ErrorCode::DataLoss, "unreadable stored value");
}

void encodeMap(const Map& m, wire::MapValue* out) {
  auto* entries = out->mutable_entries();
  entries->Reserve(int(m.size()));
  for (auto& [k, v] : m) {
    auto* e = entries->Add();
    e->set_key(k);
    encodeValue(v, e->mutable_value());
  }
}

Map decodeMap(const wire::MapValue& in) {
  Map m;
  // Entries written by encodeMap arrive in the map's own order, so the end is the right hint for
  // each; entries in another order are still placed by key.
  for (auto& e : in.entries()) m.emplace_hint(m.end(), e.key(), decodeValue(e.value()));
  return m;
}

// Needs d.data to be set. The fields travel as one block of already encoded bytes, so the values
// in them are not walked again here.
void encodeDocument(const Document& d, wire::Document* out) {
  encodePath(d.path, out->mutable_path());
  out->set_fields(std::string(d.data->encoded()));
  encodeTimestamp(d.updateTime, out->mutable_update_time());
  out->set_version(d.version);
}

Document decodeDocument(const wire::Document& in) {
  Document d;
  d.path = decodePath(in.path());
  Map fields;
  // decodeFields reports failure by its result, which becomes DataLoss here because the bytes are
  // a document; decodeWrite turns the same failure into InvalidArgument.
  if (!decodeFields(in.fields(), fields)) throw DocdbError(ErrorCode::DataLoss, "unreadable document");
  d.data = DocumentData::make(std::move(fields));
  d.updateTime = decodeTimestamp(in.update_time());
  d.version = in.version();
  return d;
}

void encodeWrite(const Write& w, wire::Write* out) {
  // The cast goes by number, so Write::Kind and wire::Write::Kind must keep the same values;
  // decodeWrite relies on this in the other direction.
  out->set_kind(static_cast<wire::Write::Kind>(static_cast<int>(w.kind)));
  encodePath(w.path, out->mutable_path());
  // Only Set and Merge carry a field block. When the write already holds its encoded form, those
  // bytes are sent and w.fields is not consulted.
  if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Merge)
    out->set_fields(w.fieldsEncoded ? w.encodedFields : encodeFields(w.fields));
  for (auto& [f, v] : w.updates) {
    auto* u = out->add_updates();
    for (auto& n : f.names()) u->add_field(n);
    encodeValue(v, u->mutable_value());
  }
  for (auto& [f, v] : w.seen) {
    auto* u = out->add_seen();
    for (auto& n : f.names()) u->add_field(n);
    // A field seen to be absent is sent as a name without a value, which decodeWrite turns back
    // into nullopt.
    if (v) encodeValue(*v, u->mutable_value());
  }
}

Write decodeWrite(const wire::Write& in) {
  Write w;
  w.kind = static_cast<Write::Kind>(static_cast<int>(in.kind()));
  w.path = decodePath(in.path());
  // An empty block leaves w.fields as it was constructed, so a write that carries no fields is not
  // an error.
  if (!in.fields().empty() && !decodeFields(in.fields(), w.fields))
    throw DocdbError(ErrorCode::InvalidArgument, "unreadable write");
  for (auto& u : in.updates())
    w.updates.emplace_back(FieldPath(std::vector<std::string>(u.field().begin(), u.field().end())),
                           decodeValue(u.value()));
  for (auto& u : in.seen()) {
    if (u.field().empty()) throw DocdbError(ErrorCode::InvalidArgument, "unreadable write");
    FieldPath f(std::vector<std::string>(u.field().begin(), u.field().end()));
    // A value message with no kind set counts as absent, just like a missing one; passing it to
    // decodeValue would throw.
    if (u.has_value() && u.value().kind_case() != wire::Value::KIND_NOT_SET) w.seen.emplace_back(std::move(f), decodeValue(u.value()));
    else w.seen.emplace_back(std::move(f), std::nullopt);
  }
  return w;
}

static FieldPath decodeField(const google::protobuf::RepeatedPtrField<std::string>& names) {
  // Only a path made of this single name means the document id. A longer path that contains the
  // name remains an ordinary field path.
  if (names.size() == 1 && names[0] == "__name__") return FieldPath::documentId();
  return FieldPath(std::vector<std::string>(names.begin(), names.end()));
}

void encodeQuery(const QueryPlan& q, wire::StructuredQuery* out) {
  encodePath(q.collection, out->mutable_collection());
  for (auto& f : q.filters) {
    auto* wf = out->add_filters();
    for (auto& n : f.field.names()) wf->add_field(n);
    // The operator crosses by number, so FilterOp and wire::Filter::Op must stay in step;
    // decodeQuery casts it back the same way.
    wf->set_op(static_cast<wire::Filter::Op>(static_cast<int>(f.op)));
    encodeValue(f.value, wf->mutable_value());
  }
  for (auto& o : q.orders) {
    auto* wo = out->add_orders();
    for (auto& n : o.field.names()) wo->add_field(n);
    wo->set_descending(o.descending);
  }
  out->set_limit(q.limit);
  // Touching mutable_start is what makes has_start true in decodeQuery, so a bound with no values
  // still arrives as a bound, and a missing one stays missing.
  if (q.start) {
    out->mutable_start()->set_inclusive(q.start->inclusive);
    encodeArray(q.start->values, out->mutable_start()->mutable_values());
  }
  if (q.end) {
    out->mutable_end()->set_inclusive(q.end->inclusive);
    encodeArray(q.end->values, out->mutable_end()->mutable_values());
  }
}

namespace {

// Writes seven bits at a time, lowest first, with the high bit set on every byte but the last. For
// 300 the first byte is 0x2c | 0x80 = 0xac and the rest, 300 >> 7 = 2, ends it: ac 02.
void putVarint(std::string& out, uint64_t n) {
  while (n >= 0x80) {
    out += char((n & 0x7f) | 0x80);
    n >>= 7;
  }
  out += char(n);
}

// Writes the tag and length that go before a length-delimited field; the caller appends the bytes.
// The tag is kept to one byte, which holds for field numbers up to 15: field 3 gives (3 << 3) | 2
// = 0x1a.
void putLength(std::string& out, int field, size_t n) {
  out += char((field << 3) | 2);
  putVarint(out, n);
}

// Must count exactly the bytes putVarint writes, because lengths are written ahead of what they
// measure. 127 takes one byte, 128 takes two, and a value with its top bit set takes ten.
size_t varintSize(uint64_t n) {
  size_t k = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++k;
  }
  return k;
}

// Counts a tag byte and a varint for each part that is not zero, since zero parts are left out. A
// negative part is sign-extended to 64 bits, as protobuf does, and so takes ten bytes.
size_t timestampBodySize(const Timestamp& t) {
  size_t n = 0;
  if (t.seconds() != 0) n += 1 + varintSize(uint64_t(t.seconds()));
  if (t.nanoseconds() != 0) n += 1 + varintSize(uint64_t(int64_t(t.nanoseconds())));
  return n;
}

// The fields of a wire::Document other than its fields, as protobuf writes
// them; `path` is a serialised wire::Path.
size_t headSize(std::string_view path, const Timestamp* updateTime, int64_t version) {
  // The result is written as the length in front of the head, so each condition here must match
  // one in putHead. A byte more or less would make readers take the wrong span for the head.
  size_t n = 1 + varintSize(path.size()) + path.size();
  if (updateTime) {
    size_t t = timestampBodySize(*updateTime);
    n += 1 + varintSize(t) + t;
  }
  if (version != 0) n += 1 + varintSize(uint64_t(version));
  return n;
}

// Writes fields 1, 3 and 4 of a document. Field 2, the document's fields, is left out because
// cached records keep those outside the head. A null updateTime drops field 3 altogether, while a
// zero time is still written, with an empty body.
void putHead(std::string& out, std::string_view path, const Timestamp* updateTime, int64_t version) {
  putLength(out, 1, path.size());
  out += path;
  if (updateTime) {
    putLength(out, 3, timestampBodySize(*updateTime));
    if (updateTime->seconds() != 0) {
      out += char(1 << 3);
      putVarint(out, uint64_t(updateTime->seconds()));
    }
    if (updateTime->nanoseconds() != 0) {
      out += char(2 << 3);
      putVarint(out, uint64_t(int64_t(updateTime->nanoseconds())));
    }
  }
  if (version != 0) {
    out += char(4 << 3);
    putVarint(out, uint64_t(version));
  }
}

bool readVarint(google::protobuf::io::CodedInputStream& in, uint64_t* v) { return in.ReadVarint64(v); }

// Appends without clearing, so that callers can put a checksum prefix first. The update time is
// written even when it is zero; empty fields and a zero version are omitted and read back as empty
// and zero.
void appendStoredDocument(std::string_view path, std::string_view fields, const Timestamp& updateTime,
                          int64_t version, std::string& out) {
  // Field 1 (path); field 2 (fields) in the middle keeps protobuf's own order.
  putLength(out, 1, path.size());
  out += path;
  if (!fields.empty()) {
    putLength(out, 2, fields.size());
    out += fields;
  }
  putLength(out, 3, timestampBodySize(updateTime));
  if (updateTime.seconds() != 0) {
    out += char(1 << 3);
    putVarint(out, uint64_t(updateTime.seconds()));
  }
  if (updateTime.nanoseconds() != 0) {
    out += char(2 << 3);
    putVarint(out, uint64_t(int64_t(updateTime.nanoseconds())));
  }
  if (version != 0) {
    out += char(4 << 3);
    putVarint(out, uint64_t(version));
  }
}

// This is only a capacity: the 24 bytes make room for the update time and version without
// measuring them, and the string still grows if they need more.
size_t storedDocumentReserve(std::string_view path, std::string_view fields) {
  return 1 + varintSize(path.size()) + path.size() + 24 + 1 + varintSize(fields.size()) + fields.size();
}

// StoredDocument.checksum: field 5, fixed32.
constexpr char kChecksumTag = char((5 << 3) | 5);
// One tag byte and the four bytes of the fixed32.
constexpr size_t kChecksumSize = 5;

}  // namespace

void encodeStoredDocument(std::string_view path, std::string_view fields, const Timestamp& updateTime,
                          int64_t version, std::string& out) {
  out.clear();
  out.reserve(storedDocumentReserve(path, fields));
  appendStoredDocument(path, fields, updateTime, version, out);
}

// Builds the record in one buffer: room for the checksum, then the document, then the checksum
// filled in once the bytes it covers exist. The returned view is the document without its prefix;
// it points into out, so any later change to out may invalidate it.
std::string_view encodeSealedDocument(std::string_view path, std::string_view fields, const Timestamp& updateTime,
                                      int64_t version, std::string& out) {
  out.clear();
  out.reserve(kChecksumSize + storedDocumentReserve(path, fields));
  out.append(kChecksumSize, '\0');
  appendStoredDocument(path, fields, updateTime, version, out);
  // Taken only after the last append, since growth could move the buffer. The sum covers the
  // document alone and not its own field, which is what unsealStoredDocument recomputes.
  std::string_view document = std::string_view(out).substr(kChecksumSize);
  uint32_t sum = crc32c(document);
  out[0] = kChecksumTag;
  // Lowest byte first, as fixed32 requires: a sum of 0x11223344 is stored as 44 33 22 11.
  for (size_t i = 0; i < 4; ++i) out[1 + i] = char((sum >> (8 * i)) & 0xff);
  return document;
}

// Tells the two record forms apart by their first byte: 0x2d is the checksum's tag, while a path
// in field 1 begins with 0x0a. An unsealed record, empty ones included, is handed back whole and
// unchecked. A record too short for its checksum is Damaged and leaves *document untouched; after
// a mismatch *document is set but must not be relied on.
StoredRecord unsealStoredDocument(std::string_view record, std::string_view* document) {
  // Records written before the checksum begin with their path (field 1).
  if (record.empty() || record[0] != kChecksumTag) {
    *document = record;
    return StoredRecord::Unsealed;
  }
  if (record.size() < kChecksumSize) return StoredRecord::Damaged;
  uint32_t sum = 0;
  // The cast to uint8_t comes first because char may be signed: a byte of 0x80 or more would
  // otherwise extend its sign over the higher bytes of the sum.
  for (size_t i = 0; i < 4; ++i) sum |= uint32_t(uint8_t(record[1 + i])) << (8 * i);
  *document = record.substr(kChecksumSize);
  return crc32c(*document) == sum ? StoredRecord::Sealed : StoredRecord::Damaged;
}

// Finds the parts of a serialised document without decoding them; path, fields and updateTime
// become views into document. A part that occurs twice keeps its last occurrence, unknown fields
// are skipped, and parts that are missing stay as RawDocument's defaults. After false, out may be
// partly filled.
bool readRawDocument(std::string_view document, RawDocument* out) {
  *out = RawDocument{};
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(document.data()), int(document.size()));
  while (uint32_t tag = in.ReadTag()) {
    const int field = int(tag >> 3);
    if (field == 4 && (tag & 7) == 0) {
      uint64_t v;
      if (!readVarint(in, &v)) return false;
      out->version = int64_t(v);
    } else if (field >= 1 && field <= 3 && (tag & 7) == 2) {
      uint32_t length;
      if (!in.ReadVarint32(&length)) return false;
      const int at = in.CurrentPosition();
      // The length is compared with what is left before it is cast to int or used to cut a view,
      // so a damaged length ends the read here.
      if (length > document.size() - size_t(at) || !in.Skip(int(length))) return false;
      const std::string_view bytes = document.substr(size_t(at), length);
      (field == 1 ? out->path : field == 2 ? out->fields : out->updateTime) = bytes;
    } else if (!google::protobuf::internal::WireFormatLite::SkipField(&in, tag)) {
      return false;
    }
  }
  // ReadTag returns 0 both at the end and on a bad tag, so the loop ending proves nothing; this is
  // what tells a complete read from a broken one.
  return in.ConsumedEntireMessage();
}

void appendAnswerDocument(std::string& out, std::string_view path, std::string_view fields, const Timestamp& updateTime,
                          int64_t version) {
  // The document is built aside because its length must precede it in the answer. The buffer is
  // kept per thread so that its capacity serves the next document.
  thread_local std::string document;
  document.clear();
  appendStoredDocument(path, fields, updateTime, version, document);
  putLength(out, 1, document.size());
  out += document;
  // clear() keeps capacity, so without this swap one very large document would hold its memory for
  // as long as the thread lives.
  if (document.capacity() > (1 << 20)) std::string().swap(document);
}

void appendAnswerReadVersion(std::string& out, int64_t readVersion) {
  // Zero is left out, and parseQueryAnswer starts from zero, so both ends agree.
  if (readVersion == 0) return;
  out += char(2 << 3);
  putVarint(out, uint64_t(readVersion));
}

namespace {
// A varint at `at`, which moves past it; false when cut short or too long.
bool takeVarint(std::string_view bytes, size_t& at, uint64_t* v) {
  *v = 0;
  // The shift runs from 0 to 63, which allows ten bytes at most. Bytes ac 02 give 0x2c, then add 2
  // << 7 = 256, for 300. Running out of bytes or passing the tenth without a final byte ends in
  // false.
  for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
    const uint8_t c = uint8_t(bytes[at++]);
    *v |= uint64_t(c & 0x7f) << shift;
    if (!(c & 0x80)) return true;
  }
  return false;
}
}  // namespace

// Walked by hand rather than with a coded stream, whose positions are ints:
// a large collection's answer may pass what they count.
bool parseQueryAnswer(std::string_view answer, std::vector<RawDocument>* documents, int64_t* readVersion,
                      bool* withheld) {
  // The outputs are reset first, but a false return can leave them partly filled. The documents
  // hold views into answer. withheld may be null, in which case field 3 is read and dropped.
  documents->clear();
  *readVersion = 0;
  if (withheld) *withheld = false;
  size_t at = 0;
  while (at < answer.size()) {
    uint64_t tag, v;
    // Field number 0 does not exist in protobuf, so such a tag means the bytes are damaged.
    if (!takeVarint(answer, at, &tag) || (tag >> 3) == 0) return false;
    switch (tag & 7) {
      case 0:
        if (!takeVarint(answer, at, &v)) return false;
        if (tag == (2 << 3)) *readVersion = int64_t(v);
        if (tag == (3 << 3) && withheld) *withheld = v != 0;
        break;
      case 1:
        if (answer.size() - at < 8) return false;
        at += 8;
        break;
      case 2: {
        // v can be any 64-bit number, so it is compared with the bytes left; at + v could wrap
        // round and pass.
        if (!takeVarint(answer, at, &v) || v > answer.size() - at) return false;
        const std::string_view bytes = answer.substr(at, size_t(v));
        at += size_t(v);
        if (tag == ((1 << 3) | 2) && !readRawDocument(bytes, &documents->emplace_back())) return false;
        break;
      }
      case 5:
        if (answer.size() - at < 4) return false;
        at += 4;
        break;
      // The group wire types 3 and 4 are refused here along with the undefined 6 and 7, since
      // nothing in this walk skips them.
      default: return false;
    }
  }
  return true;
}

// Rebuilds the storage key from a serialised path and compares it with key, which avoids decoding
// either into a ResourcePath. scratch is the caller's so that its capacity can be reused over many
// keys; its old content is lost.
bool keyNamesPath(std::string_view key, std::string_view path, std::string& scratch) {
  // As DocumentStore::documentKey: 'd', the segment count in two bytes, then
  // the escaped segments joined by '/'.
  scratch.clear();
  scratch += 'd';
  // Two bytes hold the place of the segment count, which is known only after the loop.
  scratch += "  ";
  size_t count = 0;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(path.data()), int(path.size()));
  while (uint32_t tag = in.ReadTag()) {
    if (tag != ((1 << 3) | 2)) {
      if (!google::protobuf::internal::WireFormatLite::SkipField(&in, tag)) return false;
      continue;
    }
    uint32_t length;
    if (!in.ReadVarint32(&length)) return false;
    const int at = in.CurrentPosition();
    if (length > path.size() - size_t(at) || !in.Skip(int(length))) return false;
    // The separator goes before each segment but the first, so the key does not end in one.
    if (count++) scratch += '/';
    ResourcePath::appendEscaped(scratch, path.substr(size_t(at), length));
  }
  // High byte first: 2 segments give 00 02 and 258 give 01 02. The key matches only if this order
  // is the one it was stored with.
  scratch[1] = char((count >> 8) & 0xff);
  scratch[2] = char(count & 0xff);
  return in.ConsumedEntireMessage() && key == scratch;
}

// Null fields record that the document is absent: the existence flag and update time are left out,
// and only the path and version remain in the head. Fields that are present but empty still set
// the flag but write no field 3, so the two cases stay distinct. The fields go beside the head
// rather than inside it, which lets readCachedVersion and readCachedFields each skip what they do
// not need.
void encodeCachedDocument(std::string_view path, const Timestamp& updateTime, int64_t version,
                          const std::string_view* fields, std::string& out, bool laidOut) {
  out.clear();
  const Timestamp* t = fields ? &updateTime : nullptr;
  size_t head = headSize(path, t, version);
  out.reserve(2 + 1 + varintSize(head) + head + (fields ? 1 + varintSize(fields->size()) + fields->size() + 2 : 0));
  if (fields) {
    out += char(1 << 3);
    out += char(1);
  }
  putLength(out, 2, head);
  putHead(out, path, t, version);
  if (fields && !fields->empty()) {
    putLength(out, 3, fields->size());
    out += *fields;
    // The flag is written only together with field bytes; readCachedFields likewise ignores it
    // when there are none.
    if (laidOut) {
      out += char(6 << 3);
      out += char(1);
    }
  }
}

// Stores the fields compressed when that pays and otherwise falls through to the plain form. The
// field number records the choice: 7 for packed bytes, 3 for plain ones, and never both. scratch
// receives the compressed bytes and must be a different string from out.
void encodePackedCachedDocument(std::string_view path, const Timestamp& updateTime, int64_t version,
                                std::string_view fields, std::string& out, bool laidOut, std::string& scratch) {
  // Below this the packing's own overhead and CPU outweigh what it saves.
  constexpr size_t kPackFrom = 256;
  if (fields.size() >= kPackFrom) {
    snappy::Compress(fields.data(), fields.size(), &scratch);
    // Packing must save at least an eighth: 1024 bytes are kept packed only at 896 or fewer.
    // Otherwise readers would pay for unpacking with little gained.
    if (scratch.size() <= fields.size() - fields.size() / 8) {
      out.clear();
      size_t head = headSize(path, &updateTime, version);
      out.reserve(2 + 1 + varintSize(head) + head + 1 + varintSize(scratch.size()) + scratch.size() + 2);
      out += char(1 << 3);
      out += char(1);
      putLength(out, 2, head);
      putHead(out, path, &updateTime, version);
      putLength(out, 7, scratch.size());
      out += scratch;
      if (laidOut) {
        out += char(6 << 3);
        out += char(1);
      }
      return;
    }
  }
  encodeCachedDocument(path, updateTime, version, &fields, out, laidOut);
}

// Writes a record that carries the numbers blob and blobWrite in place of the fields. blob is
// written even when it is zero, while a zero blobWrite is left out and reads back as zero.
void encodeCachedReference(std::string_view path, const Timestamp& updateTime, int64_t version, int64_t blob,
                           int64_t blobWrite, std::string& out) {
  out.clear();
  size_t head = headSize(path, &updateTime, version);
  // Each of the two numbers needs at most 11 bytes, one for the tag and ten for the varint.
  out.reserve(2 + 1 + varintSize(head) + head + 2 * 11);
  out += char(1 << 3);
  out += char(1);
  putLength(out, 2, head);
  putHead(out, path, &updateTime, version);
  out += char(4 << 3);
  putVarint(out, uint64_t(blob));
  if (blobWrite != 0) {
    out += char(5 << 3);
    putVarint(out, uint64_t(blobWrite));
  }
}

void encodeCachedDocument(const wire::Path& path, const Timestamp& updateTime, int64_t version,
                          const std::string_view* fields, std::string& out, bool laidOut) {
  // The temporary string lives until the call returns, and the call copies the path into out, so
  // no view of it is left behind.
  encodeCachedDocument(path.SerializeAsString(), updateTime, version, fields, out, laidOut);
}

// Reads either form of cached record; the head in field 2 is skipped as unknown. laidOut and
// unpacked may be null. Plain fields come back as a view into record, unpacked ones as a view into
// *unpacked, so that string must also stay unchanged. With a null unpacked, a packed record still
// returns true but its *fields is empty.
bool readCachedFields(std::string_view record, bool* exists, std::string_view* fields, int64_t* blob,
                      int64_t* blobWrite, bool* laidOut, std::string* unpacked) {
  std::string_view packed;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(record.data()), int(record.size()));
  *exists = false;
  *fields = {};
  *blob = 0;
  *blobWrite = 0;
  // Held back until the whole record is read, because the flag counts only if there are field
  // bytes, and those may come in any order.
  bool checked = false;
  if (laidOut) *laidOut = false;
  while (uint32_t tag = in.ReadTag()) {
    int field = int(tag >> 3);
    if ((field == 1 || field == 4 || field == 5 || field == 6) && (tag & 7) == 0) {
      uint64_t v;
      if (!readVarint(in, &v)) return false;
      if (field == 1) *exists = v != 0;
      if (field == 4) *blob = int64_t(v);
      if (field == 5) *blobWrite = int64_t(v);
      if (field == 6) checked = v != 0;
    } else if (field == 3 && (tag & 7) == 2) {
      uint32_t len;
      if (!in.ReadVarint32(&len)) return false;
      int at = in.CurrentPosition();
      if (len > record.size() - size_t(at)) return false;
      *fields = record.substr(size_t(at), len);
      if (!in.Skip(int(len))) return false;
    } else if (field == 7 && (tag & 7) == 2) {
      uint32_t len;
      if (!in.ReadVarint32(&len)) return false;
      int at = in.CurrentPosition();
      if (len > record.size() - size_t(at)) return false;
      packed = record.substr(size_t(at), len);
      if (!in.Skip(int(len))) return false;
    } else if (!google::protobuf::internal::WireFormatLite::SkipField(&in, tag)) {
      return false;
    }
  }
  if (!in.ConsumedEntireMessage()) return false;
  if (!packed.empty()) {
    // A record holds its fields plain or packed; with both there is no telling which is right, so
    // it is refused.
    if (!fields->empty()) return false;
    if (unpacked) {
      // Bounded before the buffer is made: a damaged length would ask for anything.
      constexpr size_t kMostUnpacked = size_t(1) << 30;
      size_t size = 0;
      if (!snappy::GetUncompressedLength(packed.data(), packed.size(), &size) || size > kMostUnpacked) return false;
      // RawUncompress writes into a bare pointer, so the string must already have the full length
      // read from the packed header.
      unpacked->resize(size);
      if (!snappy::RawUncompress(packed.data(), packed.size(), unpacked->data())) return false;
      *fields = *unpacked;
    }
  }
  // Looks at packed as well as fields, so the answer is right even when the caller asked for no
  // unpacking.
  if (laidOut) *laidOut = checked && (!fields->empty() || !packed.empty());
  return true;
}

// Enters only the head in field 2 and takes its field 4, passing over everything else, so no
// packed fields are expanded just to learn a version. A head without a version gives 0, since
// putHead leaves a zero out.
bool readCachedVersion(std::string_view record, int64_t* version) {
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(record.data()), int(record.size()));
  *version = 0;
  while (uint32_t tag = in.ReadTag()) {
    if (tag == ((2 << 3) | 2)) {
      uint32_t len;
      if (!in.ReadVarint32(&len)) return false;
      // The limit makes the inner ReadTag stop at the end of the head; without it the loop would
      // run on and take the record's own field 4 for a version.
      auto limit = in.PushLimit(int(len));
      while (uint32_t inner = in.ReadTag()) {
        if (inner == (4 << 3)) {
          uint64_t v;
          if (!readVarint(in, &v)) return false;
          *version = int64_t(v);
        } else if (!google::protobuf::internal::WireFormatLite::SkipField(&in, inner)) {
          return false;
        }
      }
      in.PopLimit(limit);
    } else if (!google::protobuf::internal::WireFormatLite::SkipField(&in, tag)) {
      return false;
    }
  }
  return true;
}

namespace {

// Reads the length-delimited and varint fields of one message level.
struct FieldReader {
  // Both members cover the same bytes: in keeps the position, and data is what views are cut from
  // at that position.
  google::protobuf::io::CodedInputStream in;
  std::string_view data;
  explicit FieldReader(std::string_view d)
      : in(reinterpret_cast<const uint8_t*>(d.data()), int(d.size())), data(d) {}
  // Next field: its number and wire type; 0 at the end.
  uint32_t next() { return in.ReadTag(); }
  // Hands back a view and moves past it. After false the reader stands somewhere inside the field,
  // so callers give up rather than go on.
  bool bytes(std::string_view* out) {
    uint32_t len;
    if (!in.ReadVarint32(&len)) return false;
    size_t at = size_t(in.CurrentPosition());
    if (len > data.size() - at) return false;
    *out = data.substr(at, len);
    return in.Skip(int(len));
  }
  bool varint(uint64_t* v) { return in.ReadVarint64(v); }
  bool skip(uint32_t tag) { return google::protobuf::internal::WireFormatLite::SkipField(&in, tag); }
  // Meaningful only straight after next() has returned 0; it then tells a proper end from a broken
  // tag.
  bool atEnd() { return in.ConsumedEntireMessage(); }
};

// Tags are compared whole, number and wire type together: field 3 is 26 as bytes and 24 as a
// varint. A known number with another wire type therefore falls to skip like an unknown field.
constexpr uint32_t lengthTag(int field) { return uint32_t(field << 3) | 2; }
constexpr uint32_t varintTag(int field) { return uint32_t(field << 3); }

// Notes where the parts of a write lie without decoding them. The whole message is kept too,
// because decodeRawWrite parses it again when there are updates or seen fields. The kind is stored
// as the bare number; its range is checked later, in decodeRawWrite.
bool parseRawWrite(std::string_view message, RawWrite* w) {
  FieldReader r(message);
  w->message = message;
  bool updates = false, seen = false, seenValue = false;
  while (uint32_t tag = r.next()) {
    uint64_t v;
    std::string_view s;
    if (tag == varintTag(1)) {
      if (!r.varint(&v)) return false;
      w->kind = int(v);
    } else if (tag == lengthTag(2)) {
      if (!r.bytes(&w->path)) return false;
    } else if (tag == lengthTag(3)) {
      if (!r.bytes(&w->fields)) return false;
    } else if (tag == lengthTag(4) || tag == lengthTag(5)) {
      // Read whole by decodeRawWrite: updates, or the fields as last seen.
      if (!r.bytes(&s)) return false;
      // Set for seen fields as well as updates, since both need the full parse.
      w->hasUpdates = true;
      if (tag == lengthTag(4)) {
        updates = true;
      } else if (!seenValue) {
        // A seen field with a value (field 2) was there when seen.
        FieldReader f(s);
        while (uint32_t t = f.next()) {
          if (t == lengthTag(2)) seenValue = true;
          if (!f.skip(t)) return false;
        }
        if (!f.atEnd()) return false;
        seen = true;
      }
    } else if (!r.skip(tag)) {
      return false;
    }
  }
  // True only if there was a seen field, none of them had a value, and there were no updates. Two
  // seen names without values give true; adding a value to either, or one update, gives false.
  w->seenAbsentOnly = seen && !updates && !seenValue;
  return r.atEnd();
}

}  // namespace

void appendLengthField(std::string& out, int field, std::string_view bytes) {
  putLength(out, field, bytes.size());
  out += bytes;
}

void appendVarintField(std::string& out, int field, uint64_t value) {
  // The tag is cut to one byte, so field must be at most 15.
  out += char(varintTag(field));
  putVarint(out, value);
}

// Writes the commit time as field 1 and a version other than zero as field 2, the numbers
// parseCommitAnswer reads.
void appendCommitResponseHead(std::string& out, const Timestamp& commitTime, int64_t version) {
  wire::Timestamp time;
  encodeTimestamp(commitTime, &time);
  appendLengthField(out, 1, time.SerializeAsString());
  if (version != 0) appendVarintField(out, 2, uint64_t(version));
}

// Builds the result in scratch first because its length goes before it in out. scratch is cleared
// at once, so it must not be out, nor hold the bytes path or document point to. Flags that are
// false and a zero index are left out; a document that is present but empty is still written, with
// length 0.
void appendDocumentResult(std::string& out, int field, std::string_view path, bool exists,
                          std::optional<std::string_view> document, bool sameAsWritten, int64_t writeIndex,
                          std::string& scratch) {
  scratch.clear();
  appendLengthField(scratch, 1, path);
  if (exists) appendVarintField(scratch, 2, 1);
  if (document) appendLengthField(scratch, 3, *document);
  if (sameAsWritten) appendVarintField(scratch, 4, 1);
  if (writeIndex != 0) appendVarintField(scratch, 5, uint64_t(writeIndex));
  appendLengthField(out, field, scratch);
}

// Cuts a request into its batches, in order and unparsed, as views into request. A batch's own
// content is not checked here, and after false the list may hold those found so far.
bool splitCommitBatches(std::string_view request, std::vector<std::string_view>* batches) {
  FieldReader r(request);
  batches->clear();
  while (uint32_t tag = r.next()) {
    std::string_view s;
    if (tag == lengthTag(1)) {
      if (!r.bytes(&s)) return false;
      batches->push_back(s);
    } else if (!r.skip(tag)) {
      return false;
    }
  }
  return r.atEnd();
}

bool parseCommitOutcomes(std::string_view answer, std::vector<RawOutcome>* outcomes) {
  FieldReader r(answer);
  outcomes->clear();
  while (uint32_t tag = r.next()) {
    std::string_view s;
    if (tag != lengthTag(1)) {
      if (!r.skip(tag)) return false;
      continue;
    }
    if (!r.bytes(&s)) return false;
    // Each entry gets its own outcome, even an empty one, so the outcomes keep the order and count
    // of the entries in the answer. The reference holds because nothing is added to the vector
    // until the next entry.
    RawOutcome& o = outcomes->emplace_back();
    FieldReader f(s);
    while (uint32_t t = f.next()) {
      uint64_t v;
      if (t == varintTag(1)) {
        if (!f.varint(&v)) return false;
        // Protobuf sends a negative int32 as a 64-bit varint with the sign extended. Keeping the
        // low 32 bits restores it: ffffffffffffffff becomes ffffffff, which is -1.
        o.code = int(int32_t(uint32_t(v)));
      } else if (t == lengthTag(2)) {
        if (!f.bytes(&o.message)) return false;
      } else if (t == lengthTag(3)) {
        if (!f.bytes(&o.response)) return false;
      } else if (!f.skip(t)) {
        return false;
      }
    }
    if (!f.atEnd()) return false;
  }
  return r.atEnd();
}

// Reads the client id, the batch id and the writes of one record, the writes only as deep as
// parseRawWrite goes. clientId and the writes' views point into record. Missing ids stay empty and
// zero.
bool parseCommitRecord(std::string_view record, std::string_view* clientId, int64_t* batchId,
                       std::vector<RawWrite>* writes) {
  FieldReader r(record);
  *clientId = {};
  *batchId = 0;
  writes->clear();
  while (uint32_t tag = r.next()) {
    std::string_view s;
    uint64_t v;
    if (tag == lengthTag(1)) {
      if (!r.bytes(clientId)) return false;
    } else if (tag == lengthTag(2)) {
      if (!r.bytes(&s)) return false;
      writes->emplace_back();
      // The write is filled in place, so a failure leaves a half-read one at the back; the list is
      // usable only after true.
      if (!parseRawWrite(s, &writes->back())) return false;
    } else if (tag == varintTag(3)) {
      if (!r.varint(&v)) return false;
      *batchId = int64_t(v);
    } else if (!r.skip(tag)) {
      return false;
    }
  }
  return r.atEnd();
}

bool parseCommitAnswer(std::string_view answer, Timestamp* commitTime, int64_t* version,
                       std::vector<RawResult>* results) {
  FieldReader r(answer);
  *version = 0;
  *commitTime = {};
  results->clear();
  while (uint32_t tag = r.next()) {
    std::string_view s;
    uint64_t v;
    if (tag == lengthTag(1)) {
      wire::Timestamp t;
      if (!r.bytes(&s) || !t.ParseFromArray(s.data(), int(s.size()))) return false;
      // A DocdbError raised while building the timestamp becomes false, so the caller sees a bad
      // answer in one way only.
      try {
        *commitTime = decodeTimestamp(t);
      } catch (const DocdbError&) {
        return false;
      }
    } else if (tag == varintTag(2)) {
      if (!r.varint(&v)) return false;
      *version = int64_t(v);
    } else if (tag == lengthTag(3)) {
      if (!r.bytes(&s)) return false;
      // A field that the sender left out keeps the default RawResult gives it; path and document
      // are views into answer.
      RawResult& out = results->emplace_back();
      FieldReader d(s);
      while (uint32_t t = d.next()) {
        if (t == lengthTag(1)) {
          if (!d.bytes(&out.path)) return false;
        } else if (t == varintTag(2) || t == varintTag(4) || t == varintTag(5)) {
          if (!d.varint(&v)) return false;
          if (t == varintTag(2)) out.exists = v != 0;
          if (t == varintTag(4)) out.sameAsWritten = v != 0;
          // Narrowed to 32 bits with its sign before widening, so a negative index comes back as
          // it was sent.
          if (t == varintTag(5)) out.writeIndex = int64_t(int32_t(uint32_t(v)));
        } else if (t == lengthTag(3)) {
          if (!d.bytes(&out.document)) return false;
        } else if (!d.skip(t)) {
          return false;
        }
      }
      if (!d.atEnd()) return false;
    } else if (!r.skip(tag)) {
      return false;
    }
  }
  return r.atEnd();
}

// Copies each segment into a string of its own, so the result does not depend on path's buffer.
// Unlike the parse functions above, it throws InvalidArgument on malformed bytes.
ResourcePath decodeRawPath(std::string_view path) {
  FieldReader r(path);
  std::vector<std::string> segments;
  while (uint32_t tag = r.next()) {
    std::string_view s;
    if (tag == lengthTag(1)) {
      if (!r.bytes(&s)) throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
      segments.emplace_back(s);
    } else if (!r.skip(tag)) {
      throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
    }
  }
  if (!r.atEnd()) throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
  return ResourcePath(std::move(segments));
}

// Gives the segments as views into path, for callers that can do without a ResourcePath. Since
// none is built, each segment is validated here directly; segments found before a throw remain in
// the list.
void splitRawPath(std::string_view path, std::vector<std::string_view>* segments) {
  FieldReader r(path);
  segments->clear();
  while (uint32_t tag = r.next()) {
    std::string_view s;
    if (tag == lengthTag(1)) {
      if (!r.bytes(&s)) throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
      ResourcePath::validateSegment(s);
      segments->push_back(s);
    } else if (!r.skip(tag)) {
      throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
    }
  }
  if (!r.atEnd()) throw DocdbError(ErrorCode::InvalidArgument, "unreadable path");
}

// Finishes what parseRawWrite began. A write with updates or seen fields is parsed whole through
// the generated classes; any other is built from the path and fields already located, without a
// second pass over the message.
Write decodeRawWrite(const RawWrite& raw) {
  if (raw.hasUpdates) {
    wire::Write m;
    // An update's value may nest as deep as a document does, three messages
    // a level (value, map, entry): protobuf's default would stop at a third
    // of that.
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(raw.message.data()),
                                              int(raw.message.size()));
    in.SetRecursionLimit(3 * kMaxNesting + 8);
    if (!m.ParseFromCodedStream(&in) || !in.ConsumedEntireMessage())
      throw DocdbError(ErrorCode::InvalidArgument, "unreadable write: malformed, or maps and arrays nested more than " +
                                                       std::to_string(kMaxNesting) + " deep, more than a document may hold");
    return decodeWrite(m);
  }
  Write w;
  w.kind = static_cast<Write::Kind>(raw.kind);
  // The number came from the wire unchecked, so it is tested before the path or fields are
  // decoded. Delete is taken as the highest kind: one added after it would be refused until this
  // bound moves.
  if (raw.kind < 0 || raw.kind > int(Write::Kind::Delete)) throw DocdbError(ErrorCode::InvalidArgument, "unknown write");
  w.path = decodeRawPath(raw.path);
  if (!raw.fields.empty() && !decodeFields(raw.fields, w.fields))
    throw DocdbError(ErrorCode::InvalidArgument, "unreadable write: malformed, or maps and arrays nested more than " +
                                                     std::to_string(kMaxNesting) + " deep, more than a document may hold");
  return w;
}

// The reverse of encodeQuery. Field names go through decodeField so that a filter or order on the
// document id is recognised, and an unreadable filter or bound value throws from decodeValue.
QueryPlan decodeQuery(const wire::StructuredQuery& in) {
  QueryPlan q;
  q.collection = decodePath(in.collection());
  for (auto& f : in.filters())
    q.filters.push_back({decodeField(f.field()), static_cast<FilterOp>(static_cast<int>(f.op())), decodeValue(f.value())});
  for (auto& o : in.orders()) q.orders.push_back({decodeField(o.field()), o.descending()});
  q.limit = in.limit();
  if (in.has_start()) q.start = CursorBound{decodeArray(in.start().values()), in.start().inclusive()};
  if (in.has_end()) q.end = CursorBound{decodeArray(in.end().values()), in.end().inclusive()};
  return q;
}

}  // namespace platform::docdb::internal
