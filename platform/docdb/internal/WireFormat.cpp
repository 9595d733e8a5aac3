/*
 * Turns field maps and write records into protobuf wire bytes and back. Encoding goes through
 * BackWriter, which fills its buffer from the end; the free functions share one writer per thread,
 * so a view of its result lasts until that thread encodes again, while a FieldsEncoder has a
 * writer of its own. Reading starts with FastCheck for bytes in the usual layout and falls back to
 * Walker, which takes any valid layout and can decode as well as check. FieldCursor reads one
 * entry at a time by the same rules, and the find functions pick out single fields without
 * decoding the rest.
 */
#include "platform/docdb/internal/WireFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldCursor.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/FieldsEncoder.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/Write.h"

namespace platform::docdb::internal {

// Field numbers and wire types of docdb.proto's Value, MapValue, MapEntry,
// ArrayValue, Sentinel, Timestamp, GeoPoint and Path.
namespace {

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLength = 2, kFixed32 = 5 };
enum ValueField : uint32_t {
  kNull = 1,
  kBool = 2,
  kInteger = 3,
  kDouble = 4,
  kTimestamp = 5,
  kString = 6,
  kBytes = 7,
  kReference = 8,
  kGeoPoint = 9,
  kArray = 10,
  kMap = 11,
  kSentinel = 12,
};
enum SentinelKind : uint64_t { kServerTimestamp = 0, kDeleteField = 1, kArrayUnion = 2, kArrayRemove = 3 };

// Holds in one byte for fields up to 15, since (15 << 3) | 7 is 127; the highest field used here
// is 12. Being constexpr, it also serves for the case labels in FastCheck.
constexpr char tag(uint32_t field, uint32_t type) { return char((field << 3) | type); }

// The bits tell -0.0 from 0.0, which compare equal as doubles. valueBody() leaves out a coordinate
// by its bits, so -0.0 is written and keeps its sign.
uint64_t doubleBits(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Writes from the end of a buffer towards its start, so each nested message
// is complete before its length is written in front of it: one pass, no
// sizes computed ahead.
class BackWriter {
 public:
  // Ends the life of views taken from result(). A buffer grown past 1 MiB is given back here, so
  // that one large message does not hold its memory for as long as the writer lives; smaller ones
  // are kept for the next message.
  void reset() {
    rules = nullptr;
    laidOut = true;
    depth_ = 1;
    if (store_.size() > (1 << 20)) std::vector<char>().swap(store_);
    if (store_.empty()) store_.resize(4096);
    end_ = store_.data() + store_.size();
    cur_ = end_;
  }
  // Counted from the buffer's end, so a count taken as a mark stays right when grow() moves the
  // bytes to another buffer, where a pointer would not.
  size_t written() const { return size_t(end_ - cur_); }
  std::string_view result() const { return {cur_, written()}; }

  // The source must lie outside the writer's own buffer: room() may replace that buffer before the
  // copy is made.
  void raw(const void* p, size_t n) {
    room(n);
    cur_ -= n;
    std::memcpy(cur_, p, n);
  }
  void byte(char c) {
    room(1);
    *--cur_ = c;
  }
  // The low seven bits come first when read, so the bytes are gathered in reading order and then
  // put down as one run. 300 becomes 0xac 0x02: its low seven bits 0x2c with the continuation bit,
  // then 300 >> 7 = 2. A 64-bit value needs at most ten bytes.
  void varint(uint64_t v) {
    if (v < 0x80) return byte(char(v));
    char tmp[10];
    size_t n = 0;
    while (v >= 0x80) {
      tmp[n++] = char((v & 0x7f) | 0x80);
      v >>= 7;
    }
    tmp[n++] = char(v);
    raw(tmp, n);
  }
  // Tag and length in front of what was written since `mark`.
  void close(uint32_t field, size_t mark) {
    // The difference is taken before the length itself is written and so does not count it. The
    // tag goes last because it is read first.
    varint(written() - mark);
    byte(tag(field, kLength));
  }
  void bytesField(uint32_t field, std::string_view s) {
    raw(s.data(), s.size());
    varint(s.size());
    byte(tag(field, kLength));
  }
  void varintField(uint32_t field, uint64_t v) {
    varint(v);
    byte(tag(field, kVarint));
  }
  void doubleField(uint32_t field, double d) {
    uint64_t bits = doubleBits(d);
    char le[8];
    // Least significant byte first by shifting, so the result does not depend on the byte order of
    // the machine.
    for (int i = 0; i < 8; ++i) le[i] = char((bits >> (8 * i)) & 0xff);
    raw(le, 8);
    byte(tag(field, kFixed64));
  }

  // While set, the rules a write's values must keep (as validateWrite
  // checks them); `broken` is set at the first breach.
  struct Rules {
    // Set by elements() and left set through maps nested in the array, until that array ends.
    bool inArray = false;
    // Whether a DeleteField is accepted: appendWrite() sets it for updates and for the fields of a
    // Merge, and elements() clears it within an array.
    bool allowDelete = false;
    bool broken = false;
    int depth = 0;  // maps and arrays around the value, as a reader counts them
  };
  // Not owned; null means nothing is checked beyond `laidOut`.
  Rules* rules = nullptr;
  // Whether the maps written since it was set are laid out as isLaidOut
  // wants them: no reference, geo point or sentinel, no empty name, not
  // nested deeper than it reads.
  bool laidOut = true;

  void map(const Map& m) {
    // Last entry first and value before name, so that a reader meets the entries in the map's
    // order and each name ahead of its value. {"a": 1} reads 0a 07 0a 01 61 12 02 18 01: an entry
    // of seven bytes, the name in three, then the value field in four.
    for (auto it = m.rbegin(); it != m.rend(); ++it) {
      if (it->first.empty()) laidOut = false;
      if (rules && (it->first.empty() || !isValidUtf8(it->first))) rules->broken = true;
      size_t mark = written();
      valueField(2, it->second);
      // An empty name is left out, as proto3 leaves out empty strings; Walker::entry() reads a
      // missing name as the empty one.
      if (!it->first.empty()) bytesField(1, it->first);
      close(1, mark);
    }
  }

  void valueField(uint32_t field, const Value& v) {
    size_t mark = written();
    valueBody(v);
    close(field, mark);
  }

 private:
  // Called for every byte or run written: the check stays inline, the
  // growth does not.
  void room(size_t n) {
    if (size_t(cur_ - store_.data()) >= n) [[likely]]
      return;
    grow(n);
  }
  [[gnu::noinline]] void grow(size_t n) {
    // The bytes written so far move to the end of the new buffer, keeping their distance from it.
    // The size at least doubles, which keeps repeated growth cheap, and also covers a large run:
    // with a buffer of 4096, 4000 used and 5000 wanted, it becomes 13096 rather than 8192.
    size_t used = written();
    std::vector<char> bigger(std::max(store_.size() * 2, used + n + 4096));
    char* newEnd = bigger.data() + bigger.size();
    std::memcpy(newEnd - used, cur_, used);
    store_.swap(bigger);
    end_ = newEnd;
    cur_ = end_ - used;
  }

  // A value no reader could read is refused before it is written deeper.
  void descend() {
    // The count goes up even past the limit, so that the matching ascend() brings it back to where
    // it was.
    if (rules && ++rules->depth > kMaxNesting) rules->broken = true;
  }
  void ascend() {
    if (rules) --rules->depth;
  }

  void elements(const Array& a, uint32_t field) {
    Rules outer;
    if (rules) {
      // The flags belong to the values around the array and are put back after it, so a sentinel
      // that follows the array in a map is judged as before. A breach found inside must outlive
      // that, so `broken` is carried over into the saved copy.
      outer = *rules;
      rules->inArray = true;
      rules->allowDelete = false;
    }
    for (auto it = a.rbegin(); it != a.rend(); ++it) valueField(field, *it);
    if (rules) {
      outer.broken = rules->broken;
      *rules = outer;
    }
  }

  void valueBody(const Value& v) {
    size_t mark = written();
    if (rules) {
      // {a: serverTimestamp} passes in a Set while {a: [serverTimestamp]} does not, nor does a
      // sentinel in a map within an array. The elements of an array union or remove count as being
      // in an array too.
      if (v.isSentinel() && (rules->inArray || (v.type() == Value::Type::DeleteField && !rules->allowDelete)))
        rules->broken = true;
      if (auto text = v.ifString(); text && !isValidUtf8(*text)) rules->broken = true;
    }
    switch (v.type()) {
      case Value::Type::Null: varintField(kNull, 1); break;
      case Value::Type::Boolean: varintField(kBool, *v.ifBoolean() ? 1 : 0); break;
      case Value::Type::Integer: varintField(kInteger, uint64_t(*v.ifInteger())); break;
      case Value::Type::Double: doubleField(kDouble, *v.ifDouble()); break;
      case Value::Type::Timestamp: {
        // As protobuf writes proto3 scalars: zero values are left out.
        const Timestamp& t = *v.ifTimestamp();
        if (t.nanoseconds() < 0 || t.nanoseconds() > 999'999'999) laidOut = false;
        if (t.nanoseconds() != 0) varintField(2, uint64_t(int64_t(t.nanoseconds())));
        if (t.seconds() != 0) varintField(1, uint64_t(t.seconds()));
        // The epoch leaves out both parts and is still written, as tag 0x2a with length 0.
        // timestampOf() reads the missing parts as zero.
        close(kTimestamp, mark);
        break;
      }
      case Value::Type::String: bytesField(kString, *v.ifString()); break;
      case Value::Type::Bytes: bytesField(kBytes, v.bytesValue()); break;
      case Value::Type::Reference: {
        // FastCheck leaves references, geo points and sentinels to the walker, so the flag must
        // drop for them here, or it would promise a layout that isLaidOut() denies.
        laidOut = false;
        const ResourcePath& path = v.referenceValue();
        for (size_t i = path.size(); i-- > 0;) bytesField(1, path.segment(i));
        close(kReference, mark);
        break;
      }
      case Value::Type::GeoPoint: {
        laidOut = false;
        GeoPoint g = v.geoPointValue();
        if (doubleBits(g.longitude())) doubleField(2, g.longitude());
        if (doubleBits(g.latitude())) doubleField(1, g.latitude());
        close(kGeoPoint, mark);
        break;
      }
      case Value::Type::Array:
        // Counts as FastCheck does, where the outermost map is level 1, so both give the same
        // answer for the deepest level. `rules->depth` starts from 0 instead, as Walker does.
        if (depth_ + 1 > kMaxNesting) laidOut = false;
        ++depth_;
        descend();
        elements(*v.ifArray(), 1);
        ascend();
        --depth_;
        close(kArray, mark);
        break;
      case Value::Type::Map:
        if (depth_ + 1 > kMaxNesting) laidOut = false;
        ++depth_;
        descend();
        map(*v.ifMap());
        ascend();
        --depth_;
        close(kMap, mark);
        break;
      case Value::Type::ServerTimestamp:
        laidOut = false;
        // Nothing but an empty body: this kind is 0, which proto3 leaves out, and
        // Walker::sentinel() starts from it when no kind is given.
        close(kSentinel, mark);
        break;
      case Value::Type::DeleteField:
        laidOut = false;
        varintField(1, kDeleteField);
        close(kSentinel, mark);
        break;
      case Value::Type::ArrayUnion:
      case Value::Type::ArrayRemove:
        laidOut = false;
        descend();  // the array it makes
        elements(v.sentinelElements(), 2);
        ascend();
        varintField(1, v.type() == Value::Type::ArrayUnion ? kArrayUnion : kArrayRemove);
        close(kSentinel, mark);
        break;
    }
  }

  std::vector<char> store_;
  char* end_ = nullptr;
  char* cur_ = nullptr;
  int depth_ = 1;  // of the values being written, as FastCheck counts it
};

// One per thread, its buffer reused.
BackWriter& scratchWriter() {
  // Every call rewinds the same writer, so a result must be copied or used up before anything on
  // this thread encodes again.
  thread_local BackWriter writer;
  writer.reset();
  return writer;
}

std::string_view encodeScratch(const Map& fields) {
  BackWriter& writer = scratchWriter();
  writer.map(fields);
  return writer.result();
}

// ---- reading ----

struct Reader {
  // Reads forward over bytes it does not own, and the views it hands out point into them. A method
  // that returns false may have moved `p` partway, so callers give up on the message instead of
  // trying something else from there.
  const uint8_t* p;
  const uint8_t* end;

  explicit Reader(std::string_view s)
      : p(reinterpret_cast<const uint8_t*>(s.data())), end(reinterpret_cast<const uint8_t*>(s.data()) + s.size()) {}
  bool done() const { return p >= end; }

  bool varint(uint64_t& v) {
    // Most lengths and small numbers take a single byte, so that case skips the loop.
    if (p < end && *p < 0x80) {
      v = *p++;
      return true;
    }
    v = 0;
    // Shifts run from 0 to 63, ten bytes in all. A tenth byte that still has its continuation bit
    // ends the loop and fails, as does input that stops in the middle of a number.
    for (int shift = 0; shift < 64; shift += 7) {
      if (p >= end) return false;
      uint8_t b = *p++;
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool tag(uint32_t& field, uint32_t& type) {
    // One byte from 0x08 to 0x7f holds fields 1 to 15: 0x12 is field 2 with type 2. Bytes below 8
    // would mean field 0 and go on to the general path, which refuses them.
    if (p < end && *p < 0x80 && *p >= 8) {
      field = *p >> 3;
      type = *p++ & 7;
      return true;
    }
    uint64_t t;
    if (!varint(t) || t > UINT32_MAX) return false;
    field = uint32_t(t >> 3);
    type = uint32_t(t & 7);
    return field != 0;
  }
  bool bytes(std::string_view& out) {
    uint64_t n;
    // The length is compared with what is left before the pointer moves, so a huge one cannot
    // carry `p` past `end` or make it wrap around.
    if (!varint(n) || n > uint64_t(end - p)) return false;
    out = std::string_view(reinterpret_cast<const char*>(p), size_t(n));
    p += n;
    return true;
  }
  bool fixed64(uint64_t& v) {
    if (end - p < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    p += 8;
    return true;
  }
  // An unknown field; groups are not part of this format.
  bool skip(uint32_t type) {
    uint64_t v;
    std::string_view s;
    switch (type) {
      case kVarint: return varint(v);
      case kFixed64: return fixed64(v);
      case kLength: return bytes(s);
      case kFixed32:
        if (end - p < 4) return false;
        p += 4;
        return true;
      default: return false;
    }
  }
};

// A Timestamp message, the last seconds and nanoseconds standing.
bool timestampOf(std::string_view body, Timestamp* out) {
  Reader r(body);
  uint64_t seconds = 0, nanos = 0;
  while (!r.done()) {
    uint32_t f, t;
    if (!r.tag(f, t)) return false;
    if (f == 1 && t == kVarint) {
      if (!r.varint(seconds)) return false;
    } else if (f == 2 && t == kVarint) {
      if (!r.varint(nanos)) return false;
    } else if (!r.skip(t)) {
      return false;
    }
  }
  // A negative count travels as a large unsigned varint and turns negative again in this cast, so
  // one range check covers both sides.
  int64_t n = int64_t(nanos);
  if (n < 0 || n > 999'999'999) return false;
  *out = Timestamp(int64_t(seconds), int32_t(n));
  return true;
}

// One walker for decoding (`out` set) and for checking (`out` null; nothing
// is allocated). Checking also verifies UTF-8 and notes sentinels and empty
// names; decoding trusts texts, which were checked on their way in.
struct Walker {
  // Says whether texts are verified, and is independent of `out`: fieldCursorOf() walks without
  // either, to check the structure alone.
  bool checking;
  // Turns false at the first sentinel or empty name; checkEncodedMap() hands it to its caller.
  bool plain = true;
  int depth = 0;  // nested maps and arrays, limited as protobuf limits them

  bool text(std::string_view s) { return !checking || isValidUtf8(s); }

  // Counts a level for as long as it is in scope, so every early return in nested() and sentinel()
  // gives the level back. Since ok() is asked before the body is walked, the recursion stays
  // bounded by kMaxDepth whatever the bytes contain.
  struct Depth {
    Walker* w;
    explicit Depth(Walker* walker) : w(walker) { ++w->depth; }
    ~Depth() { --w->depth; }
    bool ok() const { return w->depth <= kMaxDepth; }
  };
  static constexpr int kMaxDepth = kMaxNesting;

  bool timestamp(std::string_view body, Value* out) {
    Timestamp t;
    if (!timestampOf(body, &t)) return false;
    if (out) *out = Value(t);
    return true;
  }

  bool geoPoint(std::string_view body, Value* out) {
    Reader r(body);
    uint64_t lat = 0, lng = 0;
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      if (f == 1 && t == kFixed64) {
        if (!r.fixed64(lat)) return false;
      } else if (f == 2 && t == kFixed64) {
        if (!r.fixed64(lng)) return false;
      } else if (!r.skip(t)) {
        return false;
      }
    }
    double a, b;
    std::memcpy(&a, &lat, sizeof a);
    std::memcpy(&b, &lng, sizeof b);
    // Put as negated ranges so that NaN, for which every comparison is false, is refused along
    // with values out of range.
    if (!(a >= -90 && a <= 90) || !(b >= -180 && b <= 180)) return false;
    if (out) *out = Value(GeoPoint(a, b));
    return true;
  }

  bool reference(std::string_view body, Value* out) {
    Reader r(body);
    std::vector<std::string> segments;
    size_t count = 0;
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      if (f == 1 && t == kLength) {
        std::string_view s;
        if (!r.bytes(s) || s.empty() || s.size() > ResourcePath::kMaxSegmentBytes || !text(s)) return false;
        ++count;
        if (out) segments.emplace_back(s);
      } else if (!r.skip(t)) {
        return false;
      }
    }
    // The segments are counted apart from the vector, which stays empty when only checking. The
    // count must be even and not zero: a/b passes, while a and a/b/c are refused.
    if (count == 0 || count % 2 != 0) return false;
    if (out) *out = Value::reference(ResourcePath(std::move(segments)));
    return true;
  }

  // Repeated Value field `field` of an ArrayValue (1) or a Sentinel (2).
  bool elements(std::string_view body, uint32_t field, Array* out, uint64_t* kind) {
    Reader r(body);
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      if (f == field && t == kLength) {
        std::string_view s;
        if (!r.bytes(s)) return false;
        if (out) {
          // The element is added first and then decoded in place, which saves moving a large
          // nested value. A failure leaves it half read at the back, and the whole array is then
          // given up by the callers.
          out->emplace_back();
          if (!value(s, &out->back())) return false;
        } else if (!value(s, nullptr)) {
          return false;
        }
      } else if (kind && f == 1 && t == kVarint) {
        // Only sentinel() passes `kind`. There field 1 is the kind and field 2 the elements, while
        // in an array field 1 holds the elements themselves.
        if (!r.varint(*kind)) return false;
      } else if (!r.skip(t)) {
        return false;
      }
    }
    return true;
  }

  bool sentinel(std::string_view body, Value* out) {
    plain = false;
    // The array it makes, and a bound on sentinels inside sentinels.
    Depth d(this);
    if (!d.ok()) return false;
    uint64_t kind = kServerTimestamp;
    Array elems;
    if (!elements(body, 2, out ? &elems : nullptr, &kind)) return false;
    if (!out) return kind <= kArrayRemove;
    switch (kind) {
      case kServerTimestamp: *out = FieldValue::serverTimestamp(); return true;
      case kDeleteField: *out = FieldValue::deleteField(); return true;
      case kArrayUnion: *out = FieldValue::arrayUnion(std::move(elems)); return true;
      case kArrayRemove: *out = FieldValue::arrayRemove(std::move(elems)); return true;
      default: return false;
    }
  }

  // Reads one Value message. Each known field overwrites `out`, so the last one stands: 10 01 18
  // 05 is a boolean true followed by an integer 5 and reads as 5. A message with no known field is
  // refused, which includes the empty one; a null is therefore written as a field of its own.
  bool value(std::string_view body, Value* out) {
    Reader r(body);
    bool any = false;
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      uint64_t v;
      std::string_view s;
      bool known = true;
      switch (f) {
        case kNull:
        case kBool:
        case kInteger:
          if (t != kVarint) {
            // A known number with another wire type counts as an unknown field. Nothing of it has
            // been read yet, so the skip() below starts at its payload.
            known = false;
            break;
          }
          if (!r.varint(v)) return false;
          if (out) *out = f == kNull ? Value() : f == kBool ? Value(v != 0) : Value(int64_t(v));
          break;
        case kDouble: {
          if (t != kFixed64) {
            known = false;
            break;
          }
          if (!r.fixed64(v)) return false;
          double d;
          std::memcpy(&d, &v, sizeof d);
          if (out) *out = Value(d);
          break;
        }
        case kTimestamp:
        case kString:
        case kBytes:
        case kReference:
        case kGeoPoint:
        case kArray:
        case kMap:
        case kSentinel:
          if (t != kLength) {
            known = false;
            break;
          }
          if (!r.bytes(s) || !nested(f, s, out)) return false;
          break;
        default: known = false;
      }
      if (known)
        any = true;
      else if (!r.skip(t))
        return false;
    }
    return any;
  }

  bool nested(uint32_t f, std::string_view s, Value* out) {
    switch (f) {
      case kTimestamp: return timestamp(s, out);
      case kString:
        if (!text(s)) return false;
        if (out) *out = Value(std::string(s));
        return true;
      case kBytes:
        if (out) *out = Value::bytes(std::string(s));
        return true;
      case kReference: return reference(s, out);
      case kGeoPoint: return geoPoint(s, out);
      case kArray: {
        Depth d(this);
        if (!d.ok()) return false;
        if (!out) return elements(s, 1, nullptr, nullptr);
        Array a;
        if (!elements(s, 1, &a, nullptr)) return false;
        *out = Value(std::move(a));
        return true;
      }
      case kMap: {
        Depth d(this);
        if (!d.ok()) return false;
        if (!out) return map(s, nullptr);
        Map m;
        if (!map(s, &m)) return false;
        *out = Value(std::move(m));
        return true;
      }
      // Just kSentinel is left here: value() passes on the length-delimited kinds alone, and the
      // others have cases above.
      default: return sentinel(s, out);
    }
  }

  bool entry(std::string_view body, Map* out) {
    Reader r(body);
    std::string_view key;
    std::string_view value;
    bool hasValue = false;
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      if (f == 1 && t == kLength) {
        if (!r.bytes(key)) return false;
      } else if (f == 2 && t == kLength) {
        if (!r.bytes(value)) return false;
        hasValue = true;
      } else if (!r.skip(t)) {
        return false;
      }
    }
    // The value is read after the loop and not where it is met, since the name may come after it
    // and a later value replaces an earlier one. A missing name is the empty name; a missing value
    // makes the entry bad.
    if (!hasValue || !text(key)) return false;
    if (key.empty()) plain = false;
    if (!out) return this->value(value, nullptr);
    size_t before = out->size();
    // The encoder writes names in ascending order, for which a hint at the end makes each
    // insertion constant time. Other orders still insert correctly, just slower.
    auto it = out->emplace_hint(out->end(), std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    if (out->size() == before) {
      Value ignored;  // a repeated name: the first one stands
      // The repeated value is decoded all the same, so that a fault in it fails the map just as it
      // does when checking.
      return this->value(value, &ignored);
    }
    return this->value(value, &it->second);
  }

  bool map(std::string_view body, Map* out) {
    Reader r(body);
    while (!r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return false;
      if (f == 1 && t == kLength) {
        std::string_view s;
        if (!r.bytes(s) || !entry(s, out)) return false;
      } else if (!r.skip(t)) {
        return false;
      }
    }
    return true;
  }
};

// Checks bytes laid out as this encoder (and protobuf) writes them, in one
// pass without the general walker's bookkeeping. False when the bytes are
// anything else (bad, or just laid out otherwise): the walker then decides.
class FastCheck {
 public:
  // Without `texts`, texts are not checked for UTF-8: readers that trust
  // them, as decoding does (they were checked on their way in).
  explicit FastCheck(bool texts = true) : texts_(texts) {}

