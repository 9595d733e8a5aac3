#pragma once
// A glossary term with its translations: a document of an organisation's
// "terms" sub-collection.

#include <string>
#include <vector>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/TermTranslation.h"

namespace tavrine {

struct TermDbModel {
  std::string id;
  std::string orgId;
  std::string name;
  std::string description;
  std::vector<TermTranslation> translations;
  bool translatable = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static TermDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const TermDbModel&, const TermDbModel&) = default;
};

}  // namespace tavrine
