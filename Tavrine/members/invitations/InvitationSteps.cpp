/*
 * Turns one invited member into a stored membership and, where due, a message to the person. The
 * steps share no state: each takes what the one before it returned, adds to it and passes it on,
 * from the user record through the person's memberships in the organisation to the written
 * membership and the message. The order matters, because the membership needs the user's id and
 * the message needs the written membership. An error in one step ends the chain, and what earlier
 * steps have stored stays.
 */
#include "Tavrine/members/invitations/InvitationSteps.h"

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/RecordSupport.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/shared/Result.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace docdb = platform::docdb;
using platform::rx::Single;

ConvertUserToNewInvitedUserImpl::ConvertUserToNewInvitedUserImpl(
    std::shared_ptr<platform::rx::Scheduler> networkScheduler, std::shared_ptr<UserProvider> userProvider)
    : networkScheduler(std::move(networkScheduler)), userProvider(std::move(userProvider)) {}

// Gives the later steps a user record that exists, either the one found or one written now.
// Whether the person belongs to another project stays unknown until the memberships have been
// read.
Single<NewlyInvitedUserMetaData> ConvertUserToNewInvitedUserImpl::convert(const std::optional<UserViewModel>& foundUser,
                                                                          const InvitedMember& member,
                                                                          const InvitationViewModel& invitation,
                                                                          const docdb::Timestamp& now) const {
  // A known person's record is used as it is: the names typed into the invitation do not change
  // it. Somebody counts as registered once the record has a firebaseUserId.
  if (foundUser) {
    NewlyInvitedUserMetaData meta{*foundUser, UnknownBoolean::yes,
                                  foundUser->firebaseUserId.empty() ? UnknownBoolean::no : UnknownBoolean::yes,
                                  UnknownBoolean::unknown};
    return Single<NewlyInvitedUserMetaData>::just(std::move(meta)).observeOn(networkScheduler);
  }
  UserViewModel user;
  user.firstName = invitation.firstName;
  user.lastName = invitation.lastName;
  user.email = member.email;
  // The number is kept only where there is no mail address. A member given with both is stored
  // with the address and an empty number.
  user.phoneNumber = member.email.empty() ? member.phoneNumber : std::string();
  // The id was chosen by the caller along with the membership, so both records agree on it without
  // a second write.
  user.id = member.membership.userId;
  user.creationDate = user.modifiedDate = now;
  user.createdBy = invitation.createdBy;
  user.modifiedBy = invitation.modifiedBy;
  // The chain goes on with the record that the provider returns, and only after it has. A record
  // made this way has no account behind it yet, hence not registered.
  return userProvider->writeNewUser(user)
      .map([](const UserViewModel& written) {
        return NewlyInvitedUserMetaData{written, UnknownBoolean::no, UnknownBoolean::no, UnknownBoolean::unknown};
      })
      .observeOn(networkScheduler);
}

ConvertInvitationToUsersMembershipsImpl::ConvertInvitationToUsersMembershipsImpl(
    std::shared_ptr<MembershipProvider2> membershipProvider, std::shared_ptr<platform::rx::Scheduler> networkScheduler)
    : membershipProvider(std::move(membershipProvider)), networkScheduler(std::move(networkScheduler)) {}

// Reads the memberships the person has in this organisation and passes them on beside the user
// data, unjudged.
Single<UsersAllMembershipsWithinOrg> ConvertInvitationToUsersMembershipsImpl::convert(
    const NewlyInvitedUserMetaData& userMeta, const InvitedMember& member) const {
  const auto& orgId = member.membership.orgId;
  const auto& userId = userMeta.invitedUser.id;
  // Nothing to read without both ids; the next step reads an empty list as "not a member".
  if (isBlank(orgId) || isBlank(userId)) {
    return Single<UsersAllMembershipsWithinOrg>::just({userMeta, {}}).observeOn(networkScheduler);
  }
  DbQueryParams params;
  params.orgId = orgId;
  params.userId = userId;
  // The next step looks for accepted memberships, so the list must not be narrowed to the
  // unanswered ones.
  params.resultsModification = DbQueryResultsModification::doNotModify;
  // Only the first list counts. take(1) ends the stream there, which asSingle needs in order to
  // deliver its one value.
  return membershipProvider->fetchEntities(params, true)
      .take(1)
      .asSingle()
      .map([userMeta](const std::vector<MembershipViewModel>& memberships) {
        return UsersAllMembershipsWithinOrg{userMeta, memberships};
      })
      .observeOn(networkScheduler);
}

