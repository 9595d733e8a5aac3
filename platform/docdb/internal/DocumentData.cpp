#include "platform/docdb/internal/DocumentData.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

DocumentData::DocumentData(Map fields) : decoded_(true), map_(std::move(fields)) {}

DocumentData::DocumentData(Private, std::string encoded)
    : encodedReady_(true), encoded_(std::move(encoded)), hasEncoded_(true) {}

std::shared_ptr<const DocumentData> DocumentData::fromEncoded(std::string encoded) {
  return std::make_shared<const DocumentData>(Private{}, std::move(encoded));
}

static Map decodeStored(const std::string& bytes) {
  Map m;
  if (!decodeFields(bytes, m)) throw DocdbError(ErrorCode::DataLoss, "unreadable stored document");
  return m;
}

const Map& DocumentData::map() const {
  if (decoded_.load(std::memory_order_acquire)) return map_;
  std::lock_guard lock(mu_);
  if (!decoded_.load(std::memory_order_relaxed)) {
    map_ = decodeStored(encoded_);
    decoded_.store(true, std::memory_order_release);
  }
  return map_;
}

Map DocumentData::copyMap() const {
  if (decoded_.load(std::memory_order_acquire)) return map_;
  return decodeStored(encoded_);
}

const std::string& DocumentData::encoded() const {
  if (encodedReady_.load(std::memory_order_acquire)) return encoded_;
  std::lock_guard lock(mu_);
  if (!encodedReady_.load(std::memory_order_relaxed)) {
    encoded_ = encodeFields(map_);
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
