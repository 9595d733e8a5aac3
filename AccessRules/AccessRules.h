#pragma once
// Who may read and who may write (and delete) which kind of record, decided
// from the memberships of one user: the one statement of the permission rules.
// The client's permission resolver answers from it to shape what it shows; the
// team server evaluates the same rules to enforce them. Entity types are their
// stored integer codes and roles their stored ids, so nothing of the program is
// needed. Plain data and pure functions; safe for concurrent use.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine::access {

enum class Role : std::uint8_t { owner, developer, translator, superUser, viewer };

// The ids under which memberships store their roles, in the order of Role.
inline constexpr std::array<std::string_view, 5> kRoleIds{
    "JTBHmjAf9fIT9aWMgLxD", "X5eclJ9J91RR6ehgvy04", "kI3FVfjlDm17jjIIQVGL",
    "uxCLdb8DEwc2gSS1MQip", "M3zcoFF8IdX6iZCKShX9",
};
constexpr std::string_view roleId(Role role) { return kRoleIds[static_cast<std::size_t>(role)]; }
// Exact, case-sensitive; nothing for any other text.
std::optional<Role> roleFromId(std::string_view id);

// The stored codes of the entity types the rules name.
namespace entity {
inline constexpr int project = 8, exportFileFormat = 19, role = 25, invitation = 37, translationStatus = 38, country = 45,
                     thread = 47, translationKey = 49, translationIssue = 59, task = 61, exportTemplate = 62,
                     translationValue = 63, dialingCode = 70, message = 80, language = 87, tag = 90,
                     exportOptions = 96, dueDate = 100, organization = 106, user = 17, apiKey = 148, notAnEntity = 999;
}  // namespace entity

// Locale ids with a meaning of their own in a membership's languages.
inline constexpr std::string_view kAllLanguages = "_all_";
inline constexpr std::string_view kUnknownLanguage = "!@#$%^&*()";

// Write also stands for delete.
enum class Verb : std::uint8_t { read, write };

// Which entity types a rule covers.
struct Coverage {
  enum class Kind : std::uint8_t { nothing, everything, allButReferenceTypes, listed };
  Kind kind = Kind::nothing;
  std::span<const int> listed{};
  // Translation values in the languages of the membership.
  bool valuesInOwnLanguages = false;
};

// What one membership of a role grants: in its whole organisation (reading
// and writing alike), and in its project by verb.
struct RoleRule {
  Role role;
  Coverage organisation;
  Coverage projectRead;
  Coverage projectWrite;
};

// The table, one row per role in the order of Role.
extern const std::array<RoleRule, 5> kRoleRules;

// Granted to every signed-in user, whatever their memberships.
bool isAlwaysAllowed(int entityType);
// Lookup tables that even an owner does not change.
bool isReferenceType(int entityType);

// One membership as the rules see it.
struct Membership {
  std::string orgId;
  std::string projectId;  // empty for a membership of the whole organisation
  std::string roleId;     // an unknown id counts as the viewer role
  std::vector<std::string> languages;  // locale ids
};

// The order in which the rules read one user's accepted memberships, as
// indices into them: the organisation's own first, then within a scope (an
// organisation, or one of its projects) the widest, so that the first of a
// scope, which decides, judges the account by the most it was given there;
// scopes otherwise keep the order they came in. Stores return them in no
// fixed order.
std::vector<std::size_t> rulesOrder(std::span<const Membership> memberships);
// The memberships, and the records they were read from beside them, put in that order.
template <class Record>
void putInRulesOrder(std::vector<Membership>& memberships, std::vector<Record>& records) {
  std::vector<Membership> table;
  std::vector<Record> sorted;
  for (std::size_t at : rulesOrder(memberships)) {
    table.push_back(std::move(memberships[at]));
    sorted.push_back(std::move(records[at]));
  }
  memberships = std::move(table);
  records = std::move(sorted);
}

// The organisation rule: the first membership of the whole organisation
// decides; a role held in one of its projects never counts for it.
bool canInOrg(std::span<const Membership> memberships, int entityType, std::string_view orgId);
// The project rule: the organisation rule, else the first membership of the
// project. languageId is the locale id the question is about (the unknown
// language when it concerns none).
bool canInProject(std::span<const Membership> memberships, Verb verb, int entityType, std::string_view languageId,
                  std::string_view projectId, std::string_view projectOrgId);

// Importing files of text keys, translating by machine and ordering
// translations: a member who may write the project as a whole, in a project
// whose keys are texts. Every way in asks it: the project's cards and menu,
// the screens behind them and the backend's endpoints.
bool mayChangeTextKeys(std::span<const Membership> held, std::string_view orgId, std::string_view projectId,
                       bool projectHoldsTextKeys);

// Roles held of a whole organisation; the others are held of one project.
constexpr bool isOrganisationRole(Role role) { return role == Role::owner || role == Role::superUser; }
// The role a membership's id names (an unknown id counts as the viewer role).
Role roleOf(const Membership& membership);

// Whether a membership reaches a project: one of that project, or one of its
// whole organisation in an organisation role.
bool reachesProject(const Membership& membership, std::string_view orgId, std::string_view projectId);

// Whether a membership of a project's organisation lists its holder among the
// members of every project of it: an owner's, wherever it was written.
bool listedInEveryProject(const Membership& membership);
// Whether a membership of a project's organisation lists its holder among the
// project's members: listed in every project, or one of that project. Unlike
// reaching it, no super user of the whole organisation is listed, and the
// organisation is the list's to match.
bool listedInProject(const Membership& membership, std::string_view projectId);

// Who sets the members of a scope (an organisation, with no project; or one
// of its projects): the owners and super users of the whole organisation,
// and for a project, its developers. The first membership of the scope
// decides, as for the table.
bool administers(std::span<const Membership> held, std::string_view orgId, std::string_view projectId);

// The roles the holder of `held` may give a membership of the scope, in the
// order of Role: of the organisation, owner (and super user, by a super
// user); of a project, developer, translator and viewer, by those who
// administer it. Nobody gives a role of one kind to a scope of the other.
std::vector<Role> rolesToGive(std::span<const Membership> held, std::string_view orgId, std::string_view projectId);

// A membership as a write finds it or leaves it.
struct MembershipState {
  std::string orgId;
  std::string projectId;
  std::string roleId;
  bool removed = false;   // marked deleted
  bool accepted = true;   // false while its invitation waits for an answer, or once declined
};

// Whether the holder of `held` may change or remove a membership as it
// stands: one who administers its scope, and only a super user one that
// holds the super user role, only one of the whole organisation one of it.
bool mayChangeMembership(std::span<const Membership> held, const MembershipState& membership);

// Why the holder of `held` may not write `before` into `after` (none: made,
// or deleted for good); empty when they may. `own`: the membership is the
// writer's own, whose role they never raise. A membership never moves to
// another organisation or project.
std::string membershipWriteRefusal(std::span<const Membership> held, bool own,
                                   const std::optional<MembershipState>& before,
                                   const std::optional<MembershipState>& after);

// Whether a membership runs its organisation: a live, accepted one of the
// whole organisation as owner or super user.
bool runsOrganisation(const MembershipState& membership);

// Why `before` may not become `after` (none: deleted for good): it runs its
// organisation, no other membership does (`othersRun`), and the write would
// leave it not running it (removed, declined, or of a lesser role). Empty
// when it may. The words are the ones the member form shows.
std::string lastOwnerRefusal(bool othersRun, const std::optional<MembershipState>& before,
                             const std::optional<MembershipState>& after);

}  // namespace tavrine::access
