/*
 * Feeds code that needs a UserSettingsProvider from two relays: a test calls accept on one, and
 * the matching observable passes the value on.
 */
#pragma once
// For tests: the user settings with a project and a user the test sets;
// the organisations never arrive.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/BehaviorRelay.h"

namespace tavrine::test {

class ImportSettingsStub : public UserSettingsProvider {
 public:
  // A behavior relay replays its latest value, so a subscriber gets this default project unless
  // the test sets one before subscribing.
  platform::rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel{}};
  platform::rx::BehaviorRelay<UserViewModel> user{UserViewModel{}};
  platform::rx::Observable<UserViewModel> signedInUser() const override { return user.asObservable(); }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    // never() neither delivers nor completes, so code that waits for an organisation keeps
    // waiting.
    return platform::rx::Observable<OrganizationViewModel>::never();
  }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return platform::rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    // Stays silent even after a project is accepted; the project relay feeds only selectedProject.
    return platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

}  // namespace tavrine::test
