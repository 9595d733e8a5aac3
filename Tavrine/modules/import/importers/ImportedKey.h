#pragma once
// One key read from a file, with its values keyed by value id. The fields
// are those the key record takes on import; the master importer turns it
// into the key view model when it merges.

#include <map>
#include <string>

#include "Tavrine/modules/translations/keys/TranslationValueViewModel.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct ImportedKey {
  std::string id;
  std::string projectId;
  std::string secondaryId;
  int bucket = 0;
  std::string basePhrase;
  std::string description;
  bool isPlural = false;
  std::map<std::string, std::string> customAttributes;
  std::map<std::string, TranslationValueViewModel> translationValues;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;

  friend bool operator==(const ImportedKey&, const ImportedKey&) = default;
};

}  // namespace tavrine
