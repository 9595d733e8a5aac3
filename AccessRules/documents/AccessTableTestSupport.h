#pragma once
// One team and the writes an import and a new project make, with what each
// role may store: the same table for every backend that applies the rules
// (the team server, the embedded one), so that both refuse the same writes.

#include <cstdint>
#include <string>
#include <vector>

#include "AccessRules/AccessRules.h"
#include "platform/docdb/Value.h"

namespace tavrine::access::test {

using platform::docdb::Array;
using platform::docdb::Map;

// The four members, each an account of its own.
inline const std::vector<std::string> kMembers{"owner", "developer", "translator", "viewer"};

struct SeedWrite {
  std::string path;
  Map fields;
};

// The team as its owner and the server's flows left it: organisation "o1"
// with a project of texts ("text") and one of documents ("docs"); the owner
// owns the organisation, the others are members of both projects, the
// translator for German only. `uidOf` names each member's account.
template <class UidOf>
std::vector<SeedWrite> teamSeed(const UidOf& uidOf) {
  std::vector<SeedWrite> out;
  for (const auto& who : kMembers)
    out.push_back({"users/u-" + who, {{"id", "u-" + who}, {"firebaseUserId", uidOf(who)}}});
  out.push_back({"organizations/o1", {{"id", "o1"}, {"createdBy", "u-owner"}}});
  out.push_back({"projects/text", {{"id", "text"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}}});
  out.push_back({"projects/docs", {{"id", "docs"}, {"organizationId", "o1"}, {"keyType", std::int64_t{20}}}});
  auto membership = [&](const std::string& who, const std::string& project, Role role, Array languages) {
    const std::string id = "m-" + who + (project.empty() ? "" : "-" + project);
    out.push_back({"membership/" + id,
                   {{"id", id}, {"userId", "u-" + who}, {"orgId", "o1"}, {"projectId", project},
                    {"role", std::string(roleId(role))}, {"invitationStatus", std::int64_t{76}}, {"isDeleted", false},
                    {"languages", std::move(languages)}}});
  };
  membership("owner", "", Role::owner, {});
  for (const char* project : {"text", "docs"}) {
    membership("developer", project, Role::developer, {});
    membership("translator", project, Role::translator, Array{"de"});
    membership("viewer", project, Role::viewer, {});
  }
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
};

inline std::vector<TableWrite> importTable() {
  const Map newKey{{"projectId", "text"}, {"basePhrase", "Welcome"}, {"translations", Map{{"en", Map{{"text", "Welcome"}}}}}};
  return {
      {"an imported new key", "projects/text/translationKeys/new-<who>", newKey, false, {"owner", "developer"}},
      {"an imported English text", "projects/text/translationKeys/k1",
       {{"translations", Map{{"en", Map{{"text", "Hi from <who>"}}}}}}, true, {"owner", "developer"}},
      {"an imported German text", "projects/text/translationKeys/k1",
       {{"translations", Map{{"de", Map{{"text", "Servus von <who>"}}}}}}, true, {"owner", "developer", "translator"}},
      {"a new project of the organisation", "projects/new-<who>",
       {{"organizationId", "o1"}, {"keyType", std::int64_t{37}}}, false, {"owner"}},
  };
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
