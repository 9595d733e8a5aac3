#pragma once
// What an importer needs of the current project and the signed-in user.

#include <optional>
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
};

}  // namespace tavrine