// Works on the list alone, without reading or writing, which is why invite calls it in a map and
// not in a flatMap.
NewlyInvitedUserMetaData ConvertMembershipBackToUserMetaImpl::convert(const UsersAllMembershipsWithinOrg& all,
                                                                      const InvitedMember& member) const {
  NewlyInvitedUserMetaData out = all.userMeta;
  // An empty list, or one without an accepted membership, keeps this answer.
  out.memberOfAnotherProjectWithinTheSameOrg = UnknownBoolean::no;
  for (const auto& m : all.allMembershipsWithinOrg) {
    // A waiting or declined invitation does not make a member; counting it would let the person
    // into the new project without an answer.
    if (m.invitationStatus != InvitationStatus::accepted) continue;
    // The first accepted membership decides.
    // Listed in a project besides this one: an owner is listed in every project.
    const bool belongs = access::listedInEveryProject(rulesMembershipOf(m)) || m.projectId != member.membership.projectId;
    // With an invitation to p1, an accepted viewer of p0 gives yes, while an accepted viewer of p1
    // itself gives no. An owner gives yes whatever the project.
    out.memberOfAnotherProjectWithinTheSameOrg = belongs ? UnknownBoolean::yes : UnknownBoolean::no;
    break;
  }
  return out;
}

ConvertToUsersAllConnectionsImpl::ConvertToUsersAllConnectionsImpl(
    std::shared_ptr<MembershipProvider2> membershipProvider, platform::rx::Observable<UserViewModel> signedInUser,
    platform::rx::Observable<std::string> selectedOrganizationName,
    std::shared_ptr<platform::rx::Scheduler> networkScheduler)
    : membershipProvider(std::move(membershipProvider)),
      signedInUser(std::move(signedInUser)),
      selectedOrganizationName(std::move(selectedOrganizationName)),
      networkScheduler(std::move(networkScheduler)) {}

// Writes the membership, then gathers what the message needs: the sender and the name of the
// organisation.
Single<AllInfoNeededToCreateMembershipRecord> ConvertToUsersAllConnectionsImpl::convert(
    const InvitationViewModel& invitation, const NewlyInvitedUserMetaData& userMeta, const InvitedMember& member,
    const docdb::Timestamp& now) const {
  // The caller's status, answer date and invitation hold unless the person already belongs to the
  // organisation.
  auto status = member.membership.invitationStatus;
  auto answerDate = member.membership.invitationAnswerDate;
  auto carried = invitation;
  // Somebody already in the organisation joins the project at once.
  if (userMeta.memberOfAnotherProjectWithinTheSameOrg == UnknownBoolean::yes) {
    // The membership then shows the person as their own record does, whatever the inviter typed.
    carried.firstName = userMeta.invitedUser.firstName;
    carried.lastName = userMeta.invitedUser.lastName;
    carried.email = userMeta.invitedUser.email;
    carried.phoneNumber = userMeta.invitedUser.phoneNumber;
    carried.language = CommunicationLanguage::english;
    // Acceptance is dated with the moment of the invitation, since no answer will follow.
    answerDate = now;
    status = InvitationStatus::accepted;
  }
  // The user's id comes from the earlier steps and replaces the one in the member, which may be
  // empty or belong to a record that was never made.
  const auto membership = member.membership.withInvitation(userMeta.invitedUser.id, carried, status, answerDate);
  // The message goes out only once the database has taken the membership.
  auto written = membershipProvider->saveAcknowledged(membership);
  // Both streams may go on emitting, so each is cut to its first value. Until both have given one,
  // the step waits and no message goes out.
  auto user = signedInUser.take(1).asSingle();
  auto orgName = selectedOrganizationName.take(1).asSingle();
  // If the write fails, zip fails with it and the sending step is never reached.
  return platform::rx::zip(written, user, orgName)
      .map([userMeta](const std::tuple<MembershipViewModel, UserViewModel, std::string>& t) {
        return AllInfoNeededToCreateMembershipRecord{userMeta, std::get<0>(t), std::get<1>(t), std::get<2>(t)};
      })
      .observeOn(networkScheduler);
}

SendInvitationIfNecessaryImpl::SendInvitationIfNecessaryImpl(std::shared_ptr<const EmailService> emailService,
                                                             std::shared_ptr<const SmsService> smsService,
                                                             std::shared_ptr<platform::rx::Scheduler> networkScheduler)
    : emailService(std::move(emailService)), smsService(std::move(smsService)), networkScheduler(std::move(networkScheduler)) {}

