/*
 * Joins membership records with user records into sorted member lists, and routes the saving and
 * removal of a member to the membership provider or the invitation pipeline. On the reading side,
 * memberships and the signed-in user arrive as streams; the user ids are collected, those users
 * are observed, and joinMembers builds a list from the three. On the writing side, the project
 * member providers pass their calls to ProjectMemberWrites, which picks the path by the state of
 * the invitation. The joined streams hold their provider weakly, so whoever wants lists to keep
 * coming must keep the provider alive.
 */
#include "Tavrine/members/providers/ProjectMemberProviders.h"

#include <set>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/members/ActiveMemberships.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/invitations/InvitationSteps.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// The base template's member definitions come from the Definitions header, so this instantiation
// emits them here for this pair of record and view types.
template class BaseProvider2<MembershipDbModel, ProjectMemberViewModel>;

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using Memberships = std::vector<MembershipViewModel>;
using Users = std::vector<UserViewModel>;

namespace {

// The set drops duplicates and sorts, so the ids don't depend on the order of the memberships:
// user ids "b", "a", "" and "b" give "a", "b". Blank ids are skipped because they name no user to
// look up.
std::vector<std::string> userIdsOf(const Memberships& memberships) {
  std::set<std::string> ids;
  for (const auto& m : memberships) {
    if (!m.userId.empty()) ids.insert(m.userId);
  }
  return {ids.begin(), ids.end()};
}

// Each memberships list with the signed-in user, joined with the live users
// of its user ids; a newer pair replaces the running users subscription.
// Once `owner` is gone the join gives nothing more.
rx::Observable<ProjectMembers> liveJoin(const rx::Observable<Memberships>& memberships,
                                        const rx::Observable<UserViewModel>& signedInUser,
                                        std::weak_ptr<const void> owner, std::shared_ptr<UserProvider> users,
                                        std::shared_ptr<const AvatarGenerator> avatars,
                                        std::shared_ptr<const platform::images::ImageCodec> codec,
                                        rx::SchedulerPtr scheduler) {
  // Nothing comes out until both the memberships and the signed-in user have yielded once; after
  // that, a new value of either restarts the users subscription with the newest pair.
  return rx::combineLatest(memberships, signedInUser)
      .observeOn(scheduler)
      .flatMapLatest([=](const std::tuple<Memberships, UserViewModel>& pair) {
        // The owner is captured as a weak pointer so that a running subscription doesn't keep its
        // provider alive. The user provider, avatars and codec are captured as shared pointers and
        // stay valid for as long as the stream does.
        if (owner.expired()) return rx::Observable<ProjectMembers>::empty();
        const auto& list = std::get<0>(pair);
        const auto& user = std::get<1>(pair);
        // Without ids the users stream gives one empty list: an empty member list.
        return users->observeUsers(userIdsOf(list)).observeOn(scheduler).map([owner, list, user, avatars, codec](const Users& found) {
          if (owner.expired()) return ProjectMembers{};
          return joinMembers(list, found, user, *avatars, *codec);
        });
      });
}

}  // namespace

