#pragma once
// The least the list adapters need of the services of other subsystems: the signed-in
// user and the organisation and project scope (the user settings implement it), the
// permission questions (PermissionResolver) and the record provider (BaseProvider2).
//
// Threads: a UserSettingsProvider's streams may be subscribed from any
// thread; each replays its latest value to a new subscriber at once and
// emits later values on the user-settings queue, so an adapter observes them
// on its own scheduler before it touches its state.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/members/Permission.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/users/UserViewModel.h"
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

}  // namespace tavrine
