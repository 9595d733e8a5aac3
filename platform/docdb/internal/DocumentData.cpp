#include "platform/docdb/internal/DocumentData.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Codec.h"

namespace platform::docdb::internal {

DocumentData::DocumentData(Map fields) : map_(std::move(fields)) {
  std::call_once(decodeOnce_, [] {});
}

std::shared_ptr<const DocumentData> DocumentData::fromEncoded(std::string encoded) {
  std::shared_ptr<DocumentData> d(new DocumentData());
  d->encoded_ = std::move(encoded);
  d->hasEncoded_ = true;
  std::call_once(d->encodeOnce_, [] {});
  return d;
}

const Map& DocumentData::map() const {
  std::call_once(decodeOnce_, [this] {
    wire::MapValue m;
    if (!m.ParseFromString(encoded_)) throw DocdbError(ErrorCode::DataLoss, "unreadable stored document");
    map_ = decodeMap(m);
  });
  return map_;
}

const std::string& DocumentData::encoded() const {
  std::call_once(encodeOnce_, [this] {
    wire::MapValue m;
    encodeMap(map_, &m);
    encoded_ = m.SerializeAsString();
  });
  return encoded_;
}

bool DocumentData::sameAs(const DocumentData& other) const {
  if (this == &other) return true;
  if (hasEncoded_ && other.hasEncoded_ && encoded_ == other.encoded_) return true;
  return map() == other.map();
}

}  // namespace platform::docdb::internal
