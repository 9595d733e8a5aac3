#include "AccessRules/AccessRules.h"

#include <gtest/gtest.h>

namespace tavrine::access {
namespace access_rules_tests {

constexpr int project = 8, filter = 14, billingAddress = 103, apiKey = 148, paymentArrangement = 54;
using namespace entity;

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
    const std::vector<Membership> held{member(c.role, "O", "P", {"fr"})};
    SCOPED_TRACE(std::string(roleId(c.role)) + " type " + std::to_string(c.type) + " " + std::string(c.language));
    EXPECT_EQ(canInProject(held, Verb::read, c.type, c.language, "P", "O"), c.read);
    EXPECT_EQ(canInProject(held, Verb::write, c.type, c.language, "P", "O"), c.write);
  }
}

TEST(AccessRules, OrganisationRuleByRole) {
  const std::vector<Membership> none;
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
  const std::vector<Membership> super{member(Role::superUser, "O", "P")};
  EXPECT_TRUE(canInProject(super, Verb::write, language, kUnknownLanguage, "Q", "O"));
  EXPECT_FALSE(canInProject(super, Verb::write, notAnEntity, kUnknownLanguage, "Q", "O"));
}

TEST(AccessRules, TheFirstMatchingMembershipDecides) {
  const std::vector<Membership> translatorFirst{member(Role::translator, "O", "P"), member(Role::owner, "O")};
  const std::vector<Membership> ownerFirst{member(Role::owner, "O"), member(Role::translator, "O", "P")};
  EXPECT_FALSE(canInOrg(translatorFirst, project, "O"));
  EXPECT_TRUE(canInOrg(ownerFirst, project, "O"));

  // The project's organisation must match as well as its id.
  const std::vector<Membership> elsewhere{member(Role::developer, "X", "P")};
  EXPECT_FALSE(canInProject(elsewhere, Verb::read, translationKey, kUnknownLanguage, "P", "O"));
}

// Put in the rules' order, the membership that decides a scope is its
// organisation's own, else the narrowest of the scope; other scopes keep
// their order.
TEST(AccessRules, TheRulesOrderPutsTheOrganisationFirstAndTheNarrowestOfAScope) {
  std::vector<Membership> table{member(Role::developer, "O", "P"), member(Role::viewer, "O", "Q"),
                                member(Role::translator, "O", "P", {"de", "fr"}), member(Role::owner, "O"),
                                member(Role::translator, "O", "P", {"de"}), member(Role::translator, "O", "P", {"_all_"})};
  std::vector<int> records{0, 1, 2, 3, 4, 5};
  putInRulesOrder(table, records);
  EXPECT_EQ(records, (std::vector<int>{3, 4, 2, 5, 0, 1}));
  EXPECT_TRUE(canInOrg(table, project, "O")) << "the owner decides the organisation";
  table.erase(table.begin());
  EXPECT_FALSE(canInProject(table, Verb::write, translationValue, "fr", "P", "O")) << "German alone decides P";
  EXPECT_FALSE(canInProject(table, Verb::write, translationKey, kUnknownLanguage, "P", "O"));
  EXPECT_TRUE(canInProject(table, Verb::read, translationKey, kUnknownLanguage, "Q", "O"));
}

TEST(AccessRules, RoleIdsAreExactAndUnknownIdsReadAsViewer) {
  EXPECT_EQ(roleFromId("JTBHmjAf9fIT9aWMgLxD"), Role::owner);
  EXPECT_FALSE(roleFromId("jtbhmjaf9fit9awmglxd"));
  EXPECT_FALSE(roleFromId(""));
  const std::vector<Membership> odd{{"O", "P", "no such role", {"fr"}}};
  EXPECT_TRUE(canInProject(odd, Verb::read, translationKey, kUnknownLanguage, "P", "O"));
  EXPECT_FALSE(canInProject(odd, Verb::write, translationKey, kUnknownLanguage, "P", "O"));
}

TEST(AccessRules, TheAllLanguagesEntryCoversEveryLanguageButNone) {
  const std::vector<Membership> held{member(Role::translator, "O", "P", {std::string(kAllLanguages)})};
  EXPECT_TRUE(canInProject(held, Verb::write, translationValue, "de", "P", "O"));
  EXPECT_FALSE(canInProject(held, Verb::write, translationValue, kUnknownLanguage, "P", "O"));
}

}  // namespace access_rules_tests
}  // namespace tavrine::access
