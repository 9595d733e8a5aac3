// The member and invitation screens: the members list with its member form,
// the invite-new-member form and the organisation's member picker (each of
// which opens the other in its place), and the dialing-code picker the
// account screens and the invite form open. Every call builds a new screen
// with a new adapter over the wiring's inputs.

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/modules/members/adapters/InviteNewMemberAdapter.h"
#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/modules/members/adapters/OrgMembersAdapter.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/members/screens/OrgMembersViewController.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens memberScreensCatalogued{
    {"members", &ManageMembersViewController::staticMetaObject},
    {"member-form", &CreateMemberViewController::staticMetaObject},
    {"invite-member", &InviteNewMemberViewController::staticMetaObject},
    {"organisation-members", &OrgMembersViewController::staticMetaObject},
    {"dialing-code-picker", &DialingCodeSelectionViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<CreateMemberAdapter> MemberWiring::makeCreateMemberAdapter() const {
  return std::make_shared<CreateMemberAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listPermissions, in_.listSettings, in_.entityIdGenerator,
      in_.knownMemberships, in_.makeAvatarGenerator(), std::make_shared<platform::images::ImageCodecImpl>(),
      in_.makeEmailService(), in_.makeSmsService(), std::make_shared<PhoneNumberObfuscatorImpl>(),
      std::make_shared<PhoneNumberPresenterImpl>(), std::make_shared<TavrineAnalyticsImpl>());
}

std::shared_ptr<InviteNewMemberAdapter> MemberWiring::makeInviteNewMemberAdapter() const {
  return std::make_shared<InviteNewMemberAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                                  in_.listSettings, in_.entityIdGenerator, in_.makeAvatarGenerator(),
                                                  std::make_shared<PhoneNumberObfuscatorImpl>());
}

std::shared_ptr<OrgMembersAdapter> MemberWiring::makeOrgMembersAdapter() const {
  return std::make_shared<OrgMembersAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                             in_.listSettings, std::make_shared<TextHighlighterImpl>(),
                                             std::make_shared<PhoneNumberObfuscatorImpl>(), in_.makeAvatarGenerator(),
                                             orgMemberProvider2());
}

std::shared_ptr<DialingCodeSelectionViewController> MemberWiring::makeDialingCodeSelectionViewController() const {
  auto adapter = std::make_shared<DialingCodeSelectionAdapter>(std::make_shared<TextHighlighterImpl>(), in_.genericScheduler,
                                                               platform::rx::MainScheduler::instance());
  return std::make_shared<DialingCodeSelectionViewController>(std::move(adapter), in_.genericScheduler);
}

std::shared_ptr<OrgMembersViewController> MemberWiring::makeOrgMembersViewController() const {
  auto weak = weakly();
  // By hand: the member has an overload.
  auto inviteForm = [weak]() -> std::shared_ptr<InviteNewMemberViewController> {
    auto self = weak.lock();
    return self ? self->makeInviteNewMemberViewController() : nullptr;
  };
  return std::make_shared<OrgMembersViewController>(makeOrgMembersAdapter(), in_.genericScheduler, std::move(inviteForm));
}

std::shared_ptr<InviteNewMemberViewController> MemberWiring::makeInviteNewMemberViewController() const {
  auto weak = weakly();
  auto picker = lazyRead(weak, &MemberWiring::makeDialingCodeSelectionViewController);
  auto orgMembers = lazyRead(weak, &MemberWiring::makeOrgMembersViewController);
  return makeInviteNewMemberViewController(std::move(picker), std::move(orgMembers));
}

std::shared_ptr<InviteNewMemberViewController> MemberWiring::makeInviteNewMemberViewController(
    std::function<std::shared_ptr<DialingCodeSelectionViewController>()> countryCodeSelectionVCFactory,
    std::function<std::shared_ptr<OrgMembersViewController>()> orgMembersVCFactory) const {
  return std::make_shared<InviteNewMemberViewController>(in_.genericScheduler, makeInviteNewMemberAdapter(),
                                                         std::move(countryCodeSelectionVCFactory),
                                                         std::move(orgMembersVCFactory));
}

std::shared_ptr<CreateMemberViewController> MemberWiring::makeCreateMemberViewController() const {
  auto weak = weakly();
  // By hand: the member has an overload.
  auto inviteForm = [weak]() -> std::shared_ptr<InviteNewMemberViewController> {
    auto self = weak.lock();
    return self ? self->makeInviteNewMemberViewController() : nullptr;
  };
  return std::make_shared<CreateMemberViewController>(in_.genericScheduler, makeCreateMemberAdapter(), std::move(inviteForm));
}

std::shared_ptr<ManageMembersViewController> MemberWiring::makeManageMembersViewController(
    std::function<std::shared_ptr<CreateMemberViewController>()> createMemberVCFactory) const {
  return std::make_shared<ManageMembersViewController>(in_.genericScheduler, makeManageMembersAdapter(),
                                                       std::move(createMemberVCFactory));
}

std::shared_ptr<ManageMembersViewController> MemberWiring::makeManageMembersViewController() const {
  auto weak = weakly();
  return makeManageMembersViewController(lazyRead(weak, &MemberWiring::makeCreateMemberViewController));
}

std::shared_ptr<ManageMembersAdapter> MemberWiring::makeManageMembersAdapter() const {
  // Two providers: the organisation's members beside the project's, which the list reads.
  return std::make_shared<ManageMembersAdapter>(in_.genericScheduler, in_.networkScheduler, projectMemberProvider2(),
                                                in_.listSettings, in_.listPermissions, orgMemberProvider2());
}

}  // namespace tavrine
