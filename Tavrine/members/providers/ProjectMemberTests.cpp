/*
 * Checks how a member is joined from its two records, coded, removed and listed live for an
 * organisation. Some tests build records with user() and membership() and compare plain values;
 * the removal and organisation tests run against a test backend, where results arrive
 * asynchronously, so they wait for a value or condition before asserting. The short ids tie the
 * records together: a membership's userId has to match a user's id for the join to find it.
 * Expected orders rest on the locale that the fixture sets.
 */
#include <gtest/gtest.h>

#include <future>

#include <unicode/locid.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {
namespace project_member_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using test::Events;

// A fixed square avatar: the member's picture only needs to be drawn and encoded.
class SquareAvatars : public AvatarGenerator {
 public:
  AvatarImage generateAvatar(std::string_view) const override {
    AvatarImage a;
    a.width = a.height = 2;
    // Two by two pixels at four bytes each make the 16 bytes. The width must stay above zero, or
    // initFromMembership skips the PNG and the avatar check fails.
    a.rgba.assign(16, 128);
    return a;
  }
};

// The id "guest" acts as a switch: it gives an anonymous user with no firebaseUserId, hence an
// unregistered member. Another id, such as "bob", gets "fb-bob" and counts as registered.
UserViewModel user(const std::string& id, const std::string& first, const std::string& last) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  u.firstName = first;
  u.lastName = last;
  u.firebaseUserId = id == "guest" ? "" : "fb-" + id;
  u.isAnonymous = id == "guest";
  return u;
}

// The status is accepted, so such a member can be saved without an inviter. The dates are fixed
// whole seconds, which keeps comparisons between runs exact.
MembershipViewModel membership(const std::string& id, const std::string& userId) {
  MembershipViewModel m;
  m.id = id;
  m.userId = userId;
  m.orgId = "o1";
  m.projectId = "p1";
  m.role = TavrineRole::translator;
  m.invitationStatus = InvitationStatus::accepted;
  m.creationDate = docdb::Timestamp(10, 0);
  m.modifiedDate = docdb::Timestamp(20, 0);
  m.createdBy = m.modifiedBy = "alice";
  return m;
}

class ProjectMemberTest : public ::testing::Test {
 protected:
  // Member lists sort by the user's locale, so the expected orders need a known one. The ICU
  // default is process-wide and is not put back afterwards.
  ProjectMemberTest() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  SquareAvatars avatars;
  platform::images::ImageCodecImpl codec;
};

TEST_F(ProjectMemberTest, AMemberJoinsItsMembershipAndUserAndIsWrittenAsTheMembership) {
  const auto m = membership("m1", "bob");
  const auto bob = user("bob", "Bob", "Builder");
  const auto member = ProjectMemberViewModel::initFromMembership(bob, m, avatars, "alice", codec);
  EXPECT_EQ(member.id, "m1");
  EXPECT_TRUE(member.isRegistered);
  EXPECT_FALSE(member.isSignedInUser);
  EXPECT_EQ(member.role, TavrineRole::translator);
  EXPECT_FALSE(member.avatar.empty());  // a PNG of the drawn avatar
  EXPECT_EQ(member.displayName(), "Bob Builder");
  // Going back to a membership must lose nothing the join took over; both the view model and its
  // database form are compared.
  EXPECT_EQ(member.membership(), m);
  EXPECT_EQ(member.toDbModel(), m.toDbModel());
  EXPECT_TRUE(ProjectMemberViewModel::initFromMembership(bob, m, avatars, "bob", codec).isSignedInUser);

  // The guest's user record is paired with bob's membership on purpose: registration and display
  // name come from the user record, not from the membership.
  const auto guest = ProjectMemberViewModel::initFromMembership(user("guest", "G", "H"), m, avatars, "alice", codec);
  EXPECT_FALSE(guest.isRegistered);
  EXPECT_NE(guest.displayName(), "G H");  // the localized guest title

  auto promoted = m;
  promoted.role = TavrineRole::developer;
  // Only the membership side is replaced, so the role changes while the name from the user record
  // stays.
  const auto changed = member.withMembership(promoted);
  EXPECT_EQ(changed.role, TavrineRole::developer);
  EXPECT_EQ(changed.firstName, "Bob");

  const auto deleted = member.markedDeleted("alice");
  EXPECT_TRUE(deleted.isDeleted);
  // A second marking leaves the member as it was: carol's id must not replace alice's, or the
  // defaulted comparison would see the difference.
  EXPECT_EQ(deleted.markedDeleted("carol"), deleted);
  EXPECT_NE(std::hash<ProjectMemberViewModel>{}(member), std::hash<ProjectMemberViewModel>{}(deleted));
  // An empty member still carries fresh creation and modification times, so isEmpty has to hold in
  // spite of them.
  EXPECT_TRUE(ProjectMemberViewModel::initEmpty().isEmpty());
  EXPECT_FALSE(ProjectMemberViewModel::makeNotAvailable().isEmpty());
}

