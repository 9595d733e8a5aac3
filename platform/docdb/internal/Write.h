#pragma once
// One write of a batch and how it changes a document. Shared by the client
// (its latency-compensated view) and the backend (the commit).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/docdb/FieldPath.h"
#include "platform/docdb/Value.h"

namespace platform::docdb::internal {

struct Write {
  enum class Kind { Set, Merge, Update, Delete };
  Kind kind = Kind::Set;
  ResourcePath path;
  Map fields;                                      // Set, Merge
  std::vector<std::pair<FieldPath, Value>> updates;  // Update
  // Set, Merge: the fields as a FieldsEncoder wrote them, when the writer
  // gave them so (`fields` then stays empty, and the local view decodes
  // them where it needs them). Plain values only, laid out as isLaidOut
  // wants them.
  std::string encodedFields;
  bool fieldsEncoded = false;
  // The fields as the writer last saw them (none: not there): the backend
  // applies the write only if each still holds that, or already what the
  // write makes it (changedSinceSeen).
  std::vector<std::pair<FieldPath, std::optional<Value>>> seen;
};

// Throws DocdbError(InvalidArgument) for a value the write cannot hold:
// an empty field name, a sentinel inside an array, deleteField in a set.
void validateWrite(const Write& write);

// The document after the write; nothing when it is deleted or (for an update)
// missing. Without a commit time (a local view) server timestamps read as null.
std::optional<Map> applyWrite(const std::optional<Map>& base, const Write& write,
                              const std::optional<Timestamp>& commitTime);

// The fields of `write`'s `seen` that changed in `current` since the writer
// saw them and that the write would change again: the write must not be
// applied over them. A missing field, null and empty text read the same.
// The refusal's message begins so (FAILED_PRECONDITION, with the documents
// as they are now in the answer).
inline constexpr std::string_view kChangedSinceSeen = "a field this change was made over changed since";
std::vector<FieldPath> changedSinceSeen(const std::optional<Map>& current, const Write& write);

}  // namespace platform::docdb::internal
