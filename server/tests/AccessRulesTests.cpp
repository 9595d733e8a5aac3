// The team's rules on the server, through members' clients: what they refuse
// comes back as permission denied and is rolled back in the member's cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "DocumentRules/AccessTableTestSupport.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/DocumentStorage.h"
#include "server/AccessRules.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/ServerTestSupport.h"

namespace tavrine::server::test {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::internal::appendLengthField;
using docdb::internal::appendVarintField;
using docdb::internal::encodeStoredDocument;

const char* const kOwner = "JTBHmjAf9fIT9aWMgLxD";
const char* const kTranslator = "kI3FVfjlDm17jjIIQVGL";
const char* const kViewer = "M3zcoFF8IdX6iZCKShX9";

class AccessRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    database = PgCluster::shared()->createDatabase();
    config = replicaConfig(database);
    server = std::make_unique<TeamServer>(config);
    platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
    for (const char* who : {"owner", "viewer", "outsider", "invitee", "translator", "forger"}) {
      auto grant = ids.signInAnonymously();
      uids[who] = grant.account.uid;
      tokens[who] = grant.idToken;
    }
    // An account whose address the identity service verified.
    {
      auto grant = ids.createAccount("Verified@Team.example", "correct horse 7");
      ids.sendEmailVerification(grant.idToken);
      platform::identity::FolderMessageOutbox outbox(config.dataFolder / "identity" / "outbox");
      ASSERT_FALSE(outbox.messages().empty());
      ids.applyActionCode(outbox.messages().back().code);
      uids["verified"] = grant.account.uid;
      tokens["verified"] = grant.idToken;
    }
    for (const auto& [who, token] : tokens)
      members[who] = openMember(settingsFor({server->port()}), [t = token] { return t; });
    // The team as the server's own flows would have left it.
    DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
    std::vector<docdb::internal::Write> writes;
    auto set = [&](const std::string& path, Map fields) {
      docdb::internal::Write w;
      w.path = docdb::ResourcePath::parse(path);
      w.fields = std::move(fields);
      writes.push_back(std::move(w));
    };
    for (const char* who : {"owner", "viewer", "outsider", "invitee", "translator", "verified"})
      set(std::string("users/u-") + who,
          {{"id", std::string("u-") + who}, {"firebaseUserId", uids[who]}, {"email", std::string(who) + "@team.example"}});
    // A record naming the owner's id under another document, as written
    // before its rule held: it makes its account nobody.
    set("users/alias", {{"id", "u-owner"}, {"firebaseUserId", uids["forger"]}});
    // Invitations by address: one to the outsider's record's (unverified)
    // address, one to the verified account's.
    auto invitation = [&](const char* id, const char* email) {
      set(std::string("membership/") + id,
          {{"id", id}, {"userId", ""}, {"orgId", "o1"}, {"projectId", "p1"}, {"role", kTranslator},
           {"invitationStatus", 42}, {"isDeleted", false}, {"invitation", Map{{"email", email}}}});
    };
    invitation("m-outsider", "outsider@team.example");
    invitation("m-verified", "verified@team.example");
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
    set("messaging/tok-viewer", {{"uid", uids["viewer"]}});
    set("messaging/tok-viewer/notices/n1", {{"KeyId", "k"}});
    set("orders/o-placed", {{"id", "o-placed"}, {"orgId", "o1"}, {"projectId", "p1"}});
    set("apiKeys/key1", {{"id", "key1"}, {"orgId", "o1"}, {"name", "CI"}, {"isRevoked", false}});
    set("apiKeys/key2", {{"id", "key2"}, {"orgId", "o1"}, {"name", "old"}, {"isRevoked", true}});
    Caller serverFlow;
    serverFlow.service = true;
    ASSERT_TRUE(storage.commit(serverFlow, docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());
  }

  docdb::Database& as(const std::string& who) { return *members.at(who); }

