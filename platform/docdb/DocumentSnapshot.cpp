#include "platform/docdb/DocumentSnapshot.h"

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/internal/Document.h"

namespace platform::docdb {

DocumentSnapshot::DocumentSnapshot(std::shared_ptr<internal::Client> client, ResourcePath path,
                                   std::shared_ptr<const internal::DocumentData> data, SnapshotMetadata metadata)
    : client_(std::move(client)), path_(std::move(path)), data_(std::move(data)), metadata_(metadata) {}

DocumentReference DocumentSnapshot::reference() const { return DocumentReference(client_, path_); }

const Map& DocumentSnapshot::data() const {
  static const Map kEmpty;
  return data_ ? data_->map() : kEmpty;
}

Map DocumentSnapshot::dataCopy() const { return data_ ? data_->copyMap() : Map(); }

std::optional<Value> DocumentSnapshot::get(const FieldPath& field) const {
  if (!data_) return std::nullopt;
  const Value* v = internal::lookupField(data_->map(), field.names());
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace platform::docdb
