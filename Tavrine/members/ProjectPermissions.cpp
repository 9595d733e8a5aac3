/*
 * Turns each signal of PermissionResolver's membershipReady into a newly built set of rights; the
 * signal's bool is ignored, so false yields rights too.
 */
#include "Tavrine/members/ProjectPermissions.h"

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

platform::rx::Observable<PermissionAwareEntity> projectPermissionsOnEachLoad(
    std::shared_ptr<const PermissionResolver> resolver, EntityType type, const ProjectViewModel& project) {
  if (!resolver) return platform::rx::Observable<PermissionAwareEntity>::never();
  // The lambda holds its own copy of the project, so later changes to the caller's are not seen.
  return resolver->membershipReady().map([resolver, type, project](bool) {
    const auto unknown = KnownLanguage::makeUnknown();
    PermissionAwareEntity p{type, {}, PermissionAwareEntity::DisplayPurpose::inspect};
    if (resolver->canReadInProject(type, unknown, project)) p.permissions.push_back(Permission::read);
    // The write check alone grants deletion and the create purpose, even when the read check
    // fails.
    if (resolver->canWriteInProject(type, unknown, project)) {
      p.permissions.push_back(Permission::write);
      p.permissions.push_back(Permission::delete_);
      p.displayPurpose = PermissionAwareEntity::DisplayPurpose::create;
    }
    return p;
  });
}

}  // namespace tavrine
