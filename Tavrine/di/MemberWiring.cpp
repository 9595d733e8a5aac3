// The members' wiring: the membership and member records and the invitation
// pipeline member saves go through.

#include "Tavrine/di/MemberWiring.h"

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/invitations/InvitationSteps.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {

const MemberWiring& DIFactory::members() const {
  return *members_.get([this] { return std::shared_ptr<MemberWiring>(new MemberWiring(*this)); });
}

using provider_parts::arrivalsIn;
using provider_parts::referenceOf;
using provider_parts::signedInUserOf;
using provider_parts::unownedLanguages;

std::weak_ptr<const MemberWiring> MemberWiring::weakSelf() const {
  return std::shared_ptr<const MemberWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<MembershipProvider2> MemberWiring::makeMembershipProvider2() const {
  auto provider = std::make_shared<MembershipProvider2>(
      factory_.networkQueue, factory_.networkScheduler, referenceOf(factory_.firestoreReference, factory_.firestoreReference->membershipReference),
      factory_.remoteSync, unownedLanguages(factory_.languageProvider), factory_.permissionDecoder);
  // Members answer invitations and owners change roles at their own programs:
  // the lists follow what they write.
  provider->otherClientsWrites =
      arrivalsIn(factory_.firestoreReference->firestoreDb, factory_.firestoreReference->membershipReference.mainCollection());
  return provider;
}

const std::shared_ptr<MembershipProvider2>& MemberWiring::membershipProvider2() const {
  return membershipProvider2_.get([this] { return makeMembershipProvider2(); });
}

std::shared_ptr<const MemberInviter> MemberWiring::makeMemberInviter() const {
  auto memberships = membershipProvider2();
  auto organizationName =
      factory_.account.userSettingsProvider
          ? factory_.account.userSettingsProvider->selectedOrganization().map([](const OrganizationViewModel& o) { return o.name; })
          : platform::rx::Observable<std::string>::never();
  auto pipeline = std::make_shared<const InvitationPipeline>(
      factory_.userProvider, std::make_shared<ConvertUserToNewInvitedUserImpl>(factory_.networkScheduler, factory_.userProvider),
      std::make_shared<ConvertInvitationToUsersMembershipsImpl>(memberships, factory_.networkScheduler),
      std::make_shared<ConvertMembershipBackToUserMetaImpl>(),
      std::make_shared<ConvertToUsersAllConnectionsImpl>(memberships, signedInUserOf(factory_.account), organizationName,
                                                         factory_.networkScheduler),
      std::make_shared<SendInvitationIfNecessaryImpl>(factory_.makeEmailService(), factory_.makeSmsService(), factory_.networkScheduler));
  return std::make_shared<PipelineMemberInviter>(pipeline);
}

std::shared_ptr<ProjectMemberProvider> MemberWiring::makeProjectMemberProvider() const {
  return std::make_shared<ProjectMemberProvider>(
      factory_.networkQueue, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()}, factory_.userProvider,
      factory_.makeAvatarGenerator(), std::make_shared<platform::images::ImageCodecImpl>(), signedInUserOf(factory_.account),
      factory_.networkScheduler);
}
const std::shared_ptr<ProjectMemberProvider>& MemberWiring::projectMemberProvider() const {
  return projectMemberProvider_.get([this] { return makeProjectMemberProvider(); });
}
std::shared_ptr<ProjectMemberProvider2> MemberWiring::makeProjectMemberProvider2() const {
  return std::make_shared<ProjectMemberProvider2>(
      factory_.networkQueue, factory_.networkScheduler, referenceOf(factory_.firestoreReference, factory_.firestoreReference->membershipReference),
      factory_.remoteSync, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()});
}
const std::shared_ptr<ProjectMemberProvider2>& MemberWiring::projectMemberProvider2() const {
  return projectMemberProvider2_.get([this] { return makeProjectMemberProvider2(); });
}
std::shared_ptr<ProjectMemberProvider3> MemberWiring::makeProjectMemberProvider3() const {
  return std::make_shared<ProjectMemberProvider3>(
      factory_.networkQueue, factory_.networkScheduler, referenceOf(factory_.firestoreReference, factory_.firestoreReference->membershipReference),
      factory_.remoteSync, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()}, factory_.userProvider2,
      factory_.makeAvatarGenerator(), std::make_shared<platform::images::ImageCodecImpl>());
}
const std::shared_ptr<ProjectMemberProvider3>& MemberWiring::projectMemberProvider3() const {
  return projectMemberProvider3_.get([this] { return makeProjectMemberProvider3(); });
}
std::shared_ptr<OrgMemberProvider2> MemberWiring::makeOrgMemberProvider2() const {
  return std::make_shared<OrgMemberProvider2>(
      factory_.networkQueue, factory_.networkScheduler, referenceOf(factory_.firestoreReference, factory_.firestoreReference->membershipReference),
      factory_.remoteSync, membershipProvider2(), factory_.userProvider, factory_.makeAvatarGenerator(),
      std::make_shared<platform::images::ImageCodecImpl>(), signedInUserOf(factory_.account));
}
const std::shared_ptr<OrgMemberProvider2>& MemberWiring::orgMemberProvider2() const {
  return orgMemberProvider2_.get([this] { return makeOrgMemberProvider2(); });
}

}  // namespace tavrine