// Works as an inner join driven by the memberships: one member for each membership whose user was
// found, so a person with two memberships in the list appears twice. The result is ordered by
// display name under the collation rules of the default locale.
ProjectMembers joinMembers(const Memberships& memberships, const Users& users, const UserViewModel& signedInUser,
                           const AvatarGenerator& avatars, const platform::images::ImageCodec& codec) {
  ProjectMembers members;
  for (const auto& m : memberships) {
    const auto user = std::find_if(users.begin(), users.end(), [&](const UserViewModel& u) { return u.id == m.userId; });
    // A membership whose user is not among the users read is left out, so the list can be shorter
    // than the memberships until that user's record arrives.
    if (user != users.end())
      members.push_back(ProjectMemberViewModel::initFromMembership(*user, m, avatars, signedInUser.id, codec));
  }
  // ICU functions return at once when handed a status that already holds a failure, so it has to
  // start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  // Without a collator the members are still returned, in the order of the memberships instead of
  // by name.
  if (!collator || U_FAILURE(status)) return members;
  // Secondary strength counts accents but not case: "anna" and "Anna" compare as equal, while
  // "Zoe" and "Zoë" do not.
  collator->setStrength(icu::Collator::SECONDARY);
  std::vector<std::pair<std::string, ProjectMemberViewModel>> named;
  // The display name is worked out once per member here, not at each comparison of the sort.
  for (auto& member : members) named.emplace_back(member.displayName(), std::move(member));
  // A stable sort keeps members whose names compare as equal in membership order, so they don't
  // swap places between two emissions of the same data.
  std::stable_sort(named.begin(), named.end(), [&](const auto& a, const auto& b) {
    UErrorCode s = U_ZERO_ERROR;
    return collator->compareUTF8(a.first, b.first, s) == UCOL_LESS;
  });
  // The elements left in the vector were moved from above, so they are dropped before the sorted
  // ones are moved back in.
  members.clear();
  for (auto& [name, member] : named) members.push_back(std::move(member));
  return members;
}

// A member without an invitation fails through the returned Single, not by an exception, so
// callers have one place to handle errors.
rx::Single<MembershipViewModel> PipelineMemberInviter::invite(const ProjectMemberViewModel& member) const {
  if (!member.invitation)
    return rx::Single<MembershipViewModel>::error(
        std::make_exception_ptr(TavrineError::errorWhileSendingInviteEmail("no invitation")));
  // The instant is taken when invite is called, not when the Single is subscribed, and the whole
  // pipeline run shares it. An error from the pipeline passes through the map: if only the message
  // failed, the caller sees an error although the membership has been written.
  return pipeline->invite(InvitedMember{member.membership(), member.email, member.phoneNumber}, *member.invitation,
                          docdb::Timestamp::now())
      .map([](const NewlyCreatedMembership& created) { return created.newlyCreatedMembership; });
}

namespace {
// The member as saved: a membership that changed scope (an owner made a
// project's member, or the other way) lives in a document of its own, made now.
ProjectMemberViewModel savedAs(const ProjectMemberViewModel& member, const MembershipViewModel& written) {
  auto saved = member.withMembership(written);
  // A blank id, or the id the member already had, means the same document, so the member keeps its
  // own id, project and dates. If member "m1" comes back written as "m2", the result takes the id,
  // project and both dates of "m2", and later saves then address the new document.
  if (written.id.empty() || written.id == member.id) return saved;
  saved.id = written.id;
  saved.projectId = written.projectId;
  saved.creationDate = written.creationDate;
  saved.modifiedDate = written.modifiedDate;
  return saved;
}
}  // namespace

rx::Single<ProjectMemberViewModel> ProjectMemberWrites::save(const ProjectMemberViewModel& member) const {
  // Both conditions are needed: a member whose invitation has already been answered takes the
  // plain write below, so editing it doesn't run the invitation pipeline again.
  const bool invites = member.invitation && member.invitationStatus == InvitationStatus::notRespondedYet;
  if (!invites)
    return membershipProvider->save(member.membership()).map([member](const MembershipViewModel& written) {
      return savedAs(member, written);
    });
  // The inviter may be null. The save then fails before anything is written, so no membership is
  // left waiting for an answer to an invitation that was never sent.
  if (!inviter)
    return rx::Single<ProjectMemberViewModel>::error(
        std::make_exception_ptr(TavrineError::errorWhileSendingInviteEmail("no invitation sender")));
  // The result keeps the member's own user id, also when an existing user's id was written.
  return inviter->invite(member).map([member](const MembershipViewModel& written) { return savedAs(member, written); });
}

