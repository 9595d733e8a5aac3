// The team's rules on the server, through members' clients: what they refuse
// comes back as permission denied and is rolled back in the member's cache.
#include <gtest/gtest.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/DocumentStorage.h"
#include "server/TeamRules.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"

namespace tavrine::server::test {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;

const char* const kOwner = "JTBHmjAf9fIT9aWMgLxD";
const char* const kTranslator = "kI3FVfjlDm17jjIIQVGL";
const char* const kViewer = "M3zcoFF8IdX6iZCKShX9";

class AccessRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
    server = std::make_unique<TeamServer>(replicaConfig(database));
    platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
    for (const char* who : {"owner", "viewer", "outsider", "invitee", "translator"}) {
      auto grant = ids.signInAnonymously();
      uids[who] = grant.account.uid;
      members[who] = openMember(settingsFor({server->port()}), [t = grant.idToken] { return t; });
    }
    // The team as the server's own flows would have left it.
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
    std::vector<docdb::internal::Write> writes;
    auto set = [&](const std::string& path, Map fields) {
      docdb::internal::Write w;
      w.path = docdb::ResourcePath::parse(path);
      w.fields = std::move(fields);
      writes.push_back(std::move(w));
    };
    for (const char* who : {"owner", "viewer", "outsider", "invitee", "translator"})
      set(std::string("users/u-") + who,
          {{"id", std::string("u-") + who}, {"firebaseUserId", uids[who]}, {"email", std::string(who) + "@team.example"}});
    set("organizations/o1", {{"id", "o1"}, {"createdBy", "u-owner"}});
    set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
    set("projects/p1/keys/k", {{"text", "Hello"}});
    auto membership = [&](const char* id, const char* user, const char* project, const char* role, int status) {
      set(std::string("membership/") + id, {{"id", id}, {"userId", user}, {"orgId", "o1"}, {"projectId", project},
                                            {"role", role}, {"invitationStatus", status}, {"isDeleted", false}});
    };
    membership("m-owner", "u-owner", "", kOwner, 76);
    membership("m-viewer", "u-viewer", "p1", kViewer, 76);
    membership("m-invitee", "u-invitee", "p1", kTranslator, 42);
    set("membership/m-translator", {{"id", "m-translator"}, {"userId", "u-translator"}, {"orgId", "o1"},
                                    {"projectId", "p1"}, {"role", kTranslator}, {"invitationStatus", 76},
                                    {"languages", docdb::Array{"fr-CA"}}});
    set("projects/p1/translationKeys/k1",
        {{"basePhrase", "Hello"},
         {"translations", Map{{"fr_CA", Map{{"text", "Bonjour"}}}, {"de", Map{{"text", "Hallo"}}}}}});
    set("apiKeys/key1", {{"id", "key1"}, {"orgId", "o1"}, {"name", "CI"}, {"isRevoked", false}});
    set("apiKeys/key2", {{"id", "key2"}, {"orgId", "o1"}, {"name", "old"}, {"isRevoked", true}});
    ASSERT_TRUE(storage.commit(Caller{"", true}, docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());
  }

  docdb::Database& as(const std::string& who) { return *members.at(who); }

  std::string database;
  std::unique_ptr<TeamServer> server;
  std::map<std::string, std::string> uids;
  std::map<std::string, std::shared_ptr<docdb::Database>> members;
};

docdb::Status write(docdb::Database& db, const std::string& path, Map fields, bool merge) {
  return docdb::test::waitFor([&](docdb::Completion c) { db.document(path).setData(std::move(fields), merge, c); });
}

