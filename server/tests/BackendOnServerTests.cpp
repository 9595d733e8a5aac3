// The team's backend over HTTPS: the server's certificate, its accounts and records.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <future>
#include <thread>
#include "AccessRules/AccessRules.h"
#include "platform/backend/ApiKeys.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/identity/IdentityService.h"
#include "platform/identity/MessageOutbox.h"
#include "server/BackendOnServer.h"
#include "server/DocumentStorage.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"
#include "platform/json/ParseJson.h"

namespace tavrine::server::test {
namespace {

using nlohmann::json;

// Runs a BackendServer inside the test process over a real TeamServer and its own Postgres
// database, and calls it over TLS as a program would. A test seeds records through the server's
// own documents store, signs accounts in through its identity service, then posts to the backend's
// port and checks the status, the body and what was left behind. Payment, translation and chat
// services are fake local servers, reached because the settings file names their addresses. That
// file is read when a backend is constructed, so a test that needs other services rewrites it
// first. Handlers of the fakes run on other threads, so their counters are atomic or kept under a
// mutex.
class BackendOnServerTest : public ::testing::Test {
 protected:
  // Gives the test an empty database and a settings file with mode 0600. The mode matters: a
  // backend refuses to start on a file with mode 0644, as RefusesSettingsOthersCouldRead shows.
  // Tests that overwrite the file later keep this mode, since opening an existing file for writing
  // changes its content and not its permissions.
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    config = replicaConfig(PgCluster::shared()->createDatabase());
    team = std::make_unique<TeamServer>(config);
    settingsFile = tavrine::test::makeTempDir("backend-on-server") / "backend.json";
    // The provider's address is a port on this machine, so a request that got past the checks by
    // mistake would not leave it.
    std::ofstream(settingsFile) << R"({"deepl": {"authKey": "k", "url": "https://127.0.0.1:1"}})";
    ::chmod(settingsFile.c_str(), 0600);
  }
  // Port 0 lets the system choose a free port, so two backends can run in one test; callers read
  // the chosen one from port(). The certificate and key are those of the team server's own config.
  // The result is a copy, which a test may change, such as its outbox folder, before it constructs
  // the backend.
  BackendServerConfig backendConfig() {
    BackendServerConfig c;
    c.listen = "127.0.0.1:0";
    c.settingsFile = settingsFile;
    c.certificatePem = config.certificatePem;
    c.privateKeyPem = config.privateKeyPem;
    return c;
  }
  // Sends one POST on a connection of its own and checks the server's certificate against the test
  // authority, so a wrong certificate fails the call. An empty token leaves the Authorization
  // header out, which is how tests call as somebody not signed in. The result is false when no
  // HTTP answer came, so test it before reading its status.
  httplib::Result post(int port, const std::string& path, const std::string& token, const std::string& body = "{}") {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(TestTls::get().certificateFile.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client.Post(path, headers, body, "application/json");
  }

  // Kept after SetUp because the test with two replicas builds its second TeamServer from the same
  // config, and so over the same database.
  ServerConfig config;
  // Backends are handed this server's identity and documents. They are locals of the tests, so
  // they are gone before the fixture destroys the team server.
  std::unique_ptr<TeamServer> team;
  std::filesystem::path settingsFile;
};

// Goes through the refusals in turn: no token is 401, a real account without a membership is 403
// for an API key, a project with no record is 404, and a forged token is 401 again.
TEST_F(BackendOnServerTest, ServesTheEndpointsOverTlsWithTheTeamsAccountsAndRecords) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto refused = post(backend.port(), "/api/createapikey/v1", "");
  ASSERT_TRUE(refused) << httplib::to_string(refused.error());
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(platform::parseJson(refused->body)["errorNumber"], 7001);

  // A real account of the team, but a member of nothing: no key, no translation.
  auto grant = team->identity()->createAccount("ann@example.org", "correct horse 1");
  // The token is genuine, so this call gets past the 401 above. The 403 therefore comes from the
  // account's place in the records and not from its sign-in.
  auto key = post(backend.port(), "/api/createapikey/v1", grant.idToken);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->status, 403) << key->body;
  // No project was seeded in this database, so "p1" names nothing here.
  auto batch = post(backend.port(), "/api/batch_translate/v1", grant.idToken,
                    R"({"provider": "deepl", "projectId": "p1", "requests": []})");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->status, 404) << batch->body;
  EXPECT_EQ(post(backend.port(), "/api/createapikey/v1", "forged")->status, 401);
}

