/*
 * Answers two yes-or-no questions by joining a plain check on the project's key type or the
 * organisation id with PermissionResolver's write check for projects.
 */
#include "Tavrine/members/ProjectActionRules.h"

#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

bool mayChangeTextKeys(const PermissionResolver& resolver, const ProjectViewModel& project) {
  return holdsTextKeys(project) &&
         resolver.canWriteInProject(EntityType::project, KnownLanguage::makeUnknown(), project);
}

bool mayCreateProject(const PermissionResolver& resolver, const std::string& orgId) {
  return !orgId.empty() && resolver.canWriteInOrg(EntityType::project, orgId);
}

}  // namespace tavrine
