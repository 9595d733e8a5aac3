#pragma once
// A translation status: a document of a project's "status" sub-collection.

#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

struct StatusDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  std::string hexColor;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static StatusDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const StatusDbModel&, const StatusDbModel&) = default;
};

}  // namespace tavrine
