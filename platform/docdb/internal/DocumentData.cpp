/*
 * Holds a document version's fields as a map, as serialised bytes or as both. Each constructor
 * raises the flag of the form it was given. map() and encoded() make the other form once under
 * mu_, then raise its flag, and later readers skip the lock.
 */
#include "platform/docdb/internal/DocumentData.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

DocumentData::DocumentData(Map fields) : decoded_(true), map_(std::move(fields)) {}

// encoded_ is declared before bytes_, so it is already filled when bytes_ takes its view of it.
DocumentData::DocumentData(Private, std::string encoded)
    : encodedReady_(true), encoded_(std::move(encoded)), bytes_(encoded_), hasEncoded_(true) {}

DocumentData::DocumentData(Private, std::shared_ptr<const void> owner, std::string_view encoded, bool laidOut)
    : encodedReady_(true), owner_(std::move(owner)), bytes_(encoded), hasEncoded_(true), laidOut_(laidOut) {}

std::shared_ptr<const DocumentData> DocumentData::fromEncoded(std::string encoded) {
  return std::make_shared<const DocumentData>(Private{}, std::move(encoded));
}

std::shared_ptr<const DocumentData> DocumentData::fromShared(std::shared_ptr<const void> owner,
                                                             std::string_view encoded, bool laidOut) {
  return std::make_shared<const DocumentData>(Private{}, std::move(owner), encoded, laidOut);
}

static Map decodeStored(std::string_view bytes) {
  Map m;
  if (!decodeFields(bytes, m)) throw DocdbError(ErrorCode::DataLoss, "unreadable stored document");
  return m;
}

const Map& DocumentData::map() const {
  if (decoded_.load(std::memory_order_acquire)) return map_;
  MutexLock lock(mu_);
  // A thread that waited for mu_ may find the map made; decoding again would overwrite what others
  // already read by reference.
  if (!decoded_.load(std::memory_order_relaxed)) {
    // If this throws, decoded_ stays false and the next call tries again.
    map_ = decodeStored(bytes_);
    decoded_.store(true, std::memory_order_release);
  }
  return map_;
}

Map DocumentData::copyMap() const {
  if (decoded_.load(std::memory_order_acquire)) return map_;
  return decodeStored(bytes_);
}

std::string_view DocumentData::encoded() const {
  if (encodedReady_.load(std::memory_order_acquire)) return bytes_;
  MutexLock lock(mu_);
  if (!encodedReady_.load(std::memory_order_relaxed)) {
    encoded_ = encodeFields(map_);
    bytes_ = encoded_;
    encodedReady_.store(true, std::memory_order_release);
  }
  return bytes_;
}

bool DocumentData::sameAs(const DocumentData& other) const {
  if (this == &other) return true;
  // Equal bytes settle it without decoding; differing bytes prove nothing, so the maps decide.
  if (hasEncoded_ && other.hasEncoded_ && bytes_ == other.bytes_) return true;
  return map() == other.map();
}

}  // namespace platform::docdb::internal
