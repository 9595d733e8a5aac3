#pragma once
// One document as read: its reference, whether it exists, its fields and
// where they came from. Pending server timestamps read as null.

#include <memory>
#include <optional>

#include "platform/docdb/FieldPath.h"
#include "platform/docdb/SnapshotMetadata.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

class DocumentReference;
namespace internal {
class Client;
}

class DocumentSnapshot {
 public:
  DocumentSnapshot() = default;
  DocumentSnapshot(std::shared_ptr<internal::Client> client, ResourcePath path, std::optional<Map> data,
                   SnapshotMetadata metadata);

  bool exists() const { return data_.has_value(); }
  const std::string& documentID() const { return path_.lastSegment(); }
  const ResourcePath& path() const { return path_; }
  DocumentReference reference() const;
  // The fields; empty when the document does not exist.
  const Map& data() const;
  // The value at a field path, or nothing when absent.
  std::optional<Value> get(const FieldPath& field) const;
  const SnapshotMetadata& metadata() const { return metadata_; }

 private:
  std::shared_ptr<internal::Client> client_;
  ResourcePath path_;
  std::optional<Map> data_;
  SnapshotMetadata metadata_;
};

}  // namespace platform::docdb
