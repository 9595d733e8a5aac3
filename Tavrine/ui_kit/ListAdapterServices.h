#pragma once
// The least the list adapters need of the services of other subsystems: the signed-in
// user and the organisation and project scope (the user settings implement it), the
// permission questions (PermissionResolver) and the record provider (BaseProvider2).

#include <map>
#include <string>
#include <vector>

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "Tavrine/projects/PermissionResolver.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Observable.h"

namespace tavrine {

class UserSettingsProvider {
 public:
  virtual ~UserSettingsProvider() = default;
  virtual platform::rx::Observable<UserViewModel> signedInUser() const = 0;
  virtual platform::rx::Observable<OrganizationViewModel> selectedOrganization() const = 0;
  virtual platform::rx::Observable<ProjectViewModel> selectedProject() const = 0;
  virtual platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const = 0;
  virtual platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const = 0;
};

enum class Permission { read, write, delete_ };

// What the signed-in user may do with a kind of record.
struct PermissionAwareEntity {
  EntityType entityType = EntityType::notAnEntity;
  std::vector<Permission> permissions;
  enum class DisplayPurpose { create, inspect, update } displayPurpose = DisplayPurpose::inspect;
  bool operator==(const PermissionAwareEntity&) const = default;
};

}  // namespace tavrine
