#pragma once
// The providers of project members: a member is a membership joined with its
// user record. Saving a member writes its membership; a member with an open
// invitation goes through the inviter (the invitation pipeline: find or write
// the invitee's user, write the membership, send the invitation). Removing a member
// merge-writes the membership the caller marked deleted. Member lists are
// sorted by display name (the user's locale, case-insensitive, stable).
// Three generations, as callers use them: ProjectMemberProvider lists a
// project's members itself; ProjectMemberProvider2 only saves and removes;
// ProjectMemberProvider3 also builds lists from streams its caller gives.
// OrgMemberProvider2 joins an organisation's memberships its caller gives
// with the live user records; the older OrgMemberProvider holds the same
// collaborators, offers nothing that is called, and is built for the sign-out
// clean-up.
// Threads: joins and steps run on the network scheduler. Create with std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "Tavrine/shared/PersonName.h"

namespace platform::images {
class ImageCodec;
}

namespace tavrine {

class AvatarGenerator;
class LanguageProvider;
class MembershipProvider2;
class PermissionDecoder;
class TavrineDataReference;
class UserProvider;
class UserProvider2;

using ProjectMembers = std::vector<ProjectMemberViewModel>;

// Sends a member's invitation: finds or writes the invitee's user, writes the
// membership and sends the message (the invitation pipeline implements it).
class MemberInviter {
 public:
  virtual ~MemberInviter() = default;
  // The membership as written; it may name an existing user's id.
  virtual platform::rx::Single<MembershipViewModel> invite(const ProjectMemberViewModel& member) const = 0;
};

class InvitationPipeline;

// The inviter over the invitation pipeline: the member's membership, e-mail
// and phone number, with the member's invitation, at the time of the call.
class PipelineMemberInviter : public MemberInviter {
 public:
  explicit PipelineMemberInviter(std::shared_ptr<const InvitationPipeline> pipeline)
      : pipeline(std::move(pipeline)) {}
  platform::rx::Single<MembershipViewModel> invite(const ProjectMemberViewModel& member) const override;
  const std::shared_ptr<const InvitationPipeline> pipeline;
};

// The save and removal every member provider shares. Without an inviter,
// saving a member with an open invitation fails with errorWhileSendingInviteEmail.
struct ProjectMemberWrites {
  std::shared_ptr<MembershipProvider2> membershipProvider;
  std::shared_ptr<const MemberInviter> inviter;

  platform::rx::Single<ProjectMemberViewModel> save(const ProjectMemberViewModel& member) const;
  // Writes the membership as given: pass a member already marked deleted to remove it.
  platform::rx::Single<ProjectMemberViewModel> remove(const ProjectMemberViewModel& member) const;
};

// Each membership joined with the first user of its user id (memberships
// without their user left out), then sorted by display name.
ProjectMembers joinMembers(const std::vector<MembershipViewModel>& memberships, const std::vector<UserViewModel>& users,
                           const UserViewModel& signedInUser, const AvatarGenerator& avatars,
                           const platform::images::ImageCodec& codec);

class ProjectMemberProvider : public BaseProvider<ProjectMemberViewModel>,
                              public std::enable_shared_from_this<ProjectMemberProvider> {
 public:
  ProjectMemberProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue, ProjectMemberWrites writes,
                        std::shared_ptr<UserProvider> userProvider, std::shared_ptr<const AvatarGenerator> avatarGenerator,
                        std::shared_ptr<const platform::images::ImageCodec> imageCodec,
                        platform::rx::Observable<UserViewModel> signedInUser,
                        platform::rx::SchedulerPtr networkScheduler);

  // The accepted and invited members of the project, again after every
  // membership write, signed-in user change or change of a listed user.
  platform::rx::Observable<ProjectMembers> observeProjectMembers(const std::string& projectId, const std::string& orgId);
  platform::rx::Single<ProjectMemberViewModel> save(const ProjectMemberViewModel& member) override;
  platform::rx::Single<ProjectMemberViewModel> deleteRecord(const ProjectMemberViewModel& member) override;

  const ProjectMemberWrites writes;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<const platform::images::ImageCodec> imageCodec;
  const platform::rx::Observable<UserViewModel> signedInUser;
  const platform::rx::SchedulerPtr networkScheduler;
  // Held, as the organisation-member providers hold theirs.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();
};

