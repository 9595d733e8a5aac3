#pragma once
// One translation of a glossary term, as stored inside the term's document.

#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

struct TermTranslation {
  std::string id;
  std::string localeId;
  std::string translation;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static TermTranslation initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const TermTranslation&, const TermTranslation&) = default;
};

}  // namespace tavrine
