/*
 * Gives list adapters fixed answers about settings and permissions without any waiting. Each
 * stream emits one value and completes, so an adapter that combines them can start at once. The
 * permissions also record which kinds of record were asked about, so that a test can check the
 * questions as well as the outcome.
 */
#pragma once
// Test support: the signed-in user, organisation, project and permissions
// the list adapters read, all ready at once.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/Observable.h"
#include "platform/sync/Mutex.h"

namespace tavrine::test {

class FixedSettings : public UserSettingsProvider {
 public:
  // The test picks the project; the user is U1 unless the test changes the public field before the
  // adapter asks for it.
  explicit FixedSettings(ProjectViewModel p) : project(std::move(p)) { user.id = "U1"; }
  ProjectViewModel project;
  UserViewModel user;
  platform::rx::Observable<UserViewModel> signedInUser() const override {
    return platform::rx::Observable<UserViewModel>::just(user);
  }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    OrganizationViewModel org;
    org.id = "O1";
    return platform::rx::Observable<OrganizationViewModel>::just(org);
  }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override {
    return platform::rx::Observable<ProjectViewModel>::just(project);
  }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return platform::rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
};

class FixedPermissions : public PermissionResolver {
 public:
  // One switch for writing in projects and in organisations; reading is granted whatever its
  // value.
  bool write = true;
  platform::rx::Observable<bool> membershipReady() const override { return platform::rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType type, const KnownLanguage&, const ProjectViewModel&) const override {
    // Locked because adapters may ask from a scheduler's thread while the test reads the set.
    platform::MutexLock lock(mutex_);
    askedInProject_.insert(type);
    return true;
  }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  // The kinds of record whose rights in a project were asked for.
  std::set<EntityType> askedInProject() const {
    // Returns a copy, so the caller can go through it without the lock.
    platform::MutexLock lock(mutex_);
    return askedInProject_;
  }

 private:
  mutable platform::Mutex mutex_;
  // Mutable because the const canReadInProject() fills it. Questions about writing or about
  // organisations are not recorded.
  mutable std::set<EntityType> askedInProject_ GUARDED_BY(mutex_);

 public:
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

}  // namespace tavrine::test