  bool map(const uint8_t* p, const uint8_t* end, int depth) {
    // The outermost map counts as 1 here and as 0 in Walker. A value nested exactly kMaxDepth
    // levels deep therefore fails this check and goes to the walker, which accepts it.
    if (depth > Walker::kMaxDepth) return false;
    while (p < end) {
      // 0x0a is field 1 with a length, the tag of an entry in a map and also of the name inside
      // the entry; 0x12 below is field 2, the value.
      if (*p++ != 0x0a) return false;
      uint64_t len;
      if (!varint(p, end, len) || len > uint64_t(end - p)) return false;
      const uint8_t* e = p;
      const uint8_t* entryEnd = p + len;
      // `p` moves on to the next entry at once, while `e` walks through this one and is held to
      // its end.
      p = entryEnd;
      if (e >= entryEnd || *e != 0x0a) return false;  // a name left out: the walker
      ++e;
      if (!varint(e, entryEnd, len) || len == 0 || len > uint64_t(entryEnd - e) || !text(e, size_t(len))) return false;
      e += len;
      if (e >= entryEnd || *e++ != 0x12) return false;
      // The value must reach exactly to the end of the entry, which rules out further fields after
      // it and so a second name or value.
      if (!varint(e, entryEnd, len) || len != uint64_t(entryEnd - e)) return false;
      if (!value(e, entryEnd, depth)) return false;
    }
    return true;
  }

