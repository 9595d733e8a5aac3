#pragma once
// Whether the signed-in user may read or write entities of a kind in one
// language of a project. The members subsystem implements it from the
// loaded memberships.

#include "Tavrine/shared/coded/EntityType.h"

namespace tavrine {

struct KnownLanguage;
struct ProjectViewModel;

class PermissionResolver {
 public:
  virtual ~PermissionResolver() = default;
  virtual bool canReadInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
  virtual bool canWriteInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
};

}  // namespace tavrine