class ProjectMemberProvider2 : public BaseProvider2<MembershipDbModel, ProjectMemberViewModel> {
 public:
  ProjectMemberProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                         std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                         std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                         ProjectMemberWrites writes);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  std::optional<MembershipDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  // Members are never read through the base: they need their users.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::rx::Single<ProjectMemberViewModel> save(const ProjectMemberViewModel& member) override;
  platform::rx::Single<ProjectMemberViewModel> deleteRecord(const ProjectMemberViewModel& member);

  const ProjectMemberWrites writes;
  // Held, as the organisation-member providers hold theirs.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();
};

class ProjectMemberProvider3 : public ProjectMemberProvider2 {
 public:
  ProjectMemberProvider3(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                         std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                         std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                         ProjectMemberWrites writes, std::shared_ptr<UserProvider2> userProvider,
                         std::shared_ptr<const AvatarGenerator> avatarGenerator,
                         std::shared_ptr<const platform::images::ImageCodec> imageCodec);

  // The members of the given memberships; equal lists are passed on once.
  // With reloadUsersOnChange the users are read again after every user write.
  platform::rx::Observable<ProjectMembers> observeProjectMembers(
      const platform::rx::Observable<std::vector<MembershipViewModel>>& memberships,
      const platform::rx::Observable<UserViewModel>& signedInUser, bool reloadUsersOnChange);

  const std::shared_ptr<UserProvider2> userProvider;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<const platform::images::ImageCodec> imageCodec;
};

// The members of an organisation, from the membership stream its callers
// take from membershipProvider and the signed-in user stream it carries.
class OrgMemberProvider2 : public BaseProvider2<MembershipDbModel, ProjectMemberViewModel> {
 public:
  OrgMemberProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                     std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                     std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                     std::shared_ptr<MembershipProvider2> membershipProvider,
                     std::shared_ptr<UserProvider> userProvider,
                     std::shared_ptr<const AvatarGenerator> avatarGenerator,
                     std::shared_ptr<const platform::images::ImageCodec> imageCodec,
                     platform::rx::Observable<UserViewModel> signedInUser,
                     std::shared_ptr<const PersonNameFormatter> personNameFormatter = nullptr);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  std::optional<MembershipDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;

  // One member per membership that has a live user record (a user with two
  // memberships is there twice), sorted by display name; again whenever one
  // of those users changes. A newer memberships list or user replaces the
  // running users subscription; memberships without a user id give no
  // member, and a list without any gives an empty list at once.
  platform::rx::Observable<ProjectMembers> orgMembers(
      const platform::rx::Observable<std::vector<MembershipViewModel>>& memberships,
      const platform::rx::Observable<UserViewModel>& signedInUser);

  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<const platform::images::ImageCodec> imageCodec;
  // The user settings' signed-in user, for callers of orgMembers.
  const platform::rx::Observable<UserViewModel> signedInUser;
  // Held; the join sorts by the members' own display names.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter;
};

class OrgMemberProvider : public BaseProvider<ProjectMemberViewModel> {
 public:
  OrgMemberProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                    std::shared_ptr<const TavrineDataReference> reference,
                    std::shared_ptr<MembershipProvider2> membershipProvider, std::shared_ptr<UserProvider> userProvider,
                    std::shared_ptr<const PermissionDecoder> permissionDecoder,
                    std::shared_ptr<const AvatarGenerator> avatarGenerator,
                    platform::rx::Observable<UserViewModel> signedInUser,
                    std::shared_ptr<const LanguageProvider> languageProvider,
                    platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<const PersonNameFormatter> personNameFormatter)
      : BaseProvider(std::move(networkQueue)),
        reference(std::move(reference)),
        membershipProvider(std::move(membershipProvider)),
        userProvider(std::move(userProvider)),
        permissionDecoder(std::move(permissionDecoder)),
        avatarGenerator(std::move(avatarGenerator)),
        signedInUser(std::move(signedInUser)),
        languageProvider(std::move(languageProvider)),
        networkScheduler(std::move(networkScheduler)),
        personNameFormatter(std::move(personNameFormatter)) {}

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<const PermissionDecoder> permissionDecoder;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  // The user settings' signed-in user, as OrgMemberProvider2 holds it.
  const platform::rx::Observable<UserViewModel> signedInUser;
  const std::shared_ptr<const LanguageProvider> languageProvider;
  const platform::rx::SchedulerPtr networkScheduler;
  // Held, as OrgMemberProvider2 holds it.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter;
};

extern template class BaseProvider2<MembershipDbModel, ProjectMemberViewModel>;

}  // namespace tavrine