 private:
  static bool varint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
      uint8_t b = *p++;
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool text(const uint8_t* p, size_t n) const {
    return !texts_ || isValidUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
  }
  static bool length(const uint8_t*& p, const uint8_t* end, const uint8_t*& bodyEnd) {
    uint64_t len;
    // A Value in this layout is a single field, so its length has to match the rest of the message
    // exactly, not merely fit in it.
    if (!varint(p, end, len) || len != uint64_t(end - p)) return false;
    bodyEnd = end;
    return true;
  }

  // One Value message filling [p, end).
  bool value(const uint8_t* p, const uint8_t* end, int depth) {
    if (p >= end) return false;
    uint8_t t = *p++;
    uint64_t v;
    const uint8_t* bodyEnd;
    switch (t) {
      case tag(kNull, kVarint):
      case tag(kBool, kVarint):
      // Ending exactly at `end` rules out a second field, whose kind would replace this one. The
      // number itself does not matter here, as all 64-bit values are accepted for these kinds.
      case tag(kInteger, kVarint): return varint(p, end, v) && p == end;
      case tag(kDouble, kFixed64): return end - p == 8;
      case tag(kString, kLength): return length(p, end, bodyEnd) && text(p, size_t(end - p));
      case tag(kBytes, kLength): return length(p, end, bodyEnd);
      case tag(kTimestamp, kLength): {
        if (!length(p, end, bodyEnd)) return false;
        // Seconds, then nanoseconds, each at most once and either one absent. Any other order or
        // an extra field leaves `p` short of `end` and goes to the walker.
        if (p < end && *p == tag(1, kVarint)) {
          ++p;
          if (!varint(p, end, v)) return false;
        }
        if (p < end && *p == tag(2, kVarint)) {
          ++p;
          if (!varint(p, end, v) || int64_t(v) < 0 || v > 999'999'999) return false;
        }
        return p == end;
      }
      case tag(kMap, kLength): return length(p, end, bodyEnd) && map(p, end, depth + 1);
      case tag(kArray, kLength): {
        if (!length(p, end, bodyEnd) || depth + 1 > Walker::kMaxDepth) return false;
        while (p < end) {
          if (*p++ != 0x0a) return false;
          uint64_t len;
          if (!varint(p, end, len) || len > uint64_t(end - p)) return false;
          if (!value(p, p + len, depth + 1)) return false;
          p += len;
        }
        return true;
      }
      default: return false;  // references, geo points, sentinels: the walker
    }
  }

