#pragma once
// The invitation pipeline: what saving a project member with an open
// invitation runs, step by step. Find or write the invitee's user record, read
// the invitee's memberships in the organisation, decide whether the invitee
// already belongs to it, write the membership (accepted at once for a person
// already in the organisation, else waiting for an answer), and, for a member
// saved for the first time, send the invitation by e-mail or else by text
// message. Each step is an interface with one operation; the Impl classes hold
// only their collaborators. Steps deliver on the network scheduler.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/shared/coded/UnknownBoolean.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"

namespace platform::rx {
class Scheduler;
}

namespace tavrine {

class EmailService;
class MembershipProvider2;
class SmsService;
class UserProvider;

// How the invite form reaches a new person.
enum class NewUserInvitationMethod : int { email = 0, phone = 1 };

template <>
struct CodedEnumTable<NewUserInvitationMethod> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<NewUserInvitationMethod, int>, 2> cases{{
      {NewUserInvitationMethod::email, 0},
      {NewUserInvitationMethod::phone, 1},
  }};
};

// What the steps read of the project member being saved: its membership and
// the contact the inviter typed (phone as dialing code, "|~|", number).
struct InvitedMember {
  MembershipViewModel membership;
  std::string email;
  std::string phoneNumber;
};

struct NewlyInvitedUserMetaData {
  UserViewModel invitedUser;
  UnknownBoolean previousUserRecordExist = UnknownBoolean::unknown;
  UnknownBoolean isUserRegistered = UnknownBoolean::unknown;
  UnknownBoolean memberOfAnotherProjectWithinTheSameOrg = UnknownBoolean::unknown;
  friend bool operator==(const NewlyInvitedUserMetaData&, const NewlyInvitedUserMetaData&) = default;
};

struct UsersAllMembershipsWithinOrg {
  NewlyInvitedUserMetaData userMeta;
  std::vector<MembershipViewModel> allMembershipsWithinOrg;
  friend bool operator==(const UsersAllMembershipsWithinOrg&, const UsersAllMembershipsWithinOrg&) = default;
};

struct AllInfoNeededToCreateMembershipRecord {
  NewlyInvitedUserMetaData invitedUserInfo;
  MembershipViewModel updatedMembership;
  UserViewModel signedInUser;
  std::string activeOrgName;  // the organisation selected in the program
  friend bool operator==(const AllInfoNeededToCreateMembershipRecord&,
                         const AllInfoNeededToCreateMembershipRecord&) = default;
};

struct NewlyCreatedMembership {
  NewlyInvitedUserMetaData invitedUserInfo;
  MembershipViewModel newlyCreatedMembership;
  bool invitationSucceeded = false;
  friend bool operator==(const NewlyCreatedMembership&, const NewlyCreatedMembership&) = default;
};

// Step 1: the invitee's user record, found or written now.
class ConvertUserToNewInvitedUser {
 public:
  virtual ~ConvertUserToNewInvitedUser() = default;
  virtual platform::rx::Single<NewlyInvitedUserMetaData> convert(const std::optional<UserViewModel>& foundUser,
                                                                 const InvitedMember& member,
                                                                 const InvitationViewModel& invitation,
                                                                 const platform::docdb::Timestamp& now) const = 0;
};

class ConvertUserToNewInvitedUserImpl : public ConvertUserToNewInvitedUser {
 public:
  ConvertUserToNewInvitedUserImpl(std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                  std::shared_ptr<UserProvider> userProvider);
  platform::rx::Single<NewlyInvitedUserMetaData> convert(const std::optional<UserViewModel>& foundUser,
                                                         const InvitedMember& member,
                                                         const InvitationViewModel& invitation,
                                                         const platform::docdb::Timestamp& now) const override;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;
  const std::shared_ptr<UserProvider> userProvider;
};

// Step 2: every membership of the invitee in the member's organisation.
class ConvertInvitationToUsersMemberships {
 public:
  virtual ~ConvertInvitationToUsersMemberships() = default;
  virtual platform::rx::Single<UsersAllMembershipsWithinOrg> convert(const NewlyInvitedUserMetaData& userMeta,
                                                                     const InvitedMember& member) const = 0;
};

class ConvertInvitationToUsersMembershipsImpl : public ConvertInvitationToUsersMemberships {
 public:
  ConvertInvitationToUsersMembershipsImpl(std::shared_ptr<MembershipProvider2> membershipProvider,
                                          std::shared_ptr<platform::rx::Scheduler> networkScheduler);
  // A blank organisation or user id reads nothing and gives an empty list.
  platform::rx::Single<UsersAllMembershipsWithinOrg> convert(const NewlyInvitedUserMetaData& userMeta,
                                                             const InvitedMember& member) const override;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;
};