// Removal is an update of the membership built from the member, not a delete call. No field is
// changed here, so the state to be stored must already be in the member passed in.
rx::Single<ProjectMemberViewModel> ProjectMemberWrites::remove(const ProjectMemberViewModel& member) const {
  return membershipProvider->update(member.membership()).map([member](const MembershipViewModel& written) {
    return member.withMembership(written);
  });
}

ProjectMemberProvider::ProjectMemberProvider(std::shared_ptr<rx::DispatchQueue> queue, ProjectMemberWrites w,
                                             std::shared_ptr<UserProvider> users,
                                             std::shared_ptr<const AvatarGenerator> avatars,
                                             std::shared_ptr<const platform::images::ImageCodec> codec,
                                             rx::Observable<UserViewModel> user, rx::SchedulerPtr scheduler)
    : BaseProvider(std::move(queue)),
      writes(std::move(w)),
      userProvider(std::move(users)),
      avatarGenerator(std::move(avatars)),
      imageCodec(std::move(codec)),
      signedInUser(std::move(user)),
      networkScheduler(std::move(scheduler)) {}

// The query lets through accepted memberships as well as unanswered ones, so invited people are
// listed before they respond. The provider must be owned by a shared pointer: otherwise
// weak_from_this gives an expired pointer and the join yields no list.
rx::Observable<ProjectMembers> ProjectMemberProvider::observeProjectMembers(const std::string& projectId,
                                                                            const std::string& orgId) {
  DbQueryParams params;
  params.orgId = orgId;
  params.projectId = projectId;
  params.resultsModification = DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations;
  return liveJoin(writes.membershipProvider->entityStream(params), signedInUser, weak_from_this(), userProvider,
                  avatarGenerator, imageCodec, networkScheduler);
}

rx::Single<ProjectMemberViewModel> ProjectMemberProvider::save(const ProjectMemberViewModel& member) {
  return writes.save(member);
}

rx::Single<ProjectMemberViewModel> ProjectMemberProvider::deleteRecord(const ProjectMemberViewModel& member) {
  return writes.remove(member);
}

ProjectMemberProvider2::ProjectMemberProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                               std::shared_ptr<rx::Scheduler> networkScheduler,
                                               std::shared_ptr<const TavrineDataReference> reference,
                                               std::shared_ptr<RemoteSync> remoteSync, ProjectMemberWrites w)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      writes(std::move(w)) {}

DataEntityType ProjectMemberProvider2::dataEntityType() const { return DataEntityType::projectMember; }

// The record is read from the document alone; the query parameters play no part.
auto ProjectMemberProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<MembershipDbModel> {
  return membershipRecordOf(document);
}

// Records alone can't become members, which also need a user and the signed-in user, so this gives
// one empty list whatever was read. Joined lists come from observeProjectMembers in the derived
// provider.
auto ProjectMemberProvider2::convert(const DbModels&) const -> rx::Observable<ViewModels> {
  return rx::Observable<ViewModels>::just({});
}

rx::Single<ProjectMemberViewModel> ProjectMemberProvider2::save(const ProjectMemberViewModel& member) {
  return writes.save(member);
}

rx::Single<ProjectMemberViewModel> ProjectMemberProvider2::deleteRecord(const ProjectMemberViewModel& member) {
  return writes.remove(member);
}

ProjectMemberProvider3::ProjectMemberProvider3(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                               std::shared_ptr<rx::Scheduler> networkScheduler,
                                               std::shared_ptr<const TavrineDataReference> reference,
                                               std::shared_ptr<RemoteSync> remoteSync, ProjectMemberWrites w,
                                               std::shared_ptr<UserProvider2> users,
                                               std::shared_ptr<const AvatarGenerator> avatars,
                                               std::shared_ptr<const platform::images::ImageCodec> codec)
    : ProjectMemberProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference),
                             std::move(remoteSync), std::move(w)),
      userProvider(std::move(users)),
      avatarGenerator(std::move(avatars)),
      imageCodec(std::move(codec)) {}

