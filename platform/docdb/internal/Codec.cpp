#include "platform/docdb/internal/Codec.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"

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
  for (auto& e : in.entries()) m.emplace_hint(m.end(), e.key(), decodeValue(e.value()));
  return m;
}

void encodeDocument(const Document& d, wire::Document* out) {
  encodePath(d.path, out->mutable_path());
  encodeMap(d.fields(), out->mutable_fields());
  encodeTimestamp(d.updateTime, out->mutable_update_time());
  out->set_version(d.version);
}

Document decodeDocument(const wire::Document& in) {
  Document d;
  d.path = decodePath(in.path());
  d.data = DocumentData::make(decodeMap(in.fields()));
  d.updateTime = decodeTimestamp(in.update_time());
  d.version = in.version();
  return d;
}

void encodeWrite(const Write& w, wire::Write* out) {
  out->set_kind(static_cast<wire::Write::Kind>(static_cast<int>(w.kind)));
  encodePath(w.path, out->mutable_path());
  if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Merge) {
    wire::MapValue m;
    encodeMap(w.fields, &m);
    m.SerializeToString(out->mutable_fields());
  }
  for (auto& [f, v] : w.updates) {
    auto* u = out->add_updates();
    for (auto& n : f.names()) u->add_field(n);
    encodeValue(v, u->mutable_value());
  }
}

Write decodeWrite(const wire::Write& in) {
  Write w;
  w.kind = static_cast<Write::Kind>(static_cast<int>(in.kind()));
  w.path = decodePath(in.path());
  if (!in.fields().empty()) {
    wire::MapValue m;
    if (!m.ParseFromString(in.fields())) throw DocdbError(ErrorCode::InvalidArgument, "unreadable write");
    w.fields = decodeMap(m);
  }
  for (auto& u : in.updates())
    w.updates.emplace_back(FieldPath(std::vector<std::string>(u.field().begin(), u.field().end())),
                           decodeValue(u.value()));
  return w;
}

static FieldPath decodeField(const google::protobuf::RepeatedPtrField<std::string>& names) {
  if (names.size() == 1 && names[0] == "__name__") return FieldPath::documentId();
  return FieldPath(std::vector<std::string>(names.begin(), names.end()));
}

void encodeQuery(const QueryPlan& q, wire::StructuredQuery* out) {
  encodePath(q.collection, out->mutable_collection());
  for (auto& f : q.filters) {
    auto* wf = out->add_filters();
    for (auto& n : f.field.names()) wf->add_field(n);
    wf->set_op(static_cast<wire::Filter::Op>(static_cast<int>(f.op)));
    encodeValue(f.value, wf->mutable_value());
  }
  for (auto& o : q.orders) {
    auto* wo = out->add_orders();
    for (auto& n : o.field.names()) wo->add_field(n);
    wo->set_descending(o.descending);
  }
  out->set_limit(q.limit);
  if (q.start) {
    out->mutable_start()->set_inclusive(q.start->inclusive);
    encodeArray(q.start->values, out->mutable_start()->mutable_values());
  }
  if (q.end) {
    out->mutable_end()->set_inclusive(q.end->inclusive);
    encodeArray(q.end->values, out->mutable_end()->mutable_values());
  }
}

static bool isPlainValue(const wire::Value& v) {
  switch (v.kind_case()) {
    case wire::Value::kSentinelValue: return false;
    case wire::Value::kMapValue: return isPlainMap(v.map_value());
    case wire::Value::kArrayValue:
      for (auto& e : v.array_value().values())
        if (!isPlainValue(e)) return false;
      return true;
    default: return true;
  }
}

bool isPlainMap(const wire::MapValue& m) {
  for (auto& e : m.entries())
    if (e.key().empty() || !isPlainValue(e.value())) return false;
  return true;
}

std::string encodeStoredDocument(const wire::Path& path, const std::string& fields, const Timestamp& updateTime,
                                 int64_t version) {
  wire::Document head;
  *head.mutable_path() = path;
  encodeTimestamp(updateTime, head.mutable_update_time());
  head.set_version(version);
  std::string out = head.SerializeAsString();
  // Field 2 (fields), length-delimited; a parser merges it with the rest.
  out += char((2 << 3) | 2);
  uint64_t n = fields.size();
  while (n >= 0x80) {
    out += char((n & 0x7f) | 0x80);
    n >>= 7;
  }
  out += char(n);
  out += fields;
  return out;
}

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
