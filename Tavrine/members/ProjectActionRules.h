#pragma once
// What a member may do with a project as a whole, asked the same way by every
// way in: the project's action cards, the menu bar and its shortcuts, the
// screens they open and the writers behind those. Synchronous; any thread.

#include <string>

#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

// Whether the project's keys are texts (a project of documents holds files).
inline bool holdsTextKeys(const ProjectViewModel& project) { return project.keyType == ProjectKeyType::editableText; }

// Importing files of keys, translating by machine and ordering translations:
// a member who may write the project, in a project of texts.
bool mayChangeTextKeys(const PermissionResolver& resolver, const ProjectViewModel& project);

// Making a new project in the organisation: what its own rule grants, whatever
// project is open.
bool mayCreateProject(const PermissionResolver& resolver, const std::string& orgId);

}  // namespace tavrine
