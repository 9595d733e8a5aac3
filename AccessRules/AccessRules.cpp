/*
 * Decides permissions by finding the first membership that matches a scope, turning its role id
 * into a Role and testing that role's row of a constant table against the asked entity type.
 * Project questions try the organisation rule first, so a project membership cannot narrow what
 * the whole organisation's grants. A second group of functions uses the same first-match lookup to
 * judge changes to memberships themselves, answering with a refusal text or an empty string.
 * Because the first match decides, several memberships of one scope need to be put in the order of
 * rulesOrder beforehand.
 */
#include "AccessRules/AccessRules.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tavrine::access {

namespace {

using Kind = Coverage::Kind;

// These pass before any membership is looked at, for reading and writing alike, so adding a type
// here opens it to a caller with no membership.
constexpr std::array kAlwaysAllowed{entity::user, entity::invitation, entity::thread,
                                    entity::message, entity::exportOptions, entity::organization};
// What separates allButReferenceTypes from everything: an owner is refused a country (45), while a
// developer's project columns let it through.
constexpr std::array kReferenceTypes{entity::exportFileFormat, entity::role,     entity::country, entity::translationIssue,
                                     entity::dialingCode,      entity::language, entity::dueDate};

// A translator lists the keys of a project to work on the values of their
// languages, so reading keys is part of the role.
constexpr std::array kTranslatorReads{entity::translationKey, entity::translationStatus, entity::task,
                                      entity::exportTemplate, entity::tag};
constexpr std::array kTranslatorWrites{entity::tag, entity::exportTemplate};
constexpr std::array kViewerReads{entity::translationKey, entity::task};

constexpr Coverage nothing{};
constexpr Coverage everything{Kind::everything};
constexpr Coverage allButReferenceTypes{Kind::allButReferenceTypes};

template <std::size_t N>
bool contains(const std::array<int, N>& types, int type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool holdsLanguage(const Membership& membership, std::string_view languageId) {
  for (const auto& language : membership.languages) {
    if (language == languageId) return true;
    // Every language of the project, but no answer for a question about none.
    if (language == kAllLanguages && languageId != kUnknownLanguage) return true;
  }
  return false;
}

// Indexes by the enum's number, so the rows of kRoleRules must follow the order of Role; the role
// field in a row is not compared here.
const RoleRule& ruleOf(Role role) { return kRoleRules[static_cast<std::size_t>(role)]; }

bool covers(const Coverage& coverage, int type, const Membership& membership, std::string_view languageId) {
  switch (coverage.kind) {
    case Kind::nothing:
      break;
    case Kind::everything:
      return true;
    case Kind::allButReferenceTypes:
      return !isReferenceType(type);
    // A type off the list is not refused yet: it leaves the switch and may still pass as a
    // translation value in a held language.
    case Kind::listed:
      if (std::find(coverage.listed.begin(), coverage.listed.end(), type) != coverage.listed.end()) return true;
      break;
  }
  return coverage.valuesInOwnLanguages && type == entity::translationValue && holdsLanguage(membership, languageId);
}

}  // namespace

// The first column answers organisation questions, the next two project reads and writes. A
// developer, translator or viewer role gets nothing from the first column, even in a membership of
// the whole organisation.
const std::array<RoleRule, 5> kRoleRules{{
    {Role::owner, allButReferenceTypes, allButReferenceTypes, allButReferenceTypes},
    {Role::developer, nothing, everything, everything},
    {Role::translator, nothing, {Kind::listed, kTranslatorReads, true}, {Kind::listed, kTranslatorWrites, true}},
    {Role::superUser, everything, everything, everything},
    {Role::viewer, nothing, {Kind::listed, kViewerReads, true}, nothing},
}};

Role roleOf(const Membership& membership) { return roleFromId(membership.roleId).value_or(Role::viewer); }

// The position in kRoleIds becomes the enum value, so index 2 gives Role::translator and the ids
// must stay in enum order.
std::optional<Role> roleFromId(std::string_view id) {
  for (std::size_t i = 0; i < kRoleIds.size(); ++i) {
    if (kRoleIds[i] == id) return static_cast<Role>(i);
  }
  return std::nullopt;
}

bool isAlwaysAllowed(int entityType) { return contains(kAlwaysAllowed, entityType); }
bool isReferenceType(int entityType) { return contains(kReferenceTypes, entityType); }

namespace {
// How much a membership grants, to order those of one scope: by role, then
// by its languages (every language widest).
int breadth(const Membership& m) {
  // Ranks are spelled out because the enum's numbers do not follow width: viewer is 4 there and 0
  // here.
  int rank = 0;
  switch (roleOf(m)) {
    case Role::viewer: rank = 0; break;
    case Role::translator: rank = 1; break;
    case Role::developer: rank = 2; break;
    case Role::owner: rank = 3; break;
    case Role::superUser: rank = 4; break;
  }
  const bool every = std::find(m.languages.begin(), m.languages.end(), kAllLanguages) != m.languages.end();
  // The language part stays below 1000, so languages cannot lift a membership over a wider role. A
  // translator with two languages scores 1002, one with every language 1999, and a developer with
  // none 2000. The cap at 998 keeps a long list below the entry for every language.
  return rank * 1000 + (every ? 999 : static_cast<int>(std::min<std::size_t>(m.languages.size(), 998)));
}
}  // namespace

std::vector<std::size_t> rulesOrder(std::span<const Membership> memberships) {
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> scopeAt;
  auto scope = [&](std::size_t i) { return std::pair<std::string_view, std::string_view>{memberships[i].orgId, memberships[i].projectId}; };
  std::vector<std::size_t> order(memberships.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    // emplace leaves a scope already present alone, so each scope keeps the number of its first
    // appearance: scopes P, Q, P use 0, 1, 0.
    scopeAt.emplace(scope(i), scopeAt.size());
  }
  // Two memberships of equal breadth in one scope compare as equal, and the stable sort then keeps
  // the one that came first in front.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto x = scope(a), y = scope(b);
    if (x.second.empty() != y.second.empty()) return x.second.empty();
    if (x != y) return scopeAt.at(x) < scopeAt.at(y);
    return breadth(memberships[a]) > breadth(memberships[b]);
  });
  return order;
}