// A developer of one project tries to make itself owner of the organisation
// by one write of its own membership, then to make a project and an API key
// of the organisation and to read another project through that key: each
// step is refused, and the membership stays as it was.
TEST_F(BackendOnServerTest, ADeveloperWhoWritesItselfOwnerGainsNothingOfTheOrganisation) {
  // The backend and the team server work on the same records. The steps below go to the team
  // server as document writes and to the backend as a request for a key, and both have to refuse.
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  const auto grant = team->identity()->createAccount("dev@example.org", "correct horse 1");
  using platform::docdb::Map;
  std::vector<platform::docdb::internal::Write> writes;
  // Only gathers the write in memory. Nothing is stored until the commit below sends the whole
  // list as one record, so the users, projects and membership appear together.
  auto set = [&](const std::string& path, Map fields) {
    platform::docdb::internal::Write w;
    w.path = platform::docdb::ResourcePath::parse(path);
    w.fields = std::move(fields);
    writes.push_back(std::move(w));
  };
  const std::string developer(access::roleId(access::Role::developer)), owner(access::roleId(access::Role::owner));
  set("users/u-dev", {{"id", "u-dev"}, {"firebaseUserId", grant.account.uid}, {"email", "dev@example.org"}});
  set("organizations/o1", {{"id", "o1"}, {"name", "Northwind"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}});
  set("projects/secret", {{"id", "secret"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}});
  set("projects/secret/translationKeys/k1", {{"id", "k1"}, {"projectId", "secret"}, {"basePhrase", "Launch code"}});
  set("membership/m-dev", {{"id", "m-dev"}, {"userId", "u-dev"}, {"orgId", "o1"}, {"projectId", "p1"},
                           {"role", developer}, {"invitationStatus", std::int64_t{76}}, {"isDeleted", false}});
  // The seed is committed as the server's own flow. The developer could not write these records
  // itself: its attempts at the role of owner are refused further down.
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(team->documents()->commit(serverFlow, platform::docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());

  // Opens a client that signs in as the developer and talks to the team server's port. Its writes
  // are thus judged as a member's, unlike the seed, which went to the store directly as a service
  // caller.
  auto member = openMember(settingsFor({team->port()}), [t = grant.idToken] { return t; });
  // Turns the asynchronous setData into a call that returns its final status. With merge true the
  // fields not named stay as stored, as when only the role is changed; with merge false the given
  // fields are the whole document.
  auto write = [&](const std::string& path, Map fields, bool merge) {
    return platform::docdb::test::waitFor(
        [&](platform::docdb::Completion c) { member->document(path).setData(std::move(fields), merge, c); });
  };
  // The same aim is tried in three shapes: role and project scope changed together, the role
  // alone, and a second membership record for the same user. A rule that looked at just one of
  // these shapes would let another through.
  EXPECT_EQ(write("membership/m-dev", {{"role", owner}, {"projectId", ""}}, true).code(),
            platform::docdb::ErrorCode::PermissionDenied);
  EXPECT_EQ(write("membership/m-dev", {{"role", owner}}, true).code(), platform::docdb::ErrorCode::PermissionDenied);
  EXPECT_EQ(write("membership/m-dev-2", {{"id", "m-dev-2"}, {"userId", "u-dev"}, {"orgId", "o1"}, {"projectId", ""},
                                         {"role", owner}, {"invitationStatus", std::int64_t{76}}}, false)
                .code(),
            platform::docdb::ErrorCode::PermissionDenied);
  platform::docdb::Status read;
  // Asks for the server's copy, so that the comparison below is with what is stored and not with a
  // local view of the refused writes.
  const auto stored =
      platform::docdb::test::getDoc(member->document("membership/m-dev"), platform::docdb::Source::Server, &read);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(stored.data().at("role"), platform::docdb::Value(developer)) << "the membership stays as it was";
  EXPECT_EQ(write("projects/mine", {{"id", "mine"}, {"organizationId", "o1"}, {"keyType", std::int64_t{37}}}, false).code(),
            platform::docdb::ErrorCode::PermissionDenied);

  // The scope asked for is the one for exporting keys, which the request further down would need
  // to read the other project.
  const std::string keyBody = json{{"orgId", "o1"}, {"name", "mine"}, {"scopes", json::array({std::string(platform::backend::kExportKeysScope)})}}.dump();
  auto key = post(backend.port(), "/api/createapikey/v1", grant.idToken, keyBody);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->status, 403) << key->body;
  // EXPECT_EQ above reports a failure without ending the test, so this block runs just when a key
  // was wrongly made. It then shows whether that key also opens the project "secret", which tells
  // a wrong grant from a wrong grant that leaks.
  if (key->status == 201) {
    // Had a key been made, it would still read no project the developer is not a member of.
    const auto made = platform::parseJson(key->body);
    httplib::SSLClient client("127.0.0.1", backend.port());
    client.set_ca_cert_path(TestTls::get().certificateFile.c_str());
    const std::string secret = made["publicKey"].get<std::string>() + "." + made["privateKey"].get<std::string>();
    auto exported = client.Get("/api/v1/projects/secret/keys/export", {{"Authorization", "Bearer " + secret}});
    ASSERT_TRUE(exported);
    EXPECT_NE(exported->status, 200);
  }
}

// A program's client reaches the backend when it checks the backend against
// the team's authority, and not on the system's authorities alone.
TEST_F(BackendOnServerTest, IsReachedByAClientThatTrustsTheTeamsAuthority) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  const std::string url = "https://localhost:" + std::to_string(backend.port()) + "/api/createapikey/v1";
  // Runs one request to its end and returns its status, or -1 when the client reports no response,
  // as on a failed certificate check. Both outcomes arrive in the callback, so the future is the
  // place where the test waits.
  auto statusOf = [&](platform::http::HttpClientImpl& client) {
    platform::http::HttpRequest request;
    request.method = platform::http::Method::post;
    request.url = url;
    request.body = "{}";
    // The expected answer is a 401. The range has to include it, so that it comes back as a
    // response and can be told from a connection that failed.
    request.maxStatus = 599;
    // A std::promise can be moved but not copied. Holding it by shared_ptr lets the callback be
    // copied and keeps the promise alive for as long as a copy of the callback exists.
    auto answered = std::make_shared<std::promise<int>>();
    auto status = answered->get_future();
    auto call = client.start(request, [answered](std::optional<platform::http::HttpResponse> r, std::exception_ptr) {
      answered->set_value(r ? r->status : -1);
    });
    return status.get();
  };
  const std::string authority = TestTls::get().certificate;
  // The client asks this function which authority to use for an address. It gives the team's for
  // exactly this URL and an empty string for others, which leaves those with the system's
  // authorities. The two clients after it cover having no such function and having one that
  // answers with an empty string.
  platform::http::HttpClientImpl trusting([&](const std::string& to) { return to == url ? authority : std::string(); });
  EXPECT_EQ(statusOf(trusting), 401) << "reached: no token";
  platform::http::HttpClientImpl system;
  EXPECT_EQ(statusOf(system), -1) << "the team's certificate is not one of the system's";
  platform::http::HttpClientImpl elsewhere([&](const std::string&) { return std::string(); });
  EXPECT_EQ(statusOf(elsewhere), -1) << "another address keeps the system's authorities";
}

// The human-translation service calls back with a form holding the job's
// texts: a long one reaches the backend (which asks the service about the job)
// instead of being refused for its size.
TEST_F(BackendOnServerTest, TakesAFormBodyLongerThanEightKilobytes) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  httplib::SSLClient client("127.0.0.1", backend.port());
  client.set_ca_cert_path(TestTls::get().certificateFile.c_str());
  client.enable_server_certificate_verification(true);
  // The text is 20,000 letters that need no escaping, so the encoded form stays well above the
  // 8,192 bytes that cpp-httplib allows by default for a form body.
  const std::string job = R"({"job_id": "7001", "body_tgt": ")" + std::string(20000, 'a') + R"("})";
  // Params makes httplib send the body as application/x-www-form-urlencoded. The JSON type that
  // post() uses would not meet the limit on forms, which is why this test has a client of its own.
  httplib::Params form{{"job", job}};
  auto answer = client.Post(
      "/api/translation_job_callback/v1/gengo?orgId=o&projectId=p&orderId=r&keyId=k&jobId=j&localeId=fr&pluralForm=other",
      form);
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 503) << answer->body;  // read, and refused: this backend has no service keys
  EXPECT_EQ(platform::parseJson(answer->body)["errorCode"], "notConfigured") << answer->body;
}