  bool texts_;
};

}  // namespace

std::string encodeFields(const Map& fields) { return std::string(encodeScratch(fields)); }

// Spares the copy that encodeFields() makes; the view is good until this thread next encodes a map
// or a write.
std::string_view encodeFieldsScratch(const Map& fields) { return encodeScratch(fields); }

namespace {
// Back to front: kind, path, fields, updates. With `rules`, false (and
// nothing appended) for a write validateWrite refuses.
bool appendWrite(std::string& out, const Write& w, BackWriter::Rules* rules, bool* laidOut) {
  BackWriter& b = scratchWriter();
  b.rules = rules;
  // Each entry becomes a field 5 holding the names of its path and, if there is one, its value. An
  // entry without a value is written with its names alone, which keeps it apart from one whose
  // value is null.
  for (auto u = w.seen.rbegin(); u != w.seen.rend(); ++u) {
    size_t seen = b.written();
    if (u->second) b.valueField(2, *u->second);
    const auto& names = u->first.names();
    for (auto n = names.rbegin(); n != names.rend(); ++n) b.bytesField(1, *n);
    b.close(5, seen);
  }
  for (auto u = w.updates.rbegin(); u != w.updates.rend(); ++u) {
    size_t update = b.written();
    if (rules) {
      rules->allowDelete = true;
      if (u->first.isDocumentId()) rules->broken = true;
      // Each name but the last is a map around the value.
      if (u->first.names().size() > size_t(kMaxNesting) + 1) rules->broken = true;
      for (auto& n : u->first.names())
        if (!isValidUtf8(n)) rules->broken = true;
      // For a path of three names such as a.b.c the value sits inside two maps, so counting starts
      // at 2 and a map given as the value is level 3. The size is capped before the cast, so a
      // very long path cannot overflow the int.
      rules->depth = int(std::min(u->first.names().size(), size_t(kMaxNesting) + 1)) - 1;
    }
    // Refused already: its value is not walked down.
    if (rules && rules->broken) break;
    b.valueField(2, u->second);
    // Back to the outermost level for the next update, and for the fields written after the loop.
    if (rules) rules->depth = 0;
    const auto& names = u->first.names();
    for (auto n = names.rbegin(); n != names.rend(); ++n) b.bytesField(1, *n);
    b.close(4, update);
  }
  if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Merge) {
    // Assigned for both kinds, because the updates above leave it true: a Set must refuse a
    // DeleteField that a Merge accepts.
    if (rules) rules->allowDelete = w.kind == Write::Kind::Merge;
    size_t fields = b.written();
    if (w.fieldsEncoded) {
      // Checked by the encoder as it wrote them, which writes nothing
      // isLaidOut refuses (no sentinel, empty name or nesting too deep).
      b.raw(w.encodedFields.data(), w.encodedFields.size());
      if (laidOut) *laidOut = true;
    } else {
      b.laidOut = true;
      b.map(w.fields);
      if (laidOut) *laidOut = b.laidOut;
    }
    // With no fields, field 3 is left out altogether instead of being written with length 0.
    if (b.written() != fields) b.close(3, fields);
  } else if (laidOut) {
    *laidOut = true;
  }
  // The writer lives as long as its thread, while the rules sit on the stack of
  // appendCheckedRecordWrite(), so the pointer must not stay behind.
  b.rules = nullptr;
  // Decided before anything is appended, so a refused write leaves `out` as it was and the record
  // can go on with other writes.
  if (rules && (rules->broken || !w.path.isDocument())) return false;
  size_t path = b.written();
  for (size_t i = w.path.size(); i-- > 0;) b.bytesField(1, w.path.segment(i));
  b.close(2, path);
  // Set is the kind that goes unwritten; the others are given by number.
  if (w.kind != Write::Kind::Set) b.varintField(1, uint64_t(w.kind));
  // Mark 0 is the start of this message, as the writer was reset on entry, so this wraps the whole
  // write as one field 2 of the record.
  b.close(2, 0);
  out.append(b.result());
  return true;
}
}  // namespace

