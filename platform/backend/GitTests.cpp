#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <future>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "testsupport/TestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;
using http::test::CannedResponse;

// A fresh RSA key, as PEM, and the key itself for checking signatures.
struct AppKey {
  AppKey() {
    key = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    pem.assign(data, n);
    BIO_free(bio);
  }
  ~AppKey() { EVP_PKEY_free(key); }
  EVP_PKEY* key = nullptr;
  std::string pem;
};

std::string base64UrlDecode(std::string s) {
  for (auto& c : s) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (s.size() % 4) s += '=';
  auto bytes = crypto::base64Decode(s);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files) {
  zip_error_t error;
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : files) {
    zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
    zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  zip_close(zip);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const auto size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(size, '\0');
  zip_source_read(buffer, out.data(), size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

class GitDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    env.settings.github = {"1234", appKey.pem, host.url()};
    env.store->put("projects/p1", {{"organizationId", "o1"}});
    test::addMember(*env.store, "dev", "o1", "p1", Role::developer);
    test::addMember(*env.store, "translator", "o1", "p1", Role::translator, {"de"});
    // The owner of another organisation, with a project of its own.
    env.store->put("projects/p2", {{"organizationId", "o2"}});
    test::addMember(*env.store, "rival", "o2", "", Role::owner);
    files = std::make_shared<filestore::FileStoreImpl>(tavrine::test::makeTempDir("git-files"), "test");
    env.filesStore = files;
    host.onRequest("POST", "/app/installations/7/access_tokens", [this](const http::test::RecordedRequest& r) {
      jwts.push_back(r.header("Authorization").value_or(""));
      return CannedResponse{201, R"({"token": "ghs_installation", "expires_at": "2026-12-28T00:00:00Z"})"};
    });
    host.on("GET", "/users/ada/installation", {200, R"({"id": 7, "account": {"login": "ada"}})"});
    // Each installation token lists its own account's repositories.
    host.onRequest("GET", "/installation/repositories", [](const http::test::RecordedRequest& r) {
      if (r.header("Authorization").value_or("") == "Bearer ghs_eve")
        return CannedResponse{200, R"({"total_count": 1, "repositories": [{"id": 43, "name": "site", "html_url": "https://git.example/eve/site",
                      "private": true, "default_branch": "main", "owner": {"login": "eve"}}]})"};
      return CannedResponse{200, R"({"total_count": 1, "repositories": [{"id": 42, "name": "app", "html_url": "https://git.example/ada/app",
                      "private": true, "default_branch": "main", "owner": {"login": "ada"}}]})"};
    });
    host.on("GET", "/repositories/42/branches",
            {200, R"([{"name": "main", "commit": {"sha": "c0", "url": "https://git.example/c0"}, "protected": true}])"});
    backend.emplace(env.make());
  }
  void storeArchive(const std::string& path, const std::string& zip) {
    std::promise<void> stored;
    files->putData(path, filestore::Bytes(zip.begin(), zip.end()), "application/zip",
                   [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { stored.set_value(); });
    stored.get_future().wait();
  }
  // The host's side of a delivery into ada/app over "main", up to the pull request.
  void acceptDeliveries() {
    host.on("GET", "/repos/ada/app/git/ref/heads/main", {200, R"({"ref": "refs/heads/main", "object": {"sha": "c0"}})"});
    host.on("GET", "/repos/ada/app/git/commits/c0", {200, R"({"sha": "c0", "tree": {"sha": "t0"}})"});
    host.on("POST", "/repos/ada/app/git/blobs", {201, R"({"sha": "b1"})"});
    host.on("POST", "/repos/ada/app/git/trees", {201, R"({"sha": "t1"})"});
    host.on("POST", "/repos/ada/app/git/commits", {201, R"({"sha": "c1"})"});
    host.on("POST", "/repos/ada/app/git/refs", {201, R"({"ref": "refs/heads/x"})"});
    host.on("POST", "/repos/ada/app/pulls", {201, R"({"number": 6, "html_url": "https://git.example/ada/app/pull/6"})"});
  }
  BackendResponse pullRequest(const std::string& uid, const std::string& project, std::int64_t repository,
                              const std::string& branch = "tavrine") {
    const json request{{"repositoryId", repository}, {"sourceBranchName", "main"}, {"newBranchName", branch},
                       {"zippedFilePath", "git_integration/2026-12-27/projects/" + project + "/integration_id/i1.zip"},
                       {"prTitle", "Translations"}};
    return backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), uid));
  }
  // The host's requests that write, to any repository.
  int writesToTheHost() {
    int n = 0;
    for (const auto& q : host.requests())
      if (q.method != "GET" && q.path.rfind("/repos/", 0) == 0) ++n;
    return n;
  }
  BackendResponse get(const std::string& path, const std::string& uid) {
    auto r = test::post(path.substr(0, path.find('?')), "", uid);
    r.method = http::Method::get;
    if (auto q = path.find('?'); q != std::string::npos) r.query = path.substr(q + 1);
    return backend->handle(r);
  }

  AppKey appKey;
  http::test::FakeServer host;
  test::TestBackend env;
  std::shared_ptr<filestore::FileStoreImpl> files;
  std::vector<std::string> jwts;
  std::optional<Backend> backend;
};

