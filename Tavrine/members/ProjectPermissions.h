#pragma once
// A list's rights on a kind of record of a project, as its add, edit and delete controls show them.

#include <memory>

#include "Tavrine/members/Permission.h"
#include "Tavrine/members/PermissionResolver.h"

namespace tavrine {

// The signed-in user's rights on records of `type` in the project, whatever the language, again
// each time the memberships have been loaded: read where the user may read; write and delete,
// shown for adding, where the user may write. Never emits without a resolver.
platform::rx::Observable<PermissionAwareEntity> projectPermissionsOnEachLoad(
    std::shared_ptr<const PermissionResolver> resolver, EntityType type, const ProjectViewModel& project);

}  // namespace tavrine
