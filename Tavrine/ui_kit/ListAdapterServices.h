#pragma once
// The least the list adapters need of the services of other subsystems: the signed-in
// user and the organisation and project scope, the permission questions, and the record
// provider's save and delete. Those subsystems implement these interfaces.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"

namespace tavrine {

struct UserViewModel {
  std::string id;
  std::string name;
  bool operator==(const UserViewModel&) const = default;
};

struct OrganizationViewModel {
  std::string id;
  std::string name;
  bool operator==(const OrganizationViewModel&) const = default;
};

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

class PermissionResolver {
 public:
  virtual ~PermissionResolver() = default;
  virtual platform::rx::Observable<bool> membershipReady() const = 0;
  // The language argument of the project checks is a language code ("" for the
  // placeholder of an unrecognised code).
  virtual bool canReadInProject(EntityType type, const std::string& language, const std::string& projectId) const = 0;
  virtual bool canWriteInProject(EntityType type, const std::string& language, const std::string& projectId) const = 0;
  virtual bool canReadInOrganization(EntityType type, const std::string& orgId) const = 0;
  virtual bool canWriteInOrganization(EntityType type, const std::string& orgId) const = 0;
};

enum class Permission { read, write, delete_ };

// What the signed-in user may do with a kind of record.
struct PermissionAwareEntity {
  EntityType entityType = EntityType::notAnEntity;
  std::vector<Permission> permissions;
  enum class DisplayPurpose { create, inspect } displayPurpose = DisplayPurpose::inspect;
  bool operator==(const PermissionAwareEntity&) const = default;
};

// The record provider of a list: saving and deleting return the written view model.
template <typename ViewModel>
class BaseProvider2 {
 public:
  virtual ~BaseProvider2() = default;
  virtual platform::rx::Single<ViewModel> save(const ViewModel& entity) = 0;
  virtual platform::rx::Single<ViewModel> deleteEntity(const ViewModel& deletedCopy) = 0;
};

}  // namespace tavrine
