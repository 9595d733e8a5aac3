#pragma once
// A document's fields encoded straight from the caller's own data, with no
// Map in between: the bytes a Map of the same entries encodes to, for a
// writer of many documents of one known shape (an import of thousands of
// keys builds, encodes and frees a tree of nodes per document otherwise).
//
// The encoder writes back to front: within each map, entries are given last
// name first (byte order, as a Map sorts them), and a nested map's entries
// come before the endMap that names it. Values are plain: texts, integers,
// booleans, timestamps and maps.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/Timestamp.h"

namespace platform::docdb {

class WriteBatch;
class FieldsEncoder;

class EncodedFields {
 public:
  const std::string& bytes() const { return bytes_; }

 private:
  friend class FieldsEncoder;
  friend class WriteBatch;
  std::string bytes_;
};

class FieldsEncoder {
 public:
  FieldsEncoder();
  ~FieldsEncoder();
  FieldsEncoder(const FieldsEncoder&) = delete;
  FieldsEncoder& operator=(const FieldsEncoder&) = delete;

  // Each throws DocdbError(InvalidArgument) for an empty name, a name or text
  // that is not valid UTF-8, or a name not before the one given before it in
  // the same map. Whatever is refused leaves the encoder empty.
  void text(std::string_view name, std::string_view value);
  void integer(std::string_view name, std::int64_t value);
  void boolean(std::string_view name, bool value);
  void timestamp(std::string_view name, const Timestamp& value);
  // The entries given until the matching endMap are the map's.
  void beginMap();
  void endMap(std::string_view name);

  // The fields so far (every map ended, else FailedPrecondition); the
  // encoder starts again empty either way.
  EncodedFields finish();
  // Drops what was given since the last finish (a writer stopped halfway).
  void reset();

 private:
  struct Writer;
  void entry(std::string_view name);
  void value(std::string_view name, std::size_t mark);
  std::unique_ptr<Writer> writer_;
  // Where the last name given in each open map was written (its distance
  // from the end of what is written, which stays as the buffer grows, and
  // its size), the outermost first; none yet while `size` is 0.
  struct Name {
    std::size_t from = 0;
    std::size_t size = 0;
  };
  std::vector<Name> last_;
  std::vector<std::size_t> marks_;
};

}  // namespace platform::docdb
