/*
 * Checks how OrgMembersAdapter divides an organisation's memberships into people of other projects
 * and people of the current one, and how search, phone display, selection and headers build on
 * those sections. The fixture tests hand memberships straight to applyMembers on immediate
 * schedulers, so the rows can be read on the next line. The last test binds the form to a database
 * and a network scheduler instead, so it has to wait for rows to arrive.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/members/adapters/MemberAdaptersTestSupport.h"
#include "Tavrine/modules/members/adapters/OrgMembersAdapter.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace org_members_adapter_tests {

namespace rx = platform::rx;
using platform::strings::localized;
using namespace membertest;

std::vector<std::string> namesOf(const std::vector<MemberSelectionViewModel>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.memberFirstName);
  return out;
}

// Gives each test a new adapter with p1 as the current project and Carol signed in. It is built
// without a membership source and its tests do not call bindForm, so the rows come only from
// applyMembers.
class OrgMembersTest : public ::testing::Test {
 protected:
  OrgMembersTest() {
    auto project = ProjectViewModel::makeEmpty();
    project.id = "p1";
    adapter->setCurrentProject(project);
    auto me = UserViewModel::initEmpty();
    me.id = "carol";
    adapter->setSignedInUser(me);
  }
  // Alice in two other projects, Bob an owner, Carol (signed in) and Eve in the
  // current project (Eve also elsewhere), Dan in the whole organisation only.
  void applyTheOrganisation() {
    // Eve's p2 entry comes before her p1 entry, so the first membership met cannot settle her
    // section: the one in p1 has to outweigh the other. Alice's two entries must fold into one
    // row.
    adapter->applyMembers({member("alice", "Alice", "p2"), member("eve", "Eve", "p2"),
                           member("bob", "Bob", "", TavrineRole::owner), member("alice", "Alice", "p3"),
                           member("carol", "Carol", "p1"), member("dan", "Dan", ""), member("eve", "Eve", "p1")});
  }

  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<OrgMembersAdapter> adapter = std::make_shared<OrgMembersAdapter>(
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), resolver, settings,
      std::make_shared<TextHighlighterImpl>(), std::make_shared<PhoneNumberObfuscatorImpl>(),
      std::make_shared<OneColourAvatars>(), nullptr);
};

TEST_F(OrgMembersTest, OtherProjectsListEachPersonOnceAndTheCurrentProjectShowsItsMembersWithTheOwners) {
  applyTheOrganisation();
  const auto others = adapter->shownRows(MemberSelectionSection::membersNotInCurrentProject);
  const auto current = adapter->shownRows(MemberSelectionSection::membersInCurrentProject);
  EXPECT_EQ(namesOf(others), (std::vector<std::string>{"Alice"}));
  // Bob has no project of his own and is listed because owners are shown with the current project.
  // Dan has no project either and, not being an owner, appears in neither section.
  EXPECT_EQ(namesOf(current), (std::vector<std::string>{"Bob", "Carol", "Eve"}));
  EXPECT_TRUE(others[0].allowsSelection);
  for (const auto& row : current) EXPECT_FALSE(row.allowsSelection) << row.memberFirstName;
  EXPECT_EQ(OrgMembersAdapter::youIndicator(current[1]), localized("you_in_paranthesis"));
  EXPECT_EQ(OrgMembersAdapter::youIndicator(current[0]), "");
  EXPECT_FALSE(others[0].memberAvatar.rgba.empty());
  EXPECT_EQ(adapter->items(MemberSelectionSection::membersInCurrentProject).size(), 3u);

  // A new delivery rebuilds both sections.
  adapter->applyMembers({member("dan", "Dan", "p4")});
  // Dan now has a project, p4, so he gets a row. Bob, Carol and Eve are gone because a delivery
  // replaces the earlier one and is not merged with it.
  EXPECT_EQ(namesOf(adapter->shownRows(MemberSelectionSection::membersNotInCurrentProject)),
            (std::vector<std::string>{"Dan"}));
  EXPECT_TRUE(adapter->shownRows(MemberSelectionSection::membersInCurrentProject).empty());
}

TEST_F(OrgMembersTest, StoredPhoneSplitsIntoDialingCodeAndNumberAndIsShownMaskedWithoutAnEmail) {
  struct Case {
    std::string stored, dialingCode, phone;
  };
  // The first and last pieces around the separator count: "+1|~|555|~|0100" gives "+1" and "0100",
  // and the middle piece is dropped. Without a separator the whole text lands in both fields, and
  // an empty text leaves both empty.
  for (const Case& c : std::vector<Case>{{"+44|~|7700900123", "+44", "7700900123"},
                                         {"07700900123", "07700900123", "07700900123"},
                                         {"", "", ""},
                                         {"+1|~|555|~|0100", "+1", "0100"}}) {
    auto m = member("zed", "Zed", "p2");
    m.phoneNumber = c.stored;
    const auto row = adapter->makeSelectionRow(m);
    EXPECT_EQ(row.memberDialingCode, c.dialingCode) << c.stored;
    EXPECT_EQ(row.memberPhone, c.phone) << c.stored;
    EXPECT_EQ(OrgMembersAdapter::emailOrPhone(row), "zed@example.org");
  }
  auto m = member("zed", "Zed", "p2");
  m.email.clear();
  m.phoneNumber = "+44|~|7911123456";
  const auto shown = OrgMembersAdapter::emailOrPhone(adapter->makeSelectionRow(m));
  // Only the edges of the mask are fixed: the dialing code and a space stay readable in front, and
  // the last digit, 6, stays at the end.
  EXPECT_TRUE(shown.starts_with("+44 ")) << "[" << shown << "]";
  EXPECT_NE(shown.find('X'), std::string::npos) << shown;
  EXPECT_EQ(shown.back(), '6') << shown;
}

TEST_F(OrgMembersTest, SearchKeepsRowsOfEitherWordInBothSectionsMarksThemAndABlankQueryShowsAll) {
  applyTheOrganisation();
  auto shown = [&] {
    return std::make_pair(namesOf(adapter->shownRows(MemberSelectionSection::membersNotInCurrentProject)),
                          namesOf(adapter->shownRows(MemberSelectionSection::membersInCurrentProject)));
  };
  using Names = std::vector<std::string>;
  adapter->applyWithSearchQuery("  ali\t");
  EXPECT_EQ(shown(), std::make_pair(Names{"Alice"}, Names{}));
  EXPECT_TRUE(adapter->isInSearchMode());

  adapter->applyWithSearchQuery("ali  CAR");  // the empty word between the spaces matches nothing
  EXPECT_EQ(shown(), std::make_pair(Names{"Alice"}, Names{"Carol"}));
  const auto carol = adapter->shownRows(MemberSelectionSection::membersInCurrentProject)[0];
  EXPECT_EQ(carol.highlightedText.string, "Carol Stone");
  ASSERT_EQ(carol.highlightedText.runs.size(), 1u);
  EXPECT_EQ(carol.highlightedText.runs[0].start, 0u);
  EXPECT_EQ(carol.highlightedText.runs[0].length, 3u);

  // The word matches the second half of "Carol Stone", so search covers more than the first name.
  // Dan stays hidden, since a query narrows the two sections and does not bring in people who are
  // in neither.
  adapter->applyWithSearchQuery("stone");
  EXPECT_EQ(shown(), std::make_pair(Names{"Alice"}, Names{"Bob", "Carol", "Eve"}));

  adapter->applyWithSearchQuery("   ");
  EXPECT_FALSE(adapter->isInSearchMode());
  EXPECT_EQ(shown(), std::make_pair(Names{"Alice"}, Names{"Bob", "Carol", "Eve"}));
  EXPECT_TRUE(adapter->shownRows(MemberSelectionSection::membersInCurrentProject)[1].highlightedText.runs.empty());
}

TEST_F(OrgMembersTest, OnlyAPickedMemberRowLeavesAndTheHeadersFollowTheSections) {
  test::Events<MemberSelectionViewModel> picked(adapter->didSelectMember.asObservable());
  applyTheOrganisation();
  const auto alice = adapter->shownRows(MemberSelectionSection::membersNotInCurrentProject)[0];
  // Both taps name Alice, but the first carries a plain string and the second the row itself. Only
  // the row is passed on, which leaves exactly one event.
  adapter->didSelectEntity(platform::ui::AnyHashable(std::string("alice")), EntityType::projectMember);
  adapter->didSelectEntity(platform::ui::AnyHashable(alice), EntityType::projectMember);
  EXPECT_EQ(picked.values(), (std::vector<MemberSelectionViewModel>{alice}));

  const auto others = OrgMembersAdapter::headerViewModel(MemberSelectionSection::membersNotInCurrentProject);
  const auto current = OrgMembersAdapter::headerViewModel(MemberSelectionSection::membersInCurrentProject);
  EXPECT_EQ(others.titleText, localized("title_members_of_other_projects"));
  EXPECT_FALSE(others.shouldShowCellSeparator);
  EXPECT_EQ(current.titleText, localized("title_project_members"));
  EXPECT_TRUE(current.shouldShowCellSeparator);
  EXPECT_FALSE(current.infoButtonText);
  EXPECT_EQ(OrgMembersAdapter::headerHeight(true), 27);
  EXPECT_EQ(OrgMembersAdapter::headerHeight(false), 35);
}

// The list follows the stored memberships of the selected organisation, invitations
// not yet answered included, from the form's first ready signal on.
TEST(OrgMembersStream, FollowsTheOrganisationsMembershipsOnceTheFormIsReady) {
  StoredOrganisation stored;
  for (const auto& [id, first] : {std::pair{"alice", "Alice"}, {"bob", "Bob"}, {"carol", "Carol"}, {"dan", "Dan"}})
    stored.writeUser(id, first);
  // m2 is unanswered and still has to give a row, while m4 belongs to o2 and has to stay out
  // because o1 is selected.
  stored.writeMembership("m1", "alice", "o1", "p2", InvitationStatus::accepted);
  stored.writeMembership("m2", "bob", "o1", "p1", InvitationStatus::notRespondedYet);
  stored.writeMembership("m3", "carol", "o1", "p1", InvitationStatus::accepted);
  stored.writeMembership("m4", "dan", "o2", "p7", InvitationStatus::accepted);
  test::waitForPendingWrites(*stored.client.db);

  auto settings = std::make_shared<Settings>();
  auto resolver = std::make_shared<Resolver>();
  auto adapter = std::make_shared<OrgMembersAdapter>(
      rx::ImmediateScheduler::instance(), stored.client.networkScheduler, resolver, settings,
      std::make_shared<TextHighlighterImpl>(), std::make_shared<PhoneNumberObfuscatorImpl>(),
      std::make_shared<OneColourAvatars>(), stored.orgMembers);
  settings->select("carol", "o1", "p1");
  adapter->bindForm();
  resolver->ready.onNext(true);
  auto names = [&](MemberSelectionSection section) { return namesOf(adapter->shownRows(section)); };
  // Loading runs on the network scheduler, so the rows may come some time after the ready signal.
  // A failed wait stops the test here, before index 1 is read below.
  ASSERT_TRUE(test::eventually([&] { return names(MemberSelectionSection::membersInCurrentProject).size() == 2; }));
  EXPECT_EQ(names(MemberSelectionSection::membersNotInCurrentProject), (std::vector<std::string>{"Alice"}));
  EXPECT_EQ(names(MemberSelectionSection::membersInCurrentProject), (std::vector<std::string>{"Bob", "Carol"}));
  EXPECT_TRUE(adapter->shownRows(MemberSelectionSection::membersInCurrentProject)[1].isSignedInUser);

  // A membership saved through the shared provider is read again.
  stored.saveMembership("m5", "dan", "p3");
  // Dan was known only through o2 until now. m5 puts him in p3, so he joins Alice without a second
  // bindForm.
  ASSERT_TRUE(test::eventually([&] {
    return names(MemberSelectionSection::membersNotInCurrentProject) == std::vector<std::string>{"Alice", "Dan"};
  }));
  // Queued writes finish while `stored` is still alive; as the first local declared, it is
  // destroyed last.
  adapter->tearDown();
  test::waitForPendingWrites(*stored.client.db);
}

}  // namespace org_members_adapter_tests
}  // namespace tavrine