TEST_F(GitDelivery, ListsTheInstallationsRepositoriesAndBranchesWithASignedAppToken) {
  EXPECT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "translator").status, 403);
  EXPECT_EQ(get("/api/github/v1/repos/user/ada", "dev").status, 400) << "no project named";
  auto r = get("/api/github/v1/repos/user/ada?projectId=p1", "dev");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body), platform::parseJson(R"([{"id": 42, "url": "https://git.example/ada/app", "name": "app",
                                                  "owner": "ada", "isPrivate": true, "defaultBranchName": "main"}])"));
  EXPECT_EQ(host.lastRequest().header("Authorization").value_or(""), "Bearer ghs_installation");

  // The app's JWT: RS256 over header and claims, by the app's key.
  ASSERT_EQ(jwts.size(), 1u);
  const std::string jwt = jwts[0].substr(7);
  const auto dot1 = jwt.find('.'), dot2 = jwt.rfind('.');
  EXPECT_EQ(platform::parseJson(base64UrlDecode(jwt.substr(0, dot1)))["alg"], "RS256");
  auto claims = platform::parseJson(base64UrlDecode(jwt.substr(dot1 + 1, dot2 - dot1 - 1)));
  EXPECT_EQ(claims["iss"], "1234");
  EXPECT_LE(claims["exp"].get<long>() - claims["iat"].get<long>(), 600);
  const std::string input = jwt.substr(0, dot2), signature = base64UrlDecode(jwt.substr(dot2 + 1));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, appKey.key);
  EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(input.data()), input.size()),
            1);
  EVP_MD_CTX_free(ctx);

  r = get("/api/github/v1/branches/42?projectId=p1", "dev");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)[0], platform::parseJson(R"({"label": null, "reference": "refs/heads/main", "name": "main",
                                                    "referenceSha": "c0", "isProtected": true, "url": "https://git.example/c0"})"));
  EXPECT_EQ(platform::parseJson(get("/api/github/v1/branches/99?projectId=p1", "dev").body)["errorCode"], "installationNotFound");
  host.on("GET", "/users/bob/installation", {404, R"({"message": "Not Found"})"});
  r = get("/api/github/v1/repos/user/bob?projectId=p1", "dev");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "installationNotFound");
}

