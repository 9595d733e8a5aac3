#pragma once
// The organisation screens' wiring, one for the factory
// (DIFactory::organizations()): the create-organisation form of onboarding,
// the side menu's organisation switcher and organisation actions, the
// organisation form, and the pending-invitations step of onboarding
// (OrganizationScreenBuilders.cpp, InvitationScreenBuilders.cpp). Every call
// builds a new screen with a new adapter.

#include <functional>
#include <memory>

namespace tavrine {

class DIFactory;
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

class OrganizationWiring final {
 public:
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
  friend class DIFactory;
  explicit OrganizationWiring(const DIFactory& factory) : factory_(factory) {}

  const DIFactory& factory_;
};

}  // namespace tavrine