bool canInOrg(std::span<const Membership> memberships, int entityType, std::string_view orgId) {
  // Refused ahead of the table, since everything and allButReferenceTypes would otherwise cover
  // this code too.
  if (entityType == entity::notAnEntity) return false;
  if (isAlwaysAllowed(entityType)) return true;
  auto it = std::find_if(memberships.begin(), memberships.end(),
                         [&](const Membership& m) { return m.orgId == orgId && m.projectId.empty(); });
  if (it == memberships.end()) return false;
  // The empty language id has no effect: no organisation column in the table sets
  // valuesInOwnLanguages.
  return covers(ruleOf(roleOf(*it)).organisation, entityType, *it, {});
}

bool canInProject(std::span<const Membership> memberships, Verb verb, int entityType, std::string_view languageId,
                  std::string_view projectId, std::string_view projectOrgId) {
  if (entityType == entity::notAnEntity) return false;
  if (isAlwaysAllowed(entityType)) return true;
  if (canInOrg(memberships, entityType, projectOrgId)) return true;
  auto it = std::find_if(memberships.begin(), memberships.end(),
                         [&](const Membership& m) { return m.orgId == projectOrgId && m.projectId == projectId; });
  if (it == memberships.end()) return false;
  const RoleRule& rule = ruleOf(roleOf(*it));
  return covers(verb == Verb::read ? rule.projectRead : rule.projectWrite, entityType, *it, languageId);
}

bool mayChangeTextKeys(std::span<const Membership> held, std::string_view orgId, std::string_view projectId,
                       bool projectHoldsTextKeys) {
  return projectHoldsTextKeys && !orgId.empty() &&
         canInProject(held, Verb::write, entity::project, kUnknownLanguage, projectId, orgId);
}

bool reachesProject(const Membership& membership, std::string_view orgId, std::string_view projectId) {
  if (membership.orgId != orgId || orgId.empty()) return false;
  if (membership.projectId.empty()) return isOrganisationRole(roleOf(membership));
  return membership.projectId == projectId;
}

bool listedInEveryProject(const Membership& membership) { return roleOf(membership) == Role::owner; }

bool listedInProject(const Membership& membership, std::string_view projectId) {
  return listedInEveryProject(membership) || membership.projectId == projectId;
}

namespace {
// An empty projectId finds a membership of the whole organisation. The pointer leads into held, so
// it lasts no longer than the memberships do; null when nothing matches.
const Membership* firstOf(std::span<const Membership> held, std::string_view orgId, std::string_view projectId) {
  auto it = std::find_if(held.begin(), held.end(),
                         [&](const Membership& m) { return m.orgId == orgId && m.projectId == projectId; });
  return it == held.end() ? nullptr : &*it;
}
bool holdsOrganisation(std::span<const Membership> held, std::string_view orgId, Role role) {
  const Membership* m = orgId.empty() ? nullptr : firstOf(held, orgId, {});
  return m && roleOf(*m) == role;
}
}  // namespace

