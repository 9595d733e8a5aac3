#pragma once
// One team and the writes an import and a new project make, with what each
// role may store: the same table for every backend that applies the rules
// (the team server, the embedded one), so that both refuse the same writes.

#include <cstdint>
#include <optional>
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
// with a project of texts ("text", in English and German), one of documents
// ("docs", the same) and a third one of texts; the owner owns the
// organisation, the others are members of the first two, the translator for
// German only; the super user and a second owner ("boss") hold the whole
// organisation, "otherdev" develops the third project, "peer" views the
// first and the third. A fourth project ("gone") is marked deleted, its
// members those of the first. Beside it: organisation "o2", whose project
// "p2" each writer is invited to develop and has not answered yet; an
// organisation "solo-<writer>" that each writer runs alone; organisation
// "lost", whose record is gone, which the owner owns. "outsider" belongs to
// none of them. `uidOf` names the account of each of kWriters; boss, peer
// and outsider never sign in.
template <class UidOf>
std::vector<SeedWrite> teamSeed(const UidOf& uidOf) {
  std::vector<SeedWrite> out;
  for (const auto& who : kWriters)
    out.push_back({"users/u-" + who, {{"id", "u-" + who}, {"firebaseUserId", uidOf(who)}}});
  for (const char* who : {"boss", "peer", "outsider"})
    out.push_back({std::string("users/u-") + who,
                   {{"id", std::string("u-") + who}, {"firebaseUserId", std::string("uid-nobody-") + who}}});
  out.push_back({"organizations/o1", {{"id", "o1"}, {"createdBy", "u-owner"}}});
  auto project = [&](const std::string& id, const std::string& org, std::int64_t keyType, bool deleted) {
    out.push_back({"projects/" + id,
                   {{"id", id}, {"organizationId", org}, {"keyType", keyType}, {"baseLanguage", "en"},
                    {"additionalLanguages", Array{"de"}}, {"isDeleted", deleted}}});
  };
  project("text", "o1", 37, false);
  project("docs", "o1", 20, false);
  project("third", "o1", 37, false);
  project("gone", "o1", 37, true);
  auto membership = [&](const std::string& who, const std::string& project, Role role, Array languages,
                        const std::string& org = "o1", std::int64_t status = 76) {
    const std::string id = "m-" + who + (project.empty() ? "" : "-" + project);
    out.push_back({"membership/" + id,
                   {{"id", id}, {"userId", "u-" + who}, {"orgId", org}, {"projectId", project},
                    {"role", std::string(roleId(role))}, {"invitationStatus", status}, {"isDeleted", false},
                    {"languages", std::move(languages)}}});
  };
  membership("owner", "", Role::owner, {});
  membership("superuser", "", Role::superUser, {});
  membership("boss", "", Role::owner, {});
  for (const char* project : {"text", "docs", "gone"}) {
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
  out.push_back({"organizations/o2", {{"id", "o2"}, {"createdBy", "u-boss"}}});
  project("p2", "o2", 37, false);
  membership("boss", "", Role::owner, {}, "o2");
  out.back().path = "membership/m-boss-o2";
  out.back().fields["id"] = "m-boss-o2";
  for (const auto& who : kWriters) {
    membership(who, "p2", Role::developer, {}, "o2", 42);
    const std::string solo = "solo-" + who;
    out.push_back({"organizations/" + solo, {{"id", solo}, {"createdBy", "u-" + who}}});
    membership(who, "", who == "superuser" ? Role::superUser : Role::owner, {}, solo);
    out.back().path = "membership/m-" + solo;
    out.back().fields["id"] = "m-" + solo;
  }
  out.push_back({"projects/p2/translationKeys/k1",
                 {{"id", "k1"}, {"projectId", "p2"}, {"basePhrase", "Hello"},
                  {"translations", Map{{"en", Map{{"text", "Hello"}}}}}}});
  membership("owner", "", Role::owner, {}, "lost");
  out.back().path = "membership/m-owner-lost";
  out.back().fields["id"] = "m-owner-lost";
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

// What the team keeps whoever writes, by each of kWriters (a stored write
// undone before the next): the
// organisation's record, what an invitation not yet answered reaches, the
// account and kind of a membership, the last one who runs an organisation,
// a project's kind and the texts a project of documents never takes, a
// deleted project's keys and records, a translator's languages.
inline std::vector<TableWrite> keptTable() {
  const std::vector<std::string> runners{"owner", "superuser"};
  const std::vector<std::string> docsAdmins{"owner", "superuser", "developer"};
  auto membership = [](const char* user, const char* project, Role role, std::int64_t status) {
    return Map{{"userId", user},       {"orgId", "o1"},     {"projectId", project}, {"role", std::string(roleId(role))},
               {"invitationStatus", status}, {"isDeleted", false}};
  };
  Map double_ = membership("u-superuser", "", Role::owner, 76);
  Map onInvitation = membership("u-peer", "p2", Role::viewer, 42);
  onInvitation["orgId"] = "o2";
  return {
      // The organisation's record.
      {"the organisation renamed", "organizations/o1", {{"name", "Renamed by <who>"}}, true, runners},
      {"the organisation's maker rewritten", "organizations/o1", {{"createdBy", "u-boss"}}, true, {}},
      {"the organisation's record removed", "organizations/o1", {}, false, {}, true},
      {"the record of an organisation whose record is gone made anew", "organizations/lost",
       {{"id", "lost"}, {"name", "Taken by <who>"}, {"createdBy", "u-<who>"}}, false, {}},
      {"a new organisation named as another's", "organizations/new-<who>", {{"id", "new-<who>"}, {"createdBy", "u-boss"}},
       false, {}},
      // An invitation not yet answered reaches nothing.
      {"a key written on an invitation not yet answered", "projects/p2/translationKeys/k-<who>",
       {{"projectId", "p2"}, {"basePhrase", "Welcome"}, {"translations", Map{{"en", Map{{"phrase", "Welcome"}}}}}}, false,
       {}},
      {"a member invited on an invitation not yet answered", "membership/invited-<who>", onInvitation, false, {}},
      // Memberships made for others, handed over and doubled.
      {"an accepted membership made for an account new to the organisation", "membership/new-<who>",
       membership("u-outsider", "text", Role::viewer, 76), false, {}},
      {"an accepted membership made for a member of the organisation", "membership/member-<who>",
       membership("u-peer", "docs", Role::viewer, 76), false, docsAdmins},
      {"an invitation made for an account new to the organisation", "membership/asked-<who>",
       membership("u-outsider", "docs", Role::viewer, 42), false, docsAdmins},
      {"a second membership of the whole organisation for the super user", "membership/double-<who>", double_, false, {}},
      {"the translator's membership handed to the outsider", "membership/m-translator-text", {{"userId", "u-outsider"}},
       true, {}},
      {"the translator's membership taken by the writer", "membership/m-translator-text", {{"userId", "u-<who>"}}, true,
       {"translator"}},
      // The last one who runs an organisation.
      {"the last owner leaves", "membership/m-solo-<who>", {{"isDeleted", true}}, true, {}},
      {"the last owner declines its own membership", "membership/m-solo-<who>", {{"invitationStatus", std::int64_t{80}}},
       true, {}},
      {"the last owner's membership removed", "membership/m-solo-<who>", {}, false, {}, true},
      // A project's kind, and the texts a project of documents never takes.
      {"the project of documents made one of texts", "projects/docs", {{"keyType", std::int64_t{37}}}, true, {}},
      {"a text beside an empty file into the project of documents", "projects/docs/translationKeys/empty-<who>",
       {{"projectId", "docs"}, {"translations", Map{{"en", Map{{"phrase", "Welcome"}, {"localizableContent", Map{}}}}}}},
       false, {}},
      {"a text beside no file into the project of documents", "projects/docs/translationKeys/null-<who>",
       {{"projectId", "docs"},
        {"translations", Map{{"en", Map{{"phrase", "Welcome"}, {"localizableContent", platform::docdb::Value()}}}}}},
       false, {}},
      {"a base phrase alone into the project of documents", "projects/docs/translationKeys/base-<who>",
       {{"projectId", "docs"}, {"basePhrase", "Welcome"}}, false, {}},
      // A deleted project's keys and records.
      {"a key written into the deleted project", "projects/gone/translationKeys/k-<who>",
       {{"projectId", "gone"}, {"basePhrase", "Welcome"}, {"translations", Map{{"en", Map{{"phrase", "Welcome"}}}}}}, false,
       {}},
      {"a tag of the deleted project", "projects/gone/tags/t-<who>", {{"name", "<who>"}}, false, {}},
      {"the deleted project renamed", "projects/gone", {{"name", "Renamed by <who>"}}, true, {}},
      {"the deleted project's mark undone", "projects/gone", {{"isDeleted", false}}, true, docsAdmins},
      // A translator's languages.
      {"a translator given a language the project lacks", "membership/m-translator-text", {{"languages", Array{"de", "ja"}}},
       true, {}},
      {"a translator given the project's languages", "membership/m-translator-text", {{"languages", Array{"en", "de"}}},
       true, {"owner", "superuser", "developer"}},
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

// The seed's version of a document, to put a stored change back; none for
// one the seed has not.
template <class UidOf>
std::optional<Map> seededAt(const UidOf& uidOf, const std::string& path) {
  for (auto& seed : teamSeed(uidOf))
    if (seed.path == path) return std::move(seed.fields);
  return std::nullopt;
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
