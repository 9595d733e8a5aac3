/*
 * Gives adapters under test a known scope, switchable permissions and predictable ids without a
 * backend. The relays hold a starting value that a subscriber gets at once, and a test can push
 * another to simulate a change. Permission answers are plain fields read at each call, so changing
 * one affects later checks but notifies nobody.
 */
#pragma once
// Test doubles of the settings adapters: the signed-in user, organisation and
// project they read, a permission resolver that may refuse writes, fixed ids,
// and a recorder of a stream's values.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "testsupport/RecordedValues.h"
#include "platform/rx/BehaviorRelay.h"

namespace tavrine::test {

struct SettingsScope : UserSettingsProvider {
  // The lambda runs on the spot, so the relay starts with a user that already has an id.
  platform::rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  platform::rx::BehaviorRelay<OrganizationViewModel> org{[] {
    auto o = OrganizationViewModel::initEmpty();
    o.id = "o1";
    return o;
  }()};
  platform::rx::BehaviorRelay<ProjectViewModel> project{[] {
    auto p = ProjectViewModel::makeEmpty();
    p.id = "p1";
    // Must match the id of org above, so that the selected project belongs to the selected
    // organisation.
    p.organizationId = "o1";
    return p;
  }()};
  platform::rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // Never emits and never completes, so code that waits for this map gets nothing from it.
    return platform::rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

struct SettingsPermissions : PermissionResolver {
  bool mayWrite = true;
  // Lets a test split the two levels: mayWrite true with this set to false allows project writes
  // but refuses organisation writes.
  std::optional<bool> mayWriteInOrg;  // as mayWrite when unset
  // Starts true, so membership counts as loaded unless a test sends false.
  platform::rx::BehaviorRelay<bool> ready{true};
  platform::rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  // Reads are granted whatever the arguments; only writes can be refused.
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return mayWrite; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return mayWriteInOrg.value_or(mayWrite); }
};

// NEWENTITY00000000001, then ...002 and so on.
struct FixedIds : EntityIdGenerator {
  // Counted per generator, so a new instance starts again at 1.
  int issued = 0;
  std::string newDocumentId() override {
    const std::string n = std::to_string(++issued);
    // Zeros pad the number to 11 digits: for 12 that is nine zeros and "12", 20 characters with
    // the prefix. An int has at most 10 digits, so the subtraction cannot wrap.
    return "NEWENTITY" + std::string(11 - n.size(), '0') + n;
  }
};


}  // namespace tavrine::test