TEST_F(ProjectMemberTest, MembersWithoutTheirUserAreLeftOutAndTheRestSortedByName) {
  // Users come in another order than the memberships, so the join must match by id and not by
  // position. Nobody has the id "gone", so m3 drops out and three members remain.
  const auto members =
      joinMembers({membership("m1", "zed"), membership("m2", "ann"), membership("m3", "gone"), membership("m4", "bob")},
                  {user("zed", "zed", ""), user("bob", "Bob", ""), user("ann", "ann", "")}, user("bob", "", ""),
                  avatars, codec);
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.displayName());
  // Byte order would put "Bob" first, since capitals precede small letters; the case-insensitive
  // sort places it between "ann" and "zed".
  EXPECT_EQ(names, (std::vector<std::string>{"ann", "Bob", "zed"}));
  EXPECT_TRUE(members[1].isSignedInUser);
}

TEST_F(ProjectMemberTest, RemovingAMemberMergesItsDeletedMembership) {
  test::Backend backend;
  auto client = backend.client("alice");
  auto memberships = std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(),
      std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  // No inviter is needed here, because the membership is accepted and is written directly.
  ProjectMemberWrites writes{memberships, nullptr};
  const auto member =
      ProjectMemberViewModel::initFromMembership(user("bob", "Bob", ""), membership("m1", "bob"), avatars, "", codec);
  Events<ProjectMemberViewModel> saved(writes.save(member).asObservable());
  // The save has to be finished before the removal starts, so that the removal meets an existing
  // document.
  ASSERT_TRUE(saved.waitForValues(1));
  Events<ProjectMemberViewModel> removed(writes.remove(member.markedDeleted("alice")).asObservable());
  ASSERT_TRUE(removed.waitForValues(1));
  test::waitForPendingWrites(*client.db);
  std::promise<docdb::Map> stored;
  client.db->collection("membership").document("m1").getDocument([&](const docdb::DocumentSnapshot& d, const docdb::Status&) {
    stored.set_value(d.data());
  });
  // Blocks until the callback has delivered the document; the callback refers to the local
  // promise, which must still exist then.
  const auto data = stored.get_future().get();
  EXPECT_EQ(data.at("isDeleted"), docdb::Value(true));
  // The document is still there with its user id: removing a member sets a flag and erases
  // nothing.
  EXPECT_EQ(data.at("userId"), docdb::Value("bob"));
}

TEST_F(ProjectMemberTest, TheSerialisedFormRoundTripsAndOnlyTheInvitationKeysMayBeMissing) {
  namespace plist = platform::plist;
  auto m = membership("m1", "bob");
  m.languages = {LanguageProviderImpl::shared().languageForStoredLocaleId("de")};
  m.permissions = {PermissionAwareEntity{EntityType::translationKey, {Permission::read}, {}}};
  m.invitationAnswerDate = docdb::Timestamp(30, 0);
  InvitationViewModel invitation;
  invitation.firstName = "Bob";
  invitation.creationDate = invitation.modifiedDate = docdb::Timestamp(9, 0);
  m.invitation = invitation;
  auto member = ProjectMemberViewModel::initFromMembership(user("bob", "Bob", "Builder"), m, avatars, "bob", codec);
  member.associatedUser.creationDate = member.associatedUser.modifiedDate = docdb::Timestamp(7, 0);  // whole microseconds
  EXPECT_EQ(plist::decode<ProjectMemberViewModel>(plist::encode(member)), member);

  auto bare = member;
  bare.invitation.reset();
  bare.invitationAnswerDate.reset();
  auto value = plist::Coding<ProjectMemberViewModel>::encode(bare);
  // An unset optional leaves its key out altogether; it is not stored as an empty value.
  EXPECT_FALSE(value.asDictionary()->find("invitation"));
  EXPECT_EQ(plist::Coding<ProjectMemberViewModel>::decode(value), bare);
  // A missing key outside the two optional ones must fail the decoding and not fall back to a
  // default.
  value.asDictionary()->erase("isSignedInUser");
  EXPECT_THROW(plist::Coding<ProjectMemberViewModel>::decode(value), plist::DecodingError);
}