  std::string database;
  ServerConfig config;
  std::unique_ptr<TeamServer> server;
  std::map<std::string, std::string> uids, tokens;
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
      {"an invitee handing the invitation to another account", "invitee", "membership/m-invitee",
       Map{{"invitationStatus", 76}, {"userId", "u-outsider"}}, true},
      {"an API key made by a client", "owner", "apiKeys/key3", {{"orgId", "o1"}, {"isRevoked", false}}, false},
      {"a revoked API key revived", "owner", "apiKeys/key2", {{"isRevoked", false}}, true},
      {"an API key moved to another organisation", "owner", "apiKeys/key1", {{"orgId", "o2"}}, true},
      {"an API key given another scope", "owner", "apiKeys/key1",
       {{"selectedScopes", docdb::Array{"xbbEwB2gXEaEi3Pia27C"}}}, true},
      {"an API key revoked by a viewer", "viewer", "apiKeys/key1", {{"isRevoked", true}}, true},
      {"an API key revoked by a translator", "translator", "apiKeys/key1", {{"isRevoked", true}}, true},
      {"an order of a project the caller is no member of", "outsider", "orders/x",
       Map{{"orgId", "o1"}, {"projectId", "p1"}}, false},
      {"an order placed by a viewer", "viewer", "orders/x", Map{{"orgId", "o1"}, {"projectId", "p1"}}, false},
      {"an order of no project", "owner", "orders/x", {{"orgId", "o1"}}, false},
      {"an order moved to another project", "owner", "orders/o-placed", {{"projectId", "p2"}}, true},
      // The permission table: a translator changes the values of their languages only.
      {"a translator changing a key", "translator", "projects/p1/translationKeys/k1", {{"basePhrase", "Hi"}}, true},
      {"a translator changing another language", "translator", "projects/p1/translationKeys/k1",
       {{"translations", Map{{"de", Map{{"text", "Servus"}}}}}}, true},
      {"a translator changing another language's plural form", "translator", "projects/p1/translationKeys/k1",
       {{"translations", Map{{"de|~|one", Map{{"text", "Servus"}}}}}}, true},
      {"a translator making a task", "translator", "projects/p1/tasks/t1", {{"name", "x"}}, false},
      {"a translator's value with another key's id", "translator", "projects/p1/translationKeys/k1",
       {{"id", "k2"}, {"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}}}}, true},
      {"a translator's value moving the key to another project", "translator", "projects/p1/translationKeys/k1",
       {{"projectId", "p2"}, {"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}}}}, true},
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
  // The program writes again the key the server made, then revokes it.
  EXPECT_TRUE(write(as("owner"), "apiKeys/key1", {{"id", "key1"}, {"orgId", "o1"}, {"name", "CI nightly"}, {"isRevoked", false}},
                    true).ok());
  EXPECT_TRUE(write(as("owner"), "apiKeys/key1", {{"isRevoked", true}}, true).ok());
  // The program stores the order its user has paid for.
  EXPECT_TRUE(write(as("owner"), "orders/o-new", Map{{"orgId", "o1"}, {"projectId", "p1"}, {"status", 13}}, false).ok());
  EXPECT_TRUE(write(as("translator"), "projects/p1/translationKeys/k1",
                    {{"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}}}}, true)
                  .ok());
  // The key editor writes the key's id and project with the value; a key
  // imported without them is still only a change of that value.
  EXPECT_TRUE(write(as("translator"), "projects/p1/translationKeys/k1",
                    {{"id", "k1"}, {"projectId", "p1"}, {"translations", Map{{"fr_CA", Map{{"text", "Coucou"}}}}}},
                    true)
                  .ok());
  // Values are stored by their id: the language, its plural form and variant.
  EXPECT_TRUE(write(as("translator"), "projects/p1/translationKeys/k1",
                    {{"translations", Map{{"fr_CA|~|one", Map{{"text", "Une"}}}, {"fr-CA|~|other", Map{{"text", "Des"}}}}}},
                    true)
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

// Nobody writes under a colleague's name: an author field ("createdBy",
// "modifiedBy", at any depth, in any collection) that names another account
// and is not as stored is stamped with the caller's own name, as PostgreSQL
// then holds it; one as stored (a key's maker) stays.
TEST_F(AccessRulesTest, AWriteNamingAColleagueAsItsAuthorIsStampedWithTheCaller) {
  PgConnection pg(database);
  auto stored = [&](const std::string& path) {
    PgResult r = pg.exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes(path)});
    platform::docdb::wire::Document d;
    Map fields;
    if (r.rows() && d.ParseFromString(std::string(r.bytes(0, 0)))) docdb::internal::decodeFields(d.fields(), fields);
    return Value(std::move(fields));
  };
  auto at = [](const Value& doc, std::initializer_list<const char*> names) {
    const Value* v = &doc;
    for (const char* n : names) {
      if (v->type() != Value::Type::Map || !v->mapValue().count(n)) return std::string("(none)");
      v = &v->mapValue().at(n);
    }
    return v->type() == Value::Type::String ? v->stringValue() : std::string("(not text)");
  };
  const std::string key = "projects/p1/translationKeys/k1";
  ASSERT_TRUE(write(as("owner"), key, {{"createdBy", "u-owner"}, {"modifiedBy", "u-owner"}}, true).ok());
  // A translator's value written as the owner's, over the key the owner made.
  ASSERT_TRUE(write(as("translator"), key,
                    {{"createdBy", "u-owner"},
                     {"modifiedBy", "u-owner"},
                     {"translations", Map{{"fr_CA|~|one", Map{{"text", "Une"}, {"createdBy", "u-owner"},
                                                              {"modifiedBy", "u-owner"}}}}}},
                    true)
                  .ok());
  const Value k1 = stored(key);
  EXPECT_EQ(at(k1, {"translations", "fr_CA|~|one", "modifiedBy"}), "u-translator");
  EXPECT_EQ(at(k1, {"translations", "fr_CA|~|one", "createdBy"}), "u-translator");
  EXPECT_EQ(at(k1, {"modifiedBy"}), "u-translator");
  EXPECT_EQ(at(k1, {"createdBy"}), "u-owner") << "the key's maker, as stored, stays";
  // A record of another collection, and one nested in a list.
  ASSERT_TRUE(write(as("translator"), "projects/p1/tags/t9",
                    {{"name", "ui"}, {"createdBy", "u-owner"},
                     {"notes", docdb::Array{Map{{"text", "n"}, {"modifiedBy", "u-viewer"}}}}},
                    false)
                  .ok());
  const Value tag = stored("projects/p1/tags/t9");
  EXPECT_EQ(at(tag, {"createdBy"}), "u-translator");
  const auto& notes = tag.mapValue().at("notes").arrayValue();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(at(notes[0], {"modifiedBy"}), "u-translator");
  ASSERT_TRUE(write(as("viewer"), "users/u-viewer", {{"firstName", "Vera"}, {"modifiedBy", "u-owner"}}, true).ok());
  EXPECT_EQ(at(stored("users/u-viewer"), {"modifiedBy"}), "u-viewer");
  // The writer's cache holds what the server stored, not the name it gave.
  auto cached = docdb::test::getDoc(as("translator").document(key), docdb::Source::Cache);
  EXPECT_EQ(at(Value(cached.data()), {"translations", "fr_CA|~|one", "modifiedBy"}), "u-translator");
}

// A value written over the text its writer last saw is refused once another
// member changed that text since: the writer's database asks, the newer text
// stays on the server until the writer keeps theirs, which then goes out.
TEST_F(AccessRulesTest, AValueMadeOverAnOlderTextIsRefusedAndAskedAbout) {
  const std::string key = "projects/p1/translationKeys/k1";
  ASSERT_TRUE(write(as("owner"), key, {{"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}}}}, true).ok());
  auto& translator = as("translator");
  std::promise<docdb::HeldWriteConflict> asked;
  translator.setHeldWriteConflictHandler([&](const docdb::HeldWriteConflict& c) { asked.set_value(c); });
  const docdb::Status st = docdb::test::waitFor([&](docdb::Completion c) {
    translator.document(key).mergeIfUnchanged({{"translations", Map{{"fr_CA", Map{{"text", "Coucou"}}}}}},
                                              {{docdb::FieldPath({"translations", "fr_CA", "text"}), Value("Bonjour")}}, c);
  });
  EXPECT_EQ(st.code(), docdb::ErrorCode::Aborted) << st.message();
  auto future = asked.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto conflict = future.get();
  ASSERT_EQ(conflict.fields.size(), 1u);
  EXPECT_EQ(conflict.fields[0].field, "translations.fr_CA.text");
  EXPECT_EQ(conflict.fields[0].mine, Value("Coucou"));
  EXPECT_EQ(conflict.fields[0].theirs, Value("Salut"));
  docdb::Status read;
  auto onServer = [&] {
    auto doc = docdb::test::getDoc(as("owner").document(key), docdb::Source::Server, &read);
    return doc.data().at("translations").mapValue().at("fr_CA").mapValue().at("text");
  };
  EXPECT_EQ(onServer(), Value("Salut")) << "the newer text stands";
  EXPECT_EQ(docdb::test::getDoc(translator.document(key), docdb::Source::Cache)
                .data().at("translations").mapValue().at("fr_CA").mapValue().at("text"),
            Value("Salut"))
      << "the writer's view is rolled back to it";
  ASSERT_TRUE(translator.resolveHeldWriteConflict(conflict.id, true));
  bool done = false;
  translator.waitForPendingWrites([&](const docdb::Status&) { done = true; });
  for (int i = 0; i < 200 && !(done && onServer() == Value("Coucou")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(onServer(), Value("Coucou")) << "kept: made over the newer text, it goes through";
}

// A Git delivery's archive lies under the project it exports: written by those
// who may deliver the project, and by nobody else.
TEST_F(AccessRulesTest, AGitArchiveIsWrittenByThoseWhoMayDeliverTheProject) {
  namespace fs = platform::filestore;
  const std::string archive = "git_integration/2026-12-28/projects/p1/integration_id/g1.zip";
  auto put = [&](const std::string& who, const std::string& path) {
    fs::RemoteFileStore files(settingsFor({server->port()}), [t = tokens.at(who)] { return t; });
    std::promise<std::exception_ptr> done;
    files.putData(path, fs::Bytes{'P', 'K'}, "application/zip",
                  [&](std::optional<fs::ObjectMetadata>, std::exception_ptr e) { done.set_value(e); });
    return done.get_future().get();
  };
  EXPECT_FALSE(put("owner", archive)) << "the owner delivers";
  for (const char* who : {"viewer", "outsider"}) EXPECT_TRUE(put(who, archive)) << who << " is refused";
  EXPECT_TRUE(put("owner", "git_integration/2026-12-28/x.zip")) << "an archive names its project";
}

// A user's files are read by the user and by the members of an organisation
// the user belongs to; nobody else, whatever the folder names them by.
TEST_F(AccessRulesTest, AUsersFilesAreReadByTheUserAndTheirOrganisationsMembers) {
  namespace fs = platform::filestore;
  auto files = [&](const std::string& who) {
    return std::make_unique<fs::RemoteFileStore>(settingsFor({server->port()}), [t = tokens.at(who)] { return t; });
  };
  auto read = [&](const std::string& who, const std::string& path) {
    std::promise<bool> done;
    files(who)->getData(path, 1024, [&](std::optional<fs::Bytes> b, std::exception_ptr) { done.set_value(bool(b)); });
    return done.get_future().get();
  };
  for (const std::string& folder : std::vector<std::string>{"users/u-owner/", "users/" + uids["owner"] + "/"}) {
    std::promise<std::exception_ptr> stored;
    files("owner")->putData(folder + "avatar.png", fs::Bytes{1, 2}, "image/png",
                           [&](std::optional<fs::ObjectMetadata>, std::exception_ptr e) { stored.set_value(e); });
    ASSERT_FALSE(stored.get_future().get()) << folder;
  }
  struct Case {
    const char* who;
    std::string path;
    bool reads;
  };
  const Case cases[] = {
      {"owner", "users/u-owner/avatar.png", true},
      {"viewer", "users/u-owner/avatar.png", true},  // a member of the owner's organisation
      {"viewer", "users/" + uids["owner"] + "/avatar.png", true},
      {"outsider", "users/u-owner/avatar.png", false},
      {"outsider", "users/" + uids["owner"] + "/avatar.png", false},
      {"invitee", "users/u-owner/avatar.png", false},  // an invitation not yet answered reaches nothing
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.who, c.path), c.reads) << c.who << " reads " << c.path;
}

// A write checked under a role commits before any change of that role:
// the translator's batch is held after its check, and the downgrade to a
// viewer meanwhile waits for it instead of overtaking it.
TEST_F(AccessRulesTest, ARoleTakenAwayIsNotOvertakenByAWriteTheOldRoleAllowed) {
  PgConnection hold(database), watch(database);
  // A value "hold-me" waits in its index row for the lock the test holds.
  hold.execScript(
      "CREATE FUNCTION held() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.txt = convert_to('hold-me', 'UTF8') THEN PERFORM pg_advisory_lock(4242); PERFORM pg_advisory_unlock(4242); "
      "END IF; RETURN NEW; END $$; "
      "CREATE TRIGGER held BEFORE INSERT ON document_fields FOR EACH ROW EXECUTE FUNCTION held();");
  hold.exec("SELECT pg_advisory_lock(4242)");
  auto waiting = [&](int64_t n) {  // advisory locks waited for
    for (int i = 0; i < 500; ++i) {
      if (watch.exec("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted").integer(0, 0) >= n)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  const std::string key = "projects/p1/translationKeys/k1";
  RawDocuments translator(server->port(), tokens["translator"]), owner(server->port(), tokens["owner"]);
  docdb::wire::CommitOutcome written, downgraded;
  grpc::Status writeCall, downgradeCall;
  std::thread writer([&] {
    writeCall = translator.commit("c-translator", 1,
                                  {setWrite(key, {{"basePhrase", "Hello"},
                                                  {"translations", Map{{"fr_CA", Map{{"text", "hold-me"}}},
                                                                       {"de", Map{{"text", "Hallo"}}}}}})},
                                  &written);
  });
  ASSERT_TRUE(waiting(1)) << "the translator's batch reaches the hold";
  std::atomic<bool> downgradeDone{false};
  std::thread downgrade([&] {
    downgradeCall = owner.commit("c-owner", 1,
                                 {setWrite("membership/m-translator",
                                           {{"id", "m-translator"}, {"userId", "u-translator"}, {"orgId", "o1"},
                                            {"projectId", "p1"}, {"role", kViewer}, {"invitationStatus", 76}})},
                                 &downgraded);
    downgradeDone = true;
  });
  EXPECT_TRUE(waiting(2)) << "the downgrade waits for the batch its old role allowed";
  EXPECT_FALSE(downgradeDone.load());
  hold.exec("SELECT pg_advisory_unlock(4242)");
  writer.join();
  downgrade.join();
  ASSERT_TRUE(writeCall.ok()) << writeCall.error_message();
  ASSERT_TRUE(downgradeCall.ok()) << downgradeCall.error_message();
  EXPECT_EQ(written.code(), 0) << written.message();
  EXPECT_EQ(downgraded.code(), 0) << downgraded.message();
  auto versionOf = [&](const std::string& path) {
    return watch.exec("SELECT version FROM documents WHERE path = $1", {PgParam::bytes(path)}).integer(0, 0);
  };
  EXPECT_LT(versionOf(key), versionOf("membership/m-translator")) << "the write committed before the downgrade";
  // After it, the old role allows nothing.
  grpc::Status again = translator.commit(
      "c-translator", 2,
      {setWrite(key, {{"basePhrase", "Hello"},
                      {"translations", Map{{"fr_CA", Map{{"text", "Salut"}}}, {"de", Map{{"text", "Hallo"}}}}}})},
      &written);
  EXPECT_TRUE(again.ok());
  EXPECT_EQ(written.code(), grpc::StatusCode::PERMISSION_DENIED) << written.message();
}

// Two live memberships of one person in one scope, whichever the database
// returns first: the wider accepted one decides; an invitation not yet
// answered counts for nothing. The organisation's own membership stands
// before any of its projects'.
TEST_F(AccessRulesTest, OfTwoMembershipsOfOneScopeTheWiderAcceptedOneDecides) {
  const char* const kDeveloper = "X5eclJ9J91RR6ehgvy04";
  DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
  Caller serverFlow;
  serverFlow.service = true;
  int64_t batch = 0;
  auto serve = [&](docdb::internal::Write w) {
    ASSERT_TRUE(storage.commit(serverFlow, docdb::internal::encodeCommitRecord("seed-beside", ++batch, {w})).ok());
  };
  auto beside = [](const char* user, const char* project, const char* role, int status) {
    return Map{{"userId", user}, {"orgId", "o1"}, {"projectId", project}, {"role", role}, {"invitationStatus", status}};
  };
  const Map german{{"translations", Map{{"de", Map{{"text", "Servus"}}}}}};
  const Map renamed{{"name", "Renamed"}};
  // The person's own membership as the fixture made it, written again after
  // the other one so that the database meets it second.
  const std::map<std::string, std::pair<std::string, Map>> own = {
      {"translator",
       {"membership/m-translator",
        {{"id", "m-translator"}, {"userId", "u-translator"}, {"orgId", "o1"}, {"projectId", "p1"}, {"role", kTranslator},
         {"invitationStatus", 76}, {"languages", docdb::Array{"fr-CA"}}}}},
      {"owner",
       {"membership/m-owner",
        {{"id", "m-owner"}, {"userId", "u-owner"}, {"orgId", "o1"}, {"projectId", ""}, {"role", kOwner},
         {"invitationStatus", 76}, {"isDeleted", false}}}},
  };
  struct Case {
    const char* name;
    const char* who;
    Map membership;
    const char* path;
    Map fields;
    bool allowed;
  };
  Map everyLanguage = beside("u-translator", "p1", kTranslator, 76);
  everyLanguage["languages"] = docdb::Array{"_all_"};
  const std::vector<Case> cases = {
      {"a developer invitation beside a translator's membership", "translator",
       beside("u-translator", "p1", kDeveloper, 42), "projects/p1/translationKeys/k1", german, false},
      {"a developer membership beside a translator's, the project renamed", "translator",
       beside("u-translator", "p1", kDeveloper, 76), "projects/p1", renamed, true},
      {"a translator of every language beside one of French", "translator", everyLanguage,
       "projects/p1/translationKeys/k1", german, true},
      {"an owner who is also a project's viewer", "owner", beside("u-owner", "p1", kViewer, 76), "projects/p1", renamed,
       true},
  };
  for (const auto& c : cases)
    for (bool ownAfter : {false, true}) {
      serve(setWrite("membership/m-beside", c.membership));
      if (ownAfter) serve(setWrite(own.at(c.who).first, own.at(c.who).second));
      auto status = write(as(c.who), c.path, c.fields, true);
      EXPECT_EQ(status.ok(), c.allowed) << c.name << (ownAfter ? ", their own written after" : "") << ": "
                                        << status.message();
      serve(deleteWrite("membership/m-beside"));
    }
}

// A member's own change still on its way is in that member's server reads
// (the client shows its pending writes over what the server answers), but
// not yet in the rules: a check that the server narrowed a role waits until
// the change is no longer pending.
TEST_F(AccessRulesTest, ANarrowingStillOnItsWayIsInTheOwnersReadsButNotInTheRules) {
  ASSERT_TRUE(write(as("owner"), "projects/p1/tags/first", {{"name", "first"}}, false).ok());
  PgConnection hold(database), watch(database);
  PgResult client = watch.exec("SELECT client_id FROM docdb_clients WHERE owner = $1", {PgParam::text(uids["owner"])});
  ASSERT_EQ(client.rows(), 1);
  // The owner's next batch waits at its client's row, before it locks or
  // checks anything.
  hold.exec("BEGIN");
  hold.exec("SELECT 1 FROM docdb_clients WHERE client_id = $1 FOR UPDATE", {PgParam::text(std::string(client.bytes(0, 0)))});
  auto narrowed = std::make_shared<std::promise<docdb::Status>>();
  auto future = narrowed->get_future();
  as("owner").document("membership/m-translator").setData({{"role", kViewer}}, true,
                                                           [narrowed](const docdb::Status& s) { narrowed->set_value(s); });
  bool held = false;
  for (int i = 0; i < 500 && !held; ++i) {
    held = watch.exec("SELECT count(*) FROM pg_locks WHERE locktype = 'transactionid' AND NOT granted").integer(0, 0) > 0;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held) << "the owner's batch reaches the server";

  docdb::Status read;
  auto seen = docdb::test::getDoc(as("owner").document("membership/m-translator"), docdb::Source::Server, &read);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(seen.data().at("role"), Value(kViewer));
  EXPECT_TRUE(seen.metadata().hasPendingWrites);
  EXPECT_FALSE(seen.metadata().fromCache);
  RawDocuments translator(server->port(), tokens["translator"]);
  auto french = [](const char* text) {
    return setWrite("projects/p1/translationKeys/k1",
                    {{"basePhrase", "Hello"},
                     {"translations", Map{{"fr_CA", Map{{"text", text}}}, {"de", Map{{"text", "Hallo"}}}}}});
  };
  docdb::wire::CommitOutcome outcome;
  ASSERT_TRUE(translator.commit("c-translator", 1, {french("Salut")}, &outcome).ok());
  EXPECT_EQ(outcome.code(), 0) << "the server still holds the translator: " << outcome.message();

  hold.exec("ROLLBACK");
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(future.get().ok());
  seen = docdb::test::getDoc(as("owner").document("membership/m-translator"), docdb::Source::Server, &read);
  EXPECT_EQ(seen.data().at("role"), Value(kViewer));
  EXPECT_FALSE(seen.metadata().hasPendingWrites);
  ASSERT_TRUE(translator.commit("c-translator", 2, {french("Coucou")}, &outcome).ok());
  EXPECT_EQ(outcome.code(), grpc::StatusCode::PERMISSION_DENIED) << outcome.message();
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

// What the rules left out of a read of changes comes in the next one once
// the caller may read it, however long ago it was committed: an answer cut
// by the caller's rights notes nothing reached.
TEST_F(AccessRulesTest, WhatTheRulesLeftOutOfAReadOfChangesComesOnceTheCallerMayReadIt) {
  auto changes = [&] {
    auto p = std::make_shared<std::promise<std::vector<std::string>>>();
    auto f = p->get_future();
    docdb::getChangesSinceLastRead(as("outsider").collection("membership").whereFieldIsEqualTo("orgId", "o1"),
                                   "modifiedDate", [p](const docdb::QuerySnapshot& s, const docdb::Status& st) {
                                     auto got = st.ok() ? docdb::test::ids(s) : std::vector<std::string>{"failed"};
                                     std::sort(got.begin(), got.end());
                                     p->set_value(got);
                                   });
    EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return f.get();
  };
  EXPECT_EQ(changes(), std::vector<std::string>{}) << "not a member: all left out";
  EXPECT_EQ(changes(), std::vector<std::string>{});

  // Made a member: the organisation's memberships, none changed since, come once.
  DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
  docdb::internal::Write join;
  join.path = docdb::ResourcePath::parse("membership/m-joined");
  join.fields = Map{{"id", "m-joined"}, {"userId", "u-outsider"}, {"orgId", "o1"}, {"projectId", "p1"},
                    {"role", kViewer}, {"invitationStatus", 76}, {"isDeleted", false}};
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(storage.commit(serverFlow, docdb::internal::encodeCommitRecord("join", 1, {join})).ok());
  const auto joined = changes();
  for (const char* id : {"m-owner", "m-viewer", "m-translator", "m-joined"})
    EXPECT_NE(std::find(joined.begin(), joined.end(), id), joined.end()) << id;
  EXPECT_EQ(changes(), std::vector<std::string>{}) << "nothing left out now: each once";
}

// Who is who comes from the verified account alone; every write of the
// team's needs a member allowed it; nothing outside the team's space is open.
TEST_F(AccessRulesTest, EachCallerGetsWhatTheRulesGrant) {
  enum Op { Read, Set, Merge, Delete };
  using Code = docdb::ErrorCode;
  struct Case {
    const char* who;
    Op op;
    std::string path;
    Map fields;
    Code expected;
  };
  const std::string forger = uids["forger"], outsider = uids["outsider"];
  std::vector<Case> cases = {
      // A user record naming someone else's id makes nobody that someone.
      {"forger", Read, "projects/p1", {}, Code::PermissionDenied},
      {"forger", Read, "projects/p1/keys/k", {}, Code::PermissionDenied},
      {"forger", Merge, "projects/p1/keys/k", {{"text", "Mine"}}, Code::PermissionDenied},
      {"outsider", Set, "users/alias2", {{"id", "u-owner"}, {"firebaseUserId", outsider}}, Code::PermissionDenied},
      {"outsider", Set, "users/u-outsider2", {{"id", "u-outsider2"}, {"firebaseUserId", outsider}}, Code::Ok},
      // A user record carries its account's own address.
      {"viewer", Merge, "users/u-viewer", {{"email", "owner@team.example"}}, Code::PermissionDenied},
      {"verified", Merge, "users/u-verified", {{"email", "verified@team.example"}, {"firstName", "Vi"}}, Code::Ok},
      // A record for a person invited before they have an account: made by
      // one who may invite, read and taken over by the account proving its address.
      {"viewer", Set, "users/u-newcomer", {{"id", "u-newcomer"}, {"email", "new@team.example"}}, Code::PermissionDenied},
      {"owner", Set, "users/u-staffer", {{"id", "u-staffer"}, {"email", "s@team.example"}, {"isKelm", true}},
       Code::PermissionDenied},
      {"owner", Set, "users/u-newcomer", {{"id", "u-other"}, {"email", "verified@team.example"}}, Code::PermissionDenied},
      {"owner", Set, "users/u-newcomer", {{"id", "u-newcomer"}, {"email", "Verified@team.example"}, {"firstName", "Nia"}},
       Code::Ok},
      {"outsider", Read, "users/u-newcomer", {}, Code::PermissionDenied},
      {"verified", Read, "users/u-newcomer", {}, Code::Ok},
      {"owner", Merge, "users/u-newcomer", {{"firebaseUserId", uids["owner"]}}, Code::PermissionDenied},
      {"outsider", Merge, "users/u-newcomer", {{"firebaseUserId", outsider}}, Code::PermissionDenied},
      {"verified", Merge, "users/u-newcomer", {{"firebaseUserId", uids["verified"]}}, Code::Ok},
      {"owner", Merge, "users/u-newcomer", {{"firebaseUserId", ""}}, Code::PermissionDenied},
      // An invitation by address is accepted by the account that proved it.
      {"outsider", Merge, "membership/m-outsider", {{"invitationStatus", 76}, {"userId", "u-outsider"}},
       Code::PermissionDenied},
      // Or first linked to that account's own record, still unanswered, and nothing else.
      {"outsider", Merge, "membership/m-outsider", {{"userId", "u-outsider"}}, Code::PermissionDenied},
      {"verified", Merge, "membership/m-verified", {{"userId", "u-verified"}, {"role", kOwner}}, Code::PermissionDenied},
      {"verified", Merge, "membership/m-verified", {{"userId", "u-owner"}}, Code::PermissionDenied},
      {"verified", Merge, "membership/m-verified", {{"userId", "u-verified"}}, Code::Ok},
      {"verified", Merge, "membership/m-verified", {{"invitationStatus", 76}, {"userId", "u-verified"}}, Code::Ok},
      {"verified", Read, "membership/m-verified", {}, Code::Ok},
      // The modification stamps alone are a change of the key too.
      {"outsider", Merge, "projects/p1/translationKeys/k1", {{"modifiedBy", "u-outsider"}}, Code::PermissionDenied},
      {"viewer", Merge, "projects/p1/translationKeys/k1", {{"modifiedBy", "u-viewer"}}, Code::PermissionDenied},
      {"translator", Merge, "projects/p1/translationKeys/k1", {{"modifiedBy", "u-translator"}}, Code::Ok},
      // User records: their own account and those sharing an organisation.
      {"outsider", Read, "users/u-owner", {}, Code::PermissionDenied},
      {"viewer", Read, "users/u-viewer", {}, Code::Ok},
      {"owner", Read, "users/u-viewer", {}, Code::Ok},
      {"viewer", Read, "users/u-owner", {}, Code::Ok},
      // Another team's paths answer alike, whether or not they exist.
      {"outsider", Read, "projects/p1/keys/k", {}, Code::PermissionDenied},
      {"outsider", Read, "projects/p1/keys/nothing", {}, Code::PermissionDenied},
      {"outsider", Read, "membership/nothing", {}, Code::PermissionDenied},
      {"owner", Read, "projects/p1/keys/nothing", {}, Code::Ok},
      // Outside the team's space only what a rule names.
      {"outsider", Set, "anywhere/x", {{"a", 1}}, Code::PermissionDenied},
      {"viewer", Set, "notificationTokens/u-viewer", {{"tokens", Map{}}}, Code::Ok},
      {"outsider", Set, "notificationTokens/u-viewer", {{"tokens", Map{}}}, Code::PermissionDenied},
      {"outsider", Read, "notificationTokens/u-viewer", {}, Code::PermissionDenied},
      {"outsider", Set, "threads/t-out", {{"createdBy", "u-outsider"}, {"title", "Help"}}, Code::Ok},
      {"outsider", Set, "threads/t-out/messages/m1", {{"text", "Hello"}}, Code::Ok},
      {"viewer", Read, "threads/t-out", {}, Code::PermissionDenied},
      {"viewer", Set, "threads/t-out/messages/m2", {{"text", "Me too"}}, Code::PermissionDenied},
      {"viewer", Set, "threads/t-view", {{"createdBy", "u-owner"}}, Code::PermissionDenied},
      {"outsider", Set, "tasks/t1", {{"projectId", "p1"}, {"name", "x"}}, Code::PermissionDenied},
      {"owner", Set, "tasks/t2", {{"projectId", "p1"}, {"name", "x"}}, Code::Ok},
      {"owner", Set, "tasks/t3", {{"name", "no project"}}, Code::PermissionDenied},
      {"viewer", Read, "tasks/t2", {}, Code::Ok},
      // A key's discussion: its project's members write there, each as themselves.
      {"translator", Set, "projects/p1/translationKeys/k1/messages/m1", {{"createdBy", "u-translator"}, {"body", "Hi"}},
       Code::Ok},
      {"translator", Set, "projects/p1/translationKeys/k1/messages/m2", {{"createdBy", "u-owner"}, {"body", "Hi"}},
       Code::PermissionDenied},
      {"outsider", Set, "projects/p1/translationKeys/k1/messages/m3", {{"createdBy", "u-outsider"}, {"body", "Hi"}},
       Code::PermissionDenied},
      {"owner", Read, "projects/p1/translationKeys/k1/messages/m1", {}, Code::Ok},
      // An assignee completes their own open jobs of a task, and changes nothing else of it.
      {"owner", Set, "tasks/t4",
       {{"projectId", "p1"}, {"name", "German"},
        {"jobs", Map{{"j1", Map{{"assigneeId", "u-translator"}, {"completionDate", Value()}}},
                     {"j2", Map{{"assigneeId", "u-viewer"}, {"completionDate", Value()}}}}}},
       Code::Ok},
      {"translator", Merge, "tasks/t4",
       {{"jobs", Map{{"j2", Map{{"completionDate", docdb::Timestamp(100, 0)}}}}}, {"modifiedBy", "u-translator"}},
       Code::PermissionDenied},
      {"translator", Merge, "tasks/t4",
       {{"jobs", Map{{"j1", Map{{"completionDate", docdb::Timestamp(100, 0)}}}}}, {"name", "Mine"},
        {"modifiedBy", "u-translator"}},
       Code::PermissionDenied},
      {"translator", Merge, "tasks/t4",
       {{"jobs", Map{{"j1", Map{{"completionDate", docdb::Timestamp(100, 0)}}}}}, {"modifiedBy", "u-translator"},
        {"modifiedDate", docdb::Timestamp(100, 0)}},
       Code::Ok},
      {"translator", Merge, "tasks/t4",
       {{"jobs", Map{{"j1", Map{{"completionDate", docdb::Timestamp(200, 0)}}}}}, {"modifiedBy", "u-translator"}},
       Code::PermissionDenied},
      // An installation's notices are its account's; the server writes them.
      {"viewer", Read, "messaging/tok-viewer/notices/n1", {}, Code::Ok},
      {"outsider", Read, "messaging/tok-viewer/notices/n1", {}, Code::PermissionDenied},
      {"outsider", Read, "messaging/tok-viewer", {}, Code::PermissionDenied},
      {"outsider", Delete, "messaging/tok-viewer/notices/n1", {}, Code::PermissionDenied},
      {"viewer", Set, "messaging/tok-viewer/notices/n2", {{"KeyId", "k"}}, Code::PermissionDenied},
      {"outsider", Set, "messaging/tok-mine", {{"uid", outsider}}, Code::PermissionDenied},
      {"viewer", Delete, "messaging/tok-viewer/notices/n1", {}, Code::Ok},
      // The record the account made itself is given up; given up, it is nobody's to take over.
      {"verified", Merge, "users/u-verified", {{"firebaseUserId", ""}}, Code::PermissionDenied},
      {"verified", Merge, "users/u-verified", {{"firebaseUserId", ""}, {"isDeleted", true}}, Code::Ok},
      {"verified", Merge, "users/u-verified", {{"firebaseUserId", uids["verified"]}, {"isDeleted", false}},
       Code::PermissionDenied},
  };
  for (auto& c : cases) {
    auto& db = as(c.who);
    std::string name = std::string(c.who) + (c.op == Read ? " reads " : " writes ") + c.path;
    docdb::Status status;
    if (c.op == Read)
      docdb::test::getDoc(db.document(c.path), docdb::Source::Server, &status);
    else if (c.op == Delete)
      status = docdb::test::waitFor([&](docdb::Completion done) { db.document(c.path).deleteDocument(done); });
    else
      status = write(db, c.path, c.fields, c.op == Merge);
    EXPECT_EQ(status.code(), c.expected) << name << ": " << status.message();
  }
}

// A client id is its first account's: another's batches under it are refused,
// so they cannot make the server take the owner's next batches as sent already.
TEST_F(AccessRulesTest, ABatchUnderAnotherAccountsClientIdIsRefused) {
  RawDocuments viewer(server->port(), tokens["viewer"]), outsider(server->port(), tokens["outsider"]);
  auto own = [&](const char* name) {
    return setWrite("users/u-viewer", {{"id", "u-viewer"}, {"firebaseUserId", uids["viewer"]}, {"firstName", name}});
  };
  platform::docdb::wire::CommitOutcome outcome;
  ASSERT_TRUE(viewer.commit("client-of-viewer", 1, {own("Vera")}, &outcome).ok());
  EXPECT_EQ(outcome.code(), 0) << outcome.message();
  outsider.commit("client-of-viewer", 1'000'000,
                  {setWrite("organizations/o-x", {{"id", "o-x"}, {"createdBy", "u-outsider"}})}, &outcome);
  EXPECT_EQ(outcome.code(), grpc::StatusCode::PERMISSION_DENIED) << outcome.message();
  ASSERT_TRUE(viewer.commit("client-of-viewer", 2, {own("Vesna")}, &outcome).ok());
  EXPECT_EQ(outcome.code(), 0) << outcome.message();
  docdb::Status st;
  auto stored = docdb::test::getDoc(as("viewer").document("users/u-viewer"), docdb::Source::Server, &st);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(stored.data().at("firstName"), Value("Vesna")) << "the owner's next batch was stored";
}

// Field names nested `depth` maps deep under `first`: "first.a.a...".
docdb::FieldPath deepPath(const std::vector<std::string>& first, size_t names) {
  std::vector<std::string> out = first;
  while (out.size() < names) out.push_back("a");
  return docdb::FieldPath(out);
}

docdb::internal::Write updateWrite(const std::string& path, docdb::FieldPath field, Value value) {
  docdb::internal::Write w;
  w.kind = docdb::internal::Write::Kind::Update;
  w.path = docdb::ResourcePath::parse(path);
  w.updates.emplace_back(std::move(field), std::move(value));
  return w;
}

// The serialised fields {"x": v}, v a map `depth` deep (built from the inside
// out, so nothing here nests as deep as the bytes).
std::string deepFields(int depth) {
  std::string value;
  appendVarintField(value, 1, 1);  // null
  for (int i = 0; i < depth; ++i) {
    std::string entry, map, wrapped;
    appendLengthField(entry, 1, "a");
    appendLengthField(entry, 2, value);
    appendLengthField(map, 1, entry);
    appendLengthField(wrapped, 11, map);
    value = std::move(wrapped);
  }
  std::string entry, fields;
  appendLengthField(entry, 1, "x");
  appendLengthField(entry, 2, value);
  appendLengthField(fields, 1, entry);
  return fields;
}

// {"x": arrayUnion(arrayUnion(...))}, sentinels inside sentinels `depth` deep.
std::string sentinelsInSentinels(int depth) {
  std::string value;
  appendVarintField(value, 1, 1);
  for (int i = 0; i < depth; ++i) {
    std::string sentinel, wrapped;
    appendVarintField(sentinel, 1, 2);
    appendLengthField(sentinel, 2, value);
    appendLengthField(wrapped, 12, sentinel);
    value = std::move(wrapped);
  }
  std::string entry, fields;
  appendLengthField(entry, 1, "x");
  appendLengthField(entry, 2, value);
  appendLengthField(fields, 1, entry);
  return fields;
}

// No write leaves a document nested deeper than a reader reads: each is
// refused whole, by the server and by the client before it is queued, and
// however deep it is the server stays up to answer the next.
TEST_F(AccessRulesTest, WritesNoReaderCouldReadAreRefusedAndLeaveTheDocumentAsItWas) {
  using docdb::internal::Write;
  using docdb::internal::kMaxNesting;
  const std::string key = "projects/p1/translationKeys/k1";
  auto encoded = [](const std::string& path, Write::Kind kind, std::string fields) {
    Write w;
    w.kind = kind;
    w.path = docdb::ResourcePath::parse(path);
    w.encodedFields = std::move(fields);
    w.fieldsEncoded = true;
    return w;
  };
  Map deepest;  // a map as deep as a document may nest under one field
  for (int i = 0; i < kMaxNesting; ++i) deepest = Map{{"a", i == 0 ? Value(1) : Value(std::move(deepest))}};
  struct Case {
    const char* name;
    const char* who;
    Write write;
    int code;
    bool changes;  // whether PostgreSQL holds a new body of the key after it
  };
  const std::vector<std::string> fr{"translations", "fr_CA"};
  std::vector<Case> cases = {
      {"a translator's value 101 maps deep", "translator", updateWrite(key, deepPath(fr, kMaxNesting + 2), Value("x")),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"a field path of 40,000 names", "translator", updateWrite(key, deepPath(fr, 40'000), Value("x")),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"a short path to a map that nests too deep", "translator",
       updateWrite(key, docdb::FieldPath(std::vector<std::string>{"translations", "fr_CA", "text"}), Value(deepest)),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"an array union as deep as the path allows", "translator",
       updateWrite(key, deepPath(fr, kMaxNesting + 1), docdb::FieldValue::arrayUnion({1})),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"a set of a map too deep", "owner", encoded(key, Write::Kind::Set, deepFields(kMaxNesting + 1)),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"a merge of a map too deep", "owner", encoded(key, Write::Kind::Merge, deepFields(kMaxNesting + 1)),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"sentinels inside sentinels 40,000 deep", "owner", encoded(key, Write::Kind::Merge, sentinelsInSentinels(40'000)),
       grpc::StatusCode::INVALID_ARGUMENT, false},
      {"the deepest value a reader reads", "translator", updateWrite(key, deepPath(fr, kMaxNesting + 1), Value("x")), 0,
       true},
  };
  PgConnection pg(database);
  auto body = [&] {
    PgResult r = pg.exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes("projects/p1/translationKeys/k1")});
    return r.rows() ? std::string(r.bytes(0, 0)) : std::string();
  };
  int64_t batch = 0;
  for (auto& c : cases) {
    const std::string before = body();
    RawDocuments raw(server->port(), tokens[c.who]);
    platform::docdb::wire::CommitOutcome outcome;
    ASSERT_TRUE(raw.commit(std::string("deep-") + c.who, ++batch, {c.write}, &outcome).ok()) << c.name;
    EXPECT_EQ(outcome.code(), c.code) << c.name << ": " << outcome.message();
    if (c.code == grpc::StatusCode::INVALID_ARGUMENT) {
      EXPECT_NE(outcome.message().find("100"), std::string::npos) << c.name << ": names the limit: " << outcome.message();
    }
    EXPECT_LT(outcome.message().size(), 1000u) << c.name;
    const std::string after = body();
    EXPECT_EQ(after != before, c.changes) << c.name;
    // What PostgreSQL holds reads whole, and the collection answers.
    platform::docdb::wire::Document stored;
    ASSERT_TRUE(stored.ParseFromString(after)) << c.name;
    Map fields;
    EXPECT_TRUE(docdb::internal::decodeFields(stored.fields(), fields)) << c.name;
    docdb::Status st;
    auto keys = docdb::test::getDocs(as("translator").collection("projects/p1/translationKeys"), docdb::Source::Server, &st);
    EXPECT_TRUE(st.ok()) << c.name << ": " << st.message();
  }

  // The client refuses the same before it queues it.
  auto& translator = as("translator");
  std::vector<std::string> dotted(kMaxNesting + 2, "a");
  dotted[0] = "translations";
  dotted[1] = "fr_CA";
  std::string path;
  for (auto& n : dotted) path += (path.empty() ? "" : ".") + n;
  try {
    translator.document(key).updateData({{path, Value("x")}});
    ADD_FAILURE() << "queued";
  } catch (const docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), docdb::ErrorCode::InvalidArgument) << e.what();
  }
  EXPECT_EQ(translator.pendingWriteCount(), 0u);
}

// The bytes of a value: `depth` maps ({"a": ...}) or arrays around a null,
// their heads written outside in, so that no level copies what it holds.
std::string nestedValue(int depth, bool maps) {
  std::string core;
  appendVarintField(core, 1, 1);
  std::vector<std::string> heads(static_cast<size_t>(depth));
  size_t inner = core.size();
  auto head = [](int field, size_t length) {
    std::string h;
    appendVarintField(h, field, length);
    h[0] = char((field << 3) | 2);  // the length's wire type
    return h;
  };
  for (int i = 0; i < depth; ++i) {
    std::string h;
    if (maps) {  // MapValue{entries: [{key: "a", value: ...}]}
      std::string key;
      appendLengthField(key, 1, "a");
      const std::string valueHead = head(2, inner);
      const size_t entry = key.size() + valueHead.size() + inner;
      const std::string entryHead = head(1, entry);
      h = head(11, entryHead.size() + entry) + entryHead + key + valueHead;
    } else {  // ArrayValue{values: [...]}
      const std::string valueHead = head(1, inner);
      h = head(10, valueHead.size() + inner) + valueHead;
    }
    inner += h.size();
    heads[size_t(depth - 1 - i)] = std::move(h);
  }
  std::string out;
  out.reserve(inner);
  for (auto& h : heads) out += h;
  return out + core;
}

std::string pathBytes(const std::vector<std::string>& segments) {
  std::string out;
  for (const auto& s : segments) appendLengthField(out, 1, s);
  return out;
}

// What an attacker sends in place of the client's messages, built from the
// inside out so that nothing here nests: values 100,000 deep and paths of
// 40,000 names, in each kind of write, in a query's every part and in a
// get. Each is refused, nothing is stored, and the replica stays up.
TEST_F(AccessRulesTest, TheDeepestAndLongestInputsAreRefusedWithoutTakingTheReplicaDown) {
  const std::vector<std::string> key{"projects", "p1", "translationKeys", "k1"};
  std::vector<std::string> longPath(40'000, "a"), longDocument(40'000, "d"), longCollection(40'001, "c");
  longPath[0] = "translations";
  const std::string deepArrays = nestedValue(100'000, false);
  auto fields = [](const std::string& value) {
    std::string entry, out;
    appendLengthField(entry, 1, "x");
    appendLengthField(entry, 2, value);
    appendLengthField(out, 1, entry);
    return out;
  };
  auto update = [](const std::vector<std::string>& field, const std::string& value) {
    std::string out;
    for (const auto& n : field) appendLengthField(out, 1, n);
    appendLengthField(out, 2, value);
    return out;
  };
  auto write = [](int kind, const std::vector<std::string>& doc, const std::string& fields, const std::string& update) {
    std::string out;
    appendVarintField(out, 1, uint64_t(kind));
    appendLengthField(out, 2, pathBytes(doc));
    if (!fields.empty()) appendLengthField(out, 3, fields);
    if (!update.empty()) appendLengthField(out, 4, update);
    return out;
  };
  std::string arrayUnionOfDeep;
  {
    std::string sentinel;
    appendVarintField(sentinel, 1, 2);
    appendLengthField(sentinel, 2, deepArrays);
    appendLengthField(arrayUnionOfDeep, 12, sentinel);
  }
  ASSERT_EQ(fields(nestedValue(3, true)), deepFields(3));
  std::vector<std::string> underKey = key;
  while (underKey.size() < 40'000) underKey.push_back("d" + std::to_string(underKey.size() * 7919 % 100'003));
  const std::vector<std::string> text{"translations", "fr_CA", "text"};
  struct Commit {
    const char* name;
    std::string write;
    int code;
  };
  constexpr int kInvalid = grpc::StatusCode::INVALID_ARGUMENT;
  const std::vector<Commit> commits = {
      {"a set of arrays 100,000 deep", write(0, key, fields(deepArrays), ""), kInvalid},
      {"a merge of arrays 100,000 deep", write(1, key, fields(deepArrays), ""), kInvalid},
      {"a set of maps 100,000 deep", write(0, key, fields(nestedValue(100'000, true)), ""), kInvalid},
      {"an update to arrays 100,000 deep", write(2, key, "", update(text, deepArrays)), kInvalid},
      {"an array union of arrays 100,000 deep", write(2, key, "", update(text, arrayUnionOfDeep)), kInvalid},
      {"an update of a field path of 40,000 names", write(2, key, "", update(longPath, deepArrays)), kInvalid},
      {"a set of a document path of 40,000 names", write(0, longDocument, fields(nestedValue(1, false)), ""),
       grpc::StatusCode::PERMISSION_DENIED},
      // Past what the database indexes: refused by it for good, and named shortly.
      {"a set under a key, 40,000 names deep", write(0, underKey, fields(nestedValue(1, false)), ""),
       grpc::StatusCode::RESOURCE_EXHAUSTED},
  };
  PgConnection pg(database);
  auto stored = [&] {  // the documents and their last change
    PgResult r = pg.exec("SELECT count(*), coalesce(max(version), 0) FROM documents", {});
    return std::make_pair(r.integer(0, 0), r.integer(0, 1));
  };
  const auto before = stored();
  RawDocuments owner(server->port(), tokens["owner"]);
  StderrCapture log;
  int64_t batch = 0;
  for (const auto& c : commits) {
    std::string record, request, response;
    appendLengthField(record, 2, c.write);
    appendVarintField(record, 3, uint64_t(++batch));
    appendLengthField(record, 1, "deep-owner");
    appendLengthField(request, 1, record);
    grpc::Status call = owner.raw("/platform.docdb.wire.DocumentService/Commit", request, &response);
    ASSERT_TRUE(call.ok()) << c.name << ": " << call.error_message();
    platform::docdb::wire::CommitOutcomes outcomes;
    ASSERT_TRUE(outcomes.ParseFromString(response) && outcomes.outcomes_size() == 1) << c.name;
    EXPECT_EQ(outcomes.outcomes(0).code(), c.code) << c.name << ": " << outcomes.outcomes(0).message().substr(0, 300);
    EXPECT_LT(outcomes.outcomes(0).message().size(), 1000u) << c.name;
    EXPECT_EQ(stored(), before) << c.name;
    EXPECT_TRUE(owner.get("projects/p1/translationKeys/k1").ok()) << c.name << ": the replica answers";
  }

  // Each refusal is a line naming its writer, none of them as long as what it names.
  std::istringstream lines(log.text());
  int refusals = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 1000u) << line.substr(0, 300);
    if (line.find("refused a") != std::string::npos && line.find(uids["owner"]) != std::string::npos) ++refusals;
  }
  EXPECT_EQ(refusals, int(commits.size()));

  auto filter = [](const std::vector<std::string>& field, const std::string& value) {
    std::string f;
    for (const auto& n : field) appendLengthField(f, 1, n);
    appendVarintField(f, 2, 0);
    appendLengthField(f, 3, value);
    return f;
  };
  std::string hello;
  appendLengthField(hello, 6, "Hello");
  const std::vector<std::string> keys{"projects", "p1", "translationKeys"};
  auto query = [&](const std::vector<std::string>& collection, int part, const std::string& bytes) {
    std::string q;
    appendLengthField(q, 1, pathBytes(collection));
    if (part) appendLengthField(q, part, bytes);
    return q;
  };
  std::string longOrder, deepCursor;
  for (const auto& n : longPath) appendLengthField(longOrder, 1, n);
  appendLengthField(deepCursor, 1, deepArrays);
  struct Read {
    const char* name;
    const char* method;
    std::string request;
    bool answered;  // else refused
  };
  const std::vector<Read> reads = {
      {"a filter on a field path of 40,000 names", "RunQuery", query(keys, 2, filter(longPath, hello)), true},
      {"a filter's value of arrays 100,000 deep", "RunQuery", query(keys, 2, filter({"basePhrase"}, deepArrays)), false},
      {"an order by a field path of 40,000 names", "RunQuery", query(keys, 3, longOrder), true},
      {"a cursor of arrays 100,000 deep", "RunQuery", query(keys, 5, deepCursor), false},
      {"a collection path of 40,001 names", "RunQuery", query(longCollection, 0, ""), true},
      {"a get of a document path of 40,000 names", "GetDocument", [&] {
         std::string g;
         appendLengthField(g, 1, pathBytes(longDocument));
         return g;
       }(),
       true},
  };
  for (const auto& r : reads) {
    grpc::Status call = owner.raw(std::string("/platform.docdb.wire.DocumentService/") + r.method, r.request);
    EXPECT_EQ(call.ok(), r.answered) << r.name << ": " << call.error_message().substr(0, 300);
    EXPECT_LT(call.error_message().size(), 1000u) << r.name;
    EXPECT_TRUE(owner.get("projects/p1/translationKeys/k1").ok()) << r.name << ": the replica answers";
  }
}

// A document stored nested too deep before writes were checked for it: the
// queries of its collection leave it out instead of failing, and whoever may
// delete it can.
TEST_F(AccessRulesTest, AnUnreadableDocumentIsLeftOutOfQueriesAndCanBeDeleted) {
  const std::string bad = "projects/p1/translationKeys/bad";
  {
    PgConnection pg(database);
    std::string fields = deepFields(docdb::internal::kMaxNesting + 5), stored, wirePath;
    appendLengthField(fields, 1, [] {
      std::string entry, text;
      appendLengthField(text, 6, "Hello");
      appendLengthField(entry, 1, "basePhrase");
      appendLengthField(entry, 2, text);
      return entry;
    }());
    for (const char* s : {"projects", "p1", "translationKeys", "bad"}) appendLengthField(wirePath, 1, s);
    encodeStoredDocument(wirePath, fields, docdb::Timestamp(1'700'000'000, 0), 1, stored);
    pg.exec("INSERT INTO documents (path, collection, doc_id, body, version) VALUES ($1, $2, $3, $4, 1)",
            {PgParam::bytes(bad), PgParam::bytes("projects/p1/translationKeys"), PgParam::bytes("bad"),
             PgParam::bytes(stored)});
  }
  auto rows = [&] {
    PgConnection pg(database);
    return pg.exec("SELECT count(*) FROM documents WHERE path = $1", {PgParam::bytes(bad)}).integer(0, 0);
  };
  docdb::Status st;
  StderrCapture log;
  auto keys = docdb::test::getDocs(as("translator").collection("projects/p1/translationKeys"), docdb::Source::Server, &st);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(docdb::test::ids(keys), std::vector<std::string>{"k1"});
  const std::string logged = log.text();
  EXPECT_NE(logged.find("left projects/p1/translationKeys/bad out of a query: its stored form is unreadable"),
            std::string::npos)
      << logged;

  struct Case {
    const char* name;
    const char* who;
    docdb::internal::Write write;
    int code;
    int64_t rowsAfter;
  };
  std::vector<Case> cases = {
      {"an update of what cannot be read", "owner", updateWrite(bad, docdb::FieldPath("basePhrase"), Value("Hi")),
       grpc::StatusCode::FAILED_PRECONDITION, 1},
      {"a viewer's deletion", "viewer", deleteWrite(bad), grpc::StatusCode::PERMISSION_DENIED, 1},
      {"the owner's deletion", "owner", deleteWrite(bad), 0, 0},
  };
  int64_t batch = 0;
  for (auto& c : cases) {
    RawDocuments raw(server->port(), tokens[c.who]);
    platform::docdb::wire::CommitOutcome outcome;
    grpc::Status call = raw.commit(std::string("unreadable-") + c.who, ++batch, {c.write}, &outcome);
    ASSERT_TRUE(call.ok()) << c.name << ": " << call.error_message();
    EXPECT_EQ(outcome.code(), c.code) << c.name << ": " << outcome.message();
    EXPECT_EQ(rows(), c.rowsAfter) << c.name;
  }
}

// Watchers learn of a deletion only where they could read the document.
// A stream keeps the identity it opened with: one opened before its program
// signed in is refused (the client opens it again), not left nobody's.
TEST_F(AccessRulesTest, AWatchWithoutASignedInCallerIsRefused) {
  RawDocuments nobody(server->port(), "");
  auto stream = nobody.watch("watch-nobody");
  platform::docdb::wire::WatchEvent event;
  EXPECT_FALSE(stream->next(&event, std::chrono::seconds(2))) << "refused: no hello";
}

TEST_F(AccessRulesTest, WatchersReceiveOnlyDeletionsOfWhatTheyMayRead) {
  RawDocuments owner(server->port(), tokens["owner"]), viewer(server->port(), tokens["viewer"]),
      outsider(server->port(), tokens["outsider"]);
  auto member = viewer.watch("watch-viewer");
  auto stranger = outsider.watch("watch-outsider");
  platform::docdb::wire::WatchEvent event;
  ASSERT_TRUE(member->next(&event, std::chrono::seconds(5))) << "hello";
  ASSERT_TRUE(stranger->next(&event, std::chrono::seconds(5))) << "hello";
  platform::docdb::wire::CommitOutcome outcome;
  ASSERT_TRUE(owner.commit("owner-client", 1, {deleteWrite("projects/p1/keys/k")}, &outcome).ok());
  ASSERT_EQ(outcome.code(), 0) << outcome.message();
  auto deletionOfK = [](const platform::docdb::wire::WatchEvent& e) {
    for (const auto& ch : e.changes())
      if (platform::docdb::internal::decodePath(ch.path()).canonical() == "projects/p1/keys/k" && !ch.exists())
        return !ch.has_document();
    return false;
  };
  bool seen = false;
  while (!seen && member->next(&event, std::chrono::seconds(5))) seen = deletionOfK(event);
  EXPECT_TRUE(seen) << "a member learns of the deletion, without the document";
  // The seeding commit can reach the change feed after the watches opened
  // (it polls), and the outsider may read its own record in it.
  while (stranger->next(&event, std::chrono::milliseconds(500)))
    if (event.origin_client() != "seed") {
      EXPECT_EQ(event.changes_size(), 0) << "the outsider learns of nothing";
    }
}

// The team of the shared access table on a server of its own, each writer
// signed in with a client of its own.
struct TableTeam {
  std::string database;
  ServerConfig config;
  std::unique_ptr<TeamServer> server;
  std::map<std::string, std::string> uids, tokens;
  std::map<std::string, std::shared_ptr<docdb::Database>> members;
  std::unique_ptr<DocumentStorage> storage;
  int commits = 0;

  TableTeam() : database(PgCluster::shared()->createDatabase()), config(replicaConfig(database)) {
    server = std::make_unique<TeamServer>(config);
    platform::identity::RemoteIdentityService ids(settingsFor({server->port()}));
    for (const auto& who : access::test::kWriters) {
      auto grant = ids.signInAnonymously();
      uids[who] = grant.account.uid;
      tokens[who] = grant.idToken;
      members[who] = openMember(settingsFor({server->port()}), [t = grant.idToken] { return t; });
    }
    storage = std::make_unique<DocumentStorage>(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
    std::vector<access::test::SeedWrite> seeds = access::test::teamSeed(uidOf());
    put(seeds);
  }
  std::function<std::string(const std::string&)> uidOf() const {
    return [this](const std::string& who) { return uids.at(who); };
  }
  // Written as the server's own flows write.
  void put(const std::vector<access::test::SeedWrite>& seeds) {
    std::vector<docdb::internal::Write> writes;
    for (const auto& seed : seeds) {
      docdb::internal::Write w;
      w.path = docdb::ResourcePath::parse(seed.path);
      w.fields = seed.fields;
      writes.push_back(std::move(w));
    }
    commit(std::move(writes));
  }
  // The document as the seed has it again, or gone when the seed has none.
  void restore(const std::string& path) {
    if (auto seeded = access::test::seededAt(uidOf(), path))
      put({{path, std::move(*seeded)}});
    else
      commit({deleteWrite(path)});
  }
  void commit(std::vector<docdb::internal::Write> writes) {
    Caller serverFlow;
    serverFlow.service = true;
    ASSERT_TRUE(storage->commit(serverFlow, docdb::internal::encodeCommitRecord("seed", ++commits, writes)).ok());
  }
};

// One writer's write of a row of the tables, as its program makes it.
docdb::Status tableWrite(docdb::Database& db, const access::test::TableWrite& row, const std::string& who) {
  const auto path = access::test::pathFor(row, who);
  return row.remove ? docdb::test::waitFor([&](docdb::Completion c) { db.document(path).deleteDocument(c); })
                    : write(db, path, access::test::fieldsFor(row.fields, who), row.merge);
}

// What an import and a new project write, by role: the embedded backend's
// test runs the same table against its own store.
TEST(AccessTable, TheServerStoresWhatEachRoleMayWriteAndNoMore) {
  TAVRINE_REQUIRE_POSTGRES();
  TableTeam team;
  for (const auto& row : access::test::importTable())
    for (const auto& who : access::test::kMembers) {
      const auto status = tableWrite(*team.members.at(who), row, who);
      const bool stored = std::count(row.storedFor.begin(), row.storedFor.end(), who) > 0;
      EXPECT_EQ(status.ok(), stored) << row.name << " by the " << who << ": " << status.message();
      if (!stored) {
        EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name << " by the " << who;
      }
    }
}

// Who may give which role on whose membership, as the embedded backend's test asks it too.
TEST(AccessTable, TheServerSetsMembershipsAsTheRulesOfGivingRolesSay) {
  TAVRINE_REQUIRE_POSTGRES();
  TableTeam team;
  for (const auto& row : access::test::membershipTable()) {
    const auto status = write(*team.members.at(row.writer), row.path, row.fields, true);
    EXPECT_EQ(status.ok(), row.stored) << row.name << ": " << status.message();
    if (status.ok()) {
      team.restore(row.path);
    } else {
      EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name;
    }
  }
}

// What the team keeps whoever writes, as the embedded backend's test asks
// it too; and an invitation not yet answered lets its invitee read what it
// shows (the organisation and the project), nothing of the project's keys.
TEST(AccessTable, TheServerKeepsWhatTheTeamKeepsWhoeverWrites) {
  TAVRINE_REQUIRE_POSTGRES();
  TableTeam team;
  for (const auto& row : access::test::keptTable())
    for (const auto& who : access::test::kWriters) {
      const auto status = tableWrite(*team.members.at(who), row, who);
      const bool stored = std::count(row.storedFor.begin(), row.storedFor.end(), who) > 0;
      EXPECT_EQ(status.ok(), stored) << row.name << " by the " << who << ": " << status.message();
      if (status.ok()) {
        team.restore(access::test::pathFor(row, who));
      } else {
        EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name << " by the " << who;
      }
    }
  for (const auto& who : access::test::kWriters) {
    auto& db = *team.members.at(who);
    for (const char* path : {"organizations/o2", "projects/p2", "projects/p2/translationKeys/k1"}) {
      docdb::Status read;
      docdb::test::getDoc(db.document(path), docdb::Source::Server, &read);
      const bool shown = std::string(path).find("translationKeys") == std::string::npos;
      EXPECT_EQ(read.ok(), shown) << path << " read by the " << who << " on its invitation: " << read.message();
    }
  }
}

}  // namespace
}  // namespace tavrine::server::test
