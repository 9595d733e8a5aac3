/*
 * Pins down the permission rules with GoogleTest by building memberships in memory and comparing
 * the answers with expected ones. The larger tests loop over rows and name the failing one through
 * a trace or message, so a new case is usually one more row. Memberships usually belong to
 * organisation "O", with "P" and "Q" as its projects and "X" or "other" as foreign ids. Lists are
 * passed in the order written, so outside the test that sorts them, the first entry of a scope is
 * the one that decides.
 */
#include "AccessRules/AccessRules.h"

#include <gtest/gtest.h>

namespace tavrine::access {
namespace access_rules_tests {

// These hide the equal names that the next line makes visible from entity, such as project and
// apiKey, so the two sets do not clash. The codes that entity does not name reach the rules as
// plain numbers, which the broad coverages still have to answer.
constexpr int project = 8, filter = 14, billingAddress = 103, apiKey = 148, paymentArrangement = 54;
using namespace entity;

// Goes through roleId, so a membership built here has a known role; a test of unknown ids has to
// fill in Membership directly. Leaving out the project makes it one of the whole organisation.
Membership member(Role role, std::string org, std::string project = "", std::vector<std::string> languages = {}) {
  return {std::move(org), std::move(project), std::string(roleId(role)), std::move(languages)};
}

struct Case {
  Role role;
  int type;
  std::string_view language;
  bool read;
  bool write;
};

// A project membership of each role, asked in its own project ("P" of "O").
TEST(AccessRules, ProjectAnswersByRoleEntityAndLanguage) {
  // The membership asked holds "fr" and no other language, which is why values in "de" are
  // refused. The owner and developer rows on language differ because the owner's coverage leaves
  // out reference types. A viewer may write a message although its write column is nothing,
  // because that type is granted before the table is read, and notAnEntity is refused earlier
  // still.
  const Case cases[] = {
      {Role::owner, translationKey, kUnknownLanguage, true, true},
      {Role::owner, language, kUnknownLanguage, false, false},
      {Role::owner, country, kUnknownLanguage, false, false},
      {Role::owner, billingAddress, kUnknownLanguage, true, true},
      {Role::developer, paymentArrangement, kUnknownLanguage, true, true},
      {Role::developer, language, kUnknownLanguage, true, true},
      {Role::superUser, dueDate, kUnknownLanguage, true, true},
      {Role::translator, translationKey, kUnknownLanguage, true, false},
      {Role::translator, translationStatus, kUnknownLanguage, true, false},
      {Role::translator, task, kUnknownLanguage, true, false},
      {Role::translator, tag, kUnknownLanguage, true, true},
      {Role::translator, exportTemplate, kUnknownLanguage, true, true},
      {Role::translator, filter, kUnknownLanguage, false, false},
      {Role::translator, project, kUnknownLanguage, false, false},
      {Role::translator, translationValue, "fr", true, true},
      {Role::translator, translationValue, "de", false, false},
      {Role::translator, translationValue, kUnknownLanguage, false, false},
      {Role::viewer, translationKey, kUnknownLanguage, true, false},
      {Role::viewer, task, kUnknownLanguage, true, false},
      {Role::viewer, filter, kUnknownLanguage, false, false},
      {Role::viewer, translationValue, "fr", true, false},
      {Role::viewer, translationValue, "de", false, false},
      {Role::viewer, message, kUnknownLanguage, true, true},
      {Role::viewer, notAnEntity, kUnknownLanguage, false, false},
  };
  for (const auto& c : cases) {
    // A project membership alone, so the organisation rule adds nothing beyond the types granted
    // to everyone and the project columns give the answer.
    const std::vector<Membership> held{member(c.role, "O", "P", {"fr"})};
    SCOPED_TRACE(std::string(roleId(c.role)) + " type " + std::to_string(c.type) + " " + std::string(c.language));
    EXPECT_EQ(canInProject(held, Verb::read, c.type, c.language, "P", "O"), c.read);
    EXPECT_EQ(canInProject(held, Verb::write, c.type, c.language, "P", "O"), c.write);
  }
}

TEST(AccessRules, OrganisationRuleByRole) {
  const std::vector<Membership> none;
  // The always-allowed types need no membership, so even an organisation the user has no tie to
  // gets a yes.
  EXPECT_TRUE(canInOrg(none, message, "any"));
  EXPECT_FALSE(canInOrg(none, project, "any"));
  EXPECT_FALSE(canInOrg(none, notAnEntity, "any"));

  const std::vector<Membership> owner{member(Role::owner, "O")};
  EXPECT_FALSE(canInOrg(owner, country, "O"));
  for (int type : {project, apiKey, billingAddress}) EXPECT_TRUE(canInOrg(owner, type, "O")) << type;
  EXPECT_FALSE(canInOrg(owner, project, "other"));

  for (Role role : {Role::developer, Role::translator, Role::viewer}) {
    const std::vector<Membership> held{member(role, "O", "P")};
    EXPECT_FALSE(canInOrg(held, project, "O"));
  }
  // A super user of the organisation may do everything in each of its projects.
  const std::vector<Membership> super{member(Role::superUser, "O")};
  // No membership mentions "Q"; the grant comes from the organisation column, which for a super
  // user also covers a reference type such as language.
  EXPECT_TRUE(canInProject(super, Verb::write, language, kUnknownLanguage, "Q", "O"));
  EXPECT_FALSE(canInProject(super, Verb::write, notAnEntity, kUnknownLanguage, "Q", "O"));
  // An organisation's role written into one project's membership counts in that project alone.
  for (Role role : {Role::owner, Role::superUser}) {
    const std::vector<Membership> held{member(role, "O", "P")};
    SCOPED_TRACE(std::string(roleId(role)));
    EXPECT_FALSE(canInOrg(held, project, "O"));
    EXPECT_FALSE(canInOrg(held, apiKey, "O"));
    EXPECT_FALSE(canInProject(held, Verb::read, translationKey, kUnknownLanguage, "Q", "O"));
    EXPECT_TRUE(canInProject(held, Verb::write, translationKey, kUnknownLanguage, "P", "O"));
  }
}

TEST(AccessRules, TheFirstMembershipOfTheWholeOrganisationDecidesIt) {
  // The translator comes first but belongs to "P", so the search for an empty project id skips it
  // and lands on the owner.
  const std::vector<Membership> translatorFirst{member(Role::translator, "O", "P"), member(Role::owner, "O")};
  const std::vector<Membership> ownerFirst{member(Role::owner, "O"), member(Role::translator, "O", "P")};
  EXPECT_TRUE(canInOrg(translatorFirst, project, "O")) << "a project's membership is not the organisation's";
  EXPECT_TRUE(canInOrg(ownerFirst, project, "O"));
  // Both are of the whole organisation, and the viewer is found first. Its organisation column is
  // nothing and the owner behind it is not consulted, which is why unsorted memberships can lose a
  // grant.
  const std::vector<Membership> viewerFirst{member(Role::viewer, "O"), member(Role::owner, "O")};
  EXPECT_FALSE(canInOrg(viewerFirst, project, "O"));

  // The project's organisation must match as well as its id.
  const std::vector<Membership> elsewhere{member(Role::developer, "X", "P")};
  EXPECT_FALSE(canInProject(elsewhere, Verb::read, translationKey, kUnknownLanguage, "P", "O"));
}

// Put in the rules' order, the membership that decides a scope is its
// organisation's own, else the widest of the scope; other scopes keep
// their order.
TEST(AccessRules, TheRulesOrderPutsTheOrganisationFirstAndTheWidestOfAScope) {
  // By first appearance the scopes are numbered P 0, Q 1 and the organisation 2, but an empty
  // project id sorts ahead of those numbers, so record 3 leads. Within P the scores are 2000 for
  // the developer (record 2), 1999 for every language (5), 1002 for two languages (0) and 1001 for
  // one (4). Q's viewer, record 1, comes last.
  std::vector<Membership> table{member(Role::translator, "O", "P", {"de", "fr"}), member(Role::viewer, "O", "Q"),
                                member(Role::developer, "O", "P"), member(Role::owner, "O"),
                                member(Role::translator, "O", "P", {"de"}), member(Role::translator, "O", "P", {"_all_"})};
  // Each number is the starting position of its membership, so the result shows both the order and
  // that the records moved along.
  std::vector<int> records{0, 1, 2, 3, 4, 5};
  putInRulesOrder(table, records);
  EXPECT_EQ(records, (std::vector<int>{3, 2, 5, 0, 4, 1}));
  EXPECT_TRUE(canInOrg(table, project, "O")) << "the owner decides the organisation";
  // Dropping the front entry hands the decision to the next one, so the checks that follow walk
  // down the order.
  table.erase(table.begin());
  EXPECT_TRUE(canInProject(table, Verb::write, translationKey, kUnknownLanguage, "P", "O")) << "the developer decides P";
  table.erase(table.begin());
  // No entry names "it", so a yes here needs the membership with the _all_ entry to be ahead of
  // the two with named languages.
  EXPECT_TRUE(canInProject(table, Verb::write, translationValue, "it", "P", "O")) << "every language before two";
  table.erase(table.begin());
  EXPECT_TRUE(canInProject(table, Verb::write, translationValue, "fr", "P", "O")) << "two languages before one";
  EXPECT_TRUE(canInProject(table, Verb::read, translationKey, kUnknownLanguage, "Q", "O"));
}

TEST(AccessRules, RoleIdsAreExactAndUnknownIdsReadAsViewer) {
  EXPECT_EQ(roleFromId("JTBHmjAf9fIT9aWMgLxD"), Role::owner);
  EXPECT_FALSE(roleFromId("jtbhmjaf9fit9awmglxd"));
  EXPECT_FALSE(roleFromId(""));
  const std::vector<Membership> odd{{"O", "P", "no such role", {"fr"}}};
  // Reading keys is on the viewer's list and its write column is nothing, so this pair tells the
  // viewer fallback from a plain refusal and from a wider role.
  EXPECT_TRUE(canInProject(odd, Verb::read, translationKey, kUnknownLanguage, "P", "O"));
  EXPECT_FALSE(canInProject(odd, Verb::write, translationKey, kUnknownLanguage, "P", "O"));
}

TEST(AccessRules, TheAllLanguagesEntryCoversEveryLanguageButNone) {
  const std::vector<Membership> held{member(Role::translator, "O", "P", {std::string(kAllLanguages)})};
  EXPECT_TRUE(canInProject(held, Verb::write, translationValue, "de", "P", "O"));
  // holdsLanguage leaves the unknown language out of the _all_ entry; a question about no language
  // would otherwise be answered like one about a held language.
  EXPECT_FALSE(canInProject(held, Verb::write, translationValue, kUnknownLanguage, "P", "O"));
}

// Who sets the members of a scope and which roles they give there.
TEST(AccessRules, WhoAdministersAScopeAndTheRolesTheyGive) {
  using Roles = std::vector<Role>;
  // Hides the integer constant project within this test. The order counts as well, since vectors
  // are compared element by element.
  const Roles project{Role::developer, Role::translator, Role::viewer};
  struct Row {
    const char* name;
    std::vector<Membership> held;
    const char* scope;  // "" for the whole organisation
    Roles gives;
  };
  // An empty last field also means the holder does not administer the scope. The last row puts a
  // viewer before a developer of the same project: the viewer is found first, so the developer
  // role behind it gives nothing.
  const Row rows[] = {
      {"an owner, of the organisation", {member(Role::owner, "O")}, "", {Role::owner}},
      {"an owner, of a project", {member(Role::owner, "O")}, "P", project},
      {"a super user, of the organisation", {member(Role::superUser, "O")}, "", {Role::owner, Role::superUser}},
      {"a super user, of a project", {member(Role::superUser, "O")}, "P", project},
      {"a developer, of its project", {member(Role::developer, "O", "P")}, "P", project},
      {"a developer, of another project", {member(Role::developer, "O", "P")}, "Q", {}},
      {"a developer, of the organisation", {member(Role::developer, "O", "P")}, "", {}},
      {"a translator, of its project", {member(Role::translator, "O", "P")}, "P", {}},
      {"a viewer, of its project", {member(Role::viewer, "O", "P")}, "P", {}},
      {"an owner's role held in one project", {member(Role::owner, "O", "P")}, "", {}},
      {"an owner of another organisation", {member(Role::owner, "X")}, "P", {}},
      {"the first of a project decides", {member(Role::viewer, "O", "P"), member(Role::developer, "O", "P")}, "P", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(administers(row.held, "O", row.scope), !row.gives.empty());
    EXPECT_EQ(rolesToGive(row.held, "O", row.scope), row.gives);
  }
}

// Reaching a project (what its member may open) and being listed among its
// members (who its lists show) part at the super user of the whole
// organisation, who reaches every project and is listed in none, and at an
// owner's role written in one project, listed in every project.
TEST(AccessRules, WhoReachesAProjectAndWhoIsListedInIt) {
  struct Row {
    const char* name;
    Membership held;
    const char* orgId;
    const char* projectId;
    bool reaches, listed, listedInEvery;
  };
  // The owner's role held in "P" and asked about "Q" is listed without reaching it, since listing
  // looks at the role and reaching at the scope. The developer of another organisation is listed
  // too, although it does not reach "P" of "X": listedInProject gets no organisation id and
  // compares project ids, so callers must match the organisation first.
  const Row rows[] = {
      {"an owner, of another project", member(Role::owner, "O"), "O", "Q", true, true, true},
      {"a super user, of another project", member(Role::superUser, "O"), "O", "Q", true, false, false},
      {"a super user's role held in the project", member(Role::superUser, "O", "P"), "O", "P", true, true, false},
      {"a super user's role held in another project", member(Role::superUser, "O", "P"), "O", "Q", false, false, false},
      {"an owner's role held in the project", member(Role::owner, "O", "P"), "O", "P", true, true, true},
      {"an owner's role held in another project", member(Role::owner, "O", "P"), "O", "Q", false, true, true},
      {"a developer, of its project", member(Role::developer, "O", "P"), "O", "P", true, true, false},
      {"a translator, of another project", member(Role::translator, "O", "P"), "O", "Q", false, false, false},
      {"a viewer's role held in the whole organisation", member(Role::viewer, "O"), "O", "Q", false, false, false},
      {"a developer, of another organisation", member(Role::developer, "O", "P"), "X", "P", false, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reachesProject(row.held, row.orgId, row.projectId), row.reaches);
    EXPECT_EQ(listedInProject(row.held, row.projectId), row.listed);
    EXPECT_EQ(listedInEveryProject(row.held), row.listedInEvery);
  }
}

TEST(AccessRules, AMembershipWriteGivesOnlyWhatTheWriterMayGive) {
  auto state = [](Role role, const char* project, bool removed = false) {
    return MembershipState{"O", project, std::string(roleId(role)), removed};
  };
  const std::vector<Membership> owner{member(Role::owner, "O")};
  const std::vector<Membership> super{member(Role::superUser, "O")};
  const std::vector<Membership> developer{member(Role::developer, "O", "P")};
  struct Row {
    const char* name;
    // A reference, so the vectors must outlive the rows; they are declared above them.
    const std::vector<Membership>& held;
    bool own;
    std::optional<MembershipState> before, after;
    bool allowed;
  };
  // The rows stop at different checks. An owner for the whole organisation fails because the
  // developer does not administer that scope, while an owner of "P" gets past that and fails on
  // the roles it may give. Changing a project's owner is refused for the role already there,
  // though the role stays the same. Reviving a removed viewer as developer counts as giving a
  // role. The super user raising itself from 3 to 4 passes the givable roles and is stopped by the
  // own-role check.
  const Row rows[] = {
      {"a developer adds a translator", developer, false, std::nullopt, state(Role::translator, "P"), true},
      {"a developer adds an owner", developer, false, std::nullopt, state(Role::owner, ""), false},
      {"a developer adds an owner of its project", developer, false, std::nullopt, state(Role::owner, "P"), false},
      {"a developer changes a project's owner", developer, false, state(Role::owner, "P"), state(Role::owner, "P"),
       false},
      {"a developer removes a project's owner", developer, false, state(Role::owner, "P"), std::nullopt, false},
      {"a developer lowers itself", developer, true, state(Role::developer, "P"), state(Role::viewer, "P"), true},
      {"a developer revives a removed member as developer", developer, false, state(Role::viewer, "P", true),
       state(Role::developer, "P"), true},
      {"an owner gives a project's role to the organisation", owner, false, std::nullopt, state(Role::developer, ""),
       false},
      {"an owner makes a super user", owner, false, state(Role::owner, ""), state(Role::superUser, ""), false},
      {"an owner changes a super user", owner, false, state(Role::superUser, ""), state(Role::owner, ""), false},
      {"an owner removes another owner", owner, false, state(Role::owner, ""), state(Role::owner, "", true), true},
      {"a super user makes a super user", super, false, state(Role::owner, ""), state(Role::superUser, ""), true},
      {"a super user raises its other membership", super, true, state(Role::owner, ""), state(Role::superUser, ""),
       false},
      {"an owner moves a membership", owner, false, state(Role::viewer, "P"), state(Role::viewer, "Q"), false},
      {"an owner writes a role that is none", owner, false, std::nullopt, MembershipState{"O", "P", "boss", false},
       false},
      {"a membership of no organisation", owner, false, std::nullopt, MembershipState{"", "P", "", false}, false},
  };
  // Compares whether there is a refusal at all, so a row neither shows which check refused it nor
  // pins the wording.
  for (const auto& row : rows)
    EXPECT_EQ(membershipWriteRefusal(row.held, row.own, row.before, row.after).empty(), row.allowed) << row.name;
}

// The organisation keeps one who runs it: its last owner or super user
// neither leaves nor lowers itself; with another one beside it, it may.
TEST(AccessRules, TheLastOwnerNeitherLeavesNorLowersItself) {
  auto state = [](Role role, const char* project = "", bool removed = false, bool accepted = true) {
    return MembershipState{"O", project, std::string(roleId(role)), removed, accepted};
  };
  struct Row {
    const char* name;
    std::optional<MembershipState> before, after;
    bool refusedWhenLast;
  };
  // A row is refused when its first state runs the organisation and its second does not. Super
  // user to owner is a lesser role that still runs it, so it passes. The unanswered invitation
  // never ran it, and the developer's membership belongs to a project, so ending either takes
  // nothing away.
  const Row rows[] = {
      {"the owner leaves", state(Role::owner), state(Role::owner, "", true), true},
      {"the owner's membership deleted for good", state(Role::owner), std::nullopt, true},
      {"the owner declines its own membership", state(Role::owner), state(Role::owner, "", false, false), true},
      {"the super user leaves", state(Role::superUser), state(Role::superUser, "", true), true},
      {"the super user becomes an owner", state(Role::superUser), state(Role::owner), false},
      {"the owner writes its own membership again", state(Role::owner), state(Role::owner), false},
      {"a project's developer leaves", state(Role::developer, "P"), state(Role::developer, "P", true), false},
      {"an owner's invitation not yet answered is withdrawn", state(Role::owner, "", false, false),
       state(Role::owner, "", true, false), false},
      {"a new owner", std::nullopt, state(Role::owner), false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(!lastOwnerRefusal(false, row.before, row.after).empty(), row.refusedWhenLast) << row.name;
    // With someone else running the organisation the answer is empty before either state is looked
    // at, so the same rows must all pass.
    EXPECT_TRUE(lastOwnerRefusal(true, row.before, row.after).empty()) << row.name << ", another one beside it";
  }
  EXPECT_TRUE(runsOrganisation(state(Role::superUser)));
  // The role alone is not enough: runsOrganisation also needs an empty project id.
  EXPECT_FALSE(runsOrganisation(state(Role::owner, "P"))) << "an owner's role held in one project";
  EXPECT_FALSE(runsOrganisation(state(Role::owner, "", false, false)));
}

}  // namespace access_rules_tests
}  // namespace tavrine::access