void appendRecordWrite(std::string& out, const Write& w, bool* laidOut) { appendWrite(out, w, nullptr, laidOut); }

bool appendCheckedRecordWrite(std::string& out, const Write& w, bool* laidOut) {
  BackWriter::Rules rules;
  return appendWrite(out, w, &rules, laidOut);
}

void finishCommitRecord(std::string& out, const std::string& clientId, int64_t batchId) {
  // These fields follow the writes although their numbers surround them: protobuf readers take
  // fields in any order, so writes can be appended before the batch id is known. A zero id and an
  // empty client id are left out.
  if (batchId != 0) appendVarintField(out, 3, uint64_t(batchId));
  if (!clientId.empty()) appendLengthField(out, 1, clientId);
}

std::string encodeCommitRecord(const std::string& clientId, int64_t batchId, const std::vector<Write>& writes) {
  std::string out;
  for (auto& w : writes) appendRecordWrite(out, w);
  finishCommitRecord(out, clientId, batchId);
  return out;
}

bool decodeFields(std::string_view bytes, Map& out) {
  // Entries are decoded straight into `out`, so after a false return it may hold those that came
  // before the fault.
  out.clear();
  Walker w{false};
  try {
    return w.map(bytes, &out);
  } catch (const DocdbError&) {
    return false;  // a value its type refuses (a path, a range)
  }
}

