/*
 * Builds, reads, compares and prints the variant behind a field value. The typed getters share one
 * failure path, which puts the value's toString into the exception. Sameness has two meanings
 * here: operator== wants the same variant alternative, while compareValues ranks both sides by
 * typeOrder first and compares within a rank, so an integer and a double can tie. Arrays and maps
 * make equality, comparison and printing recurse into their elements.
 */
#include "platform/docdb/Value.h"

#include <cmath>
#include <sstream>

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

Value Value::bytes(std::string data) {
  Value v;
  v.v_ = BytesValue{std::move(data)};
  return v;
}

Value Value::reference(ResourcePath documentPath) {
  // The check stands before the move below, since both it and its message read documentPath.
  if (!documentPath.isDocument())
    throw DocdbError(ErrorCode::InvalidArgument,
                     "a reference must name a document: \"" + documentPath.canonical() + "\"");
  Value v;
  v.v_ = ReferenceValue{std::move(documentPath)};
  return v;
}

Value::Type Value::sentinelType() const {
  using V = decltype(v_);
  // type() casts the variant's index straight to Type, so the alternatives must stand in the
  // enum's order. A type put before Map in one of the two lists alone shifts Map's position and
  // stops the build here.
  static_assert(std::is_same_v<std::variant_alternative_t<size_t(Type::String), V>, std::string> &&
                std::is_same_v<std::variant_alternative_t<size_t(Type::Map), V>, Map>);
  // The four sentinel types share one alternative, the last, so the index cannot tell them apart
  // and the stored kind does.
  return std::get<SentinelValue>(v_).kind;
}

// Being noreturn, it lets the getters end in a call to it without a return after it.
[[noreturn]] static void mismatch(const Value& v, const char* wanted) {
  throw DocdbError(ErrorCode::InvalidArgument, std::string("value ") + v.toString() + " is not " + wanted);
}

bool Value::booleanValue() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  mismatch(*this, "a bool");
}
int64_t Value::integerValue() const {
  if (auto p = std::get_if<int64_t>(&v_)) return *p;
  mismatch(*this, "an integer");
}
double Value::doubleValue() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  mismatch(*this, "a double");
}
const std::string& Value::stringValue() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  mismatch(*this, "a text");
}
const std::string& Value::bytesValue() const {
  if (auto p = std::get_if<BytesValue>(&v_)) return p->data;
  mismatch(*this, "bytes");
}
Timestamp Value::timestampValue() const {
  if (auto p = std::get_if<Timestamp>(&v_)) return *p;
  mismatch(*this, "a timestamp");
}
GeoPoint Value::geoPointValue() const {
  if (auto p = std::get_if<GeoPoint>(&v_)) return *p;
  mismatch(*this, "a geo point");
}
const ResourcePath& Value::referenceValue() const {
  if (auto p = std::get_if<ReferenceValue>(&v_)) return p->path;
  mismatch(*this, "a reference");
}
const Array& Value::arrayValue() const {
  if (auto p = std::get_if<Array>(&v_)) return *p;
  mismatch(*this, "an array");
}
const Map& Value::mapValue() const {
  if (auto p = std::get_if<Map>(&v_)) return *p;
  mismatch(*this, "a map");
}
const Array& Value::sentinelElements() const {
  if (auto p = std::get_if<SentinelValue>(&v_)) return p->elements;
  mismatch(*this, "an array sentinel");
}

bool Value::operator==(const Value& o) const {
  if (v_.index() != o.v_.index()) return false;
  // A plain == would make NaN differ from itself, and with it an array or map that holds one,
  // since their elements are compared through this operator. 0.0 and -0.0 are equal here.
  if (auto a = std::get_if<double>(&v_)) {
    double b = std::get<double>(o.v_);
    return (std::isnan(*a) && std::isnan(b)) || *a == b;
  }
  if (auto a = std::get_if<SentinelValue>(&v_)) {
    auto& b = std::get<SentinelValue>(o.v_);
    return a->kind == b.kind && a->elements == b.elements;
  }
  return v_ == o.v_;
}

int typeOrder(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Boolean: return 1;
    case Value::Type::Integer:
    // Integers and doubles share a rank, so that compareValues goes on to their values instead of
    // deciding by type.
    case Value::Type::Double: return 2;
    case Value::Type::Timestamp: return 3;
    case Value::Type::String: return 4;
    case Value::Type::Bytes: return 5;
    case Value::Type::Reference: return 6;
    case Value::Type::GeoPoint: return 7;
    case Value::Type::Array: return 8;
    case Value::Type::Map: return 9;
    // Sentinels land here and take the rank of null.
    default: return 0;
  }
}

template <typename T>
static int cmp3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

static int compareDoubles(double a, double b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  // Two NaNs tie, and a NaN sorts below other doubles. Left to cmp3 it would tie with every
  // number, as both of its < tests are false.
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  return cmp3(a, b);
}

