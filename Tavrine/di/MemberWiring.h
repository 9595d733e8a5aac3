#pragma once
// The members' wiring, one for the factory (DIFactory::members()): the
// membership and member records with the invitation pipeline their saves go
// through (MemberWiring.cpp), and the members list, the member and invite
// forms, the organisation's member picker and the dialing-code picker
// (MemberScreenBuilders.cpp). Record providers are built on first read and
// kept; screens and adapters are new on every call, over the inputs the
// factory fills once (DIFactory::memberInputs()).
//
// Of each provider pair new code reads the second generation
// (`MembershipProvider2`, `OrgMemberProvider2`, `ProjectMemberProvider2` and
// its user-reading `ProjectMemberProvider3`); the first (`MembershipProvider`,
// `OrgMemberProvider`, `ProjectMemberProvider`) is emptied by the sign-out
// clean-up, which alone reads the first two; the filter and key-list panels
// still read `ProjectMemberProvider`.

#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/shared/CleanUpOnly.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class AvatarGenerator;
class EmailService;
class EntityIdGenerator;
class FirestoreReference;
class LanguageProvider;
class PermissionDecoder;
class PermissionResolver;
class RemoteSync;
class SmsService;
class UserProvider;
class UserProvider2;
class UserSettingsProvider;
struct MembershipViewModel;
class MembershipProvider;
class MembershipProvider2;
class ProjectMemberProvider;
class ProjectMemberProvider2;
class ProjectMemberProvider3;
class OrgMemberProvider;
class OrgMemberProvider2;
class MemberInviter;
class ManageMembersAdapter;
class ManageMembersViewController;
class CreateMemberAdapter;
class CreateMemberViewController;
class InviteNewMemberAdapter;
class InviteNewMemberViewController;
class OrgMembersAdapter;
class OrgMembersViewController;
class DialingCodeSelectionViewController;

// Everything the members' records, invitations and screens are built over.
struct MemberInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The membership and member records.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<RemoteSync> remoteSync;
  const LanguageProvider* languages = nullptr;
  std::shared_ptr<const PermissionDecoder> permissionDecoder;
  // The screens' scope over the settings (whose signed-in user invites, in
  // whose organisation), the permissions they check and their record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The signed-in user's memberships as the permissions know them now.
  std::function<std::vector<MembershipViewModel>()> knownMemberships;
  std::shared_ptr<UserProvider> users;
  std::shared_ptr<UserProvider2> users2;
  // New on every call: the avatars, and the services invitations are sent by.
  std::function<std::shared_ptr<AvatarGenerator>()> makeAvatarGenerator;
  std::function<std::shared_ptr<EmailService>()> makeEmailService;
  std::function<std::shared_ptr<SmsService>()> makeSmsService;
};

class MemberWiring final : public HeldWiring<MemberWiring> {
 public:
  explicit MemberWiring(MemberInputs inputs);

  const std::shared_ptr<MembershipProvider2>& membershipProvider2() const;
  const std::shared_ptr<ProjectMemberProvider2>& projectMemberProvider2() const;
  const std::shared_ptr<ProjectMemberProvider3>& projectMemberProvider3() const;
  const std::shared_ptr<OrgMemberProvider2>& orgMemberProvider2() const;
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<MembershipProvider>& membershipProvider() const;
  const std::shared_ptr<ProjectMemberProvider>& projectMemberProvider() const;
  TAVRINE_CLEAN_UP_ONLY const std::shared_ptr<OrgMemberProvider>& orgMemberProvider() const;
  std::shared_ptr<MembershipProvider2> makeMembershipProvider2() const;
  std::shared_ptr<ProjectMemberProvider2> makeProjectMemberProvider2() const;
  std::shared_ptr<ProjectMemberProvider3> makeProjectMemberProvider3() const;
  std::shared_ptr<OrgMemberProvider2> makeOrgMemberProvider2() const;
  std::shared_ptr<MembershipProvider> makeMembershipProvider() const;
  std::shared_ptr<ProjectMemberProvider> makeProjectMemberProvider() const;
  std::shared_ptr<OrgMemberProvider> makeOrgMemberProvider() const;
  // Member saves with an open invitation go through the invitation pipeline.
  std::shared_ptr<const MemberInviter> makeMemberInviter() const;

  // The members list whose member form is this wiring's, or the one `createMemberVCFactory` makes.
  std::shared_ptr<ManageMembersViewController> makeManageMembersViewController() const;
  std::shared_ptr<ManageMembersViewController> makeManageMembersViewController(
      std::function<std::shared_ptr<CreateMemberViewController>()> createMemberVCFactory) const;
  std::shared_ptr<ManageMembersAdapter> makeManageMembersAdapter() const;
  std::shared_ptr<CreateMemberViewController> makeCreateMemberViewController() const;
  std::shared_ptr<CreateMemberAdapter> makeCreateMemberAdapter() const;
  // The member picker and the invite form, each opening the other.
  std::shared_ptr<InviteNewMemberViewController> makeInviteNewMemberViewController() const;
  std::shared_ptr<InviteNewMemberViewController> makeInviteNewMemberViewController(
      std::function<std::shared_ptr<DialingCodeSelectionViewController>()> countryCodeSelectionVCFactory,
      std::function<std::shared_ptr<OrgMembersViewController>()> orgMembersVCFactory) const;
  std::shared_ptr<InviteNewMemberAdapter> makeInviteNewMemberAdapter() const;
  std::shared_ptr<OrgMembersViewController> makeOrgMembersViewController() const;
  std::shared_ptr<OrgMembersAdapter> makeOrgMembersAdapter() const;
  // A new dialing-code picker; the sign-in, sign-up, profile and invite screens open it.
  std::shared_ptr<DialingCodeSelectionViewController> makeDialingCodeSelectionViewController() const;

  // For tests: whether the memberships have been read.
  bool isMembershipProvider2Built() const { return membershipProvider2_.isBuilt(); }

 private:
  const MemberInputs in_;
  LazyMember<MembershipProvider2> membershipProvider2_;
  LazyMember<ProjectMemberProvider2> projectMemberProvider2_;
  LazyMember<ProjectMemberProvider3> projectMemberProvider3_;
  LazyMember<OrgMemberProvider2> orgMemberProvider2_;
  LazyMember<MembershipProvider> membershipProvider_;
  LazyMember<ProjectMemberProvider> projectMemberProvider_;
  LazyMember<OrgMemberProvider> orgMemberProvider_;
};

}  // namespace tavrine
