#pragma once
// A record of no type of its own: the fields every record shares, read with
// the fallbacks of RecordFields.h, and the whole stored map kept as read, so
// that writing the record back loses nothing. `Kind` only tells the record
// types apart. Every record type of the program has its own type; the
// providers' and lists' tests use this one for records made up for them.

#include <memory>
#include <string>

#include "Tavrine/data/RecordFields.h"
#include "platform/docdb/DocumentSnapshot.h"

namespace tavrine {

namespace record {
// The fields every record shares, read from a document's stored bytes with
// the fallbacks of the map readers.
struct CommonFields {
  platform::docdb::Timestamp modifiedDate, creationDate;
  std::string createdBy, modifiedBy;
  bool isDeleted = false;
};
CommonFields commonFields(const platform::docdb::DocumentSnapshot& document);
}  // namespace record

// A stored map shared by the copies of a record, immutable once shared: a
// read copies its records from stage to stage (into view models, through the
// post-filters), and the map is by far the largest part of a record. Read
// from a document, it keeps the document's stored bytes and decodes them only
// when the map is first asked for: a list of records mostly shows their few
// common fields, read from the bytes alone.
class SharedFields {
 public:
  SharedFields() = default;
  SharedFields(platform::docdb::Map map);  // NOLINT: stands in for a map
  // The fields of `document` with `extra` laid over them, decoded on first use.
  static SharedFields ofDocument(const platform::docdb::DocumentSnapshot& document, platform::docdb::Map extra);

  SharedFields& operator=(platform::docdb::Map map) { return *this = SharedFields(std::move(map)); }

  const platform::docdb::Map& map() const;
  operator const platform::docdb::Map&() const { return map(); }  // NOLINT
  // One top-level field, read from the stored bytes while nothing is decoded.
  std::optional<platform::docdb::Value> get(const std::string& name) const;

  friend bool operator==(const SharedFields& a, const SharedFields& b) {
    return a.held_ == b.held_ || a.map() == b.map();
  }

 private:
  struct Held;
  std::shared_ptr<const Held> held_;
};

template <class Kind>
struct StoredRecord {
  std::string id;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;
  SharedFields fields;

  // A stored text field, or "" when it is missing or not text.
  std::string text(const std::string& key) const {
    auto v = fields.get(key);
    return v && v->ifString() ? *v->ifString() : std::string();
  }

  platform::docdb::Map toDictionary() const {
    platform::docdb::Map map = fields.map();
    map["id"] = id;
    map["modifiedDate"] = modifiedDate;
    map["creationDate"] = creationDate;
    map["createdBy"] = createdBy;
    map["modifiedBy"] = modifiedBy;
    map["isDeleted"] = isDeleted;
    return map;
  }
  static StoredRecord initFromDictionary(const platform::docdb::Map& map) {
    return initFromDictionary(platform::docdb::Map(map));
  }
  // Keeps the map itself: decoding a document copies its fields once.
  static StoredRecord initFromDictionary(platform::docdb::Map&& map) {
    StoredRecord r{record::text(map, "id"),
                   record::timestamp(map, "modifiedDate"),
                   record::timestamp(map, "creationDate"),
                   record::text(map, "createdBy", fallbackUserId),
                   record::text(map, "modifiedBy", fallbackUserId),
                   record::flag(map, "isDeleted"),
                   {}};
    r.fields = std::move(map);
    return r;
  }
  // The record of a stored document, its id and `extra` (the ids of its
  // parents) laid over the stored fields. Only the common fields are read
  // now; the rest is decoded when first used.
  static StoredRecord fromDocument(const platform::docdb::DocumentSnapshot& document, platform::docdb::Map extra = {}) {
    StoredRecord r;
    r.id = document.documentID();
    extra["id"] = r.id;
    record::CommonFields common = record::commonFields(document);
    r.modifiedDate = common.modifiedDate;
    r.creationDate = common.creationDate;
    r.createdBy = std::move(common.createdBy);
    r.modifiedBy = std::move(common.modifiedBy);
    r.isDeleted = common.isDeleted;
    r.fields = SharedFields::ofDocument(document, std::move(extra));
    return r;
  }
  friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

}  // namespace tavrine
