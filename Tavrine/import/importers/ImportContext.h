#pragma once
// What an importer needs of the current project and the signed-in user.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct ImportContext {
  std::string projectId;
  std::string organizationId;
  std::optional<KnownLanguage> baseLanguage;
  std::string userId;
  // The project's languages besides the base language.
  std::vector<KnownLanguage> additionalLanguages;
  // False for a project of documents, whose keys are files: no file of text keys goes into it.
  bool takesTextKeys = true;
};

// The refusal of an import into a project that takes no text keys.
class ImportIntoDocumentsRefused : public std::runtime_error {
 public:
  ImportIntoDocumentsRefused()
      : std::runtime_error("This project holds documents, not texts: files of text keys cannot be imported into it.") {}
};

}  // namespace tavrine
