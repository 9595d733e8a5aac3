#pragma once
// Reading and writing property lists, XML or binary ("bplist00").
// Safe for concurrent use (no shared state).

#include <span>
#include <stdexcept>
#include <string>

#include "platform/plist/Value.h"

namespace platform::plist {

enum class Format { binary, xml };

// A value that cannot be written (text that is not UTF-8 or holds a NUL
// character, a date outside the property-list range).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes that are no property list, or a tree that does not have the shape the
// reader asked for.
class DecodingError : public std::runtime_error {
 public:
  enum class Kind { dataCorrupted, keyNotFound, typeMismatch };
  DecodingError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Throws EncodingError.
Bytes write(const Value& value, Format format = Format::binary);
std::string writeXml(const Value& value);

// Detects the format. Throws DecodingError (dataCorrupted) for anything that is
// not a whole property list, including empty input and unsupported node types.
Value read(std::span<const std::uint8_t> bytes);
Value read(std::string_view bytes);

// True when the bytes start like a binary property list.
bool isBinary(std::span<const std::uint8_t> bytes);

}  // namespace platform::plist