TEST_F(AccessRulesTest, RefusedWritesComeBackAsPermissionDeniedAndAreRolledBack) {
  struct Case {
    const char* name;
    const char* who;
    const char* path;
    Map fields;
    bool merge;
  };
  std::vector<Case> cases = {
      {"a viewer writes in the project", "viewer", "projects/p1/keys/k", {{"text", "Hi"}}, true},
      {"a non-member writes in the project", "outsider", "projects/p1/keys/k2", {{"text", "Hi"}}, false},
      {"self-promotion to staff", "viewer", "users/u-viewer", {{"isKelm", true}}, true},
      {"a test flag set on oneself", "viewer", "users/u-viewer", {{"isTestUser", true}}, true},
      {"another user's record", "viewer", "users/u-owner", {{"firstName", "X"}}, true},
      {"a membership written by a non-owner", "viewer", "membership/m-viewer", {{"role", kOwner}}, true},
      {"a membership made by a non-member", "outsider", "membership/m-new",
       Map{{"userId", "u-outsider"}, {"orgId", "o1"}, {"projectId", ""}, {"role", kOwner}}, false},
      {"an invitation answered by someone else", "outsider", "membership/m-invitee", {{"invitationStatus", 76}}, true},
      {"an invitee changing the role while answering", "invitee", "membership/m-invitee",
       Map{{"invitationStatus", 76}, {"role", kOwner}}, true},
      {"an API key made by a client", "owner", "apiKeys/key3", {{"orgId", "o1"}, {"isRevoked", false}}, false},
      {"a revoked API key revived", "owner", "apiKeys/key2", {{"isRevoked", false}}, true},
      {"an order written by a client", "owner", "orders/x", {{"orgId", "o1"}}, false},
      // The permission table: a translator changes the values of their languages only.
      {"a translator changing a key", "translator", "projects/p1/translationKeys/k1", {{"basePhrase", "Hi"}}, true},
      {"a translator changing another language", "translator", "projects/p1/translationKeys/k1",
       {{"translations", Map{{"de", Map{{"text", "Servus"}}}}}}, true},
      {"a translator making a task", "translator", "projects/p1/tasks/t1", {{"name", "x"}}, false},
  };
  for (auto& c : cases) {
    auto& db = as(c.who);
    docdb::Status read;
    auto before = docdb::test::getDoc(db.document(c.path), docdb::Source::Server, &read);
    auto status = write(db, c.path, c.fields, c.merge);
    EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << c.name << ": " << status.message();
    auto after = docdb::test::getDoc(db.document(c.path), docdb::Source::Cache);
    EXPECT_EQ(after.exists(), before.exists()) << c.name << ": rolled back";
    if (before.exists() && after.exists()) {
      EXPECT_EQ(after.data(), before.data()) << c.name << ": rolled back";
    }
  }
}

TEST_F(AccessRulesTest, MembersDoWhatTheirRolesAllow) {
  EXPECT_TRUE(write(as("owner"), "projects/p1/keys/k", {{"text", "Hi"}}, true).ok());
  EXPECT_TRUE(write(as("viewer"), "users/u-viewer", {{"firstName", "Vera"}}, true).ok());
  EXPECT_TRUE(write(as("invitee"), "membership/m-invitee", {{"invitationStatus", 76}}, true).ok());
  EXPECT_TRUE(write(as("owner"), "membership/m-viewer", {{"role", kTranslator}}, true).ok());
  EXPECT_TRUE(write(as("owner"), "apiKeys/key1", {{"isRevoked", true}}, true).ok());
  EXPECT_TRUE(write(as("translator"), "projects/p1/translationKeys/k1",
                    {{"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}}}}, true)
                  .ok());
  EXPECT_TRUE(write(as("translator"), "projects/p1/tags/t1", {{"name", "ui"}}, false).ok());
  // A new organisation, and its maker as its first owner.
  EXPECT_TRUE(write(as("outsider"), "organizations/o2", {{"id", "o2"}, {"createdBy", "u-outsider"}}, false).ok());
  EXPECT_TRUE(write(as("outsider"), "membership/m-o2",
                    {{"userId", "u-outsider"}, {"orgId", "o2"}, {"projectId", ""}, {"role", kOwner}}, false)
                  .ok());

  docdb::Status st;
  auto key = docdb::test::getDoc(as("viewer").document("projects/p1/keys/k"), docdb::Source::Server, &st);
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(key.data().at("text"), Value("Hi"));
}

TEST_F(AccessRulesTest, NonMembersReadNothingOfTheTeam) {
  docdb::Status st;
  docdb::test::getDoc(as("outsider").document("projects/p1"), docdb::Source::Server, &st);
  EXPECT_EQ(st.code(), docdb::ErrorCode::PermissionDenied);
  docdb::test::getDoc(as("outsider").document("organizations/o1"), docdb::Source::Server, &st);
  EXPECT_EQ(st.code(), docdb::ErrorCode::PermissionDenied);
  auto keys = docdb::test::getDocs(as("outsider").collection("projects/p1/keys"), docdb::Source::Server, &st);
  EXPECT_TRUE(keys.empty()) << "left out of a query";
  auto memberships = docdb::test::getDocs(as("outsider").collection("membership"), docdb::Source::Server, &st);
  EXPECT_TRUE(memberships.empty());
  // Nor through a listener, while a member sees the change.
  docdb::test::Recorder<docdb::QuerySnapshot> outsider, viewer;
  auto r1 = as("outsider").collection("projects/p1/keys").addSnapshotListener(outsider.callback());
  auto r2 = as("viewer").collection("projects/p1/keys").addSnapshotListener(viewer.callback());
  ASSERT_TRUE(write(as("owner"), "projects/p1/keys/k3", {{"text", "New"}}, false).ok());
  viewer.waitUntil([](const docdb::QuerySnapshot& s) { return s.count() == 2; });
  for (auto& s : outsider.snapshots()) EXPECT_TRUE(s.empty());
  r1.remove();
  r2.remove();
}

}  // namespace
}  // namespace tavrine::server::test
