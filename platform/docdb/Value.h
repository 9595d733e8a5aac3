#pragma once
// A field value of a document: null, bool, 64-bit integer, double, text,
// bytes, timestamp, geo point, reference (a document path), array or map; or
// a write-only sentinel (see FieldValue.h). Types are strict: the text "true"
// is not a bool and an integer is not a timestamp. A plain value; copy freely.
//
// Ordering (compareValues) across types, as document databases define it:
// null < bool < numbers (integers and doubles together, NaN first) <
// timestamp < text (UTF-8 bytes) < bytes < reference < geo point < array < map.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/docdb/GeoPoint.h"
#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/Timestamp.h"

namespace platform::docdb {

class Value;
using Array = std::vector<Value>;
using Map = std::map<std::string, Value>;

class Value {
 public:
  enum class Type {
    Null,
    Boolean,
    Integer,
    Double,
    Timestamp,
    String,
    Bytes,
    Reference,
    GeoPoint,
    Array,
    Map,
    // Sentinels: only in writes.
    ServerTimestamp,
    DeleteField,
    ArrayUnion,
    ArrayRemove,
  };

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int v) : v_(int64_t(v)) {}
  Value(int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Timestamp t) : v_(t) {}
  Value(GeoPoint g) : v_(g) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Map m) : v_(std::move(m)) {}
  static Value bytes(std::string data);
  static Value reference(ResourcePath documentPath);  // must be a document path

  Type type() const {
    // The variant's alternatives are in the order of Type up to Map.
    size_t i = v_.index();
    return i <= size_t(Type::Map) ? Type(i) : sentinelType();
  }
  bool isNull() const { return type() == Type::Null; }
  bool isSentinel() const { return type() >= Type::ServerTimestamp; }
  bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }

  // Accessors throw DocdbError(InvalidArgument) on a type mismatch.
  bool booleanValue() const;
  int64_t integerValue() const;
  double doubleValue() const;
  const std::string& stringValue() const;
  const std::string& bytesValue() const;
  Timestamp timestampValue() const;
  GeoPoint geoPointValue() const;
  const ResourcePath& referenceValue() const;
  const Array& arrayValue() const;
  const Map& mapValue() const;
  // Elements of an array-union or array-remove sentinel.
  const Array& sentinelElements() const;

  // Pointers that are null on a type mismatch, for optional reads.
  const bool* ifBoolean() const { return std::get_if<bool>(&v_); }
  const int64_t* ifInteger() const { return std::get_if<int64_t>(&v_); }
  const double* ifDouble() const { return std::get_if<double>(&v_); }
  const std::string* ifString() const { return std::get_if<std::string>(&v_); }
  const Timestamp* ifTimestamp() const { return std::get_if<Timestamp>(&v_); }
  const Array* ifArray() const { return std::get_if<Array>(&v_); }
  const Map* ifMap() const { return std::get_if<Map>(&v_); }
  // A text to move out of a value the caller owns.
  std::string* ifString() { return std::get_if<std::string>(&v_); }

  // Strict equality: same type and same value (1 and 1.0 differ; NaN equals NaN).
  bool operator==(const Value& o) const;

  // For messages and test output.
  std::string toString() const;

 private:
  struct BytesValue {
    std::string data;
    bool operator==(const BytesValue&) const = default;
  };
  struct ReferenceValue {
    ResourcePath path;
    bool operator==(const ReferenceValue&) const = default;
  };
  struct SentinelValue {
    Type kind;
    Array elements;
    bool operator==(const SentinelValue& o) const { return kind == o.kind && elements == o.elements; }
  };
  friend class FieldValue;
  Type sentinelType() const;
  std::variant<std::monostate, bool, int64_t, double, Timestamp, std::string, BytesValue,
               ReferenceValue, GeoPoint, Array, Map, SentinelValue>
      v_;
};

// -1, 0 or 1 by the cross-type ordering above. Sentinels compare as null.
int compareValues(const Value& a, const Value& b);
// 0 null, 1 bool, 2 number, 3 timestamp, 4 text, 5 bytes, 6 reference,
// 7 geo point, 8 array, 9 map. Comparison filters match only the same class.
int typeOrder(const Value& v);

}  // namespace platform::docdb