bool administers(std::span<const Membership> held, std::string_view orgId, std::string_view projectId) {
  if (orgId.empty()) return false;
  if (const Membership* m = firstOf(held, orgId, {}); m && isOrganisationRole(roleOf(*m))) return true;
  // Without this return an empty project id would look up the organisation's membership again and
  // let a developer role held there pass.
  if (projectId.empty()) return false;
  const Membership* m = firstOf(held, orgId, projectId);
  return m && roleOf(*m) == Role::developer;
}

std::vector<Role> rolesToGive(std::span<const Membership> held, std::string_view orgId, std::string_view projectId) {
  if (!administers(held, orgId, projectId)) return {};
  if (!projectId.empty()) return {Role::developer, Role::translator, Role::viewer};
  if (holdsOrganisation(held, orgId, Role::superUser)) return {Role::owner, Role::superUser};
  return {Role::owner};
}

bool mayChangeMembership(std::span<const Membership> held, const MembershipState& membership) {
  if (!administers(held, membership.orgId, membership.projectId)) return false;
  const Role role = roleFromId(membership.roleId).value_or(Role::viewer);
  if (role == Role::superUser) return holdsOrganisation(held, membership.orgId, Role::superUser);
  // One in an organisation role, wherever it was written, is the organisation's to change.
  return !isOrganisationRole(role) || administers(held, membership.orgId, {});
}

namespace {
// How far a role reaches, to tell a raise.
int reach(Role role) {
  switch (role) {
    case Role::viewer: return 0;
    case Role::translator: return 1;
    case Role::developer: return 2;
    case Role::owner: return 3;
    case Role::superUser: return 4;
  }
  return 0;
}
}  // namespace

std::string membershipWriteRefusal(std::span<const Membership> held, bool own,
                                   const std::optional<MembershipState>& before,
                                   const std::optional<MembershipState>& after) {
  if (!before && !after) return {};
  if (before && after && (before->orgId != after->orgId || before->projectId != after->projectId))
    return "a membership stays in its organisation and project";
  const MembershipState& now = after ? *after : *before;
  if (now.orgId.empty()) return "a membership belongs to an organisation";
  if (!administers(held, now.orgId, now.projectId))
    return now.projectId.empty() ? "only the owners of the organisation set its members"
                                 : "only the owners of the organisation and the project's developers set its members";
  // Judges the role as it stood, so a developer cannot lower an owner role written in its project,
  // even to a role it may give.
  if (before && !mayChangeMembership(held, *before))
    return "the member's role may not change a membership of this role";
  // The role the write gives, unless it leaves the membership's live role as it was.
  const bool gives = after && !after->removed && (!before || before->removed || before->roleId != after->roleId);
  // A removal or an unchanged role ends here, before the id is looked up, so a membership with an
  // unknown role id can still be saved or removed.
  if (!gives) return {};
  const auto role = roleFromId(after->roleId);
  if (!role) return "a membership's role is one of the roles";
  const auto givable = rolesToGive(held, now.orgId, now.projectId);
  // The comparison of kinds picks the text: owner for a project is true against false and gives
  // the first; super user offered by an owner for the organisation is true against true and gives
  // the second.
  if (std::find(givable.begin(), givable.end(), *role) == givable.end())
    return isOrganisationRole(*role) != now.projectId.empty()
               ? "an owner or super user is a member of the whole organisation, the other roles of one project"
               : "the member's role may not give this role";
  // Needed beside the givable roles: a super user may give superUser (4), but not to its own owner
  // membership (3).
  if (own && before && !before->removed && reach(*role) > reach(roleFromId(before->roleId).value_or(Role::viewer)))
    return "a member never raises their own role";
  return {};
}

bool runsOrganisation(const MembershipState& membership) {
  if (membership.removed || !membership.accepted || !membership.projectId.empty()) return false;
  const auto role = roleFromId(membership.roleId);
  return role && isOrganisationRole(*role);
}

std::string lastOwnerRefusal(bool othersRun, const std::optional<MembershipState>& before,
                             const std::optional<MembershipState>& after) {
  // othersRun comes from the caller and must leave this membership out of the count, or the last
  // one would pass as having another beside it.
  if (othersRun || !before || !runsOrganisation(*before)) return {};
  if (after && runsOrganisation(*after)) return {};
  return "the last owner of an organisation can neither leave it nor take a lesser role";
}

}  // namespace tavrine::access
