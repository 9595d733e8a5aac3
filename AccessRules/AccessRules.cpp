#include "AccessRules/AccessRules.h"

#include <algorithm>

namespace tavrine::access {

namespace {

using Kind = Coverage::Kind;

constexpr std::array kAlwaysAllowed{entity::user, entity::invitation, entity::thread,
                                    entity::message, entity::exportOptions, entity::organization};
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

Role roleOf(const Membership& membership) { return roleFromId(membership.roleId).value_or(Role::viewer); }

const RoleRule& ruleOf(Role role) { return kRoleRules[static_cast<std::size_t>(role)]; }

bool covers(const Coverage& coverage, int type, const Membership& membership, std::string_view languageId) {
  switch (coverage.kind) {
    case Kind::nothing:
      break;
    case Kind::everything:
      return true;
    case Kind::allButReferenceTypes:
      return !isReferenceType(type);
    case Kind::listed:
      if (std::find(coverage.listed.begin(), coverage.listed.end(), type) != coverage.listed.end()) return true;
      break;
  }
  return coverage.valuesInOwnLanguages && type == entity::translationValue && holdsLanguage(membership, languageId);
}

}  // namespace

const std::array<RoleRule, 5> kRoleRules{{
    {Role::owner, allButReferenceTypes, allButReferenceTypes, allButReferenceTypes},
    {Role::developer, nothing, everything, everything},
    {Role::translator, nothing, {Kind::listed, kTranslatorReads, true}, {Kind::listed, kTranslatorWrites, true}},
    {Role::superUser, everything, everything, everything},
    {Role::viewer, nothing, {Kind::listed, kViewerReads, true}, nothing},
}};

std::optional<Role> roleFromId(std::string_view id) {
  for (std::size_t i = 0; i < kRoleIds.size(); ++i) {
    if (kRoleIds[i] == id) return static_cast<Role>(i);
  }
  return std::nullopt;
}

bool isAlwaysAllowed(int entityType) { return contains(kAlwaysAllowed, entityType); }
bool isReferenceType(int entityType) { return contains(kReferenceTypes, entityType); }

bool canInOrg(std::span<const Membership> memberships, int entityType, std::string_view orgId) {
  if (entityType == entity::notAnEntity) return false;
  if (isAlwaysAllowed(entityType)) return true;
  auto it = std::find_if(memberships.begin(), memberships.end(),
                         [&](const Membership& m) { return m.orgId == orgId; });
  if (it == memberships.end()) return false;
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

}  // namespace tavrine::access
