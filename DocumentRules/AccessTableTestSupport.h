#pragma once
// One team and the writes an import and a new project make, with what each
// role may store: the same table for every backend that applies the rules
// (the team server, the embedded one), so that both refuse the same writes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AccessRules/AccessRules.h"
#include "platform/docdb/Value.h"

namespace tavrine::access::test {

using platform::docdb::Array;
using platform::docdb::Map;

// The four members, each an account of its own.
inline const std::vector<std::string> kMembers{"owner", "developer", "translator", "viewer"};
// Everyone of the team who signs in: the four, a super user of the
// organisation and a developer of its third project only.
inline const std::vector<std::string> kWriters{"owner", "superuser", "developer", "otherdev", "translator", "viewer"};

struct SeedWrite {
  std::string path;
  Map fields;
};

// The team as its owner and the server's flows left it: organisation "o1"
// with a project of texts ("text"), one of documents ("docs") and a third
// one of texts; the owner owns the organisation, the others are members of
// the first two, the translator for German only; the super user and a
// second owner ("boss") hold the whole organisation, "otherdev" develops the
// third project, "peer" views the first and the third. `uidOf` names the
// account of each of kWriters; boss and peer never sign in.
template <class UidOf>
std::vector<SeedWrite> teamSeed(const UidOf& uidOf) {
  std::vector<SeedWrite> out;
  for (const auto& who : kWriters)
    out.push_back({"users/u-" + who, {{"id", "u-" + who}, {"firebaseUserId", uidOf(who)}}});
  for (const char* who : {"boss", "peer"})
    out.push_back({std::string("users/u-") + who,
                   {{"id", std::string("u-") + who}, {"firebaseUserId", std::string("uid-nobody-") + who}}});
  out.push_back({"organizations/o1", {{"id", "o1"}, {"createdBy", "u-owner"}}});
  out.push_back({"projects/text", {{"id", "text"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}}});
  out.push_back({"projects/docs", {{"id", "docs"}, {"organizationId", "o1"}, {"keyType", std::int64_t{20}}}});
  out.push_back({"projects/third", {{"id", "third"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}}});
  auto membership = [&](const std::string& who, const std::string& project, Role role, Array languages) {
    const std::string id = "m-" + who + (project.empty() ? "" : "-" + project);
    out.push_back({"membership/" + id,
                   {{"id", id}, {"userId", "u-" + who}, {"orgId", "o1"}, {"projectId", project},
                    {"role", std::string(roleId(role))}, {"invitationStatus", std::int64_t{76}}, {"isDeleted", false},
                    {"languages", std::move(languages)}}});
  };
  membership("owner", "", Role::owner, {});
  membership("superuser", "", Role::superUser, {});
  membership("boss", "", Role::owner, {});
  for (const char* project : {"text", "docs"}) {
    membership("developer", project, Role::developer, {});
    membership("translator", project, Role::translator, Array{"de"});
    membership("viewer", project, Role::viewer, {});
  }
  membership("otherdev", "third", Role::developer, {});
  membership("peer", "text", Role::viewer, {});
  membership("peer", "third", Role::viewer, {});
  out.push_back({"projects/text/translationKeys/k1",
                 {{"id", "k1"}, {"projectId", "text"}, {"basePhrase", "Hello"},
                  {"translations", Map{{"en", Map{{"text", "Hello"}}}, {"de", Map{{"text", "Hallo"}}}}}}});
  return out;
}

// A write a member's program makes, and whether each role may store it.
struct TableWrite {
  std::string name;
  std::string path;  // "<who>" stands for the member's name
  Map fields;
  bool merge = false;
  std::vector<std::string> storedFor;  // the roles whose write is stored
  bool remove = false;                 // the document deleted, not written
};

inline std::vector<TableWrite> importTable() {
  const Map newKey{{"projectId", "text"}, {"basePhrase", "Welcome"}, {"translations", Map{{"en", Map{{"text", "Welcome"}}}}}};
  const Map file{{"localizableContent", Map{{"fileName", "logo.png"}}}};
  const Map fileKey{{"projectId", "docs"}, {"translations", Map{{"en", file}}}};
  return {
      {"an imported new key", "projects/text/translationKeys/new-<who>", newKey, false, {"owner", "developer"}},
      {"an imported English text", "projects/text/translationKeys/k1",
       {{"translations", Map{{"en", Map{{"text", "Hi from <who>"}}}}}}, true, {"owner", "developer"}},
      {"an imported German text", "projects/text/translationKeys/k1",
       {{"translations", Map{{"de", Map{{"text", "Servus von <who>"}}}}}}, true, {"owner", "developer", "translator"}},
      {"a new project of the organisation", "projects/new-<who>",
       {{"organizationId", "o1"}, {"keyType", std::int64_t{37}}}, false, {"owner"}},
      {"a text key into the project of documents", "projects/docs/translationKeys/text-<who>",
       {{"projectId", "docs"}, {"translations", Map{{"en", Map{{"phrase", "Welcome"}}}}}}, false, {}},
      {"a file key into the project of documents", "projects/docs/translationKeys/file-<who>", fileKey, false,
       {"owner", "developer"}},
      // Last, as the deletion marked sticks.
      {"the project's own document removed", "projects/text", {}, false, {}, true},
      {"the project marked deleted", "projects/text", {{"isDeleted", true}}, true, {"owner", "developer"}},
  };
}

// A change of one membership written by one member (merged into it), and
// whether it is stored. A stored change is undone before the next.
struct MembershipWrite {
  std::string name;
  std::string writer;
  std::string path;
  Map fields;
  bool stored = false;
};

// The seed's version of a document, to put a stored change back.
template <class UidOf>
Map seededAt(const UidOf& uidOf, const std::string& path) {
  for (auto& seed : teamSeed(uidOf))
    if (seed.path == path) return std::move(seed.fields);
  return {};
}

// Who may give which role on whose membership: each writer changes its own
// membership, a viewer's of the first project ("peer"), that viewer's of
// the third project, and the second owner's of the whole organisation, by
// each role, a move to another project and to another organisation, and a
// removal ("+" stored, "." refused, in the order of `changes` below).
inline std::vector<MembershipWrite> membershipTable() {
  struct Change {
    const char* name;
    Map fields;
  };
  const std::vector<Change> changes{
      {"made owner", {{"role", std::string(roleId(Role::owner))}}},
      {"made super user", {{"role", std::string(roleId(Role::superUser))}}},
      {"made developer", {{"role", std::string(roleId(Role::developer))}}},
      {"made translator", {{"role", std::string(roleId(Role::translator))}}},
      {"made viewer", {{"role", std::string(roleId(Role::viewer))}}},
      {"moved to another project", {{"projectId", "docs"}}},
      {"moved to another organisation", {{"orgId", "o2"}}},
      {"removed", {{"isDeleted", true}}},
  };
  struct Row {
    const char* writer;
    const char* own;
    const char* ownMembership;
    const char* peerOfText;
    const char* peerOfThird;
    const char* boss;
  };
  // Each writer's own membership, then what it may do to each of the four.
  const Row rows[] = {
      {"owner", "m-owner", "+......+", "..+++..+", "..+++..+", "+......+"},
      {"superuser", "m-superuser", "++.....+", "..+++..+", "..+++..+", "++.....+"},
      {"developer", "m-developer-text", "..+++..+", "..+++..+", "........", "........"},
      {"otherdev", "m-otherdev-third", "..+++..+", "........", "..+++..+", "........"},
      // Their own role written again changes nothing.
      {"translator", "m-translator-text", "...+....", "........", "........", "........"},
      {"viewer", "m-viewer-text", "....+...", "........", "........", "........"},
  };
  std::vector<MembershipWrite> out;
  for (const Row& row : rows) {
    const std::pair<std::string, const char*> targets[] = {{row.own, row.ownMembership},
                                                           {"m-peer-text", row.peerOfText},
                                                           {"m-peer-third", row.peerOfThird},
                                                           {"m-boss", row.boss}};
    for (const auto& [id, outcomes] : targets)
      for (std::size_t i = 0; i < changes.size(); ++i) {
        Map fields = changes[i].fields;
        // An organisation's membership moves into a project, a project's into another one.
        if (fields.count("projectId") && (id == "m-owner" || id == "m-superuser" || id == "m-boss"))
          fields["projectId"] = "text";
        out.push_back({std::string(row.writer) + ": " + id + " " + changes[i].name, row.writer, "membership/" + id,
                       std::move(fields), outcomes[i] == '+'});
      }
  }
  return out;
}

// "<who>" in a text replaced by the member's name: each member writes a text of their own.
inline std::string named(std::string text, const std::string& who) {
  if (auto at = text.find("<who>"); at != std::string::npos) text.replace(at, 5, who);
  return text;
}
inline std::string pathFor(const TableWrite& write, const std::string& who) { return named(write.path, who); }
inline Map fieldsFor(const Map& fields, const std::string& who) {
  Map out;
  for (const auto& [name, value] : fields) {
    if (value.type() == platform::docdb::Value::Type::String)
      out.emplace(name, named(value.stringValue(), who));
    else if (value.type() == platform::docdb::Value::Type::Map)
      out.emplace(name, fieldsFor(value.mapValue(), who));
    else
      out.emplace(name, value);
  }
  return out;
}

}  // namespace tavrine::access::test