TEST_F(ProjectMemberTest, OrganisationMembersFollowTheGivenMembershipsAndTheLiveUsers) {
  test::Backend backend;
  auto client = backend.client("alice");
  auto users = std::make_shared<UserProvider>(client.topLevel("users"), client.networkQueue, client.networkScheduler,
                                              std::make_shared<UserBatchCreator>(10));
  // The membership provider may be null and the signed-in stream silent, since orgMembers works
  // from the two streams passed to it below.
  auto provider = std::make_shared<OrgMemberProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(), nullptr, users,
      // Owned: the join runs on the network queue, which may outlive the fixture.
      std::make_shared<SquareAvatars>(), std::make_shared<platform::images::ImageCodecImpl>(),
      rx::Observable<UserViewModel>::never());
  auto write = [&](UserViewModel u, bool deleted = false) {
    auto record = u.toDbModel();
    record.isDeleted = deleted;
    client.db->collection("users").document(u.id).setData(record.toDictionary());
  };
  write(user("bob", "Bob", "Adler"));
  write(user("guest", "Zoe", "Zed"));
  write(user("cy", "cy", "Berg"));
  write(user("gone", "Al", ""), true);

  auto owner = membership("m1", "bob");
  owner.projectId = "";
  owner.role = TavrineRole::owner;
  // Six memberships give four members: m4 points to a deleted user and m5 has no user id. Bob
  // appears twice, through m1 and m2.
  rx::BehaviorSubject<std::vector<MembershipViewModel>> memberships(std::vector<MembershipViewModel>{
      owner, membership("m2", "bob"), membership("m3", "guest"), membership("m4", "gone"), membership("m5", ""),
      membership("m6", "cy")});
  Events<ProjectMembers> members(provider->orgMembers(memberships.asObservable(),
                                                      rx::Observable<UserViewModel>::just(user("cy", "", ""))));
  auto names = [&](const ProjectMembers& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id + ":" + m.displayName());
    return out;
  };
  auto latestNames = [&] { return members.values().empty() ? std::vector<std::string>{} : names(members.values().back()); };
  ASSERT_TRUE(test::eventually([&] { return latestNames().size() == 4; }));
  // m1 and m2 have equal names and keep their given order because the sort is stable. The guest
  // sorts under its localized title, not under "Zoe Zed".
  EXPECT_EQ(latestNames(), (std::vector<std::string>{"m1:Bob Adler", "m2:Bob Adler", "m6:cy Berg", "m3:Guest user"}));
  EXPECT_TRUE(members.values().back()[2].isSignedInUser);

  // A user's new name re-sorts the list without a new membership list.
  write(user("bob", "Dora", "Adler"));
  // Both of Bob's entries now sort under "Dora Adler", which leaves "cy Berg" in front.
  ASSERT_TRUE(test::eventually([&] { return latestNames().front() == "m6:cy Berg"; }));

  // A new list replaces the running join; one without user ids gives no member at once.
  memberships.onNext({membership("m2", "bob")});
  ASSERT_TRUE(test::eventually([&] { return latestNames() == std::vector<std::string>{"m2:Dora Adler"}; }));
  memberships.onNext({membership("m5", "")});
  ASSERT_TRUE(test::eventually([&] { return latestNames().empty() && members.values().back().empty(); }));
  test::waitForPendingWrites(*client.db);
}

}  // namespace project_member_tests
}  // namespace tavrine
