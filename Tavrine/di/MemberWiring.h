#pragma once
// The members' wiring, one for the factory (DIFactory::members()): the
// membership and member records with the invitation pipeline their saves go
// through (MemberWiring.cpp), and the members list, the member and invite
// forms, the organisation's member picker and the dialing-code picker
// (MemberScreenBuilders.cpp). Record providers are built on first read and
// kept; screens and adapters are new on every call.
//
// Of each provider pair new code reads the second generation
// (`MembershipProvider2`, `OrgMemberProvider2`, `ProjectMemberProvider2` and
// its user-reading `ProjectMemberProvider3`); of the first only
// `ProjectMemberProvider` stays, for the filter and key-list panels that read
// it, and the sign-out clean-up empties it.

#include <functional>
#include <memory>

#include "Tavrine/di/LazyMember.h"

namespace tavrine {

class DIFactory;
class MembershipProvider2;
class ProjectMemberProvider;
class ProjectMemberProvider2;
class ProjectMemberProvider3;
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

class MemberWiring final {
 public:
  const std::shared_ptr<MembershipProvider2>& membershipProvider2() const;
  const std::shared_ptr<ProjectMemberProvider2>& projectMemberProvider2() const;
  const std::shared_ptr<ProjectMemberProvider3>& projectMemberProvider3() const;
  const std::shared_ptr<OrgMemberProvider2>& orgMemberProvider2() const;
  const std::shared_ptr<ProjectMemberProvider>& projectMemberProvider() const;
  std::shared_ptr<MembershipProvider2> makeMembershipProvider2() const;
  std::shared_ptr<ProjectMemberProvider2> makeProjectMemberProvider2() const;
  std::shared_ptr<ProjectMemberProvider3> makeProjectMemberProvider3() const;
  std::shared_ptr<OrgMemberProvider2> makeOrgMemberProvider2() const;
  std::shared_ptr<ProjectMemberProvider> makeProjectMemberProvider() const;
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
  friend class DIFactory;
  explicit MemberWiring(const DIFactory& factory) : factory_(factory) {}
  // A weak hold on this wiring that locks its factory.
  std::weak_ptr<const MemberWiring> weakSelf() const;

  const DIFactory& factory_;
  LazyMember<MembershipProvider2> membershipProvider2_;
  LazyMember<ProjectMemberProvider2> projectMemberProvider2_;
  LazyMember<ProjectMemberProvider3> projectMemberProvider3_;
  LazyMember<OrgMemberProvider2> orgMemberProvider2_;
  LazyMember<ProjectMemberProvider> projectMemberProvider_;
};

}  // namespace tavrine