// A signed-in caller sends a body over the cap, so the refusal is about size and not about the
// token. The expected answer is a proper 413 with an error code that a program can act on.
TEST_F(BackendOnServerTest, ABodyOverTheCapIsRefusedForItsSize) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto grant = team->identity()->createAccount("ann@example.org", "correct horse 1");
  // The text alone is 9 * 1024 * 1024 = 9,437,184 bytes, before the JSON around it.
  const std::string large = R"({"provider": "deepl", "projectId": "p1", "text": ")" + std::string(9 * 1024 * 1024, 'a') + R"("})";
  auto answer = post(backend.port(), "/api/batch_translate/v1", grant.idToken, large);
  // A server that dropped the connection in the middle of the upload would leave an error here
  // instead of an answer, so this line also checks that the refusal reaches a client that is still
  // sending.
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 413) << answer->body;
  EXPECT_EQ(platform::parseJson(answer->body)["errorCode"], "requestTooLarge");
}

// Invitations and task notices: the caller names the records, the backend
// checks that the caller may invite or assign there and writes the message
// from the records into the server's outbox, for its sender. Nothing of the
// caller's making reaches a recipient.
TEST_F(BackendOnServerTest, InvitationsAndTaskNoticesAreWrittenFromTheRecordsForThoseWhoMayInviteOrAssign) {
  using Kind = platform::identity::OutboxMessage::Kind;
  auto c = backendConfig();
  // A folder of this test's own, so that the counts in the table below start from zero.
  c.outboxFolder = tavrine::test::makeTempDir("backend-outbox");
  BackendServer backend(c, team->identity(), team->documents());
  // A second view of the folder that the backend writes to. The test reads the messages back from
  // there, as a separate sender would, and not from the backend's memory.
  platform::identity::FolderMessageOutbox outbox(c.outboxFolder);

  std::map<std::string, std::string> tokens;
  // Accounts come before the records, because a user record has to carry the uid of its account.
  // The map's keys are the caller names used in the table of cases.
  for (const char* who : {"owner", "developer", "translator", "stranger"})
    tokens[who] = team->identity()->createAccount(std::string(who) + "@example.org", "correct horse 1").idToken;
  auto uidOf = [&](const std::string& who) { return team->identity()->verifyIdToken(tokens[who]).uid; };
  std::vector<platform::docdb::internal::Write> writes;
  auto set = [&](const std::string& path, platform::docdb::Map fields) {
    platform::docdb::internal::Write w;
    w.path = platform::docdb::ResourcePath::parse(path);
    w.fields = std::move(fields);
    writes.push_back(std::move(w));
  };
  using platform::docdb::Value;
  // Stores a person's user record and membership, linked by ids made from the name: "owner" gives
  // u-owner and m-owner. The first name, last name and address written here are what the messages
  // are later expected to contain, since the callers send none of them.
  auto member = [&](const std::string& who, const std::string& first, const std::string& org, const std::string& project,
                    const char* role) {
    set("users/u-" + who, {{"id", "u-" + who}, {"firebaseUserId", uidOf(who)}, {"email", who + "@example.org"},
                           {"firstName", first}, {"lastName", "Hopper"}});
    set("membership/m-" + who, {{"id", "m-" + who}, {"userId", "u-" + who}, {"orgId", org}, {"projectId", project},
                                {"role", role}, {"invitationStatus", 76}, {"isDeleted", false}});
  };
  member("owner", "Grace", "o1", "", "JTBHmjAf9fIT9aWMgLxD");
  member("developer", "Ada", "o1", "p1", "X5eclJ9J91RR6ehgvy04");
  member("translator", "Jean", "o1", "p1", "kI3FVfjlDm17jjIIQVGL");
  member("stranger", "Eve", "o2", "", "JTBHmjAf9fIT9aWMgLxD");
  set("organizations/o1", {{"id", "o1"}, {"name", "Northwind"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}, {"name", "Spring app"}});
  // The invitee of a new membership: a record made for the address, no account yet.
  set("users/u-new", {{"id", "u-new"}, {"email", "new@example.org"}, {"firstName", "Kay"}});
  // Adds a membership of u-new that carries its invitation. The three made below differ in how the
  // invitee is reached and whether the membership is deleted, so that each outcome can be asked
  // for by its id.
  auto invited = [&](const std::string& id, platform::docdb::Map invitation, bool deleted) {
    set("membership/" + id, {{"id", id}, {"userId", "u-new"}, {"orgId", "o1"}, {"projectId", "p1"},
                             {"role", "kI3FVfjlDm17jjIIQVGL"}, {"invitationStatus", 42}, {"isDeleted", deleted},
                             {"invitation", Value(std::move(invitation))}});
  };
  invited("m-new", {{"firstName", "Kay"}, {"email", "new@example.org"}, {"phoneNumber", ""}}, false);
  // The empty e-mail leaves the number as the way to reach this person. It is stored with a space
  // and a separator inside; the message's recipient is expected without them, as "+491701234567".
  invited("m-by-number", {{"firstName", "Lin"}, {"email", ""}, {"phoneNumber", "+49 |~|1701234567"}}, false);
  invited("m-removed", {{"firstName", "Kay"}, {"email", "new@example.org"}}, true);
  set("tasks/t1", {{"id", "t1"}, {"projectId", "p1"}, {"orgId", "o1"}, {"name", "German for the spring release"},
                   {"allAssigneeIds", Value(platform::docdb::Array{Value("u-translator")})},
                   {"dueDate", Value(platform::docdb::Timestamp(1'800'000'000, 0))}, {"isDeleted", false}});
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(team->documents()->commit(serverFlow, platform::docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());

  // One request and what must hold after it. outboxAfter is the total number of messages so far,
  // not the number this case adds, so a refused case repeats the count of the case before it.
  struct Case {
    const char* caller;
    const char* path;
    std::string body;
    int status;
    size_t outboxAfter;
  };
  // The cases hold bare pointers into these two strings, so they must stay unchanged for as long
  // as the table is used.
  const std::string invitation = "/api/messaging/v1/invitation", notice = "/api/messaging/v1/task_notice";
  // The order matters, since all cases share one backend and one outbox. The 429 depends on the
  // same invitation having been sent just before it, and a case put in the middle shifts the
  // counts after it.
  const std::vector<Case> cases = {
      {"translator", invitation.c_str(), R"({"membershipId": "m-new"})", 403, 0},   // may not invite
      {"stranger", invitation.c_str(), R"({"membershipId": "m-new"})", 403, 0},     // another organisation's
      {"", invitation.c_str(), R"({"membershipId": "m-new"})", 401, 0},             // not signed in
      {"owner", invitation.c_str(), R"({"membershipId": "m-new", "to": "victim@example.net"})", 400, 0},
      {"owner", invitation.c_str(), R"({"membershipId": "m-new", "text": "Click here"})", 400, 0},
      {"owner", invitation.c_str(), R"({"membershipId": "../users/u-owner"})", 400, 0},
      {"owner", invitation.c_str(), R"({"membershipId": "m-removed"})", 409, 0},
      {"owner", invitation.c_str(), R"({"membershipId": "m-missing"})", 404, 0},
      {"owner", invitation.c_str(), R"({"membershipId": "m-new"})", 200, 1},
      {"owner", invitation.c_str(), R"({"membershipId": "m-new"})", 429, 1},        // the same, a moment later
      {"developer", invitation.c_str(), R"({"membershipId": "m-by-number"})", 200, 2},  // the project's developer
      {"translator", notice.c_str(), R"({"taskId": "t1", "assigneeId": "u-translator"})", 403, 2},  // may not assign
      {"stranger", notice.c_str(), R"({"taskId": "t1", "assigneeId": "u-translator"})", 403, 2},
      {"owner", notice.c_str(), R"({"taskId": "t1", "assigneeId": "u-stranger"})", 403, 2},  // not the task's
      {"owner", notice.c_str(), R"({"taskId": "t1", "assigneeId": "u-translator", "to": "x@example.net"})", 400, 2},
      {"owner", notice.c_str(), R"({"taskId": "t2", "assigneeId": "u-translator"})", 404, 2},
      {"owner", notice.c_str(), R"({"taskId": "t1", "assigneeId": "u-translator"})", 200, 3},
  };
  std::string lastKept;
  for (const auto& k : cases) {
    // An empty caller name becomes an empty token, and post() then sends no Authorization header:
    // that is the case not signed in.
    auto answer = post(backend.port(), k.path, *k.caller ? tokens[k.caller] : std::string(), k.body);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    // After the loop this holds the answer to the last message accepted, the task notice, which is
    // checked for "held" below.
    if (answer->status == 200) lastKept = answer->body;
    EXPECT_EQ(answer->status, k.status) << k.caller << " " << k.path << " " << k.body << ": " << answer->body;
    EXPECT_EQ(outbox.messages().size(), k.outboxAfter) << k.caller << " " << k.path << " " << k.body;
  }

  // Three messages in the order they were accepted: the invitation by e-mail, the one by phone
  // number and the task notice. The indexes below rely on that order.
  const auto messages = outbox.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].kind, Kind::invitation);
  EXPECT_EQ(messages[0].recipient, "new@example.org");
  // The whole text is compared, so wording slipped in by a caller would show. The names come from
  // the inviter's user record and the organisation's record.
  EXPECT_EQ(messages[0].text,
            "Hi Kay!\nGrace Hopper from Northwind has invited you to Tavrine. To get started, sign up in Tavrine with "
            "this e-mail address.");
  EXPECT_EQ(messages[1].recipient, "+491701234567") << "a number as text messages take it";
  EXPECT_NE(messages[1].text.find("Ada Hopper from Northwind"), std::string::npos) << messages[1].text;
  EXPECT_NE(messages[1].text.find("with this phone number"), std::string::npos) << messages[1].text;
  EXPECT_EQ(messages[2].kind, Kind::taskNotice);
  EXPECT_EQ(messages[2].recipient, "translator@example.org") << "the assignee's address from their record";
  // The due date was seeded as 1,800,000,000 seconds after the epoch, which is 08:00 UTC on 15
  // January 2027; the message gives just the day.
  EXPECT_EQ(messages[2].text,
            "Hi Jean!\nGrace Hopper has given you the task \"German for the spring release\" in Spring app of "
            "Northwind. It is due on 2027-01-15. Open Tavrine to see its keys.");
  // No e-mail is set up on this server: the answer says that the message waits there.
  EXPECT_EQ(platform::parseJson(lastKept)["held"], true) << lastKept;
  // The owner's notice about this task and this person was accepted a moment ago. The developer is
  // a different caller, so a limit counted by caller would have let this one through.
  auto again = post(backend.port(), notice, tokens["developer"], R"({"taskId": "t1", "assigneeId": "u-translator"})");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 429) << "one notice a minute to one person about one task, whoever asks: " << again->body;
}

// Checks what stops a backend before it serves: a settings file that others may read, a settings
// file that does not exist, and a server config whose backend section is incomplete.
TEST_F(BackendOnServerTest, RefusesSettingsOthersCouldRead) {
  ::chmod(settingsFile.c_str(), 0644);
  EXPECT_THROW(BackendServer(backendConfig(), team->identity(), team->documents()), std::exception);
  // A copy of the config that points at a missing file, so the missing file is tested apart from
  // the permissions changed above.
  auto missing = backendConfig();
  missing.settingsFile = settingsFile.parent_path() / "nothing.json";
  EXPECT_THROW(BackendServer(missing, team->identity(), team->documents()), std::runtime_error);

  const auto file = settingsFile.parent_path() / "server.json";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // fromFile reads it. Opening it again for the next case replaces the content.
  std::ofstream(file) << R"({"database": "x"})";
  // Without a "backend" section the result is empty and not an error: a team server may run
  // without a backend. A section that leaves out settingsFile does throw.
  EXPECT_FALSE(BackendServerConfig::fromFile(file));
  std::ofstream(file) << R"({"backend": {"listen": "0.0.0.0:7444"}})";
  EXPECT_THROW(BackendServerConfig::fromFile(file), std::runtime_error);
  std::ofstream(file) << R"({"backend": {"settingsFile": "/etc/tavrine/backend.json"}})";
  // The section names no address to listen on, so this value is the default.
  EXPECT_EQ(BackendServerConfig::fromFile(file)->listen, "0.0.0.0:7444");
}

// The order road on the team server: the translation service takes the order
// but answers only after 40 seconds; the backend's answer says the order may
// be placed, and the program's Retry finds it at the service: one order
// there, one capture of its payment.
TEST_F(BackendOnServerTest, AnOrderTheServiceAnswersLateIsPlacedOnceAndCapturedOnceAfterARetry) {
  using platform::http::test::CannedResponse;
  using platform::http::test::RecordedRequest;
  platform::http::test::FakeServer payments, translation;
  // The fakes answer on threads of their own while the test changes the same state, so everything
  // declared below it is touched under this mutex while requests may be running.
  std::mutex mutex;
  // Goes from requires_payment_method to requires_capture, set by the test in place of the card
  // holder, and then to succeeded when the capture arrives.
  std::string intentStatus = "requires_payment_method";
  int captures = 0, orders = 0;
  std::vector<std::string> taken;  // the custom data of the jobs the service took
  // Reads intentStatus, so the caller must already hold the mutex, as the three handlers below do.
  auto intent = [&] {
    return CannedResponse{200, json{{"id", "pi_1"}, {"object", "payment_intent"}, {"client_secret", "pi_1_secret"},
                                    {"status", intentStatus}, {"amount", 1000}, {"currency", "usd"}}.dump()};
  };
  payments.onRequest("POST", "/v1/payment_intents", [&](const RecordedRequest&) { std::lock_guard l(mutex); return intent(); });
  payments.onRequest("GET", "/v1/payment_intents/pi_1", [&](const RecordedRequest&) { std::lock_guard l(mutex); return intent(); });
  payments.onRequest("POST", "/v1/payment_intents/pi_1/capture", [&](const RecordedRequest&) {
    std::lock_guard l(mutex);
    // Counts the captures that take a held payment, not the requests: one repeated after the
    // payment has succeeded changes nothing.
    if (intentStatus == "requires_capture") ++captures;
    intentStatus = "succeeded";
    return intent();
  });
  // Names the order and the key's job in one string. It is sent with the order and comes back in
  // the job's details, which is what ties the service's job 9001 to order ord1 on the retry.
  const std::string job = "o1|~|p1|~|ord1|~|k1|~|j1|~|fr|~|other";
  translation.on("POST", "/v2/translate/service/quote",
                 {200, json{{"opstat", "ok"}, {"response", {{"jobs", {{"job_1", {{"credits", "10.00"}, {"currency", "USD"}}}}}}}}.dump()});
  translation.onRequest("POST", "/v2/translate/jobs", [&](const RecordedRequest&) {
    std::lock_guard l(mutex);
    // The order is counted and remembered at once, while the answer is delayed by 40 seconds. The
    // service has therefore taken it although the backend hears nothing. The delay is part of the
    // returned response, so the mutex is free again meanwhile and the listing can answer.
    ++orders;
    taken.push_back(job);
    return CannedResponse{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})",
                          "application/json", {}, std::chrono::seconds(40)};
  });
  translation.onRequest("GET", "/v2/translate/jobs", [&](const RecordedRequest&) {
    std::lock_guard l(mutex);
    json listed = json::array();
    // The listing is empty until an order was taken. The first placing thus finds nothing to
    // reuse, and the retry finds job 9001.
    if (!taken.empty()) listed.push_back({{"job_id", "9001"}, {"ctime", 1798365600}});
    return CannedResponse{200, json{{"opstat", "ok"}, {"response", listed}}.dump()};
  });
  translation.on("GET", "/v2/translate/jobs/9001",
                 {200, json{{"opstat", "ok"}, {"response", {{"jobs", json::array({{{"job_id", "9001"}, {"custom_data", job},
                                                                                  {"order_id", "5501"}, {"credits", "10.00"},
                                                                                  {"currency", "USD"}}})}}}}.dump()});
  // Must be written before the backend below is constructed. The limit of 3 seconds is far under
  // the service's 40 and the program's 30, so the backend answers by itself while the program is
  // still waiting.
  std::ofstream(settingsFile) << json{{"stripe", {{"secretKey", "sk_road"}, {"url", payments.url()}}},
                                      {"gengo", {{"publicKey", "pub"}, {"privateKey", "priv"}, {"url", translation.url()}}},
                                      {"requestTimeLimitSeconds", 3}}
                                     .dump();
  BackendServer backend(backendConfig(), team->identity(), team->documents());

  // The owner of o1, with its project and customer, as the team's records hold them.
  auto grant = team->identity()->createAccount("owner@example.org", "correct horse 1");
  std::vector<platform::docdb::internal::Write> writes;
  auto set = [&](const std::string& path, platform::docdb::Map fields) {
    platform::docdb::internal::Write w;
    w.path = platform::docdb::ResourcePath::parse(path);
    w.fields = std::move(fields);
    writes.push_back(std::move(w));
  };
  set("users/u-owner", {{"id", "u-owner"}, {"firebaseUserId", grant.account.uid}, {"email", "owner@example.org"}});
  set("membership/m-owner", {{"id", "m-owner"}, {"userId", "u-owner"}, {"orgId", "o1"}, {"projectId", ""},
                             {"role", "JTBHmjAf9fIT9aWMgLxD"}, {"invitationStatus", 76}, {"isDeleted", false}});
  set("organizations/o1", {{"id", "o1"}, {"stripeCustomerId", "cus_1"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(team->documents()->commit(serverFlow, platform::docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());

  // The program's client: the team's authority, its 30-second wait.
  const std::string authority = TestTls::get().certificate;
  platform::http::HttpClientImpl program([&](const std::string&) { return authority; });
  const std::string base = "https://localhost:" + std::to_string(backend.port());
  // Accepts any status from 0 to 999 as a response, so that the 504 can be examined like the 200.
  // The Idempotency-Key header is sent just for the payment, with the order's id as its value.
  auto call = [&](const std::string& path, const json& body, const std::string& idempotency = {}) {
    platform::http::HttpRequest r;
    r.method = platform::http::Method::post;
    r.url = base + path;
    r.headers = {{"Authorization", "Bearer " + grant.idToken}, {"Content-Type", "application/json"}};
    if (!idempotency.empty()) r.headers.emplace_back("Idempotency-Key", idempotency);
    r.body = body.dump();
    r.timeout = std::chrono::seconds(30);
    r.minStatus = 0;
    r.maxStatus = 999;
    return program.perform(std::move(r));
  };
  // Places the hold first, for 1,000 cents: the same 10.00 USD that the service quotes for the
  // job.
  auto held = call("/api/v1/authorize_payment", {{"centAmount", 1000}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}, "ord1");
  ASSERT_EQ(held.status, 200) << held.body;
  {
    std::lock_guard l(mutex);
    intentStatus = "requires_capture";  // the card holder confirmed it
  }
  // The "data" field is JSON packed as a string inside the JSON body, hence the inner dump().
  const json order{{"projectId", "p1"}, {"orderId", "ord1"}, {"paymentId", "pi_1"},
                   {"data", json{{"jobs", {{"job_1", {{"body_src", "Hello"}, {"lc_src", "en"}, {"lc_tgt", "fr"},
                                                       {"custom_data", job}}}}}}.dump()}};
  const auto first = call("/api/human_translation/v1/jobs", order);
  EXPECT_EQ(first.status, 504) << first.body;
  EXPECT_NE(first.body.find("may already be placed"), std::string::npos) << first.body;
  // Sends the very same order without an idempotency key, so its repetition has to be recognised
  // from the order itself. The path is the listing, then job 9001, whose custom data matches, then
  // its order 5501.
  const auto retried = call("/api/human_translation/v1/jobs", order);
  ASSERT_EQ(retried.status, 200) << retried.body;
  EXPECT_EQ(platform::parseJson(retried.body)["response"]["order_id"], 5501);
  std::lock_guard l(mutex);
  // Two requests to place the order have been made by now. A count of 2 would mean that the retry
  // ordered the texts again.
  EXPECT_EQ(orders, 1) << "one order at the service";
  EXPECT_EQ(captures, 1) << "one capture";
}

// Two replicas of the team server over one database, each with its backend:
// two orders of the same key and language placed at once, one through each,
// are decided in the database: one is placed and captured, the other refused
// with its hold released.
TEST_F(BackendOnServerTest, TwoReplicasPlacingTheSameKeysAtOnceOrderThemOnce) {
  using platform::http::test::CannedResponse;
  using platform::http::test::RecordedRequest;
  platform::http::test::FakeServer payments, translation;
  std::mutex mutex;
  std::condition_variable quoted;
  int quotes = 0, captures = 0, cancels = 0, orders = 0;
  // The state of each payment, with the same steps as in the test above and "canceled" as a second
  // way to end.
  std::map<std::string, std::string> status;  // by intent
  // The caller must hold the mutex, since this reads the shared map.
  auto intent = [&](const std::string& id) {
    return CannedResponse{200, json{{"id", id}, {"object", "payment_intent"}, {"client_secret", id + "_secret"},
                                    {"status", status[id]}, {"amount", 1000}, {"currency", "usd"}}.dump()};
  };
  payments.onRequest("POST", "/v1/payment_intents", [&](const RecordedRequest& r) {
    std::lock_guard l(mutex);
    // Tells the two payments apart by looking for the order's id in the request's body; anything
    // without "ord1" is taken for the second.
    const std::string id = r.body.find("ord1") != std::string::npos ? "pi_1" : "pi_2";
    // Sets the first state once, so that a repeated request for the same order does not undo a
    // confirmation.
    if (!status.count(id)) status[id] = "requires_payment_method";
    return intent(id);
  });
  for (const std::string id : {"pi_1", "pi_2"}) {
    // The id is captured by value, because the loop's variable is gone by the time a request
    // arrives.
    payments.onRequest("GET", "/v1/payment_intents/" + id, [&, id](const RecordedRequest&) { std::lock_guard l(mutex); return intent(id); });
    payments.onRequest("POST", "/v1/payment_intents/" + id + "/capture", [&, id](const RecordedRequest&) {
      std::lock_guard l(mutex);
      // The comma joins the count and the change of state under the one condition, so both happen
      // or neither does. The cancel handler does the same, and so a payment can be captured or
      // cancelled but not both.
      if (status[id] == "requires_capture") ++captures, status[id] = "succeeded";
      return intent(id);
    });
    payments.onRequest("POST", "/v1/payment_intents/" + id + "/cancel", [&, id](const RecordedRequest&) {
      std::lock_guard l(mutex);
      if (status[id] == "requires_capture") ++cancels, status[id] = "canceled";
      return intent(id);
    });
  }
  // Each placing's quote is answered once both have asked: neither has claimed the keys yet.
  translation.onRequest("POST", "/v2/translate/service/quote", [&](const RecordedRequest&) {
    std::unique_lock l(mutex);
    ++quotes;
    quoted.notify_all();
    // Waiting releases the mutex, which lets the second quote in to raise the count and wake the
    // first. The 20-second bound keeps a placing from hanging when the other never asks for a
    // quote, and it ends before the program's 30 seconds.
    quoted.wait_for(l, std::chrono::seconds(20), [&] { return quotes >= 2; });
    return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"jobs", {{"job_1", {{"credits", "10.00"}, {"currency", "USD"}}}}}}}}.dump()};
  });
  translation.onRequest("POST", "/v2/translate/jobs", [&](const RecordedRequest&) {
    std::lock_guard l(mutex);
    ++orders;
    return CannedResponse{200, R"({"opstat": "ok", "response": {"job_count": 1, "order_id": 5501, "credits_used": "10.00", "currency": "USD"}})"};
  });
  std::ofstream(settingsFile) << json{{"stripe", {{"secretKey", "sk_road"}, {"url", payments.url()}}},
                                      {"gengo", {{"publicKey", "pub"}, {"privateKey", "priv"}, {"url", translation.url()}}}}
                                     .dump();
  // A second team server from the same config, with its own identity and documents objects. What
  // it shares with the first is the database, so an agreement between the two about the keys has
  // to be reached there.
  TeamServer other(config);
  BackendServer one(backendConfig(), team->identity(), team->documents());
  BackendServer two(backendConfig(), other.identity(), other.documents());

  auto grant = team->identity()->createAccount("owner@example.org", "correct horse 1");
  std::vector<platform::docdb::internal::Write> writes;
  auto set = [&](const std::string& path, platform::docdb::Map fields) {
    platform::docdb::internal::Write w;
    w.path = platform::docdb::ResourcePath::parse(path);
    w.fields = std::move(fields);
    writes.push_back(std::move(w));
  };
  set("users/u-owner", {{"id", "u-owner"}, {"firebaseUserId", grant.account.uid}, {"email", "owner@example.org"}});
  set("membership/m-owner", {{"id", "m-owner"}, {"userId", "u-owner"}, {"orgId", "o1"}, {"projectId", ""},
                             {"role", "JTBHmjAf9fIT9aWMgLxD"}, {"invitationStatus", 76}, {"isDeleted", false}});
  set("organizations/o1", {{"id", "o1"}, {"stripeCustomerId", "cus_1"}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}});
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(team->documents()->commit(serverFlow, platform::docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());

  const std::string authority = TestTls::get().certificate;
  platform::http::HttpClientImpl program([&](const std::string&) { return authority; });
  // Takes the replica to call as an argument. The same token is used at both, though the account
  // was created through the first one.
  auto call = [&](const BackendServer& replica, const std::string& path, const json& body, const std::string& idempotency = {}) {
    platform::http::HttpRequest r;
    r.method = platform::http::Method::post;
    r.url = "https://localhost:" + std::to_string(replica.port()) + path;
    r.headers = {{"Authorization", "Bearer " + grant.idToken}, {"Content-Type", "application/json"}};
    if (!idempotency.empty()) r.headers.emplace_back("Idempotency-Key", idempotency);
    r.body = body.dump();
    r.timeout = std::chrono::seconds(30);
    r.minStatus = 0;
    r.maxStatus = 999;
    return program.perform(std::move(r));
  };
  // The order and its payment differ between the two calls, while key k1, job j1, language fr and
  // form "other" stay the same. That shared part is what the two orders compete for.
  auto placing = [&](const std::string& order) {
    return json{{"projectId", "p1"}, {"orderId", order}, {"paymentId", order == "ord1" ? "pi_1" : "pi_2"},
                {"data", json{{"jobs", {{"job_1", {{"body_src", "Hello"}, {"lc_src", "en"}, {"lc_tgt", "fr"},
                                                   {"custom_data", "o1|~|p1|~|" + order + "|~|k1|~|j1|~|fr|~|other"}}}}}}.dump()}};
  };
  // The holds are placed one after the other, since just the placing has to be simultaneous. When
  // the loop ends the map has an entry for each payment, which the loop over it below depends on.
  for (const auto& [replica, order] : {std::pair{&one, "ord1"}, std::pair{&two, "ord2"}}) {
    auto held = call(*replica, "/api/v1/authorize_payment", {{"centAmount", 1000}, {"currencyCode", "USD"}, {"stripeCustomerId", "cus_1"}}, order);
    ASSERT_EQ(held.status, 200) << held.body;
  }
  {
    std::lock_guard l(mutex);
    for (auto& [id, s] : status) s = "requires_capture";  // the card holder confirmed both
  }
  // std::launch::async is needed: a deferred call would not start until get(), after the second
  // had finished, and the two would not overlap.
  auto first = std::async(std::launch::async, [&] { return call(one, "/api/human_translation/v1/jobs", placing("ord1")); });
  const auto second = call(two, "/api/human_translation/v1/jobs", placing("ord2"));
  const auto firstDone = first.get();
  // Either replica may win, so the results are sorted by outcome. Should neither be 200, the
  // second is taken as the winner and the check below fails with its body.
  const auto& won = firstDone.status == 200 ? firstDone : second;
  const auto& lost = firstDone.status == 200 ? second : firstDone;
  EXPECT_EQ(won.status, 200) << won.body;
  EXPECT_EQ(lost.status, 409) << lost.body;
  EXPECT_NE(lost.body.find("keysAlreadyOrdered"), std::string::npos) << lost.body;
  std::lock_guard l(mutex);
  // Two quotes show that both placings were under way together. With one, the refusal could have
  // come from a simple look at a finished order, and the race would not have been tested.
  EXPECT_EQ(quotes, 2) << "both went as far as the quote";
  EXPECT_EQ(orders, 1) << "one order at the service";
  EXPECT_EQ(captures, 1) << "one capture";
  EXPECT_EQ(cancels, 1) << "the other hold released";
}