TEST_F(GitDelivery, APullRequestCarriesTheArchivesFilesInOneCommitOverTheSourceBranch) {
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  const std::string archive = "git_integration/2026-12-27/projects/p1/integration_id/i1.zip";
  const std::string zip = zipOf({{"en.lproj/Localizable.strings", "\"a\" = \"A\";\n"}, {"de.lproj/Localizable.strings", "\"a\" = \"Ä\";\n"}});
  std::promise<void> stored;
  files->putData(archive, filestore::Bytes(zip.begin(), zip.end()), "application/zip",
                 [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { stored.set_value(); });
  stored.get_future().wait();

  host.on("GET", "/repos/ada/app/git/ref/heads/main", {200, R"({"ref": "refs/heads/main", "object": {"sha": "c0"}})"});
  host.on("GET", "/repos/ada/app/git/commits/c0", {200, R"({"sha": "c0", "tree": {"sha": "t0"}})"});
  int blobs = 0;
  host.onRequest("POST", "/repos/ada/app/git/blobs", [&](const http::test::RecordedRequest&) {
    return CannedResponse{201, json{{"sha", "b" + std::to_string(++blobs)}}.dump()};
  });
  host.on("POST", "/repos/ada/app/git/trees", {201, R"({"sha": "t1"})"});
  host.on("POST", "/repos/ada/app/git/commits", {201, R"({"sha": "c1"})"});
  host.on("GET", "/repos/ada/app/git/ref/heads/tavrine", {404, R"({"message": "Not Found"})"});
  host.on("POST", "/repos/ada/app/git/refs", {201, R"({"ref": "refs/heads/tavrine"})"});
  host.on("POST", "/repos/ada/app/pulls",
          {201, R"({"number": 5, "html_url": "https://git.example/ada/app/pull/5", "title": "Translations",
                    "body": "Localisation files", "created_at": "2026-12-27T10:00:00Z"})"});
  host.on("POST", "/repos/ada/app/labels", {201, R"({"name": "l10n"})"});
  host.on("POST", "/repos/ada/app/issues/5/labels", {200, R"([{"name": "l10n"}])"});

  const json request{{"repositoryId", 42}, {"sourceBranchName", "main"}, {"newBranchName", "tavrine"},
                     {"zippedFilePath", archive}, {"prTitle", "Translations"}, {"authorName", "Ada"},
                     {"authorEmail", "ada@example.com"}, {"tavrineProjectName", "App"}, {"labelName", "l10n"},
                     {"labelColorInHex", "345BE1"}};
  EXPECT_EQ(backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "translator")).status, 403);
  auto r = backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "dev"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto answer = platform::parseJson(r.body);
  EXPECT_EQ(answer["newBranchName"], "tavrine");
  answer.erase("newBranchName");
  answer.erase("message");
  EXPECT_EQ(answer, (json{{"repositoryId", 42}, {"prUrl", "https://git.example/ada/app/pull/5"},
                          {"title", "Translations"}, {"body", "Localisation files"},
                          {"createdAt", 1798365600}, {"prNumber", 5}}));
  EXPECT_EQ(blobs, 2);
  json tree, commit, pull;
  for (const auto& q : host.requests()) {
    if (q.path == "/repos/ada/app/git/trees") tree = platform::parseJson(q.body);
    if (q.path == "/repos/ada/app/git/commits" && q.method == "POST") commit = platform::parseJson(q.body);
    if (q.path == "/repos/ada/app/pulls") pull = platform::parseJson(q.body);
    if (q.path == "/repos/ada/app/git/refs") {
      EXPECT_EQ(platform::parseJson(q.body), (json{{"ref", "refs/heads/tavrine"}, {"sha", "c1"}}));
    }
  }
  EXPECT_EQ(tree["base_tree"], "t0");
  ASSERT_EQ(tree["tree"].size(), 2u);
  EXPECT_EQ(tree["tree"][0]["path"], "en.lproj/Localizable.strings");
  EXPECT_EQ(commit["parents"], json::array({"c0"}));
  EXPECT_EQ(commit["tree"], "t1");
  EXPECT_EQ(pull["head"], "tavrine");
  EXPECT_EQ(pull["base"], "main");

  // An archive outside the integration's folder, or one that leaves the tree, is refused.
  auto bad = request;
  bad["zippedFilePath"] = "projects/p1/icon.png";
  EXPECT_EQ(backend->handle(test::post("/api/github/v1/pull_requests/create", bad.dump(), "dev")).status, 400);
  const std::string evil = zipOf({{"../outside", "x"}});
  std::promise<void> again;
  files->putData(archive, filestore::Bytes(evil.begin(), evil.end()), "application/zip",
                 [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { again.set_value(); });
  again.get_future().wait();
  EXPECT_EQ(backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "dev")).status, 400);
}