bool decodeReadableFields(std::string_view bytes, Map& out) {
  out.clear();
  Reader r(bytes);
  while (!r.done()) {
    uint32_t f, t;
    if (!r.tag(f, t)) return false;
    if (f != 1 || t != kLength) {
      if (!r.skip(t)) return false;
      continue;
    }
    std::string_view entry;
    if (!r.bytes(entry)) return false;
    Walker w{false};
    // Decoded into a map of its own, so that an entry failing halfway leaves nothing in `out`. Of
    // three entries with a bad value in the second, the first and third are kept; false is
    // returned just when the framing between entries cannot be followed.
    Map one;
    try {
      if (!w.entry(entry, &one)) continue;
    } catch (const DocdbError&) {
      continue;
    }
    for (auto& [k, v] : one) out.emplace(k, std::move(v));  // the first of a repeated name stands
  }
  return true;
}

int findEncodedFields(std::string_view bytes, std::span<const std::string_view> names, std::optional<Value>* out) {
  // Counts the slots still to fill, so the scan ends with the last one found and does not look at
  // the bytes after it. The slots are expected empty: one already filled is passed over. A name
  // that is not there leaves its slot empty and the result is still 1; -1 means unreadable bytes.
  size_t left = names.size();
  Reader r(bytes);
  while (left > 0 && !r.done()) {
    uint32_t f, t;
    if (!r.tag(f, t)) return -1;
    if (f != 1 || t != kLength) {
      if (!r.skip(t)) return -1;
      continue;
    }
    std::string_view entry, key, value;
    if (!r.bytes(entry)) return -1;
    Reader e(entry);
    bool hasValue = false;
    while (!e.done()) {
      uint32_t ef, et;
      if (!e.tag(ef, et)) return -1;
      if (ef == 1 && et == kLength) {
        if (!e.bytes(key)) return -1;
      } else if (ef == 2 && et == kLength) {
        if (!e.bytes(value)) return -1;
        hasValue = true;
      } else if (!e.skip(et)) {
        return -1;
      }
    }
    if (!hasValue) return -1;
    for (size_t i = 0; i < names.size(); ++i) {
      // The first entry of a name stands, as when decoding.
      if (out[i] || key != names[i]) continue;
      Walker w{false};
      try {
        // The slot is filled before its value is decoded, so after -1 it may hold a partial value
        // that must not be used.
        if (!w.value(value, &out[i].emplace())) return -1;
      } catch (const DocdbError&) {
        return -1;
      }
      --left;
      break;
    }
  }
  return 1;
}

int findEncodedField(std::string_view bytes, const std::vector<std::string>& names, Value* out) {
  std::string_view body = bytes;
  // Goes one map deeper for each name: for {"a", "b"} in {a: {b: 5}} the first round finds the
  // entry a and narrows `body` to its map, and the second decodes 5. Returns 1 when found, 0 when
  // the path leads nowhere or `names` is empty, -1 for unreadable bytes. Entries after a match are
  // not looked at.
  for (size_t depth = 0; depth < names.size(); ++depth) {
    // The first entry of the name stands, as when decoding.
    std::string_view value;
    bool found = false;
    Reader r(body);
    while (!found && !r.done()) {
      uint32_t f, t;
      if (!r.tag(f, t)) return -1;
      if (f != 1 || t != kLength) {
        if (!r.skip(t)) return -1;
        continue;
      }
      std::string_view entry, key;
      if (!r.bytes(entry)) return -1;
      Reader e(entry);
      bool hasValue = false;
      while (!e.done()) {
        uint32_t ef, et;
        if (!e.tag(ef, et)) return -1;
        if (ef == 1 && et == kLength) {
          if (!e.bytes(key)) return -1;
        } else if (ef == 2 && et == kLength) {
          if (!e.bytes(value)) return -1;
          hasValue = true;
        } else if (!e.skip(et)) {
          return -1;
        }
      }
      // Checked before the name is compared, so `value` belongs to this entry and is not left over
      // from an earlier one.
      if (!hasValue) return -1;
      found = key == names[depth];
    }
    if (!found) return 0;
    if (depth + 1 == names.size()) {
      Walker w{false};
      try {
        return w.value(value, out) ? 1 : -1;
      } catch (const DocdbError&) {
        return -1;
      }
    }
    // Deeper names need a map here; the value's last kind stands.
    Reader v(value);
    std::string_view inner;
    bool isMap = false;
    while (!v.done()) {
      uint32_t f, t;
      if (!v.tag(f, t)) return -1;
      if (f == kMap && t == kLength) {
        if (!v.bytes(inner)) return -1;
        isMap = true;
      } else {
        if (!v.skip(t)) return -1;
        if (f >= kNull && f <= kSentinel) isMap = false;
      }
    }
    if (!isMap) return 0;
    body = inner;
  }
  return 0;
}

