#include "platform/docdb/internal/DocumentData.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Codec.h"

namespace platform::docdb::internal {

DocumentData::DocumentData(Map fields) : decoded_(true), map_(std::move(fields)) {}

std::shared_ptr<const DocumentData> DocumentData::fromEncoded(std::string encoded) {
  std::shared_ptr<DocumentData> d(new DocumentData());
  d->encoded_ = std::move(encoded);
  d->hasEncoded_ = true;
  d->encodedReady_.store(true, std::memory_order_relaxed);
  return d;
}

const Map& DocumentData::map() const {
  if (decoded_.load(std::memory_order_acquire)) return map_;
  std::lock_guard lock(mu_);
  if (!decoded_.load(std::memory_order_relaxed)) {
    wire::MapValue m;
    if (!m.ParseFromString(encoded_)) throw DocdbError(ErrorCode::DataLoss, "unreadable stored document");
    map_ = decodeMap(m);
    decoded_.store(true, std::memory_order_release);
  }
  return map_;
}

const std::string& DocumentData::encoded() const {
  if (encodedReady_.load(std::memory_order_acquire)) return encoded_;
  std::lock_guard lock(mu_);
  if (!encodedReady_.load(std::memory_order_relaxed)) {
    wire::MapValue m;
    encodeMap(map_, &m);
    encoded_ = m.SerializeAsString();
    encodedReady_.store(true, std::memory_order_release);
  }
  return encoded_;
}

bool DocumentData::sameAs(const DocumentData& other) const {
  if (this == &other) return true;
  if (hasEncoded_ && other.hasEncoded_ && encoded_ == other.encoded_) return true;
  return map() == other.map();
}

}  // namespace platform::docdb::internal
