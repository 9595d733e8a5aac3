#pragma once
// A field inside a document: one or more field names, nested maps between.
// From text, "a.b" names field b inside map a (update and query fields);
// documentId() names the document's id in queries.

#include <string>
#include <string_view>
#include <vector>

namespace platform::docdb {

class FieldPath {
 public:
  // Splits on "."; throws DocdbError(InvalidArgument) on an empty name.
  FieldPath(const char* dotted) : FieldPath(std::string_view(dotted)) {}
  FieldPath(std::string_view dotted);
  FieldPath(const std::string& dotted) : FieldPath(std::string_view(dotted)) {}
  explicit FieldPath(std::vector<std::string> names);
  static FieldPath documentId();

  bool isDocumentId() const;
  const std::vector<std::string>& names() const { return names_; }
  std::string toString() const;
  bool operator==(const FieldPath&) const = default;

 private:
  FieldPath() = default;
  std::vector<std::string> names_;
};

}  // namespace platform::docdb
