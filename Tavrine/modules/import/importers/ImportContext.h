#pragma once
// What an importer needs of the current project and the signed-in user.

#include <optional>
#include <string>

#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct ImportContext {
  std::string projectId;
  std::string organizationId;
  std::optional<KnownLanguage> baseLanguage;
  std::string userId;
};

}  // namespace tavrine
