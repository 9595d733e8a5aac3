#pragma once
// Conversions between the model and its wire/storage messages.

#include "platform/docdb/internal/QueryPlan.h"
#include "platform/docdb/internal/Write.h"
#include "docdb.pb.h"

namespace platform::docdb::internal {

void encodeValue(const Value& v, wire::Value* out);
Value decodeValue(const wire::Value& in);
void encodeMap(const Map& m, wire::MapValue* out);
Map decodeMap(const wire::MapValue& in);
void encodePath(const ResourcePath& p, wire::Path* out);
ResourcePath decodePath(const wire::Path& in);
void encodeTimestamp(const Timestamp& t, wire::Timestamp* out);
Timestamp decodeTimestamp(const wire::Timestamp& in);

void encodeDocument(const Document& d, wire::Document* out);
Document decodeDocument(const wire::Document& in);
void encodeWrite(const Write& w, wire::Write* out);
Write decodeWrite(const wire::Write& in);
void encodeQuery(const QueryPlan& q, wire::StructuredQuery* out);
QueryPlan decodeQuery(const wire::StructuredQuery& in);

// True when the map holds no sentinel and no empty field name at any depth:
// a set of it stores it unchanged.
bool isPlainMap(const wire::MapValue& m);
// A serialised wire::Document from its parts, the fields already serialised
// (saves decoding and re-encoding them).
std::string encodeStoredDocument(const wire::Path& path, const std::string& fields, const Timestamp& updateTime,
                                 int64_t version);

}  // namespace platform::docdb::internal
