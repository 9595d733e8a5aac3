#include "Tavrine/data/providers/StoredRecord.h"

#include <atomic>

#include "platform/sync/Mutex.h"

namespace tavrine {

using platform::docdb::DocumentSnapshot;
using platform::docdb::FieldPath;
using platform::docdb::Map;
using platform::docdb::Value;

// Either a map, or a document whose fields are decoded (and `extra` laid
// over them) the first time the map is asked for, by whichever thread asks.
struct SharedFields::Held {
  explicit Held(Map m) : decoded(true), map(std::move(m)) {}
  Held(DocumentSnapshot d, Map e) : document(std::move(d)), extra(std::move(e)) {}

  const Map& fields() const {
    if (decoded.load(std::memory_order_acquire)) return map;
    platform::MutexLock lock(mu);
    if (!decoded.load(std::memory_order_relaxed)) {
      map = document.dataCopy();
      for (auto& [name, value] : extra) map.insert_or_assign(name, value);
      // The document is no longer needed: its bytes would only double the record.
      document = DocumentSnapshot();
      decoded.store(true, std::memory_order_release);
    }
    return map;
  }

  mutable platform::Mutex mu;
  mutable std::atomic<bool> decoded{false};
  // Written once under `mu`; read without it once `decoded` says so.
  mutable Map map;
  mutable DocumentSnapshot document GUARDED_BY(mu);
  Map extra;
};

SharedFields::SharedFields(Map map) : held_(std::make_shared<const Held>(std::move(map))) {}

SharedFields SharedFields::ofDocument(const DocumentSnapshot& document, Map extra) {
  SharedFields f;
  f.held_ = std::make_shared<const Held>(document, std::move(extra));
  return f;
}

const Map& SharedFields::map() const {
  static const Map none;
  return held_ ? held_->fields() : none;
}

std::optional<Value> SharedFields::get(const std::string& name) const {
  if (!held_) return std::nullopt;
  if (!held_->decoded.load(std::memory_order_acquire)) {
    if (auto it = held_->extra.find(name); it != held_->extra.end()) return it->second;
    platform::MutexLock lock(held_->mu);
    if (!held_->decoded.load(std::memory_order_relaxed)) return held_->document.get(FieldPath(std::vector<std::string>{name}));
  }
  const auto& m = held_->map;
  auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

namespace record {

CommonFields commonFields(const DocumentSnapshot& document) {
  static constexpr std::string_view names[] = {"modifiedDate", "creationDate", "createdBy", "modifiedBy", "isDeleted"};
  std::optional<Value> v[std::size(names)];
  document.getFields(names, v);
  const auto timestamp = [](const std::optional<Value>& x) { return x && x->ifTimestamp() ? *x->ifTimestamp() : referenceDate(); };
  const auto text = [](std::optional<Value>& x) {
    return x && x->ifString() ? std::move(*x->ifString()) : std::string(fallbackUserId);
  };
  return {timestamp(v[0]), timestamp(v[1]), text(v[2]), text(v[3]), v[4] && v[4]->ifBoolean() && *v[4]->ifBoolean()};
}

}  // namespace record
}  // namespace tavrine
