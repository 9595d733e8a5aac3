// The members' wiring: the membership and member records and the invitation
// pipeline member saves go through.

#include "Tavrine/di/MemberWiring.h"

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/members/MembershipProvider.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/members/invitations/InvitationSteps.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/PersonName.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {

MemberInputs DIFactory::memberInputs() const {
  MemberInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.networkQueue = networkQueue;
  in.database = firestoreReference;
  in.remoteSync = remoteSync;
  in.languages = &languageProvider;
  in.permissionDecoder = permissionDecoder;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  std::weak_ptr<PermissionResolverImpl> resolver = permissionResolver;
  in.knownMemberships = [resolver] {
    auto r = resolver.lock();
    return r ? r->allMembershipInfo() : std::vector<MembershipViewModel>{};
  };
  in.users = userProvider;
  in.users2 = userProvider2;
  // The factory outlives its wiring: the builders are read through it.
  in.makeAvatarGenerator = [this] { return makeAvatarGenerator(); };
  in.makeEmailService = [this] { return makeEmailService(); };
  in.makeSmsService = [this] { return makeSmsService(); };
  return in;
}

const MemberWiring& DIFactory::members() const {
  return *members_.get([this] { return std::make_shared<MemberWiring>(memberInputs()); });
}

MemberWiring::MemberWiring(MemberInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

using provider_parts::arrivalsIn;
using provider_parts::referenceOf;
using provider_parts::unownedLanguages;

namespace {

// The signed-in user the settings publish; never one without settings.
platform::rx::Observable<UserViewModel> signedInUserIn(const std::shared_ptr<UserSettingsProvider>& settings) {
  return settings ? settings->signedInUser() : platform::rx::Observable<UserViewModel>::never();
}

}  // namespace

std::shared_ptr<MembershipProvider2> MemberWiring::makeMembershipProvider2() const {
  auto provider = std::make_shared<MembershipProvider2>(
      in_.networkQueue, in_.networkScheduler, referenceOf(in_.database, in_.database->membershipReference),
      in_.remoteSync, unownedLanguages(*in_.languages), in_.permissionDecoder);
  // Members answer invitations and owners change roles at their own programs:
  // the lists follow what they write.
  provider->otherClientsWrites = arrivalsIn(in_.database->firestoreDb, in_.database->membershipReference.mainCollection());
  return provider;
}

const std::shared_ptr<MembershipProvider2>& MemberWiring::membershipProvider2() const {
  return membershipProvider2_.get([this] { return makeMembershipProvider2(); });
}

std::shared_ptr<MembershipProvider> MemberWiring::makeMembershipProvider() const {
  return std::make_shared<MembershipProvider>(referenceOf(in_.database, in_.database->membershipReference),
                                              unownedLanguages(*in_.languages), in_.permissionDecoder, in_.networkQueue,
                                              in_.networkScheduler);
}
const std::shared_ptr<MembershipProvider>& MemberWiring::membershipProvider() const {
  return membershipProvider_.get([this] { return makeMembershipProvider(); });
}

std::shared_ptr<const MemberInviter> MemberWiring::makeMemberInviter() const {
  auto memberships = membershipProvider2();
  auto organizationName =
      in_.listSettings ? in_.listSettings->selectedOrganization().map([](const OrganizationViewModel& o) { return o.name; })
                       : platform::rx::Observable<std::string>::never();
  auto pipeline = std::make_shared<const InvitationPipeline>(
      in_.users, std::make_shared<ConvertUserToNewInvitedUserImpl>(in_.networkScheduler, in_.users),
      std::make_shared<ConvertInvitationToUsersMembershipsImpl>(memberships, in_.networkScheduler),
      std::make_shared<ConvertMembershipBackToUserMetaImpl>(),
      std::make_shared<ConvertToUsersAllConnectionsImpl>(memberships, signedInUserIn(in_.listSettings), organizationName,
                                                         in_.networkScheduler),
      std::make_shared<SendInvitationIfNecessaryImpl>(in_.makeEmailService(), in_.makeSmsService(), in_.networkScheduler));
  return std::make_shared<PipelineMemberInviter>(pipeline);
}

std::shared_ptr<ProjectMemberProvider> MemberWiring::makeProjectMemberProvider() const {
  return std::make_shared<ProjectMemberProvider>(
      in_.networkQueue, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()}, in_.users,
      in_.makeAvatarGenerator(), std::make_shared<platform::images::ImageCodecImpl>(), signedInUserIn(in_.listSettings),
      in_.networkScheduler);
}
const std::shared_ptr<ProjectMemberProvider>& MemberWiring::projectMemberProvider() const {
  return projectMemberProvider_.get([this] { return makeProjectMemberProvider(); });
}
std::shared_ptr<ProjectMemberProvider2> MemberWiring::makeProjectMemberProvider2() const {
  return std::make_shared<ProjectMemberProvider2>(
      in_.networkQueue, in_.networkScheduler, referenceOf(in_.database, in_.database->membershipReference),
      in_.remoteSync, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()});
}
const std::shared_ptr<ProjectMemberProvider2>& MemberWiring::projectMemberProvider2() const {
  return projectMemberProvider2_.get([this] { return makeProjectMemberProvider2(); });
}
std::shared_ptr<ProjectMemberProvider3> MemberWiring::makeProjectMemberProvider3() const {
  return std::make_shared<ProjectMemberProvider3>(
      in_.networkQueue, in_.networkScheduler, referenceOf(in_.database, in_.database->membershipReference),
      in_.remoteSync, ProjectMemberWrites{membershipProvider2(), makeMemberInviter()}, in_.users2,
      in_.makeAvatarGenerator(), std::make_shared<platform::images::ImageCodecImpl>());
}
const std::shared_ptr<ProjectMemberProvider3>& MemberWiring::projectMemberProvider3() const {
  return projectMemberProvider3_.get([this] { return makeProjectMemberProvider3(); });
}
std::shared_ptr<OrgMemberProvider2> MemberWiring::makeOrgMemberProvider2() const {
  return std::make_shared<OrgMemberProvider2>(
      in_.networkQueue, in_.networkScheduler, referenceOf(in_.database, in_.database->membershipReference),
      in_.remoteSync, membershipProvider2(), in_.users, in_.makeAvatarGenerator(),
      std::make_shared<platform::images::ImageCodecImpl>(), signedInUserIn(in_.listSettings),
      std::make_shared<PersonNameFormatterImpl>());
}
const std::shared_ptr<OrgMemberProvider2>& MemberWiring::orgMemberProvider2() const {
  return orgMemberProvider2_.get([this] { return makeOrgMemberProvider2(); });
}
std::shared_ptr<OrgMemberProvider> MemberWiring::makeOrgMemberProvider() const {
  return std::make_shared<OrgMemberProvider>(
      in_.networkQueue, referenceOf(in_.database, in_.database->membershipReference), membershipProvider2(), in_.users,
      in_.permissionDecoder, in_.makeAvatarGenerator(), signedInUserIn(in_.listSettings), unownedLanguages(*in_.languages),
      in_.networkScheduler, std::make_shared<PersonNameFormatterImpl>());
}
const std::shared_ptr<OrgMemberProvider>& MemberWiring::orgMemberProvider() const {
  return orgMemberProvider_.get([this] { return makeOrgMemberProvider(); });
}

}  // namespace tavrine
