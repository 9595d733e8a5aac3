/*
 * Serves reads of one document from a shared, constant DocumentData. While undecodedBytes() still
 * yields stored bytes, get() and getFields() search those first; they turn to the decoded map when
 * there are none or the search is inconclusive. A null data_ stands for a missing document, so
 * every field reader tests it before use.
 */
#include "platform/docdb/DocumentSnapshot.h"

#include <algorithm>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/internal/Document.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb {

DocumentSnapshot::DocumentSnapshot(std::shared_ptr<internal::Client> client, ResourcePath path,
                                   std::shared_ptr<const internal::DocumentData> data, SnapshotMetadata metadata)
    : client_(std::move(client)), path_(std::move(path)), data_(std::move(data)), metadata_(metadata) {}

DocumentReference DocumentSnapshot::reference() const { return DocumentReference(client_, path_); }

const Map& DocumentSnapshot::data() const {
  // Static because a reference is returned: a local map would be gone before the caller read it.
  static const Map kEmpty;
  return data_ ? data_->map() : kEmpty;
}

Map DocumentSnapshot::dataCopy() const { return data_ ? data_->copyMap() : Map(); }

FieldCursor DocumentSnapshot::storedFields() const {
  if (!data_) return {};
  return internal::fieldCursorOf(data_->encoded(), data_->laidOut());
}

std::optional<Value> DocumentSnapshot::get(const FieldPath& field) const {
  if (!data_) return std::nullopt;
  // Read from the stored bytes while the fields are not decoded: a reader
  // of a few fields does not pay for decoding them all.
  if (const std::string_view* bytes = data_->undecodedBytes()) {
    Value value;
    // Three outcomes: above zero is found, zero is absent, and a negative result falls through to
    // the decoded map.
    int found = internal::findEncodedField(*bytes, field.names(), &value);
    if (found > 0) return value;
    if (found == 0) return std::nullopt;
  }
  const Value* v = internal::lookupField(data_->map(), field.names());
  if (!v) return std::nullopt;
  return *v;
}

void DocumentSnapshot::prefetch() const {
  if (!data_) return;
  if (const std::string_view* bytes = data_->undecodedBytes()) {
    // The common fields of a record come first, before its large maps.
    const size_t n = std::min<size_t>(bytes->size(), 512);
    // One prefetch per 64 bytes: 130 stored bytes give offsets 0, 64 and 128.
    for (size_t at = 0; at < n; at += 64) __builtin_prefetch(bytes->data() + at);
  }
}

void DocumentSnapshot::getFields(std::span<const std::string_view> names, std::optional<Value>* out) const {
  // Cleared before the existence test, so a reused array keeps no values of an earlier document.
  for (size_t i = 0; i < names.size(); ++i) out[i].reset();
  if (!data_) return;
  if (const std::string_view* bytes = data_->undecodedBytes()) {
    if (internal::findEncodedFields(*bytes, names, out) > 0) return;
    // Drops whatever the unsuccessful pass wrote, as the loop below sets only the names it finds.
    for (size_t i = 0; i < names.size(); ++i) out[i].reset();
  }
  const Map& fields = data_->map();
  for (size_t i = 0; i < names.size(); ++i) {
    if (auto it = fields.find(std::string(names[i])); it != fields.end()) out[i] = it->second;
  }
}

}  // namespace platform::docdb