// Step 3: whether the invitee already belongs to the organisation.
class ConvertMembershipBackToUserMeta {
 public:
  virtual ~ConvertMembershipBackToUserMeta() = default;
  virtual NewlyInvitedUserMetaData convert(const UsersAllMembershipsWithinOrg& all,
                                           const InvitedMember& member) const = 0;
};

class ConvertMembershipBackToUserMetaImpl : public ConvertMembershipBackToUserMeta {
 public:
  NewlyInvitedUserMetaData convert(const UsersAllMembershipsWithinOrg& all, const InvitedMember& member) const override;
};

// Step 4: the invitee's membership, written, with the sender and the organisation.
class ConvertToUsersAllConnections {
 public:
  virtual ~ConvertToUsersAllConnections() = default;
  virtual platform::rx::Single<AllInfoNeededToCreateMembershipRecord> convert(
      const InvitationViewModel& invitation, const NewlyInvitedUserMetaData& userMeta, const InvitedMember& member,
      const platform::docdb::Timestamp& now) const = 0;
};

class ConvertToUsersAllConnectionsImpl : public ConvertToUsersAllConnections {
 public:
  // signedInUser and selectedOrganizationName: the user settings' replayed values.
  ConvertToUsersAllConnectionsImpl(std::shared_ptr<MembershipProvider2> membershipProvider,
                                   platform::rx::Observable<UserViewModel> signedInUser,
                                   platform::rx::Observable<std::string> selectedOrganizationName,
                                   std::shared_ptr<platform::rx::Scheduler> networkScheduler);
  platform::rx::Single<AllInfoNeededToCreateMembershipRecord> convert(
      const InvitationViewModel& invitation, const NewlyInvitedUserMetaData& userMeta, const InvitedMember& member,
      const platform::docdb::Timestamp& now) const override;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const platform::rx::Observable<UserViewModel> signedInUser;
  const platform::rx::Observable<std::string> selectedOrganizationName;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;
};

// Step 5: the invitation message, for a member saved for the first time. A
// message the service could not send fails the step with the service's error;
// the membership stays written.
class SendInvitationIfNecessary {
 public:
  virtual ~SendInvitationIfNecessary() = default;
  virtual platform::rx::Single<NewlyCreatedMembership> send(const AllInfoNeededToCreateMembershipRecord& all,
                                                            const InvitedMember& member) const = 0;
};

class SendInvitationIfNecessaryImpl : public SendInvitationIfNecessary {
 public:
  SendInvitationIfNecessaryImpl(std::shared_ptr<const EmailService> emailService,
                                std::shared_ptr<const SmsService> smsService,
                                std::shared_ptr<platform::rx::Scheduler> networkScheduler);
  platform::rx::Single<NewlyCreatedMembership> send(const AllInfoNeededToCreateMembershipRecord& all,
                                                    const InvitedMember& member) const override;
  const std::shared_ptr<const EmailService> emailService;
  const std::shared_ptr<const SmsService> smsService;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;
};

// The whole road, in order: the invitee lookup by e-mail or else phone, then
// the five steps, each started when the previous one has yielded. A failing
// step ends it; what earlier steps wrote stays written.
class InvitationPipeline {
 public:
  InvitationPipeline(std::shared_ptr<UserProvider> userProvider,
                     std::shared_ptr<const ConvertUserToNewInvitedUser> convertUserToNewInvitedUser,
                     std::shared_ptr<const ConvertInvitationToUsersMemberships> convertInvitationToUsersMemberships,
                     std::shared_ptr<const ConvertMembershipBackToUserMeta> convertMembershipBackToUserMeta,
                     std::shared_ptr<const ConvertToUsersAllConnections> convertToUsersAllConnections,
                     std::shared_ptr<const SendInvitationIfNecessary> sendInvitationIfNecessary);
  // For a member whose membership carries an invitation; `now` is the save's instant.
  platform::rx::Single<NewlyCreatedMembership> invite(const InvitedMember& member,
                                                      const InvitationViewModel& invitation,
                                                      const platform::docdb::Timestamp& now) const;

  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<const ConvertUserToNewInvitedUser> convertUserToNewInvitedUser;
  const std::shared_ptr<const ConvertInvitationToUsersMemberships> convertInvitationToUsersMemberships;
  const std::shared_ptr<const ConvertMembershipBackToUserMeta> convertMembershipBackToUserMeta;
  const std::shared_ptr<const ConvertToUsersAllConnections> convertToUsersAllConnections;
  const std::shared_ptr<const SendInvitationIfNecessary> sendInvitationIfNecessary;
};

}  // namespace tavrine