// A chat batch is a request to the provider per text: when the program
// hangs up, the team server's backend sends no further one.
TEST_F(BackendOnServerTest, ABatchStopsSendingToItsProviderOnceTheClientHangsUp) {
  using platform::http::test::CannedResponse;
  using platform::http::test::RecordedRequest;
  platform::http::test::FakeServer chat;
  // Raised on the fake server's threads and read by the test without a lock, hence atomic. It
  // counts requests as they arrive, before their answers.
  std::atomic<int> asked{0};
  chat.onRequest("POST", "/v1/chat/completions", [&](const RecordedRequest&) {
    ++asked;
    return CannedResponse{200, R"({"id": "c1", "choices": [{"index": 0, "message": {"role": "assistant", "content": "Bonjour"}}]})",
                          "application/json", {}, std::chrono::milliseconds(400)};
  });
  std::ofstream(settingsFile) << json{{"chat", {{"apiKey", "chat-key"}, {"url", chat.url()}, {"model", "m1"}}}}.dump();
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto grant = team->identity()->createAccount("owner@example.org", "correct horse 1");
  std::vector<platform::docdb::internal::Write> writes;
  auto set = [&](const std::string& path, platform::docdb::Map fields) {
    platform::docdb::internal::Write w;
    w.path = platform::docdb::ResourcePath::parse(path);
    w.fields = std::move(fields);
    writes.push_back(std::move(w));
  };
  set("users/u-owner", {{"id", "u-owner"}, {"firebaseUserId", grant.account.uid}, {"email", "owner@example.org"}});
  set("membership/m-owner", {{"id", "m-owner"}, {"userId", "u-owner"}, {"orgId", "o1"}, {"projectId", ""},
                             {"role", "JTBHmjAf9fIT9aWMgLxD"}, {"invitationStatus", 76}, {"isDeleted", false}});
  set("projects/p1", {{"id", "p1"}, {"organizationId", "o1"}, {"googleCloudLabel", "label-p1"}});
  Caller serverFlow;
  serverFlow.service = true;
  ASSERT_TRUE(team->documents()->commit(serverFlow, platform::docdb::internal::encodeCommitRecord("seed", 1, writes)).ok());

  json requests = json::array();
  // Thirty texts, each with its own request of 400 ms to the provider, would take about 12 seconds
  // one after another. The client leaves after one, so most of the batch is still to be sent.
  for (int i = 0; i < 30; ++i)
    requests.push_back({{"key", "k" + std::to_string(i)}, {"projectId", "label-p1"}, {"sourceText", "Hello " + std::to_string(i)},
                        {"mimeType", "text/plain"}, {"sourceLanguageCode", "EN"},
                        {"translationTargets", json::array({{{"id", "t" + std::to_string(i)}, {"languageCode", "FR"}}})}});
  httplib::SSLClient client("127.0.0.1", backend.port());
  client.set_ca_cert_path(TestTls::get().certificateFile.c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(1, 0);  // the program gives up after a second and closes the connection
  auto answer = client.Post("/api/batch_translate/v1", {{"Authorization", "Bearer " + grant.idToken}},
                            json{{"provider", "chatgpt"}, {"projectId", "p1"}, {"requests", requests}}.dump(), "application/json");
  // The read timeout makes the result false. An answer here would mean that the batch ended within
  // a second, and the counts below would prove nothing.
  EXPECT_FALSE(answer) << "the client hung up before the answer";
  // Closes the client's side, which is the one sign the backend gets that nobody waits any longer.
  client.stop();
  const auto hungUp = std::chrono::steady_clock::now();
  // The request the provider was working on ends; none is sent after it.
  std::this_thread::sleep_until(hungUp + std::chrono::milliseconds(1500));
  const int atTheEnd = asked.load();
  EXPECT_GE(atTheEnd, 1);
  // Requests sent in turn start at about 0, 400 and 800 ms, so three are expected in the first
  // second; the bound of 5 leaves room for a slow machine.
  EXPECT_LE(atTheEnd, 5) << "about a second of 400 ms requests, and the one under way";
  // A further 1.5 seconds is time for at least three more requests of 400 ms, so a batch still
  // running would raise the count.
  std::this_thread::sleep_until(hungUp + std::chrono::seconds(3));
  EXPECT_EQ(asked.load(), atTheEnd) << "requests went on after the client had gone";
}

}  // namespace
}  // namespace tavrine::server::test

