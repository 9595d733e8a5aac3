// The pending-invitations step of onboarding: its adapter over the
// organisation, membership and project providers of the wiring's inputs, and
// its screen with the account set-up side menu. Each call builds anew.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens invitationScreensCatalogued{
    {"pending-invitations", &PendingInvitationViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<PendingInvitationAdapter> OrganizationWiring::makePendingInvitationAdapter() const {
  std::weak_ptr<UserProvider> users = in_.users;
  auto inviters = [users](const std::vector<std::string>& ids) {
    auto provider = users.lock();
    return provider ? provider->observeUsers(ids) : platform::rx::Observable<std::vector<UserViewModel>>::empty();
  };
  auto adapter = std::make_shared<PendingInvitationAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listPermissions, in_.listSettings, in_.entityIdGenerator,
      in_.organizations(), in_.memberships(), in_.projects(), inviters);
  // The invitee lands in the organisation of the invitation accepted.
  std::weak_ptr<AppUserSettingsProvider> settings = in_.userSettingsProvider;
  adapter->selectOrganization = [settings](const OrganizationViewModel& org) {
    if (auto s = settings.lock()) s->saveSelectedOrganization(org);
  };
  return adapter;
}

std::shared_ptr<PendingInvitationViewController> OrganizationWiring::makePendingInvitationViewController() const {
  auto screen = std::make_shared<PendingInvitationViewController>(
      makePendingInvitationAdapter(), in_.makeExternalLinkOpener(), in_.genericScheduler,
      std::make_shared<SetUpStepShellImpl>(in_.authenticator, in_.makeExternalLinkOpener(), in_.setUpSideMenu));
  // Only onboarding shows it: the set-up side menu instead of a cancel button.
  screen->workflow = ViewWorkflow::accountSetup;
  screen->applyWorkflowToAdapters();
  return screen;
}

}  // namespace tavrine
