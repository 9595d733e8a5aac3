#pragma once
// The record of a type whose own subsystem is not built yet: the fields every
// record shares, read with the fallbacks of RecordFields.h, and the whole
// stored map kept as read, so that writing the record back loses nothing.
// `Kind` only tells the record types apart. The owning subsystem replaces
// each alias of it with the record's own type.

#include <memory>
#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

// A stored map shared by the copies of a record, immutable once shared: a
// read copies its records from stage to stage (into view models, through the
// post-filters), and the map is by far the largest part of a record.
class SharedFields {
 public:
  SharedFields() = default;
  SharedFields(platform::docdb::Map map)  // NOLINT: stands in for a map
      : map_(std::make_shared<const platform::docdb::Map>(std::move(map))) {}

  SharedFields& operator=(platform::docdb::Map map) { return *this = SharedFields(std::move(map)); }

  const platform::docdb::Map& map() const { return map_ ? *map_ : empty(); }
  operator const platform::docdb::Map&() const { return map(); }  // NOLINT

  friend bool operator==(const SharedFields& a, const SharedFields& b) {
    return a.map_ == b.map_ || a.map() == b.map();
  }

 private:
  static const platform::docdb::Map& empty() {
    static const platform::docdb::Map none;
    return none;
  }
  std::shared_ptr<const platform::docdb::Map> map_;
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
  std::string text(const std::string& key) const { return record::text(fields, key); }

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
  friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

}  // namespace tavrine