namespace tavrine::server::test {
namespace {

// JSON nested a million deep, as a body and in its fields: refused or
// answered as any malformed request, with the replica still up.
TEST_F(BackendOnServerTest, BodiesNestedAMillionDeepAreAnsweredWithoutTakingTheReplicaDown) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto grant = team->identity()->createAccount("deep@example.org", "correct horse 1");
  // Well-formed JSON of 2,000,000 bytes. Its depth is the trouble: code that goes down one call
  // per level, to parse, copy or destroy it, can run out of stack.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // Puts the nested value where an endpoint expects a plain string, three times over, which makes
  // about 6 MB. This reaches the code that reads single fields and not just the check of the
  // outermost value.
  const std::string fields = R"({"provider": )" + deep + R"(, "orgId": )" + deep + R"(, "membershipId": )" + deep + "}";
  for (const char* path : {"/api/batch_translate/v1", "/api/createapikey/v1", "/api/messaging/v1/invitation"})
    for (const std::string* body : {&deep, &fields}) {
      auto answer = post(backend.port(), path, grant.idToken, *body);
      ASSERT_TRUE(answer) << path << ": " << httplib::to_string(answer.error());
      // Any status in the 400s will do, since the endpoints may refuse for different reasons; a
      // 500 or a lost connection will not.
      EXPECT_GE(answer->status, 400) << path;
      EXPECT_LT(answer->status, 500) << path << ": " << answer->body.substr(0, 200);
    }
  // The backend lives in the test's own process, so running out of stack would have ended the
  // test. This call also shows that it still handles an ordinary request on a new connection.
  auto after = post(backend.port(), "/api/batch_translate/v1", grant.idToken, "{}");
  ASSERT_TRUE(after) << httplib::to_string(after.error());
  EXPECT_EQ(after->status, 400) << after->body;
}

// What anyone may send without signing in: a job callback whose job nests deep
// (copied whole, it once took the replica down) and an address whose escapes
// are no UTF-8 (its refusal once failed as a bare 500).
TEST_F(BackendOnServerTest, AnonymousCallersDeepJobsAndBrokenEscapesAreRefusedInPlainWords) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // The empty token makes the caller anonymous. The job has an ordinary id, so the request looks
  // like a real callback until its nested "notes" are met.
  auto job = post(backend.port(),
                  "/api/translation_job_callback/v1/gengo?orgId=o1&projectId=p1&orderId=r1&keyId=k1&jobId=j1"
                  "&localeId=de&pluralForm=other",
                  "", R"({"job": {"job_id": "77", "notes": )" + deep + "}}");
  ASSERT_TRUE(job) << httplib::to_string(job.error());
  // The long but flat job in the form test is read and answered 503 for missing service keys. A
  // 400 here means that the nesting itself was refused before that point.
  EXPECT_EQ(job->status, 400) << job->body.substr(0, 200);
  // The escapes decode to the bytes FF and FE, which occur in no valid UTF-8. nlohmann::json
  // throws by default when it has to write such bytes out, so an error message that quotes the
  // address must deal with them first.
  auto escaped = post(backend.port(), "/api/x%FF%FE", "");
  ASSERT_TRUE(escaped) << httplib::to_string(escaped.error());
  EXPECT_EQ(escaped->status, 404) << escaped->body;
  EXPECT_EQ(platform::parseJsonOrDiscarded(escaped->body).value("errorCode", ""), "notFound") << escaped->body;
}

}  // namespace
}  // namespace tavrine::server::test
