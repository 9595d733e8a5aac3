#pragma once
// The placeholder record of list screens that show no records of their own;
// never read from the database.

#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

struct DummyDbModel {
  std::string id;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static DummyDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const DummyDbModel&, const DummyDbModel&) = default;
};

}  // namespace tavrine
