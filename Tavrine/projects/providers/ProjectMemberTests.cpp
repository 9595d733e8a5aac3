/*
 * Tests how project members are joined from memberships and users, how the joined list is filtered
 * and sorted, and how a removal reaches the database. The first two tests work on plain values
 * built by the helpers below. The last one sends a save and then a removal through
 * ProjectMemberWrites to a test backend and reads the stored document back.
 */
#include <gtest/gtest.h>

#include <future>

#include <unicode/locid.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/providers/ProjectMemberProviders.h"
#include "Tavrine/projects/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using test::Events;

// A fixed square avatar: the member's picture only needs to be drawn and encoded.
class SquareAvatars : public AvatarGenerator {
 public:
  // Two by two pixels at four RGBA bytes each make the 16 bytes assigned here; the size and the
  // buffer must change together.
  AvatarImage generateAvatar(std::string_view) const override {
    AvatarImage a;
    a.width = a.height = 2;
    a.rgba.assign(16, 128);
    return a;
  }
};

// The id "guest" is special: it yields an anonymous user with no Firebase id. Any other id gives a
// registered one, so "bob" gets "fb-bob".
UserViewModel user(const std::string& id, const std::string& first, const std::string& last) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  u.firstName = first;
  u.lastName = last;
  u.firebaseUserId = id == "guest" ? "" : "fb-" + id;
  u.isAnonymous = id == "guest";
  return u;
}

// Everything but the two ids is fixed, so memberships made with the same ids compare equal.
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
  // Display names and sorting can depend on ICU's default locale, so it is pinned here rather than
  // taken from the machine running the tests.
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
  // The member must give back the very membership it was made from, and its database form must
  // carry nothing of the user.
  EXPECT_EQ(member.membership(), m);
  EXPECT_EQ(member.toDbModel(), m.toDbModel());
  // The same member seen by bob himself: only the signed-in user's id differs from the call above.
  EXPECT_TRUE(ProjectMemberViewModel::initFromMembership(bob, m, avatars, "bob", codec).isSignedInUser);

  const auto guest = ProjectMemberViewModel::initFromMembership(user("guest", "G", "H"), m, avatars, "alice", codec);
  EXPECT_FALSE(guest.isRegistered);
  EXPECT_NE(guest.displayName(), "G H");  // the localized guest title

  auto promoted = m;
  promoted.role = TavrineRole::developer;
  // Swapping the membership replaces the role but keeps the user's half, here the first name.
  const auto changed = member.withMembership(promoted);
  EXPECT_EQ(changed.role, TavrineRole::developer);
  EXPECT_EQ(changed.firstName, "Bob");

  const auto deleted = member.markedDeleted("alice");
  EXPECT_TRUE(deleted.isDeleted);
  // Deleting twice changes nothing, even when somebody else asks the second time.
  EXPECT_EQ(deleted.markedDeleted("carol"), deleted);
  EXPECT_NE(std::hash<ProjectMemberViewModel>{}(member), std::hash<ProjectMemberViewModel>{}(deleted));
  EXPECT_TRUE(ProjectMemberViewModel::initEmpty().isEmpty());
  EXPECT_FALSE(ProjectMemberViewModel::makeNotAvailable().isEmpty());
}

TEST_F(ProjectMemberTest, MembersWithoutTheirUserAreLeftOutAndTheRestSortedByName) {
  // No user has the id "gone", so m3 drops out and three of the four memberships remain. The
  // signed-in user is passed without a name, so "Bob" can only come from the user list.
  const auto members =
      joinMembers({membership("m1", "zed"), membership("m2", "ann"), membership("m3", "gone"), membership("m4", "bob")},
                  {user("zed", "zed", ""), user("bob", "Bob", ""), user("ann", "ann", "")}, user("bob", "", ""),
                  avatars, codec);
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.displayName());
  // The order ignores letter case: by byte value "Bob" would come before "ann".
  EXPECT_EQ(names, (std::vector<std::string>{"ann", "Bob", "zed"}));
  // Index 1 is Bob after sorting, although his membership was given last.
  EXPECT_TRUE(members[1].isSignedInUser);
}

TEST_F(ProjectMemberTest, RemovingAMemberMergesItsDeletedMembership) {
  test::Backend backend;
  auto client = backend.client("alice");
  // The language provider is a shared static, so it is wrapped in a shared_ptr with an empty
  // owner, which never deletes it.
  auto memberships = std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(),
      std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  ProjectMemberWrites writes{memberships, nullptr};
  const auto member =
      ProjectMemberViewModel::initFromMembership(user("bob", "Bob", ""), membership("m1", "bob"), avatars, "", codec);
  // The save must be seen to finish before the removal starts, so that the removal meets an
  // existing membership.
  Events<ProjectMemberViewModel> saved(writes.save(member).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  Events<ProjectMemberViewModel> removed(writes.remove(member.markedDeleted("alice")).asObservable());
  ASSERT_TRUE(removed.waitForValues(1));
  // The removal's event may arrive before the backend has taken the write, so pending writes are
  // drained before reading.
  test::waitForPendingWrites(*client.db);
  std::promise<docdb::Map> stored;
  client.db->collection("membership").document("m1").getDocument([&](const docdb::DocumentSnapshot& d, const docdb::Status&) {
    stored.set_value(d.data());
  });
  // Blocks until the callback has run, which also keeps the captured promise alive for it.
  const auto data = stored.get_future().get();
  EXPECT_EQ(data.at("isDeleted"), docdb::Value(true));
  // The document is still there with its other fields: removal marks the membership as deleted
  // instead of erasing it.
  EXPECT_EQ(data.at("userId"), docdb::Value("bob"));
}

}  // namespace
}  // namespace tavrine
