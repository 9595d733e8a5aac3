#pragma once
// The organisation screens' wiring, one for the factory
// (DIFactory::organizations()): the create-organisation form of onboarding,
// the side menu's organisation switcher and organisation actions, the
// organisation form, and the pending-invitations step of onboarding
// (OrganizationScreenBuilders.cpp, InvitationScreenBuilders.cpp). Every call
// builds a new screen with a new adapter, over the inputs the factory fills
// once (DIFactory::organizationInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class EntityIdGenerator;
class ExternalLinkOpener;
class ManageAddressesViewController;
class ManageApiKeysViewController;
class ManageMembersViewController;
class MembershipProvider2;
class OrganizationProvider2;
class PermissionResolver;
class ProjectProvider;
class StripeCustomerIdProvider;
class TavrineLogger;
class TextEntryOptionsProvider;
class UserProvider;
class UserSettingsProvider;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class CreateOrgAdapter;
class CreateOrgViewController;
class MainViewController;
class OrgActionsViewController;
class OrgSwitcherAdapter;
class OrgSwitcherViewController;
class PendingInvitationAdapter;
class PendingInvitationViewController;
class SideMenuViewController;
class UpdateOrgAdapter;

// Everything the organisation screens are built over.
struct OrganizationInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The set-up steps' sign-out.
  std::shared_ptr<AppAuthenticator> authenticator;
  // Where the organisation chosen, made or changed is kept, and the one selected now.
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  // The screens' scope over the settings, the permissions they check and their record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<TavrineLogger> logger;
  // The senders of pending invitations, held weakly.
  std::shared_ptr<UserProvider> users;
  OnFirstRead<OrganizationProvider2> organizations;
  // The memberships the members' wiring keeps, and the projects an accepted invitation opens.
  OnFirstRead<MembershipProvider2> memberships;
  OnFirstRead<ProjectProvider> projects;
  // New on every call.
  std::function<std::shared_ptr<StripeCustomerIdProvider>()> makeStripeCustomerIdProvider;
  std::function<std::shared_ptr<ExternalLinkOpener>()> makeExternalLinkOpener;
  std::function<std::shared_ptr<TextEntryOptionsProvider>()> makeTextEntryOptionsProvider;
  // Screens other builders make, each holding the factory weakly: the side menu
  // of the account's set-up steps, and the lists the organisation actions open.
  std::function<std::shared_ptr<SideMenuViewController>()> setUpSideMenu;
  std::function<std::shared_ptr<ManageApiKeysViewController>()> apiKeysList;
  std::function<std::shared_ptr<ManageAddressesViewController>()> addressesList;
  std::function<std::shared_ptr<ManageMembersViewController>()> membersList;
};

class OrganizationWiring final : public HeldWiring<OrganizationWiring> {
 public:
  explicit OrganizationWiring(OrganizationInputs inputs);

  std::shared_ptr<CreateOrgAdapter> makeCreateOrgAdapter() const;
  std::shared_ptr<CreateOrgViewController> makeCreateOrgViewController(
      std::function<std::shared_ptr<SideMenuViewController>()> sideMenu) const;
  std::shared_ptr<OrgSwitcherAdapter> makeOrgSwitcherAdapter() const;
  std::shared_ptr<OrgSwitcherViewController> makeOrgSwitcherViewController() const;
  std::shared_ptr<UpdateOrgAdapter> makeUpdateOrgAdapter() const;
  std::shared_ptr<OrgActionsViewController> makeOrgActionsViewController() const;
  std::shared_ptr<PendingInvitationAdapter> makePendingInvitationAdapter() const;
  std::shared_ptr<PendingInvitationViewController> makePendingInvitationViewController() const;
  // The main view controller's create-organisation screen of onboarding, and
  // the side menu's organisation switcher and organisation actions.
  void setOrganizationScreenFactories(MainViewController& main) const;

 private:
  const OrganizationInputs in_;
};

}  // namespace tavrine