TEST_F(GitDelivery, AnotherOrganisationReachesNeitherTheAccountNorItsRepositories) {
  // ada's installation is connected by o1, whose developer lists it first.
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  // eve's installation (repository 43) is connected by o2.
  host.on("GET", "/users/eve/installation", {200, R"({"id": 8, "account": {"login": "eve"}})"});
  host.on("POST", "/app/installations/8/access_tokens", {201, R"({"token": "ghs_eve"})"});
  ASSERT_EQ(get("/api/github/v1/repos/user/eve?projectId=p2", "rival").status, 200);
  acceptDeliveries();
  for (const auto& p : {"git_integration/2026-12-27/projects/p1/integration_id/i1.zip",
                        "git_integration/2026-12-27/projects/p2/integration_id/i1.zip"})
    storeArchive(p, zipOf({{"de.strings", "\"a\" = \"A\";\n"}}));

  struct Case {
    const char* what;
    std::function<BackendResponse()> call;
  };
  const std::vector<Case> refused{
      {"listing an account another organisation connected", [&] { return get("/api/github/v1/repos/user/ada?projectId=p2", "rival"); }},
      {"its branches", [&] { return get("/api/github/v1/branches/42?projectId=p2", "rival"); }},
      {"a project of another organisation", [&] { return get("/api/github/v1/branches/42?projectId=p1", "rival"); }},
      {"a pull request into its repository", [&] { return pullRequest("rival", "p2", 42); }},
      {"another organisation's archive", [&] { return pullRequest("rival", "p1", 42); }},
      {"its own archive into the other's repository", [&] { return pullRequest("dev", "p1", 43); }},
  };
  for (const auto& c : refused) {
    const auto r = c.call();
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.body;
  }
  EXPECT_EQ(writesToTheHost(), 0);
  // The organisation that connected each delivers into its own.
  EXPECT_EQ(pullRequest("dev", "p1", 42).status, 200);
}

TEST_F(GitDelivery, ABranchThatExistsIsNeverMovedAndTheDefaultBranchNeverWritten) {
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  storeArchive("git_integration/2026-12-27/projects/p1/integration_id/i1.zip", zipOf({{"de.strings", "x"}}));
  struct Case {
    std::string wanted;
    std::vector<std::string> existing;
    std::string made;
  };
  const std::vector<Case> cases{
      {"tavrine", {}, "tavrine"},
      {"tavrine", {"tavrine", "tavrine-2"}, "tavrine-3"},
      {"main", {"main"}, "main-2"},
  };
  for (const auto& c : cases) {
    host.clearRequests();
    acceptDeliveries();
    for (const auto& name : {c.wanted, c.wanted + "-2", c.wanted + "-3"}) {
      const bool exists = std::find(c.existing.begin(), c.existing.end(), name) != c.existing.end() || name == "main";
      host.on("GET", "/repos/ada/app/git/ref/heads/" + name,
              exists ? CannedResponse{200, R"({"object": {"sha": "c0"}})"} : CannedResponse{404, R"({"message": "Not Found"})"});
    }
    const auto r = pullRequest("dev", "p1", 42, c.wanted);
    ASSERT_EQ(r.status, 200) << c.wanted << ": " << r.body;
    const auto answer = platform::parseJson(r.body);
    EXPECT_EQ(answer["newBranchName"], c.made);
    if (c.made != c.wanted) {
      EXPECT_NE(answer.value("message", "").find(c.wanted + " exists"), std::string::npos);
    }
    for (const auto& q : host.requests()) {
      EXPECT_NE(q.method, "PATCH") << q.path;
      if (q.path == "/repos/ada/app/git/refs") {
        EXPECT_EQ(platform::parseJson(q.body)["ref"], "refs/heads/" + c.made);
      }
      if (q.path == "/repos/ada/app/pulls") {
        EXPECT_EQ(platform::parseJson(q.body)["head"], c.made);
      }
    }
  }
  // A branch made by someone else between the look and the write is no reason to force it.
  host.on("GET", "/repos/ada/app/git/ref/heads/late", {404, R"({"message": "Not Found"})"});
  host.on("POST", "/repos/ada/app/git/refs", {422, R"({"message": "Reference already exists"})"});
  const auto r = pullRequest("dev", "p1", 42, "late");
  EXPECT_EQ(r.status, 409) << r.body;
}

}  // namespace
}  // namespace platform::backend
