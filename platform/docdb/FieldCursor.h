#pragma once
// A document's fields read one entry at a time straight from their stored
// bytes, nested maps as cursors of their own: a reader that builds records
// of its own (a project load builds hundreds of thousands of values) skips
// the maps that decoding would build and free in between. Entries come in
// stored order, which is name order as written; a name stored twice is seen
// twice, where decoding keeps the first. A cursor points into the snapshot's
// bytes: it is valid while the snapshot (or a copy of it) lives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/docdb/Value.h"

namespace platform::docdb {

class FieldCursor;
namespace internal {
FieldCursor fieldCursorOf(std::string_view bytes, bool laidOut);

// A varint of checked bytes: it fits, so it is read without bounds tests;
// most are one byte (tags, lengths of names and short texts). The first five
// bytes are read unrolled (a date's seconds take five): each byte is added
// whole and its continuation bit taken off again when it is set.
inline uint64_t checkedVarint(const uint8_t*& p) {
  uint64_t v = *p++;
  if (v < 0x80) [[likely]]
    return v;
  uint64_t b = *p++;
  v += (b - 1) << 7;  // less the 0x80 of the byte before
  if (b < 0x80) return v;
  b = *p++;
  v += (b - 1) << 14;
  if (b < 0x80) return v;
  b = *p++;
  v += (b - 1) << 21;
  if (b < 0x80) return v;
  b = *p++;
  v += (b - 1) << 28;
  if (b < 0x80) return v;
  for (unsigned shift = 35;; shift += 7) {
    b = *p++;
    v += (b - 1) << shift;
    if (b < 0x80) return v;
  }
}
}  // namespace internal

class FieldCursor {
 public:
  FieldCursor() = default;  // no entries

  // Moves to the next entry; false after the last.
  bool next() { return laidOut_ ? nextLaidOut() : nextChecked(); }
  // Whether the bytes passed the check of the encoder's own layout: then
  // nextLaidOut() steps as next() does. A loop that calls it alone keeps the
  // cursor in registers, where next()'s general path, out of line, takes its
  // address.
  bool laidOut() const { return laidOut_; }
  bool nextLaidOut();
  // How many entries next() has still to step through, without reading them.
  std::size_t count() const;
  std::string_view name() const { return name_; }
  Value::Type type() const { return type_; }

  // The current value when it is of that type, else nothing.
  std::optional<std::string_view> text() const {
    if (type_ != Value::Type::String) return std::nullopt;
    return payload_;
  }
  std::optional<bool> boolean() const {
    if (type_ != Value::Type::Boolean) return std::nullopt;
    return scalar_ != 0;
  }
  std::optional<int64_t> integer() const {
    if (type_ != Value::Type::Integer) return std::nullopt;
    return int64_t(scalar_);
  }
  std::optional<Timestamp> timestamp() const {
    if (type_ != Value::Type::Timestamp) return std::nullopt;
    return laidOut_ ? laidOutTimestamp() : checkedTimestamp(payload_);
  }
  // Whether the current value is an array without elements.
  bool isEmptyArray() const {
    if (type_ != Value::Type::Array) return false;
    // Laid out, an array's bytes are its elements alone.
    return laidOut_ ? payload_.empty() : emptyArrayChecked(message_);
  }
  // The entries of the current value when it is a map.
  std::optional<FieldCursor> map() const {
    if (type_ != Value::Type::Map) return std::nullopt;
    return FieldCursor(payload_, laidOut_);
  }
  // The current value decoded, whatever its type.
  Value value() const { return valueOf(message_); }

 private:
  friend FieldCursor internal::fieldCursorOf(std::string_view bytes, bool laidOut);
  FieldCursor(std::string_view entries, bool laidOut) : rest_(entries), laidOut_(laidOut) {}
  bool nextChecked();
  Timestamp laidOutTimestamp() const;
  // Out of line, so they take the bytes, not the cursor: a cursor whose
  // address is taken is kept in memory.
  static Timestamp checkedTimestamp(std::string_view payload);
  static bool emptyArrayChecked(std::string_view message);
  static Value valueOf(std::string_view message);

  std::string_view rest_;     // the entries after the current one
  std::string_view name_;
  std::string_view message_;  // the current value's message
  std::string_view payload_;  // its bytes of the kind that stands
  uint64_t scalar_ = 0;
  Value::Type type_ = Value::Type::Null;
  // The bytes passed the check of the encoder's own layout, so entries are
  // read without the general walk's tests.
  bool laidOut_ = false;
};

// Bytes the fast check passed: each entry is a name then one value of a
// single known kind that fills its message, so both are read as they stand.
// Inline: a load steps through millions of entries.
inline bool FieldCursor::nextLaidOut() {
  using internal::checkedVarint;
  if (rest_.empty()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(rest_.data());
  const auto* end = p + rest_.size();
  ++p;  // the entry's tag
  const uint64_t entry = checkedVarint(p);
  const auto* entryEnd = p + entry;
  rest_ = std::string_view(reinterpret_cast<const char*>(entryEnd), size_t(end - entryEnd));
  ++p;  // the name's tag
  const uint64_t nameLength = checkedVarint(p);
  name_ = std::string_view(reinterpret_cast<const char*>(p), size_t(nameLength));
  p += nameLength;
  ++p;  // the value's tag
  checkedVarint(p);  // its length: up to the entry's end
  message_ = std::string_view(reinterpret_cast<const char*>(p), size_t(entryEnd - p));
  // The Value message's one field: its number says the kind (1 null, 2
  // boolean, 3 integer, 4 double, 5 timestamp on), its wire type the layout.
  const uint32_t tag = *p++;
  const uint32_t kind = tag >> 3;
  switch (tag & 7) {
    case 0:  // a varint
      scalar_ = checkedVarint(p);
      type_ = kind == 1 ? Value::Type::Null : kind == 2 ? Value::Type::Boolean : Value::Type::Integer;
      break;
    case 1: {  // eight bytes, little-endian
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
      scalar_ = v;
      type_ = Value::Type::Double;
      break;
    }
    default: {  // a length and its bytes
      const uint64_t n = checkedVarint(p);
      payload_ = std::string_view(reinterpret_cast<const char*>(p), size_t(n));
      type_ = Value::Type(kind - 5 + unsigned(Value::Type::Timestamp));
      break;
    }
  }
  return true;
}

// Checked already: seconds, then nanoseconds in range, each optional.
inline Timestamp FieldCursor::laidOutTimestamp() const {
  const auto* p = reinterpret_cast<const uint8_t*>(payload_.data());
  const auto* end = p + payload_.size();
  uint64_t seconds = 0, nanos = 0;
  if (p < end && *p == (1 << 3)) {
    ++p;
    seconds = internal::checkedVarint(p);
  }
  if (p < end) {
    ++p;
    nanos = internal::checkedVarint(p);
  }
  return Timestamp(int64_t(seconds), int32_t(nanos));
}

}  // namespace platform::docdb
