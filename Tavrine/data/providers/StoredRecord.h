#pragma once
// The record of a type whose own subsystem is not built yet: the fields every
// record shares, read with the fallbacks of RecordFields.h, and the whole
// stored map kept as read, so that writing the record back loses nothing.
// `Kind` only tells the record types apart. The owning subsystem replaces
// each alias of it with the record's own type.

#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

template <class Kind>
struct StoredRecord {
  std::string id;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;
  platform::docdb::Map fields;

  // A stored text field, or "" when it is missing or not text.
  std::string text(const std::string& key) const { return record::text(fields, key); }

  platform::docdb::Map toDictionary() const {
    platform::docdb::Map map = fields;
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
