/*
 * Fakes for the settings and permission services, shared by the form tests. The settings replay
 * their current values on subscription, and permissions are answered from a single flag at the
 * moment of the call.
 */
#pragma once
// Fixed scope for the task form tests: the signed-in user "me" (Mia Lund), the
// organisation "o1" (Acme) and its project "p1" (Atlas); permissions that a
// test can narrow to reading only.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/BehaviorRelay.h"

namespace tavrine::test {

// The relays are public, so a test can switch user, organisation or project by accepting a new
// value.
struct TaskFormSettings : UserSettingsProvider {
  // The lambda is called on the spot, which lets the relay start with a filled-in user.
  platform::rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "me";
    u.firstName = "Mia";
    u.lastName = "Lund";
    u.email = "mia@example.com";
    return u;
  }()};
  platform::rx::BehaviorRelay<OrganizationViewModel> org{[] {
    OrganizationViewModel o;
    o.id = "o1";
    o.name = "Acme";
    return o;
  }()};
  platform::rx::BehaviorRelay<ProjectViewModel> project{[] {
    auto p = ProjectViewModel::makeEmpty();
    p.id = "p1";
    p.name = "Atlas";
    // Must equal the organisation's id above, or the project would not belong to the selected
    // organisation.
    p.organizationId = "o1";
    return p;
  }()};
  platform::rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // Neither emits nor completes, so code that waits for this map gets nothing in these tests.
    return platform::rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

struct TaskFormPermissions : PermissionResolver {
  // A plain flag, not a stream: changing it notifies nobody and shows only in later permission
  // checks.
  bool mayWrite = true;
  // Already true, so code that waits for the membership goes ahead at once.
  platform::rx::BehaviorRelay<bool> ready{true};
  platform::rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  // Entity type, language and project are ignored; the organisation check below follows the same
  // flag.
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return mayWrite; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return mayWrite; }
};

}  // namespace tavrine::test
