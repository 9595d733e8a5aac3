#pragma once
// One document as read: its reference, whether it exists, its fields and
// where they came from. Pending server timestamps read as null.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/docdb/FieldCursor.h"
#include "platform/docdb/FieldPath.h"
#include "platform/docdb/SnapshotMetadata.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

class DocumentReference;
namespace internal {
class Client;
class DocumentData;
}  // namespace internal

class DocumentSnapshot {
 public:
  DocumentSnapshot() = default;
  // `data` is null for a missing document; snapshots share it, never copy.
  DocumentSnapshot(std::shared_ptr<internal::Client> client, ResourcePath path, std::shared_ptr<const internal::DocumentData> data,
                   SnapshotMetadata metadata);

  bool exists() const { return data_ != nullptr; }
  const std::string& documentID() const { return path_.lastSegment(); }
  const ResourcePath& path() const { return path_; }
  DocumentReference reference() const;
  // The fields; empty when the document does not exist. Decoded on first use.
  const Map& data() const;
  // The fields as a map of the caller's own: cheaper than copying data(), as
  // they are decoded straight from the stored bytes unless already decoded.
  Map dataCopy() const;
  // The value at a field path, or nothing when absent. Until the fields are
  // decoded, it is read from the stored bytes alone, the others skipped.
  std::optional<Value> get(const FieldPath& field) const;
  // Several top-level fields, each into the `out` of its index (empty when
  // absent), in one pass over the stored bytes until the fields are decoded.
  void getFields(std::span<const std::string_view> names, std::optional<Value>* out) const;
  // Starts fetching the first stored bytes into the processor's cache, for a
  // reader going through many documents that reads this one a few later.
  void prefetch() const;
  // The fields one entry at a time from their stored bytes (see
  // FieldCursor), for readers that build their own records. Throws
  // DocdbError(DataLoss) when the bytes do not decode, as data() does.
  FieldCursor storedFields() const;
  const SnapshotMetadata& metadata() const { return metadata_; }

 private:
  std::shared_ptr<internal::Client> client_;
  ResourcePath path_;
  std::shared_ptr<const internal::DocumentData> data_;
  SnapshotMetadata metadata_;
};

}  // namespace platform::docdb