// Returns the membership in any case but a failed message, and its flag tells whether a message
// was sent.
Single<NewlyCreatedMembership> SendInvitationIfNecessaryImpl::send(const AllInfoNeededToCreateMembershipRecord& all,
                                                                   const InvitedMember& member) const {
  // The flag starts as false, so the early return below reports that nothing was sent without
  // being an error.
  NewlyCreatedMembership result{all.invitedUserInfo, all.updatedMembership, false};
  const auto& invitation = all.updatedMembership.invitation;
  // Only a member saved for the first time gets a message.
  const bool due = invitation && member.membership.creationDate == member.membership.modifiedDate;
  // Dates of 1000 and 1000 let the message go, 1000 and 1500 do not. Without a mail address or a
  // number there is nowhere to send it.
  if (!due || (invitation->email.empty() && invitation->phoneNumber.empty())) {
    return Single<NewlyCreatedMembership>::just(std::move(result)).observeOn(networkScheduler);
  }
  const std::string senderName = all.signedInUser.displayName();
  // An unknown registration counts as no account.
  const bool hasAccount = all.invitedUserInfo.isUserRegistered == UnknownBoolean::yes;
  InvitationNotice notice;
  notice.membershipId = all.updatedMembership.id;
  // Text messages go to the number alone, without the stored separators.
  notice.to = invitation->email.empty() ? replacingAll(replacingAll(invitation->phoneNumber, "|~|", ""), " ", "")
                                        : invitation->email;
  notice.senderName = senderName;
  notice.senderOrganizationName = all.activeOrgName;
  notice.receiverName = invitation->firstName;
  notice.inviteeHasAccount = hasAccount;
  // The mail address wins where both are given. The same test chose notice.to above, so the two
  // have to change together, or a number would go to the mail service.
  Single<Result<bool>> sending =
      invitation->email.empty() ? smsService->sendInvitation(notice) : emailService->sendInvitation(notice);
  return sending
      .map([result](const Result<bool>& answer) {
        // The membership stays written; the caller hears that the message did not go.
        if (!answer.isSuccess()) throw answer.error();
        // The captured result is const inside the lambda, so the flag is set on a copy.
        auto sent = result;
        sent.invitationSucceeded = true;
        return sent;
      })
      .observeOn(networkScheduler);
}

InvitationPipeline::InvitationPipeline(
    std::shared_ptr<UserProvider> userProvider,
    std::shared_ptr<const ConvertUserToNewInvitedUser> convertUserToNewInvitedUser,
    std::shared_ptr<const ConvertInvitationToUsersMemberships> convertInvitationToUsersMemberships,
    std::shared_ptr<const ConvertMembershipBackToUserMeta> convertMembershipBackToUserMeta,
    std::shared_ptr<const ConvertToUsersAllConnections> convertToUsersAllConnections,
    std::shared_ptr<const SendInvitationIfNecessary> sendInvitationIfNecessary)
    : userProvider(std::move(userProvider)),
      convertUserToNewInvitedUser(std::move(convertUserToNewInvitedUser)),
      convertInvitationToUsersMemberships(std::move(convertInvitationToUsersMemberships)),
      convertMembershipBackToUserMeta(std::move(convertMembershipBackToUserMeta)),
      convertToUsersAllConnections(std::move(convertToUsersAllConnections)),
      sendInvitationIfNecessary(std::move(sendInvitationIfNecessary)) {}

// Builds the chain of steps for one member. The same now goes to each step that dates something,
// so a new user record and an immediate acceptance carry one time.
Single<NewlyCreatedMembership> InvitationPipeline::invite(const InvitedMember& member,
                                                          const InvitationViewModel& invitation,
                                                          const docdb::Timestamp& now) const {
  // The lambdas hold the steps themselves and not this object, so a run under way does not depend
  // on the pipeline staying alive.
  auto step1 = convertUserToNewInvitedUser;
  auto step2 = convertInvitationToUsersMemberships;
  auto step3 = convertMembershipBackToUserMeta;
  auto step4 = convertToUsersAllConnections;
  auto step5 = sendInvitationIfNecessary;
  // The search takes both the address and the number. Finding nobody is no error: the first step
  // gets an empty optional and writes a new record.
  return userProvider->findUser(member.email, member.phoneNumber)
      .flatMap([step1, member, invitation, now](const std::optional<UserViewModel>& found) {
        return step1->convert(found, member, invitation, now);
      })
      .flatMap([step2, member](const NewlyInvitedUserMetaData& meta) { return step2->convert(meta, member); })
      .map([step3, member](const UsersAllMembershipsWithinOrg& all) { return step3->convert(all, member); })
      .flatMap([step4, member, invitation, now](const NewlyInvitedUserMetaData& meta) {
        return step4->convert(invitation, meta, member, now);
      })
      .flatMap([step5, member](const AllInfoNeededToCreateMembershipRecord& all) { return step5->send(all, member); });
}

}  // namespace tavrine
