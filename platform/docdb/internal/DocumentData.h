#pragma once
// The fields of one document version, decoded from their stored bytes only
// when first read: a query over thousands of cached documents decodes just
// what its filters, orderings and callers look at. Immutable once made; safe
// to share between threads.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/docdb/Value.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb::internal {

class DocumentData {
  struct Private {};

 public:
  explicit DocumentData(Map fields);
  DocumentData(Private, std::string encoded);
  DocumentData(Private, std::shared_ptr<const void> owner, std::string_view encoded, bool laidOut);
  // `encoded` is a serialised wire::MapValue.
  static std::shared_ptr<const DocumentData> fromEncoded(std::string encoded);
  // The same over bytes that `owner` keeps (a batch record many documents
  // point into), shared rather than copied. `laidOut`: as fieldCursorOf's.
  static std::shared_ptr<const DocumentData> fromShared(std::shared_ptr<const void> owner, std::string_view encoded,
                                                        bool laidOut = false);
  static std::shared_ptr<const DocumentData> make(Map fields) { return std::make_shared<const DocumentData>(std::move(fields)); }

  // Throws DocdbError(DataLoss) when the bytes do not decode.
  const Map& map() const;
  // A map of the caller's own: decoded straight from the bytes when the
  // fields were not decoded yet (nothing is kept), else a copy.
  Map copyMap() const;
  // The bytes, encoding them first when made from a map.
  std::string_view encoded() const;
  // The stored bytes while the fields are not decoded, else null: a reader of
  // a few fields takes them from the bytes without decoding the rest.
  const std::string_view* undecodedBytes() const {
    return decoded_.load(std::memory_order_acquire) ? nullptr : &bytes_;
  }
  bool sameAs(const DocumentData& other) const;
  // The stored bytes are known laid out (see fieldCursorOf).
  bool laidOut() const { return laidOut_; }

 private:
  // Double-checked flags rather than std::call_once: glibc's once makes a
  // system call per flag, and a query makes thousands of these. map_ and
  // encoded_ are written once under mu_ and read without it after their flag
  // (acquire) says so, which the lock analysis cannot express: unmarked.
  mutable Mutex mu_;
  mutable std::atomic<bool> decoded_{false}, encodedReady_{false};
  mutable Map map_;
  mutable std::string encoded_;
  std::shared_ptr<const void> owner_;
  mutable std::string_view bytes_;  // encoded_ or the owner's
  bool hasEncoded_ = false;
  bool laidOut_ = false;
};

}  // namespace platform::docdb::internal