// Exact comparison of an integer with a double (no rounding of large integers).
static int compareIntDouble(int64_t i, double d) {
  if (std::isnan(d)) return 1;
  // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is shut out with >=
  // because 2^63 does not fit an int64_t, and the cast below is undefined for a value out of
  // range. Infinities are settled here too.
  if (d < -9223372036854775808.0) return 1;
  if (d >= 9223372036854775808.0) return -1;
  double t = std::trunc(d);
  int64_t ti = static_cast<int64_t>(t);
  if (i != ti) return i < ti ? -1 : 1;
  // The whole parts are equal, so the fraction decides: 0 against 0.5 leaves 0.5 and gives -1,
  // while -1 against -1.5 leaves -0.5 and gives 1.
  double frac = d - t;
  return frac > 0 ? -1 : (frac < 0 ? 1 : 0);
}

int compareValues(const Value& a, const Value& b) {
  int ta = typeOrder(a), tb = typeOrder(b);
  if (ta != tb) return ta < tb ? -1 : 1;
  switch (a.type()) {
    case Value::Type::Boolean: return cmp3(a.booleanValue(), b.booleanValue());
    case Value::Type::Integer:
      if (b.type() == Value::Type::Integer) return cmp3(a.integerValue(), b.integerValue());
      return compareIntDouble(a.integerValue(), b.doubleValue());
    case Value::Type::Double:
      if (b.type() == Value::Type::Double) return compareDoubles(a.doubleValue(), b.doubleValue());
      // The mixed comparison takes the integer first, so the sides are swapped and the sign turned
      // back.
      return -compareIntDouble(b.integerValue(), a.doubleValue());
    case Value::Type::Timestamp: return cmp3(a.timestampValue(), b.timestampValue());
    case Value::Type::String: {
      // compare goes by unsigned bytes and promises a sign, not a size, so its result is brought
      // to -1, 0 or 1.
      int c = a.stringValue().compare(b.stringValue());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::Bytes: {
      int c = a.bytesValue().compare(b.bytesValue());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::Reference: return a.referenceValue().compare(b.referenceValue());
    case Value::Type::GeoPoint: {
      int c = compareDoubles(a.geoPointValue().latitude(), b.geoPointValue().latitude());
      return c ? c : compareDoubles(a.geoPointValue().longitude(), b.geoPointValue().longitude());
    }
    case Value::Type::Array: {
      const Array &x = a.arrayValue(), &y = b.arrayValue();
      // The first differing element decides; after a shared beginning the shorter array is less:
      // [1] < [1,1] < [2].
      for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (int c = compareValues(x[i], y[i])) return c;
      return cmp3(x.size(), y.size());
    }
    case Value::Type::Map: {
      const Map &x = a.mapValue(), &y = b.mapValue();
      auto i = x.begin();
      auto j = y.begin();
      // Both maps iterate in name order, so they can be walked in step. A name counts before its
      // value: {a:2} < {b:0}.
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        int c = i->first.compare(j->first);
        if (c) return c < 0 ? -1 : 1;
        if (int d = compareValues(i->second, j->second)) return d;
      }
      if (i == x.end() && j == y.end()) return 0;
      return i == x.end() ? -1 : 1;
    }
    // Equal ranks with nothing to compare: null and the sentinels tie with each other.
    default: return 0;
  }
}

std::string Value::toString() const {
  std::ostringstream out;
  switch (type()) {
    case Type::Null: return "null";
    case Type::Boolean: return booleanValue() ? "true" : "false";
    case Type::Integer: return std::to_string(integerValue());
    // A stream prints six significant digits by default, so 0.1234567 comes out as 0.123457: fit
    // for a message, not for reading the value back.
    case Type::Double: out << doubleValue(); return out.str();
    case Type::Timestamp: return timestampValue().toString();
    case Type::String: return "\"" + stringValue() + "\"";
    case Type::Bytes: return "bytes(" + std::to_string(bytesValue().size()) + ")";
    case Type::Reference: return "ref(" + referenceValue().canonical() + ")";
    case Type::GeoPoint: out << "geo(" << geoPointValue().latitude() << "," << geoPointValue().longitude() << ")"; return out.str();
    case Type::Array: {
      std::string s = "[";
      for (size_t i = 0; i < arrayValue().size(); ++i) s += (i ? ", " : "") + arrayValue()[i].toString();
      return s + "]";
    }
    case Type::Map: {
      std::string s = "{";
      bool first = true;
      for (auto& [k, v] : mapValue()) {
        s += (first ? "" : ", ") + k + ": " + v.toString();
        first = false;
      }
      return s + "}";
    }
    case Type::ServerTimestamp: return "serverTimestamp()";
    case Type::DeleteField: return "deleteField()";
    // The elements are wrapped in an array value to reuse its printing, which gives arrayUnion([1,
    // 2]).
    case Type::ArrayUnion: return "arrayUnion(" + Value(sentinelElements()).toString() + ")";
    case Type::ArrayRemove: return "arrayRemove(" + Value(sentinelElements()).toString() + ")";
  }
  return "?";
}

}  // namespace platform::docdb