bool checkEncodedMap(std::string_view bytes, bool* plain, bool* laidOut) {
  FastCheck fast;
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  // Set first, so that it is false on every path but the fast one. Bytes the walker accepts are
  // valid but not promised to have the layout FieldCursor can take shortcuts with.
  if (laidOut) *laidOut = false;
  if (fast.map(p, p + bytes.size(), 1)) {
    *plain = true;
    if (laidOut) *laidOut = true;
    return true;
  }
  // Starts again from the first byte, since a failed fast check says nothing about where or why it
  // stopped. What the fast check accepts needs no such look for `plain`, as it takes neither
  // sentinels nor empty names.
  Walker w{true};
  bool ok = w.map(bytes, nullptr);
  *plain = w.plain;
  return ok;
}

static bool isAscii(const uint8_t* p, size_t n) {
  // Gathers the high bits of all bytes and tests them once at the end, with no branch per byte.
  // The leftover bytes land in the lowest byte of `bits`, which the mask covers too. An empty text
  // counts as ASCII.
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, p + i, 8);
    bits |= chunk;
  }
  for (; i < n; ++i) bits |= p[i];
  return !(bits & 0x8080808080808080ull);
}

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  if (isAscii(p, text.size())) return true;
  while (p < end) {
    // Runs of ASCII, eight bytes at a time.
    while (end - p >= 8) {
      uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      if (chunk & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p >= end) break;
    uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t n;
    uint32_t cp;
    // The lead byte gives the length and the top bits of the code point. For c3 a9, n is 2 and cp
    // starts at 3; the next byte adds 0x29, which makes (3 << 6) | 0x29 = 0xe9. A continuation
    // byte in the lead position, or anything from 0xf8 up, matches none of these forms.
    if ((c & 0xe0) == 0xc0) {
      n = 2;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      n = 3;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (size_t(end - p) < n) return false;
    for (size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length and holds the smallest code point that needs that many bytes: c0
    // 80 decodes to 0, below 0x80, and is refused as overlong.
    if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    p += n;
  }
  return true;
}

}  // namespace platform::docdb::internal

namespace platform::docdb::internal {

bool isLaidOut(std::string_view bytes) {
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return FastCheck(false).map(p, p + bytes.size(), 1);
}

FieldCursor fieldCursorOf(std::string_view bytes, bool laidOut) {
  // Checked whole once, so that a fault anywhere fails the read as decoding
  // would, also in entries the reader skips. Bytes as the encoder writes
  // them pass the fast check; the walker decides on any others. Texts are
  // trusted, as decoding trusts them.
  if (laidOut || isLaidOut(bytes)) return FieldCursor(bytes, true);
  Walker w{false};
  // With no output map and no text checks this walk decodes nothing; it just makes sure that every
  // entry can be followed.
  if (!w.map(bytes, nullptr)) throw DocdbError(ErrorCode::DataLoss, "unreadable stored document");
  return FieldCursor(bytes, false);
}

}  // namespace platform::docdb::internal

// FieldCursor reads what the walker above decodes, the same way: in an entry
// the last name and value stand, in a value the last field of a known kind.
namespace platform::docdb {

namespace {

[[noreturn]] void unreadable() { throw DocdbError(ErrorCode::DataLoss, "unreadable stored document"); }

std::string_view rest(const internal::Reader& r) {
  return {reinterpret_cast<const char*>(r.p), size_t(r.end - r.p)};
}

}  // namespace

// Moves to the next entry and takes apart its name, value and type, or returns false at the end.
// The name, message and payload are views into the bytes being read, not copies, so those bytes
// must stay in place while they are used.
bool FieldCursor::nextChecked() {
  using namespace internal;
  Reader r(rest_);
  while (!r.done()) {
    uint32_t f, t;
    if (!r.tag(f, t)) unreadable();
    if (f != 1 || t != kLength) {
      if (!r.skip(t)) unreadable();
      continue;
    }
    std::string_view entry;
    if (!r.bytes(entry)) unreadable();
    // Moved past the entry before it is taken apart, so the next call goes on from there.
    rest_ = rest(r);
    Reader e(entry);
    bool hasValue = false;
    while (!e.done()) {
      uint32_t ef, et;
      if (!e.tag(ef, et)) unreadable();
      if (ef == 1 && et == kLength) {
        if (!e.bytes(name_)) unreadable();
      } else if (ef == 2 && et == kLength) {
        if (!e.bytes(message_)) unreadable();
        hasValue = true;
      } else if (!e.skip(et)) {
        unreadable();
      }
    }
    if (!hasValue) unreadable();
    bool any = false;
    Reader v(message_);
    while (!v.done()) {
      uint32_t vf, vt;
      if (!v.tag(vf, vt)) unreadable();
      const bool scalar = vf == kNull || vf == kBool || vf == kInteger;
      if (scalar && vt == kVarint) {
        // Kept as raw bits for all scalar kinds: an integer in two's complement, and a double,
        // below, as its eight bytes.
        if (!v.varint(scalar_)) unreadable();
        type_ = vf == kNull ? Value::Type::Null : vf == kBool ? Value::Type::Boolean : Value::Type::Integer;
      } else if (vf == kDouble && vt == kFixed64) {
        if (!v.fixed64(scalar_)) unreadable();
        type_ = Value::Type::Double;
      } else if (vf >= kTimestamp && vf <= kSentinel && vt == kLength) {
        if (!v.bytes(payload_)) unreadable();
        // Fields 5 to 11 are mapped by their distance from kTimestamp: kString is 6, so it becomes
        // the type one after Timestamp. Value::Type must keep these kinds in the order of the
        // field numbers. A sentinel's kind lies inside its payload, so its type is asked of the
        // value.
        type_ = vf == kSentinel ? value().type() : Value::Type(vf - kTimestamp + unsigned(Value::Type::Timestamp));
      } else {
        if (!v.skip(vt)) unreadable();
        continue;
      }
      any = true;
    }
    if (!any) unreadable();
    return true;
  }
  rest_ = {};
  return false;
}

std::size_t FieldCursor::count() const {
  std::size_t n = 0;
  if (!laidOut_) {
    // Runs on a copy, so this cursor stays where it is. Both ways count the entries still ahead,
    // leaving out the one it stands on.
    for (FieldCursor rest = *this; rest.next();) ++n;
    return n;
  }
  // Checked already: each entry is its tag and a length that fits.
  internal::Reader r(rest_);
  while (!r.done()) {
    // Steps over the one-byte tag 0x0a without reading it, which holds only for bytes in the
    // checked layout.
    ++r.p;
    std::string_view entry;
    r.bytes(entry);
    ++n;
  }
  return n;
}

Timestamp FieldCursor::checkedTimestamp(std::string_view payload) {
  Timestamp t;
  if (!internal::timestampOf(payload, &t)) unreadable();
  return t;
}

bool FieldCursor::emptyArrayChecked(std::string_view message) {
  const Value v = valueOf(message);
  // Null for a value that is not an array, which then gives false. The pointer leads into `v`, so
  // the value has to stay alive until the test is done.
  const auto* elements = v.ifArray();
  return elements && elements->empty();
}

Value FieldCursor::valueOf(std::string_view message) {
  Value v;
  internal::Walker w{false};
  try {
    if (!w.value(message, &v)) unreadable();
  } catch (const DocdbError&) {
    unreadable();  // a value its type refuses (a path, a range)
  }
  return v;
}

}  // namespace platform::docdb

// ---- FieldsEncoder ----

namespace platform::docdb {

// A writer apart from the thread's shared one, so that an encoder can stay half filled while other
// maps or writes are encoded on the same thread.
struct FieldsEncoder::Writer {
  internal::BackWriter b;
};

// `last_` holds the latest name at each open level, with size 0 before the first entry, and so is
// one longer than `marks_`, which has an element for each map begun.
FieldsEncoder::FieldsEncoder() : writer_(std::make_unique<Writer>()), last_(1) { writer_->b.reset(); }

// Defined here because destroying the unique_ptr needs Writer to be a complete type.
FieldsEncoder::~FieldsEncoder() = default;

namespace {
[[noreturn]] void refuseField(ErrorCode code, std::string what, std::string_view name) {
  // The name is quoted only if it is valid text, as it becomes part of the message.
  if (!name.empty() && internal::isValidUtf8(name)) what += " in \"" + std::string(name) + "\"";
  throw DocdbError(code, what);
}
}  // namespace

// Checked before anything of the entry is written. Whatever it refuses
// leaves the encoder empty (`reset`), so that a reused one starts clean.
void FieldsEncoder::entry(std::string_view name) {
  const char* refused = nullptr;
  const Name& last = last_.back();
  if (name.empty()) refused = "empty field name";
  else if (!internal::isValidUtf8(name)) refused = "field name is not valid UTF-8";
  else if (last.size != 0) {
    // The previous name is not stored but found again in the buffer by its distance from the end:
    // recorded at 10 with 14 bytes now written, it starts at offset 4 of the result. Names must
    // strictly descend, because the buffer fills backwards and they are to read in ascending
    // order; b then a is right, and a repeated name is refused.
    const std::string_view written = writer_->b.result();
    if (!(name < written.substr(written.size() - last.from, last.size))) refused = "field given out of order";
  }
  if (refused) {
    reset();
    refuseField(ErrorCode::InvalidArgument, refused, name);
  }
}

// The value written since `mark` becomes the entry `name`, as a map's
// entry is written: its value, then its name, then its own length.
void FieldsEncoder::value(std::string_view name, std::size_t mark) {
  internal::BackWriter& b = writer_->b;
  b.close(2, mark);
  b.raw(name.data(), name.size());
  // Taken between the name and its length, where written() is exactly the distance from the
  // buffer's end to the first byte of the name. This is why bytesField() is not used for it.
  last_.back() = Name{b.written(), name.size()};
  b.varint(name.size());
  b.byte(internal::tag(1, internal::kLength));
  b.close(1, mark);
}

void FieldsEncoder::text(std::string_view name, std::string_view text) {
  entry(name);
  if (!internal::isValidUtf8(text)) {
    reset();
    refuseField(ErrorCode::InvalidArgument, "text is not valid UTF-8; store bytes instead", name);
  }
  internal::BackWriter& b = writer_->b;
  const std::size_t mark = b.written();
  b.bytesField(internal::kString, text);
  value(name, mark);
}

void FieldsEncoder::integer(std::string_view name, std::int64_t v) {
  entry(name);
  internal::BackWriter& b = writer_->b;
  const std::size_t mark = b.written();
  // A negative number converts to a large unsigned one and takes ten bytes, as protobuf writes an
  // int64.
  b.varintField(internal::kInteger, uint64_t(v));
  value(name, mark);
}

void FieldsEncoder::boolean(std::string_view name, bool v) {
  entry(name);
  internal::BackWriter& b = writer_->b;
  const std::size_t mark = b.written();
  // False is written as an explicit 0 and not left out, because a value message without a known
  // field cannot be read.
  b.varintField(internal::kBool, v ? 1 : 0);
  value(name, mark);
}

void FieldsEncoder::timestamp(std::string_view name, const Timestamp& t) {
  entry(name);
  internal::BackWriter& b = writer_->b;
  const std::size_t mark = b.written();
  // Zero parts left out, as protobuf writes them.
  if (t.nanoseconds() != 0) b.varintField(2, uint64_t(int64_t(t.nanoseconds())));
  if (t.seconds() != 0) b.varintField(1, uint64_t(t.seconds()));
  b.close(internal::kTimestamp, mark);
  value(name, mark);
}

void FieldsEncoder::beginMap() {
  // As deep as a reader of the bytes takes them.
  if (marks_.size() + 2 > std::size_t(internal::kMaxNesting)) {
    reset();
    refuseField(ErrorCode::InvalidArgument, "maps nested too deep", {});
  }
  // The name comes with endMap(), as it is written in front of the contents. {"a": 1, "m": {"x":
  // 2}} is built as beginMap, integer x, endMap m, integer a, finish.
  marks_.push_back(writer_->b.written());
  last_.emplace_back();
}

void FieldsEncoder::endMap(std::string_view name) {
  if (marks_.empty()) {
    reset();
    throw DocdbError(ErrorCode::FailedPrecondition, "endMap without beginMap");
  }
  // Drops the inner level first, so that entry() compares the map's name with the last one in the
  // enclosing map and not with a name inside it.
  last_.pop_back();
  const std::size_t mark = marks_.back();
  marks_.pop_back();
  entry(name);
  writer_->b.close(internal::kMap, mark);
  value(name, mark);
}

EncodedFields FieldsEncoder::finish() {
  if (!marks_.empty()) {
    reset();
    throw DocdbError(ErrorCode::FailedPrecondition, "a map was begun and not ended");
  }
  EncodedFields out;
  // Copied out before reset() rewinds the writer, whose buffer may be freed there. With no entries
  // the result is empty, which decodes as an empty map.
  out.bytes_.assign(writer_->b.result());
  reset();
  return out;
}

void FieldsEncoder::reset() {
  writer_->b.reset();
  last_.assign(1, Name{});
  marks_.clear();
}

}  // namespace platform::docdb
