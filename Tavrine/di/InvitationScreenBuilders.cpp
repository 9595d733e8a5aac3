// The pending-invitations step of onboarding: its adapter over the shared
// organisation, membership and project providers, and its screen with the
// account set-up side menu. Each call builds anew.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/modules/members/adapter/PendingInvitationAdapter.h"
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
  std::weak_ptr<UserProvider> users = factory_.userProvider;
  auto inviters = [users](const std::vector<std::string>& ids) {
    auto provider = users.lock();
    return provider ? provider->observeUsers(ids) : platform::rx::Observable<std::vector<UserViewModel>>::empty();
  };
  auto adapter = std::make_shared<PendingInvitationAdapter>(
      factory_.genericScheduler, factory_.networkScheduler, factory_.account.permissionResolver, factory_.account.userSettingsProvider,
      factory_.account.entityIdGenerator, factory_.organizationProvider2(), factory_.members().membershipProvider2(), factory_.projectProvider(), inviters);
  // The invitee lands in the organisation of the invitation accepted.
  std::weak_ptr<AppUserSettingsProvider> settings = factory_.userSettingsProvider;
  adapter->selectOrganization = [settings](const OrganizationViewModel& org) {
    if (auto s = settings.lock()) s->saveSelectedOrganization(org);
  };
  return adapter;
}

std::shared_ptr<PendingInvitationViewController> OrganizationWiring::makePendingInvitationViewController() const {
  std::weak_ptr<DIFactory> weak = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto sideMenu = [weak]() -> std::shared_ptr<SideMenuViewController> {
    auto self = weak.lock();
    return self ? self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup) : nullptr;
  };
  auto screen = std::make_shared<PendingInvitationViewController>(
      makePendingInvitationAdapter(), factory_.makeExternalLinkOpener(), factory_.genericScheduler,
      std::make_shared<SetUpStepShellImpl>(factory_.sharedAuthenticator, factory_.makeExternalLinkOpener(), sideMenu));
  // Only onboarding shows it: the set-up side menu instead of a cancel button.
  screen->workflow = ViewWorkflow::accountSetup;
  screen->applyWorkflowToAdapters();
  return screen;
}

}  // namespace tavrine
