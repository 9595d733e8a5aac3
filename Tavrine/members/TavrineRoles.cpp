/*
 * Builds one permission table for each role and translates between full permission lists and short
 * text entries: a type number, a bar, then verb letters. The TavrineRoles constructor fills the
 * tables, and PermissionDecoderImpl picks one by role. Encoding keeps only the types whose verbs
 * depart from that table, and expanding lays the decoded entries back over it. Both directions
 * need the same role, or the types left out come back with another role's defaults.
 */
#include "Tavrine/members/TavrineRoles.h"

#include <algorithm>
#include <charconv>

#include "AccessRules/AccessRules.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// The rules name roles by the same stored ids.
static_assert(toRaw(TavrineRole::owner) == access::roleId(access::Role::owner));
static_assert(toRaw(TavrineRole::developer) == access::roleId(access::Role::developer));
static_assert(toRaw(TavrineRole::translator) == access::roleId(access::Role::translator));
static_assert(toRaw(TavrineRole::superUser) == access::roleId(access::Role::superUser));
static_assert(toRaw(TavrineRole::viewer) == access::roleId(access::Role::viewer));

namespace {

const std::vector<Permission> kAll{Permission::read, Permission::write, Permission::delete_};
const std::vector<Permission> kReadOnly{Permission::read};

// Every entity type in declaration order, with the verbs `verbsOf` gives it.
template <class VerbsOf>
PermissionTable tableOf(VerbsOf verbsOf) {
  PermissionTable table;
  for (EntityType type : allCases<EntityType>()) table.emplace(type, verbsOf(type));
  return table;
}

bool among(EntityType type, std::initializer_list<EntityType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Takes a copy, so the caller's list keeps its order; encode compares such copies to treat "w,r"
// and "r,w" as the same rights.
std::vector<Permission> sorted(std::vector<Permission> verbs) {
  std::sort(verbs.begin(), verbs.end());
  return verbs;
}

// decodeEntry reads these same letters, so a new verb has to be added in both places; it skips the
// '?' given for an unlisted value.
char letterOf(Permission verb) {
  switch (verb) {
    case Permission::read:
      return 'r';
    case Permission::write:
      return 'w';
    case Permission::delete_:
      return 'd';
  }
  return '?';
}

}  // namespace

std::string localizedTitle(TavrineRole role) {
  switch (role) {
    case TavrineRole::owner:
      return platform::strings::localized("common_owner");
    case TavrineRole::developer:
      return platform::strings::localized("common_developer");
    case TavrineRole::translator:
      return platform::strings::localized("common_translator");
    case TavrineRole::superUser:
      return platform::strings::localized("common_super_user");
    case TavrineRole::viewer:
      return platform::strings::localized("common_viewer");
  }
  return {};
}

std::string localizedDescription(TavrineRole role) {
  switch (role) {
    case TavrineRole::owner:
      return platform::strings::localized("role_owner_description");
    case TavrineRole::developer:
      return platform::strings::localized("role_developer_description");
    case TavrineRole::translator:
      return platform::strings::localized("role_translator_description");
    case TavrineRole::superUser:
      return platform::strings::localized("role_super_user_description");
    case TavrineRole::viewer:
      return platform::strings::localized("role_viewer_description");
  }
  return {};
}

// Each lambda is asked about each entity type, so a type added to the enum gets a row in all five
// tables. Unless it is listed here, it gets every verb for owner, superuser and admin, and read
// alone for translator and viewer.
TavrineRoles::TavrineRoles()
    : owner(tableOf([](EntityType) { return kAll; })),
      superuser(tableOf([](EntityType) { return kAll; })),
      admin(tableOf([](EntityType type) {
        if (type == EntityType::paymentArrangement) return std::vector<Permission>{};
        if (type == EntityType::billing) return kReadOnly;
        return kAll;
      })),
      translator(tableOf([](EntityType type) {
        using E = EntityType;
        if (among(type, {E::filter, E::translationOrder, E::translationStatus, E::task, E::translationValue, E::tag}))
          return kAll;
        if (among(type, {E::paymentArrangement, E::billing, E::billingAddress})) return std::vector<Permission>{};
        return kReadOnly;
      })),
      viewer(tableOf([](EntityType type) {
        using E = EntityType;
        if (among(type, {E::paymentArrangement, E::billing, E::billingAddress})) return std::vector<Permission>{};
        return kReadOnly;
      })) {}

std::vector<PermissionAwareEntity> PermissionDecoder::expand(const std::vector<std::string>& entries,
                                                             TavrineRole role) const {
  std::map<EntityType, std::vector<Permission>> stored;
  for (const auto& entry : entries) {
    // Unreadable entries are dropped, and emplace keeps the first of two for one type: "14|r"
    // followed by "14|r,w" leaves read alone.
    if (auto decoded = decodeEntry(entry)) stored.emplace(decoded->first, std::move(decoded->second));
  }
  std::vector<PermissionAwareEntity> out;
  // Walking the table, not the stored entries, gives a full list in key order. An empty stored
  // list counts as present, so "61|" takes the defaults away instead of falling back to them.
  for (const auto& [type, verbs] : defaultPermissions(role)) {
    auto it = stored.find(type);
    out.push_back({type, it != stored.end() ? it->second : verbs, PermissionAwareEntity::DisplayPurpose::inspect});
  }
  return out;
}

PermissionDecoderImpl::PermissionDecoderImpl(std::shared_ptr<const TavrineRoles> roles) : roles(std::move(roles)) {}

// The reference points into the shared tables and is valid while the TavrineRoles object lives.
// Developers get the table named admin; a value outside the enum gets the viewer's.
const PermissionTable& PermissionDecoderImpl::defaultPermissions(TavrineRole role) const {
  switch (role) {
    case TavrineRole::owner:
      return roles->owner;
    case TavrineRole::developer:
      return roles->admin;
    case TavrineRole::translator:
      return roles->translator;
    case TavrineRole::superUser:
      return roles->superuser;
    case TavrineRole::viewer:
      break;
  }
  return roles->viewer;
}

std::vector<std::string> PermissionDecoderImpl::encode(const std::vector<PermissionAwareEntity>& permissions,
                                                       TavrineRole role) const {
  // Holds pointers into the caller's list, which outlives this call. For a repeated type the first
  // element wins, as in expand.
  std::map<EntityType, const std::vector<Permission>*> given;
  for (const auto& element : permissions) given.emplace(element.entityType, &element.permissions);
  std::vector<std::string> out;
  for (const auto& [type, defaults] : defaultPermissions(role)) {
    auto it = given.find(type);
    if (it == given.end() || sorted(*it->second) == sorted(defaults)) continue;
    // Verbs are written in the caller's order. With none, the entry ends at the bar, which records
    // that the defaults are withdrawn.
    std::string entry = std::to_string(toRaw(type)) + "|";
    for (std::size_t i = 0; i < it->second->size(); ++i) {
      if (i) entry += ',';
      entry += letterOf((*it->second)[i]);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<std::pair<EntityType, std::vector<Permission>>> PermissionDecoderImpl::decodeEntry(
    const std::string& entry) const {
  const auto bar = entry.find('|');
  // A bar at position 0 leaves no number, and digits.front() below needs at least one character.
  if (bar == std::string::npos || bar == 0) return std::nullopt;
  const std::string_view number(entry.data(), bar);
  // An optional sign, then decimal digits only.
  std::string_view digits = number;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars accepts a minus sign itself, so without the digit check "--5|r" would pass as a
  // number.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for long long end here with a range error; values beyond 32 bits are refused
  // below, before the cast to int could change them.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  auto type = fromRaw<EntityType>(static_cast<int>(value));
  if (!type) return std::nullopt;

  // The second part ends at the next "|"; later parts are ignored.
  std::string_view verbs(entry);
  verbs.remove_prefix(bar + 1);
  verbs = verbs.substr(0, verbs.find('|'));
  std::vector<Permission> out;
  // For "90|r,w,d" the pieces are r, w and d, and the missing comma after d ends the loop. For
  // "61|" the single piece is empty, which gives a valid entry without verbs. Unknown letters are
  // skipped and do not reject the entry.
  while (true) {
    const auto comma = verbs.find(',');
    const std::string_view piece = verbs.substr(0, comma);
    if (piece == "r") out.push_back(Permission::read);
    if (piece == "w") out.push_back(Permission::write);
    if (piece == "d") out.push_back(Permission::delete_);
    if (comma == std::string_view::npos) break;
    verbs.remove_prefix(comma + 1);
  }
  return std::make_pair(*type, std::move(out));
}

}  // namespace tavrine
