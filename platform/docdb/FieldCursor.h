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
}

class FieldCursor {
 public:
  FieldCursor() = default;  // no entries

  // Moves to the next entry; false after the last.
  bool next() { return laidOut_ ? nextLaidOut() : nextChecked(); }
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
  std::optional<Timestamp> timestamp() const;
  // The entries of the current value when it is a map.
  std::optional<FieldCursor> map() const;
  // The current value decoded, whatever its type.
  Value value() const;

 private:
  friend FieldCursor internal::fieldCursorOf(std::string_view bytes, bool laidOut);
  FieldCursor(std::string_view entries, bool laidOut) : rest_(entries), laidOut_(laidOut) {}
  bool nextLaidOut();
  bool nextChecked();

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

}  // namespace platform::docdb
