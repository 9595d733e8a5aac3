#pragma once
// The scope the list and form adapters read (UserSettingsProvider), served
// by the preferences' UserSettingsProviderImpl: its replayed streams of the
// signed-in user, the selected organisation and project, and the reachable
// organisations and projects. `Impl` is the factory's instantiation of it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/scope/ListAdapterServices.h"

namespace tavrine {

template <class Impl>
class UserSettingsProviderAdapter : public UserSettingsProvider {
 public:
  explicit UserSettingsProviderAdapter(std::shared_ptr<Impl> settings) : settings(std::move(settings)) {}

  platform::rx::Observable<UserViewModel> signedInUser() const override {
    return settings->observableSignedInUser.asObservable();
  }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return settings->observableSelectedOrganization.asObservable();
  }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override {
    return settings->observableSelectedProject.asObservable();
  }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return settings->observableAllOrganizations.asObservable();
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return settings->observableAllProjects.asObservable();
  }

  const std::shared_ptr<Impl> settings;
};

}  // namespace tavrine
