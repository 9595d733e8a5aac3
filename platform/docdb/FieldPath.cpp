/*
 * Turns dotted text or a ready list of names into a field path, and back into text. Both public
 * ways in refuse an empty path or name.
 */
#include "platform/docdb/FieldPath.h"

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

static const char* const kDocumentIdName = "__name__";

FieldPath::FieldPath(std::string_view dotted) {
  size_t start = 0;
  while (true) {
    size_t dot = dotted.find('.', start);
    // For "a.b" the first pass takes "a" and moves start to 2, the second takes "b" and stops.
    // "a." throws, since the rest after its dot is empty.
    std::string_view name = dotted.substr(start, dot == dotted.npos ? dotted.npos : dot - start);
    if (name.empty())
      throw DocdbError(ErrorCode::InvalidArgument, "field path \"" + std::string(dotted) + "\" has an empty name");
    names_.emplace_back(name);
    if (dot == dotted.npos) break;
    start = dot + 1;
  }
}

FieldPath::FieldPath(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.empty()) throw DocdbError(ErrorCode::InvalidArgument, "empty field path");
  for (auto& n : names_)
    if (n.empty()) throw DocdbError(ErrorCode::InvalidArgument, "field path has an empty name");
}

FieldPath FieldPath::documentId() {
  FieldPath p;
  p.names_ = {kDocumentIdName};
  return p;
}

bool FieldPath::isDocumentId() const { return names_.size() == 1 && names_[0] == kDocumentIdName; }

// Not always reversible: the single name "a.b" given as a list prints like the two names a and b.
std::string FieldPath::toString() const {
  std::string s;
  for (size_t i = 0; i < names_.size(); ++i) s += (i ? "." : "") + names_[i];
  return s;
}

}  // namespace platform::docdb
