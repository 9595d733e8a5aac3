// Each endpoint a member calls asks what the program's cards ask: the role,
// and for the work on text keys, the project's kind. The backend has no
// providers set up here, so a call let in ends at the provider (503) or a
// later check, and a refused one at 403.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/ApiKeys.h"
#include "platform/backend/tests/BackendTestSupport.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;

std::string jobs(const std::string& project) {
  return json{{"jobs", {{"job_1", {{"body_src", "Hello"}, {"lc_src", "en"}, {"lc_tgt", "fr"}, {"tier", "standard"},
                                   {"custom_data", "o1|~|" + project + "|~|ord1|~|k1|~|j1|~|fr|~|other"}}}}}}
      .dump();
}

json entry(const std::string& label) {
  return {{"key", "k1"}, {"projectId", label}, {"sourceText", "Hello"}, {"mimeType", "text/plain"},
          {"sourceLanguageCode", "EN"}, {"translationTargets", json::array({{{"id", "k1-fr"}, {"languageCode", "FR"}}})}};
}

TEST(EndpointAccess, EveryEndpointAsksTheRoleAndTheProjectsKindAsTheCardsDo) {
  test::TestBackend env;
  env.store->put("projects/text", {{"organizationId", "o1"}, {"keyType", std::int64_t{37}}, {"googleCloudLabel", "label-text"}});
  env.store->put("projects/docs", {{"organizationId", "o1"}, {"keyType", std::int64_t{20}}, {"googleCloudLabel", "label-docs"}});
  test::addMember(*env.store, "owner", "o1", "", Role::owner);
  test::addMember(*env.store, "superuser", "o1", "", Role::superUser);
  for (const char* project : {"text", "docs"}) {
    test::addMember(*env.store, "developer", "o1", project, Role::developer);
    test::addMember(*env.store, "translator", "o1", project, Role::translator, {"fr"});
    test::addMember(*env.store, "viewer", "o1", project, Role::viewer);
  }
  // An owner's role written into one project's membership.
  test::addMember(*env.store, "projectowner", "o1", "text", Role::owner);
  // Invitations not yet answered reach nothing: an owner's, and a developer's of both projects.
  test::addMember(*env.store, "invitedowner", "o1", "", Role::owner, {}, 42);
  for (const char* project : {"text", "docs"})
    test::addMember(*env.store, "inviteddev", "o1", project, Role::developer, {}, 42);
  auto backend = env.make();

  struct Endpoint {
    const char* path;
    std::function<std::string(const std::string& project)> body;
    bool textsOnly;  // work on text keys, which a project of documents takes none of
  };
  const std::vector<Endpoint> endpoints{
      {"/api/batch_translate/v1",
       [](const std::string& p) { return json{{"provider", "deepl"}, {"projectId", p}, {"requests", {entry("label-" + p)}}}.dump(); },
       true},
      {"/api/v1/translation", [](const std::string& p) { return entry("label-" + p).dump(); }, true},
      {"/api/v1/deepl_translation", [](const std::string& p) { return entry("label-" + p).dump(); }, true},
      {"/api/v1/chatgpt_translation", [](const std::string& p) { return entry("label-" + p).dump(); }, true},
      {"/api/human_translation/v1/quote", [](const std::string& p) { return json{{"projectId", p}, {"data", jobs(p)}}.dump(); },
       true},
      {"/api/human_translation/v1/jobs",
       [](const std::string& p) {
         return json{{"projectId", p}, {"orderId", "ord1"}, {"paymentId", "pi_1"}, {"data", jobs(p)}}.dump();
       },
       true},
      {"/api/createapikey/v1",
       [](const std::string&) {
         return json{{"orgId", "o1"}, {"name", "CI"}, {"scopes", json::array({std::string(kExportKeysScope)})}}.dump();
       },
       false},
  };
  // Who is let in, by the project's kind: the roles that may change the project's keys.
  const std::map<std::string, bool> changesKeys{{"owner", true},         {"superuser", true},    {"developer", true},
                                                {"translator", false},   {"viewer", false},      {"projectowner", false},
                                                {"invitedowner", false}, {"inviteddev", false}};
  for (const auto& endpoint : endpoints)
    for (const char* project : {"text", "docs"})
      for (const auto& [who, mayChange] : changesKeys) {
        const bool organisationWide = std::string(endpoint.path) == "/api/createapikey/v1";
        bool letIn = organisationWide ? (who == "owner" || who == "superuser") : mayChange;
        if (endpoint.textsOnly && std::string(project) == "docs") letIn = false;
        // The project owner's role counts in its own project.
        if (who == "projectowner" && !organisationWide) letIn = std::string(project) == "text";
        const auto r = backend.handle(test::post(endpoint.path, endpoint.body(project), who));
        if (letIn) {
          EXPECT_NE(r.status, 403) << endpoint.path << " by the " << who << " in " << project << ": " << r.body;
        } else {
          EXPECT_EQ(r.status, 403) << endpoint.path << " by the " << who << " in " << project << ": " << r.body;
        }
      }
}

}  // namespace
}  // namespace platform::backend