// Follows the same path as liveJoin, but reads the users as one batch query. The final
// distinctUntilChanged sits outside the switch, so a list equal to the last one is dropped even
// when a new memberships value produced it.
rx::Observable<ProjectMembers> ProjectMemberProvider3::observeProjectMembers(
    const rx::Observable<Memberships>& memberships, const rx::Observable<UserViewModel>& signedInUser,
    bool reloadUsersOnChange) {
  using Base = BaseProvider2<MembershipDbModel, ProjectMemberViewModel>;
  std::weak_ptr<Base> weak = weak_from_this();
  auto scheduler = networkScheduler;
  return rx::combineLatest(memberships, signedInUser)
      .observeOn(scheduler)
      .flatMapLatest([weak, scheduler, reloadUsersOnChange](const std::tuple<Memberships, UserViewModel>& pair) {
        // The provider is locked only while the inner stream is being built. That stream captures
        // the avatar generator and codec instead of the provider, so it neither prolongs the
        // provider's life nor touches it later.
        auto base = weak.lock();
        if (!base) return rx::Observable<ProjectMembers>::empty();
        // The weak pointer has the base type because weak_from_this comes from the base; it was
        // made from this very object, so the downcast holds.
        auto& self = static_cast<ProjectMemberProvider3&>(*base);
        const auto& list = std::get<0>(pair);
        const auto& user = std::get<1>(pair);
        const auto ids = userIdsOf(list);
        // No user to read: no member either.
        if (ids.empty()) return rx::Observable<ProjectMembers>::just({});
        DbQueryParams params;
        params.batchOfUserIds = ids;
        // Both branches ask for the same ids; the flag only selects which of the user provider's
        // streams supplies them.
        auto users = reloadUsersOnChange ? self.userProvider->entityStreamByParams(params)
                                         : self.userProvider->observeUsers(params, false);
        auto avatars = self.avatarGenerator;
        auto codec = self.imageCodec;
        return users.observeOn(scheduler).map([list, user, avatars, codec](const Users& found) {
          return joinMembers(list, found, user, *avatars, *codec);
        });
      })
      .distinctUntilChanged();
}

OrgMemberProvider2::OrgMemberProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                       std::shared_ptr<rx::Scheduler> networkScheduler,
                                       std::shared_ptr<const TavrineDataReference> reference,
                                       std::shared_ptr<RemoteSync> remoteSync,
                                       std::shared_ptr<MembershipProvider2> memberships,
                                       std::shared_ptr<UserProvider> users,
                                       std::shared_ptr<const AvatarGenerator> avatars,
                                       std::shared_ptr<const platform::images::ImageCodec> codec,
                                       rx::Observable<UserViewModel> user,
                                       std::shared_ptr<const PersonNameFormatter> nameFormatter)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      membershipProvider(std::move(memberships)),
      userProvider(std::move(users)),
      avatarGenerator(std::move(avatars)),
      imageCodec(std::move(codec)),
      signedInUser(std::move(user)),
      personNameFormatter(std::move(nameFormatter)) {}

DataEntityType OrgMemberProvider2::dataEntityType() const { return DataEntityType::orgMember; }

auto OrgMemberProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<MembershipDbModel> {
  return membershipRecordOf(document);
}

// As with project members, the records are not turned into members here; orgMembers builds the
// joined list.
auto OrgMemberProvider2::convert(const DbModels&) const -> rx::Observable<ViewModels> {
  return rx::Observable<ViewModels>::just({});
}

// The caller supplies both streams: the user passed in, not the signedInUser field, is the one the
// members are built against. The weak ownership rule of the project member stream applies here
// too.
rx::Observable<ProjectMembers> OrgMemberProvider2::orgMembers(const rx::Observable<Memberships>& memberships,
                                                              const rx::Observable<UserViewModel>& user) {
  return liveJoin(memberships, user, weak_from_this(), userProvider, avatarGenerator, imageCodec, networkScheduler);
}

}  // namespace tavrine
