// The team's backend over HTTPS: the server's certificate, its accounts and records.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <future>
#include "platform/http/HttpClientImpl.h"
#include "platform/identity/IdentityService.h"
#include "server/BackendOnServer.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"
#include "platform/json/ParseJson.h"

namespace tavrine::server::test {
namespace {

using nlohmann::json;

class BackendOnServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    config = replicaConfig(PgCluster::shared()->createDatabase());
    team = std::make_unique<TeamServer>(config);
    settingsFile = tavrine::test::makeTempDir("backend-on-server") / "backend.json";
    std::ofstream(settingsFile) << R"({"deepl": {"authKey": "k", "url": "https://127.0.0.1:1"}})";
    ::chmod(settingsFile.c_str(), 0600);
  }
  BackendServerConfig backendConfig() {
    BackendServerConfig c;
    c.listen = "127.0.0.1:0";
    c.settingsFile = settingsFile;
    c.certificatePem = config.certificatePem;
    c.privateKeyPem = config.privateKeyPem;
    return c;
  }
  httplib::Result post(int port, const std::string& path, const std::string& token, const std::string& body = "{}") {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(TestTls::get().certificateFile.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client.Post(path, headers, body, "application/json");
  }

  ServerConfig config;
  std::unique_ptr<TeamServer> team;
  std::filesystem::path settingsFile;
};

TEST_F(BackendOnServerTest, ServesTheEndpointsOverTlsWithTheTeamsAccountsAndRecords) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto refused = post(backend.port(), "/api/createapikey/v1", "");
  ASSERT_TRUE(refused) << httplib::to_string(refused.error());
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(platform::parseJson(refused->body)["errorNumber"], 7001);

  // A real account of the team, but a member of nothing: no key, no translation.
  auto grant = team->identity()->createAccount("ann@example.org", "correct horse 1");
  auto key = post(backend.port(), "/api/createapikey/v1", grant.idToken);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->status, 403) << key->body;
  auto batch = post(backend.port(), "/api/batch_translate/v1", grant.idToken,
                    R"({"provider": "deepl", "projectId": "p1", "requests": []})");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->status, 404) << batch->body;
  EXPECT_EQ(post(backend.port(), "/api/createapikey/v1", "forged")->status, 401);
}

// A program's client reaches the backend when it checks the backend against
// the team's authority, and not on the system's authorities alone.
TEST_F(BackendOnServerTest, IsReachedByAClientThatTrustsTheTeamsAuthority) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  const std::string url = "https://localhost:" + std::to_string(backend.port()) + "/api/createapikey/v1";
  auto statusOf = [&](platform::http::HttpClientImpl& client) {
    platform::http::HttpRequest request;
    request.method = platform::http::Method::post;
    request.url = url;
    request.body = "{}";
    request.maxStatus = 599;
    auto answered = std::make_shared<std::promise<int>>();
    auto status = answered->get_future();
    auto call = client.start(request, [answered](std::optional<platform::http::HttpResponse> r, std::exception_ptr) {
      answered->set_value(r ? r->status : -1);
    });
    return status.get();
  };
  const std::string authority = TestTls::get().certificate;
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
  const std::string job = R"({"job_id": "7001", "body_tgt": ")" + std::string(20000, 'a') + R"("})";
  httplib::Params form{{"job", job}};
  auto answer = client.Post(
      "/api/translation_job_callback/v1/gengo?orgId=o&projectId=p&orderId=r&keyId=k&jobId=j&localeId=fr&pluralForm=other",
      form);
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 503) << answer->body;  // read, and refused: this backend has no service keys
  EXPECT_EQ(platform::parseJson(answer->body)["errorCode"], "notConfigured") << answer->body;
}

TEST_F(BackendOnServerTest, ABodyOverTheCapIsRefusedForItsSize) {
  BackendServer backend(backendConfig(), team->identity(), team->documents());
  auto grant = team->identity()->createAccount("ann@example.org", "correct horse 1");
  const std::string large = R"({"provider": "deepl", "projectId": "p1", "text": ")" + std::string(9 * 1024 * 1024, 'a') + R"("})";
  auto answer = post(backend.port(), "/api/batch_translate/v1", grant.idToken, large);
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 413) << answer->body;
  EXPECT_EQ(platform::parseJson(answer->body)["errorCode"], "requestTooLarge");
}

TEST_F(BackendOnServerTest, RefusesSettingsOthersCouldRead) {
  ::chmod(settingsFile.c_str(), 0644);
  EXPECT_THROW(BackendServer(backendConfig(), team->identity(), team->documents()), std::exception);
  auto missing = backendConfig();
  missing.settingsFile = settingsFile.parent_path() / "nothing.json";
  EXPECT_THROW(BackendServer(missing, team->identity(), team->documents()), std::runtime_error);

  const auto file = settingsFile.parent_path() / "server.json";
  std::ofstream(file) << R"({"database": "x"})";
  EXPECT_FALSE(BackendServerConfig::fromFile(file));
  std::ofstream(file) << R"({"backend": {"listen": "0.0.0.0:7444"}})";
  EXPECT_THROW(BackendServerConfig::fromFile(file), std::runtime_error);
  std::ofstream(file) << R"({"backend": {"settingsFile": "/etc/tavrine/backend.json"}})";
  EXPECT_EQ(BackendServerConfig::fromFile(file)->listen, "0.0.0.0:7444");
}

}  // namespace
}  // namespace tavrine::server::test
