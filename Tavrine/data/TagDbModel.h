#pragma once
// A tag: a document of a project's "tags" sub-collection. "remoteDate" is
// always written as the server's timestamp; it reads back once resolved.

#include <optional>
#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

struct TagDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  std::string hexColor;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;
  std::optional<platform::docdb::Timestamp> remoteDate;

  platform::docdb::Map toDictionary() const;
  static TagDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const TagDbModel&, const TagDbModel&) = default;
};

}  // namespace tavrine
