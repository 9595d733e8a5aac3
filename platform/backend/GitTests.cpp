/*
 * Drives the backend's GitHub endpoints end to end: connecting an account, listing repositories
 * and branches, opening a pull request and disconnecting. The fixture puts a fake Git host behind
 * the backend, and that host answers from maps the tests fill in: who holds a sign-in code, what
 * they reach, what is suspended. A connection runs in a fixed order: start the sign-in, open the
 * address handed back, return to the callback with code, state and cookie, then confirm. Most
 * tests connect first, then list the account's repositories, and go on from there. They judge the
 * outcome by the answer, by the documents in the store and by the requests the host recorded.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <atomic>
#include <future>
#include <set>
#include <tuple>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "testsupport/TestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;
using http::test::CannedResponse;

// One address used on both sides: the backend is configured with it, the fake host refuses a code
// exchange whose redirect_uri differs from it, and start() and open() compare what the backend
// hands out against it.
const char* const kCallback = "https://backend.example/api/github/v1/connections/callback";

// A fresh RSA key, as PEM, and the key itself for checking signatures.
struct AppKey {
  // Leaves both forms of one key pair: the PEM goes into the backend's settings, the EVP_PKEY
  // stays here to verify what the backend signs. The struct owns the key and its destructor frees
  // it, so keep a single instance and don't copy it.
  AppKey() {
    key = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer leads into the BIO's own memory and the text has no terminating zero, so it is
    // copied by length, and before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    pem.assign(data, n);
    BIO_free(bio);
  }
  ~AppKey() { EVP_PKEY_free(key); }
  EVP_PKEY* key = nullptr;
  std::string pem;
};

// Turns the URL alphabet back into the standard one and restores the padding that JWT segments
// leave off. "MTIzNA" has 6 characters, gets "==" and decodes to "1234"; a 256-byte RSA signature
// arrives as 342 characters and also needs two. Input that can't be decoded gives an empty string.
std::string base64UrlDecode(std::string s) {
  for (auto& c : s) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (s.size() % 4) s += '=';
  auto bytes = crypto::base64Decode(s);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Builds the archive in memory, with the entries in the order given. Names go in as they are, so a
// test can also make an entry like "../outside".
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files) {
  zip_error_t error;
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's hold on the source. This extra reference keeps the buffer
  // alive so the finished bytes can be read afterwards; zip_source_free at the end drops it.
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : files) {
    // The final 0 means libzip borrows the bytes and doesn't free them. They are read when the
    // archive is closed, so `files` has to stay unchanged until then.
    zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
    zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  // The archive is written into the buffer here, so reading has to wait for this call.
  zip_close(zip);
  zip_source_open(buffer);
  // The size is found by going to the end and asking for the position. The seek back to the start
  // matters, as reading begins at the current position.
  zip_source_seek(buffer, 0, SEEK_END);
  const auto size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(size, '\0');
  zip_source_read(buffer, out.data(), size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

// The fake host's handlers capture the fixture and look at its maps when a request comes in, not
// when they are registered. A test can therefore change `suspended`, `codes` or `reaches` halfway
// and the next request sees it.
class GitDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    // The API address and the web address are both the one fake server, so API calls and sign-in
    // calls land in the same list of recorded requests, which breaches() later goes through.
    env.settings.github.appId = "1234";
    env.settings.github.privateKeyPem = appKey.pem;
    env.settings.github.url = host.url();
    env.settings.github.clientId = "Iv1.client";
    env.settings.github.clientSecret = "client-secret";
    env.settings.github.webUrl = host.url();
    env.settings.github.callbackUrl = kCallback;
    // The cast covers the permission checks: the developer connects and delivers, the translator
    // is turned away from both, and the owner is the one who may disconnect.
    test::addMember(*env.store, "boss", "o1", "", Role::owner);
    env.store->put("projects/p1", {{"organizationId", "o1"}});
    test::addMember(*env.store, "dev", "o1", "p1", Role::developer);
    test::addMember(*env.store, "translator", "o1", "p1", Role::translator, {"de"});
    // The owner of another organisation, with a project of its own.
    env.store->put("projects/p2", {{"organizationId", "o2"}});
    test::addMember(*env.store, "rival", "o2", "", Role::owner);
    files = std::make_shared<filestore::FileStoreImpl>(tavrine::test::makeTempDir("git-files"), "test");
    env.filesStore = files;
    // Keeps the whole Authorization header of each token request, "Bearer " included, so that a
    // test can take the app's JWT apart. A suspended installation is recorded too, but gets 403
    // instead of a token.
    host.onRequest("POST", "/app/installations/7/access_tokens", [this](const http::test::RecordedRequest& r) {
      jwts.push_back(r.header("Authorization").value_or(""));
      if (suspended.count(7))
        return CannedResponse{403, R"({"message": "This installation has been suspended", "documentation_url": "https://docs.example/rest"})"};
      return CannedResponse{201, R"({"token": "ghs_installation", "expires_at": "2026-12-28T00:00:00Z"})"};
    });
    // Looking up an account's installation still succeeds while it is suspended; just
    // `suspended_at` changes from null to a time. The backend has to read that field, as the
    // status alone tells it nothing.
    host.onRequest("GET", "/users/ada/installation", [this](const http::test::RecordedRequest&) {
      return CannedResponse{200, json{{"id", 7}, {"account", {{"login", "ada"}}},
                                      {"suspended_at", suspended.count(7) ? json("2026-12-20T10:00:00Z") : json(nullptr)}}.dump()};
    });
    // Each installation token lists its own account's repositories.
    host.onRequest("GET", "/installation/repositories", [](const http::test::RecordedRequest& r) {
      // The token decides the list, as it does at the real host. "ghs_eve" is handed out by the
      // test that sets up installation 8 and shows repository 43; other tokens get ada's
      // repository 42.
      if (r.header("Authorization").value_or("") == "Bearer ghs_eve")
        return CannedResponse{200, R"({"total_count": 1, "repositories": [{"id": 43, "name": "site", "html_url": "https://git.example/eve/site",
                      "private": true, "default_branch": "main", "owner": {"login": "eve"}}]})"};
      return CannedResponse{200, R"({"total_count": 1, "repositories": [{"id": 42, "name": "app", "html_url": "https://git.example/ada/app",
                      "private": true, "default_branch": "main", "owner": {"login": "ada"}}]})"};
    });
    host.on("GET", "/repositories/42/branches",
            {200, R"([{"name": "main", "commit": {"sha": "c0", "url": "https://git.example/c0"}, "protected": true}])"});
    // The host's user sign-in for apps: a code buys that person's user token,
    // which lists the installations they may reach.
    host.onRequest("POST", "/login/oauth/access_token", [this](const http::test::RecordedRequest& r) {
      auto form = formValues(r.body);
      // A refused exchange comes back with status 200 and an `error` field, the way GitHub answers
      // it, so the backend can't go by the status here.
      if (form["client_id"] != "Iv1.client" || form["client_secret"] != "client-secret" || form["redirect_uri"] != kCallback)
        return CannedResponse{200, R"({"error": "incorrect_client_credentials"})"};
      const auto person = codes.find(form["code"]);
      if (person == codes.end())
        return CannedResponse{200, R"({"error": "bad_verification_code", "error_description": "The code passed is incorrect or expired."})"};
      const std::string user = person->second;
      // A code works once. Because it disappears on use, a code still in the map proves that the
      // host was not asked to exchange it.
      codes.erase(person);
      // The person's name is built into the token, and the /user handlers below get it back by
      // cutting off the first 11 characters: "Bearer ghu_mallory" gives "mallory".
      return CannedResponse{200, json{{"access_token", "ghu_" + user}, {"token_type", "bearer"}, {"scope", ""}}.dump()};
    });
    // The installations a user token lists: every one where its person may
    // read at least one repository, whether or not they manage its account.
    host.onRequest("GET", "/user/installations", [this](const http::test::RecordedRequest& r) {
      const std::string auth = r.header("Authorization").value_or("");
      // rfind at position 0 is a starts-with test. It also guards the substr(11) below, which
      // would throw on a header shorter than that.
      if (auth.rfind("Bearer ghu_", 0) != 0) return CannedResponse{401, R"({"message": "Bad credentials"})"};
      json list = json::array();
      // A person without an entry gets an empty list and a total of 0, not an error: signed in,
      // but reaching nothing.
      for (const auto& [id, login, type] : reaches[auth.substr(11)])
        list.push_back({{"id", id}, {"account", {{"login", login}, {"id", accountIds[login]}, {"type", type}}},
                        {"app_id", 1234}, {"suspended_at", suspended.count(id) ? json("2026-12-20T10:00:00Z") : json(nullptr)}});
      return CannedResponse{200, json{{"total_count", list.size()}, {"installations", list}}.dump()};
    });
    // Who a user token's person is, and their membership of an organisation.
    host.onRequest("GET", "/user", [this](const http::test::RecordedRequest& r) {
      const std::string auth = r.header("Authorization").value_or("");
      if (auth.rfind("Bearer ghu_", 0) != 0) return CannedResponse{401, R"({"message": "Bad credentials"})"};
      // Someone without an entry in `logins` has their own name as login. "ada-admin" becomes
      // "ada" with id 1001, the same id the installation's account carries, while
      // "ada-collaborator" is made "bob", id 1003, and so doesn't match it.
      const std::string login = logins.count(auth.substr(11)) ? logins[auth.substr(11)] : auth.substr(11);
      return CannedResponse{200, json{{"login", login}, {"id", accountIds[login]}, {"type", "User"}}.dump()};
    });
    host.onRequest("GET", "/user/memberships/orgs/acme", [this](const http::test::RecordedRequest& r) {
      const std::string auth = r.header("Authorization").value_or("");
      if (auth.rfind("Bearer ghu_", 0) != 0) return CannedResponse{401, R"({"message": "Bad credentials"})"};
      auto it = acmeMembers.find(auth.substr(11));
      // The host answers 404 for a person who is no member at all. A pending invitation does have
      // an entry, with its role, and differs just in `state`.
      if (it == acmeMembers.end()) return CannedResponse{404, R"({"message": "Not Found"})"};
      return CannedResponse{200, json{{"state", it->second.second}, {"role", it->second.first},
                                      {"organization", {{"login", "acme"}}}, {"user", {{"login", auth.substr(11)}}}}.dump()};
    });
    // A suspended installation: the host's object says since when, and it gives no token.
    host.onRequest("GET", "/app/installations/7", [this](const http::test::RecordedRequest&) {
      return CannedResponse{200, json{{"id", 7}, {"account", {{"login", "ada"}}},
                                      {"suspended_at", suspended.count(7) ? json("2026-12-20T10:00:00Z") : json(nullptr)}}.dump()};
    });
    // The two people the tests sign in with most: one reaches ada's installation 7, the other
    // eve's installation 8. The logins below make each of them the account itself, not merely a
    // collaborator.
    reaches["ada-admin"] = {{7, "ada", "User"}};
    reaches["mallory"] = {{8, "eve", "User"}};
    logins = {{"ada-admin", "ada"}, {"mallory", "eve"}};
    accountIds = {{"ada", 1001}, {"eve", 1002}, {"acme", 2001}, {"bob", 1003}};
    // Made last, once the settings, the members and the file store are in `env`.
    backend.emplace(env.make());
  }
  // The state of a sign-in that `uid` starts for `login`, as the browser that
  // opens the program's address is sent on to the host's sign-in with it (that
  // browser's cookie in `lastCookie`); empty when refused.
  std::string start(const std::string& uid, const std::string& project, const std::string& login,
                    BackendResponse* answer = nullptr, const std::string& kind = "user") {
    // Goes through the first two steps as a browser would: ask for the address, then open it and
    // follow the redirect. A refusal at either step returns an empty state and leaves `lastState`
    // at the previous sign-in's value. `answer` receives the reply to the first step, not the page
    // opened after it.
    const auto started = backend->handle(test::post(
        "/api/github/v1/connections", json{{"projectId", project}, {"accountType", kind}, {"accountLogin", login}}.dump(), uid));
    if (answer) *answer = started;
    if (started.status != 200) return {};
    const std::string opened = platform::parseJson(started.body)["signInUrl"];
    lastOpening = opened;
    const auto page = open(opened);
    if (page.status != 303) return {};
    const std::string cookie = lastSetCookie = http::findHeader(page.headers, "Set-Cookie").value_or("");
    // A browser sends back just the name and value, so the attributes after the first ';' are cut
    // off: "a=b; Path=/" becomes "a=b". The full header stays in `lastSetCookie` for the test that
    // checks the attributes.
    lastCookie = cookie.substr(0, cookie.find(';'));
    const std::string signIn = http::findHeader(page.headers, "Location").value_or("");
    // Checked in the helper, so that each test that starts a sign-in also checks where the browser
    // is sent and with which client and callback.
    EXPECT_EQ(signIn.rfind(host.url() + "/login/oauth/authorize?", 0), 0u) << signIn;
    auto fields = formValues(signIn.substr(signIn.find('?') + 1));
    EXPECT_EQ(fields["client_id"], "Iv1.client");
    EXPECT_EQ(fields["redirect_uri"], kCallback);
    return lastState = fields["state"];
  }
  // A browser (with `cookie`, none by default) opening the address the program opens.
  BackendResponse open(const std::string& address, const std::string& cookie = "") {
    // The request below uses a fixed path and takes just the query from the address, so this check
    // is what ties the address handed out to the route that is called.
    EXPECT_EQ(address.rfind(std::string(kCallback) + "/open?", 0), 0u) << address;
    BackendRequest r;
    r.method = http::Method::get;
    r.path = "/api/github/v1/connections/callback/open";
    r.query = address.substr(address.find('?') + 1);
    if (!cookie.empty()) r.headers.emplace_back("Cookie", cookie);
    return backend->handle(r);
  }
  // A sign-in for `login`, started by `uid` for `project`, finished at the host by `person`:
  // the answer of the callback the host sends the browser to.
  BackendResponse connect(const std::string& uid, const std::string& project, const std::string& login,
                          const std::string& person, const std::string& extraQuery = "", const std::string& kind = "user") {
    // When the backend refuses to start, that refusal is the result. This is how a translator's
    // 403 reaches a test that calls connect().
    BackendResponse started;
    const std::string state = start(uid, project, login, &started, kind);
    if (state.empty()) return started;
    // A fresh code for each sign-in, since the host forgets a code once it is exchanged. Entering
    // it in `codes` stands for the person signing in at the host.
    const std::string code = "code-" + std::to_string(++signIns);
    codes[code] = person;
    return callback("code=" + code + "&state=" + state + extraQuery);
  }
  // The page the host's redirect lands on in the browser with `cookie` (the
  // one that opened the last sign-in by default); where it asks to confirm,
  // the signed-in person presses Connect (`confirm` false: the page is left alone).
  BackendResponse callback(const std::string& query, bool confirm = true, std::optional<std::string> cookie = std::nullopt) {
    BackendRequest r;
    r.method = http::Method::get;
    r.path = "/api/github/v1/connections/callback";
    r.query = query;
    // Three cases: no argument means the browser that opened the last sign-in, an empty string
    // means a browser that sends no Cookie header, and any other text is sent as that browser's
    // cookie.
    const std::string browser = cookie.value_or(lastCookie);
    // An unrelated cookie goes first, so the backend has to find its own among several.
    if (!browser.empty()) r.headers.emplace_back("Cookie", "theme=dark; " + browser);
    // The landing page is kept because the return value may be the answer to the confirmation
    // instead. Tests that check the wording of a refusal read it here.
    lastPage = backend->handle(r);
    const std::string token = confirmationOf(lastPage.body);
    // A page without a confirmation form, such as a refusal, is the final answer, and nothing is
    // posted.
    if (!confirm || token.empty()) return lastPage;
    return confirmWith(token, browser);
  }
  // Stands for pressing Connect. The token goes into the form body unescaped, which relies on it
  // having no characters that form encoding would change. The cookie argument works as in
  // callback().
  BackendResponse confirmWith(const std::string& token, std::optional<std::string> cookie = std::nullopt) {
    BackendRequest r;
    r.method = http::Method::post;
    r.path = "/api/github/v1/connections/callback/confirm";
    r.body = "confirmation=" + token;
    if (const std::string browser = cookie.value_or(lastCookie); !browser.empty()) r.headers.emplace_back("Cookie", browser);
    return backend->handle(r);
  }
  // Finds the hidden field by its exact markup, with `name` directly before `value`, so a change
  // to the page's form has to be matched here. An empty result means the page asks for no
  // confirmation.
  static std::string confirmationOf(const std::string& page) {
    const std::string mark = "name=\"confirmation\" value=\"";
    const auto at = page.find(mark);
    if (at == std::string::npos) return {};
    // The mark is 27 characters long. Found at 100, the value starts at 127; with the closing
    // quote at 133 its length is 133 - 100 - 27 = 6.
    return page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
  }
  BackendResponse lastPage;
  // Reads the stored document and not an endpoint, so a test sees what was really saved, whatever
  // the backend answered. Empty means that no organisation holds the installation.
  std::string connectedOrg(int installation) {
    auto c = env.store->get("gitConnections/" + std::to_string(installation));
    return c ? text(*c, "orgId") : std::string();
  }
  // Each request the host received, checked against the host's documented interface.
  std::vector<std::string> breaches() {
    // Returns one line per broken rule, and an empty list when all requests conform. Tests call it
    // at the end, so it covers the requests that setting up made as well.
    std::vector<std::string> out;
    for (const auto& q : host.requests()) {
      const std::string auth = q.header("Authorization").value_or("");
      const std::string what = q.method + " " + q.path;
      // The code exchange follows other rules than the API: a form with the client's credentials,
      // plain JSON asked for, and no Authorization header. It is judged here and skips the checks
      // below.
      if (q.path == "/login/oauth/access_token") {
        auto form = formValues(q.body);
        if (q.method != "POST" || q.header("Accept").value_or("") != "application/json" || !auth.empty() ||
            form["client_id"].empty() || form["client_secret"].empty() || form["code"].empty())
          out.push_back(what + ": not the documented exchange of a code");
        continue;
      }
      if (q.header("Accept").value_or("") != "application/vnd.github+json" ||
          q.header("X-GitHub-Api-Version").value_or("") != "2022-11-28" || !q.header("User-Agent"))
        out.push_back(what + ": without the documented headers");
      // A JWT is three parts joined by two dots, which is enough to tell it from the fixture's
      // "ghu_" and "ghs_" tokens.
      const bool jwt = std::count(auth.begin(), auth.end(), '.') == 2;
      const std::string_view tail = "/installation";
      // The app speaks for itself under /app/ and when it looks up an account's installation.
      // "/users/ada/installation" ends in the tail and counts; "/installation/repositories" just
      // begins with it and needs an installation token. The length test comes first because the
      // subtraction would wrap around on a shorter path.
      const bool asApp = q.path.rfind("/app/", 0) == 0 ||
                         (q.path.size() > tail.size() && q.path.compare(q.path.size() - tail.size(), tail.size(), tail) == 0);
      // The slash in "/user/" keeps "/users/ada/installation" out, which is a call by the app.
      const bool asUser = q.path == "/user" || q.path.rfind("/user/", 0) == 0;
      // One kind of token fits each path: a user's for /user, the JWT for the app's own calls, and
      // an installation's for all the rest.
      if (asUser ? auth.rfind("Bearer ghu_", 0) != 0 : asApp ? !jwt : auth.rfind("Bearer ghs_", 0) != 0)
        out.push_back(what + ": with the wrong kind of token");
    }
    return out;
  }
  // Blocks until the store has called back. The callback holds a reference to the local promise,
  // so returning earlier would leave it pointing at nothing.
  void storeArchive(const std::string& path, const std::string& zip) {
    std::promise<void> stored;
    files->putData(path, filestore::Bytes(zip.begin(), zip.end()), "application/zip",
                   [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { stored.set_value(); });
    stored.get_future().wait();
  }
  // The host's side of a delivery into ada/app over "main", up to the pull request.
  void acceptDeliveries() {
    // The chain a delivery walks: branch main gives commit c0, that gives tree t0, then blobs,
    // tree t1, commit c1, the new branch and the pull request. The look-up of the new branch's
    // name is left out, as its answer is what some tests vary.
    host.on("GET", "/repos/ada/app/git/ref/heads/main", {200, R"({"ref": "refs/heads/main", "object": {"sha": "c0"}})"});
    host.on("GET", "/repos/ada/app/git/commits/c0", {200, R"({"sha": "c0", "tree": {"sha": "t0"}})"});
    host.on("POST", "/repos/ada/app/git/blobs", {201, R"({"sha": "b1"})"});
    host.on("POST", "/repos/ada/app/git/trees", {201, R"({"sha": "t1"})"});
    host.on("POST", "/repos/ada/app/git/commits", {201, R"({"sha": "c1"})"});
    host.on("POST", "/repos/ada/app/git/refs", {201, R"({"ref": "refs/heads/x"})"});
    host.on("POST", "/repos/ada/app/pulls", {201, R"({"number": 6, "html_url": "https://git.example/ada/app/pull/6"})"});
  }
  // The project decides both whose permission is checked and whose archive is named, since it is
  // part of the path. Passing a foreign project therefore asks for another organisation's archive.
  BackendResponse pullRequest(const std::string& uid, const std::string& project, std::int64_t repository,
                              const std::string& branch = "tavrine") {
    const json request{{"repositoryId", repository}, {"sourceBranchName", "main"}, {"newBranchName", branch},
                       {"zippedFilePath", "git_integration/2026-12-27/projects/" + project + "/integration_id/i1.zip"},
                       {"prTitle", "Translations"}};
    return backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), uid));
  }
  // The host's requests that write, to any repository.
  int writesToTheHost() {
    // Counts just what changes a repository. Asking for tokens is a POST too, but not under
    // /repos/, so connecting and listing add nothing.
    int n = 0;
    for (const auto& q : host.requests())
      if (q.method != "GET" && q.path.rfind("/repos/", 0) == 0) ++n;
    return n;
  }
  // Starts from the helper's POST request for `uid` and turns it into a GET. A query has to be
  // split off into its own field: "/x?projectId=p1" becomes path "/x" and query "projectId=p1".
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
  // Optional because it can't be made before SetUp has filled in `env`. It is declared after
  // `host`, `env` and `files`, so it is destroyed before them.
  std::optional<Backend> backend;
  std::map<std::string, std::string> codes;  // a sign-in's code -> the person who signed in
  std::map<std::string, std::vector<std::tuple<int, std::string, std::string>>> reaches;  // person -> installations
  std::map<std::string, std::string> logins;                    // person -> their login at the host
  std::map<std::string, std::int64_t> accountIds;               // login -> the host's id of the account
  std::map<std::string, std::pair<std::string, std::string>> acmeMembers;  // person -> role, state in acme
  std::set<int> suspended;                                      // installations suspended at the host
  // Written by start() and read by the steps that follow, so they describe the latest sign-in. A
  // test that needs an earlier one has to copy the value before starting another.
  std::string lastState, lastCookie, lastSetCookie, lastOpening;
  int signIns = 0;
};

// Checks the listing from both ends: what the caller gets, and how the backend proves to the host
// that it is the app. The signature is verified with the fixture's key, so a token that merely
// looks right would not pass.
TEST_F(GitDelivery, ListsTheInstallationsRepositoriesAndBranchesWithASignedAppToken) {
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  // Forgets the JWTs sent while connecting. The count of one further down then covers the two
  // refused calls and the listing together.
  jwts.clear();
  EXPECT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "translator").status, 403);
  EXPECT_EQ(get("/api/github/v1/repos/user/ada", "dev").status, 400) << "no project named";
  auto r = get("/api/github/v1/repos/user/ada?projectId=p1", "dev");
  ASSERT_EQ(r.status, 200) << r.body;
  // Comparing parsed JSON makes the order of the fields irrelevant. It also pins the renaming:
  // `html_url` becomes `url`, `private` becomes `isPrivate` and `default_branch` becomes
  // `defaultBranchName`.
  EXPECT_EQ(platform::parseJson(r.body), platform::parseJson(R"([{"id": 42, "url": "https://git.example/ada/app", "name": "app",
                                                  "owner": "ada", "isPrivate": true, "defaultBranchName": "main"}])"));
  EXPECT_EQ(host.lastRequest().header("Authorization").value_or(""), "Bearer ghs_installation");

  // The app's JWT: RS256 over header and claims, by the app's key.
  ASSERT_EQ(jwts.size(), 1u);
  // Drops "Bearer ", 7 characters. The header then runs to the first dot, the claims lie between
  // the dots, and the signature follows the last.
  const std::string jwt = jwts[0].substr(7);
  const auto dot1 = jwt.find('.'), dot2 = jwt.rfind('.');
  EXPECT_EQ(platform::parseJson(base64UrlDecode(jwt.substr(0, dot1)))["alg"], "RS256");
  auto claims = platform::parseJson(base64UrlDecode(jwt.substr(dot1 + 1, dot2 - dot1 - 1)));
  EXPECT_EQ(claims["iss"], "1234");
  // GitHub refuses an app token that is to live longer than ten minutes, hence 600 seconds.
  EXPECT_LE(claims["exp"].get<long>() - claims["iat"].get<long>(), 600);
  // The signature covers the encoded text of the first two parts with the dot between them, not
  // the decoded JSON.
  const std::string input = jwt.substr(0, dot2), signature = base64UrlDecode(jwt.substr(dot2 + 1));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, appKey.key);
  // Compared with 1 and not just tested for truth, because OpenSSL may report an error with a
  // negative number.
  EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(input.data()), input.size()),
            1);
  EVP_MD_CTX_free(ctx);

  r = get("/api/github/v1/branches/42?projectId=p1", "dev");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)[0], platform::parseJson(R"({"label": null, "reference": "refs/heads/main", "name": "main",
                                                    "referenceSha": "c0", "isProtected": true, "url": "https://git.example/c0"})"));
  // Repository 42 was in the listing above, 99 was in none, and the caller is told so with an
  // error code instead of an empty list of branches.
  EXPECT_EQ(platform::parseJson(get("/api/github/v1/branches/99?projectId=p1", "dev").body)["errorCode"], "installationNotFound");
  host.on("GET", "/users/bob/installation", {404, R"({"message": "Not Found"})"});
  r = get("/api/github/v1/repos/user/bob?projectId=p1", "dev");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(platform::parseJson(r.body)["errorCode"], "installationNotFound");
}

// Follows one delivery through the host's Git API and checks that each step uses the result of the
// one before: t0 and the blobs go into t1, t1 and c0 into c1, c1 into the branch, and the branch
// into the pull request.
TEST_F(GitDelivery, APullRequestCarriesTheArchivesFilesInOneCommitOverTheSourceBranch) {
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  // A delivery names its repository by number alone, while the host's paths need "ada/app". This
  // listing is the answer that holds both.
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  const std::string archive = "git_integration/2026-12-27/projects/p1/integration_id/i1.zip";
  const std::string zip = zipOf({{"en.lproj/Localizable.strings", "\"a\" = \"A\";\n"}, {"de.lproj/Localizable.strings", "\"a\" = \"Ä\";\n"}});
  std::promise<void> stored;
  files->putData(archive, filestore::Bytes(zip.begin(), zip.end()), "application/zip",
                 [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { stored.set_value(); });
  stored.get_future().wait();

  host.on("GET", "/repos/ada/app/git/ref/heads/main", {200, R"({"ref": "refs/heads/main", "object": {"sha": "c0"}})"});
  host.on("GET", "/repos/ada/app/git/commits/c0", {200, R"({"sha": "c0", "tree": {"sha": "t0"}})"});
  // Each blob gets its own id, and the final count of 2 shows one blob for each file in the
  // archive.
  int blobs = 0;
  host.onRequest("POST", "/repos/ada/app/git/blobs", [&](const http::test::RecordedRequest&) {
    return CannedResponse{201, json{{"sha", "b" + std::to_string(++blobs)}}.dump()};
  });
  host.on("POST", "/repos/ada/app/git/trees", {201, R"({"sha": "t1"})"});
  host.on("POST", "/repos/ada/app/git/commits", {201, R"({"sha": "c1"})"});
  // Not found means that the name is free, so the branch can be made under the name asked for.
  host.on("GET", "/repos/ada/app/git/ref/heads/tavrine", {404, R"({"message": "Not Found"})"});
  host.on("POST", "/repos/ada/app/git/refs", {201, R"({"ref": "refs/heads/tavrine"})"});
  host.on("POST", "/repos/ada/app/pulls",
          {201, R"({"number": 5, "html_url": "https://git.example/ada/app/pull/5", "title": "Translations",
                    "body": "Localisation files", "created_at": "2026-12-27T10:00:00Z"})"});
  host.on("POST", "/repos/ada/app/labels", {201, R"({"name": "l10n"})"});
  // Labels go through the issues path, as the host treats a pull request as an issue with the same
  // number, here 5.
  host.on("POST", "/repos/ada/app/issues/5/labels", {200, R"([{"name": "l10n"}])"});

  const json request{{"repositoryId", 42}, {"sourceBranchName", "main"}, {"newBranchName", "tavrine"},
                     {"zippedFilePath", archive}, {"prTitle", "Translations"}, {"authorName", "Ada"},
                     {"authorEmail", "ada@example.com"}, {"tavrineProjectName", "App"}, {"labelName", "l10n"},
                     {"labelColorInHex", "345BE1"}};
  // The same body is sent by both users, so the role is the one thing that can explain the 403.
  EXPECT_EQ(backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "translator")).status, 403);
  auto r = backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "dev"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto answer = platform::parseJson(r.body);
  EXPECT_EQ(answer["newBranchName"], "tavrine");
  // The branch name has been checked and the message's wording is left open, so both are taken
  // out. What remains is compared whole, which means that a new field in the answer fails here
  // until it is added.
  answer.erase("newBranchName");
  answer.erase("message");
  // `createdAt` is the host's "2026-12-27T10:00:00Z" as seconds since 1970: 1798329600 for that
  // midnight plus 36000 for ten hours.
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
  // Building on t0 keeps the files the source branch already has. Without a base the new tree
  // would hold just the two delivered files, and the commit would delete the others.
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
  // Stored at the path of the good archive, so the request that succeeded above is now refused for
  // what the archive contains and not for where it lies.
  const std::string evil = zipOf({{"../outside", "x"}});
  std::promise<void> again;
  files->putData(archive, filestore::Bytes(evil.begin(), evil.end()), "application/zip",
                 [&](std::optional<filestore::ObjectMetadata>, std::exception_ptr) { again.set_value(); });
  again.get_future().wait();
  EXPECT_EQ(backend->handle(test::post("/api/github/v1/pull_requests/create", request.dump(), "dev")).status, 400);
}

// Both organisations get a working connection of their own first. A refusal below then comes from
// asking for what belongs to the other side, not from having nothing connected.
TEST_F(GitDelivery, AnotherOrganisationReachesNeitherTheAccountNorItsRepositories) {
  // ada's installation is connected to o1, eve's (repository 43) to o2.
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  // Gives eve's account an installation and a token of its own. With "ghs_eve" the repositories
  // handler lists 43 instead of 42.
  host.on("GET", "/users/eve/installation", {200, R"({"id": 8, "account": {"login": "eve"}})"});
  host.on("POST", "/app/installations/8/access_tokens", {201, R"({"token": "ghs_eve"})"});
  ASSERT_EQ(connect("rival", "p2", "eve", "mallory").status, 200);
  ASSERT_EQ(get("/api/github/v1/repos/user/eve?projectId=p2", "rival").status, 200);
  // The host would accept each write, and both projects have an archive in place. So nothing but
  // the backend's own checks stands between these calls and a pull request.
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
  // Has to come before the delivery below, which does write to the host.
  EXPECT_EQ(writesToTheHost(), 0);
  // The organisation that connected each delivers into its own.
  EXPECT_EQ(pullRequest("dev", "p1", 42).status, 200);
}

// Each case lists the names already taken and the name the backend has to settle on. With
// "tavrine" and "tavrine-2" taken it is "tavrine-3"; asking for "main", the source branch itself,
// gives "main-2".
TEST_F(GitDelivery, ABranchThatExistsIsNeverMovedAndTheDefaultBranchNeverWritten) {
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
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
    // The checks at the end of the loop go over all recorded requests, so those of the previous
    // case, with its other branch name, must be gone.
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
    // When the name had to change, the caller is told why, as the pull request is then on a branch
    // they did not ask for.
    if (c.made != c.wanted) {
      EXPECT_NE(answer.value("message", "").find(c.wanted + " exists"), std::string::npos);
    }
    for (const auto& q : host.requests()) {
      // PATCH is how the host's API moves an existing branch, so not a single one may appear.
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
  // The look-up says the name is free, yet making it fails. The caller gets a conflict to act on.
  host.on("POST", "/repos/ada/app/git/refs", {422, R"({"message": "Reference already exists"})"});
  const auto r = pullRequest("dev", "p1", 42, "late");
  EXPECT_EQ(r.status, 409) << r.body;
}

// A manager of the account who opens a sign-in someone else started (a link
// sent to them) is asked on a page that names the organisation, and nothing
// is connected until they confirm there; a confirmation is used once.
TEST_F(GitDelivery, ASignInIsConnectedOnlyOnceThePersonConfirmsTheOrganisationItNames) {
  const std::string state = start("rival", "p2", "ada");
  ASSERT_FALSE(state.empty());
  // The sign-in was started by o2's owner, but the code belongs to the person who manages ada, as
  // if they had followed a link sent to them.
  codes["sent"] = "ada-admin";
  const auto asked = callback("code=sent&state=" + state, /*confirm=*/false);
  ASSERT_EQ(asked.status, 200) << asked.body;
  EXPECT_NE(asked.body.find("Connect the Git account ada to the Tavrine organisation"), std::string::npos) << asked.body;
  // Keeps the page out of frames, so another site can't lay it under its own content and have the
  // person press Connect without seeing what it says.
  EXPECT_EQ(http::findHeader(asked.headers, "X-Frame-Options").value_or(""), "DENY");
  EXPECT_EQ(connectedOrg(7), "");
  const std::string token = confirmationOf(asked.body);
  ASSERT_FALSE(token.empty());
  // A made-up token is refused and doesn't spend the real one, which still works two lines further
  // down.
  EXPECT_EQ(confirmWith("forged").status, 400);
  EXPECT_EQ(connectedOrg(7), "");
  EXPECT_EQ(confirmWith(token).status, 200);
  EXPECT_EQ(connectedOrg(7), "o2");
  EXPECT_EQ(confirmWith(token).status, 400);
}

// Another organisation starts connecting our account and passes the host's
// sign-in link on to the person who manages it: in that person's browser the
// sign-in holds nothing, so nothing is asked of the host and nothing connected.
TEST_F(GitDelivery, ASignInLinkOpenedInAnotherBrowserConnectsNothing) {
  env.store->put("organizations/o2", {{"name", "Acme Localisation"}});
  ASSERT_FALSE(start("rival", "p2", "ada").empty());
  // start() has already opened this address once, so this is the second visit.
  EXPECT_EQ(open(lastOpening).status, 400) << "the program's address works once";
  // A cookie only this backend's pages over HTTPS read, and which the host's redirect back carries.
  for (const char* part : {"__Host-tavrine-git-sign-in=", "; Path=/;", "; Secure", "; HttpOnly", "; SameSite=Lax"})
    EXPECT_NE(lastSetCookie.find(part), std::string::npos) << part << " in " << lastSetCookie;

  struct Case {
    const char* what;
    std::optional<std::string> cookie;
  };
  int n = 0;
  for (const Case& c : std::vector<Case>{{"a browser without the sign-in's cookie", std::string()},
                                         {"a browser with a cookie of its own", "__Host-tavrine-git-sign-in=forged"}}) {
    SCOPED_TRACE(c.what);
    // Starts anew for each case, so that state and code are both good and the cookie is the one
    // thing wrong.
    ASSERT_FALSE(start("rival", "p2", "ada").empty());
    const std::string code = "sent-" + std::to_string(++n);
    codes[code] = "ada-admin";
    const auto page = callback("code=" + code + "&state=" + lastState, true, c.cookie);
    EXPECT_EQ(page.status, 403) << page.body;
    EXPECT_NE(page.body.find("another browser"), std::string::npos) << page.body;
    EXPECT_EQ(connectedOrg(7), "");
    EXPECT_TRUE(codes.count(code)) << "the host was not even asked for the code's token";
  }

  // In the browser that opened it, the page names who started it (their
  // verified address) and the organisation's owner; its confirmation holds
  // only in that browser too.
  ASSERT_FALSE(start("rival", "p2", "ada").empty());
  codes["own"] = "ada-admin";
  const auto asked = callback("code=own&state=" + lastState, false);
  ASSERT_EQ(asked.status, 200) << asked.body;
  // The expected text has &quot; and &#39; because names from the store must be escaped in the
  // page. A name with markup in it would otherwise become part of the page.
  for (const char* named : {"&quot;Acme Localisation&quot; (o2)", "rival@verified.example, a verified address",
                            "The organisation&#39;s owner: rival@example.com."})
    EXPECT_NE(asked.body.find(named), std::string::npos) << named << " in " << asked.body;
  const std::string token = confirmationOf(asked.body);
  // The right token from the wrong browser gets 403, unlike a wrong token, which gets 400.
  EXPECT_EQ(confirmWith(token, "__Host-tavrine-git-sign-in=other").status, 403);
  EXPECT_EQ(connectedOrg(7), "");
  // An organisation with two owners names both, as its owners.
  test::addMember(*env.store, "rival-partner", "o2", "", Role::owner);
  ASSERT_FALSE(start("rival", "p2", "ada").empty());
  codes["both"] = "ada-admin";
  const auto both = callback("code=both&state=" + lastState, false);
  ASSERT_EQ(both.status, 200) << both.body;
  EXPECT_NE(both.body.find("The organisation&#39;s owners: rival@example.com, rival-partner@example.com."), std::string::npos)
      << both.body;
  for (const auto& breach : breaches()) ADD_FAILURE() << breach;
}

// The host lists an installation to everyone who may read one of its
// repositories; only who manages its account connects it.
TEST_F(GitDelivery, OnlyWhoManagesTheAccountConnectsItsInstallation) {
  reaches["ada-collaborator"] = {{7, "ada", "User"}};
  logins["ada-collaborator"] = "bob";
  // All four see the installation, so being able to see it can't be what decides. They differ in
  // their membership, and "acme-outsider" has none.
  for (const char* person : {"acme-owner", "acme-reader", "acme-invited", "acme-outsider"}) reaches[person] = {{9, "acme", "Organization"}};
  acmeMembers = {{"acme-owner", {"admin", "active"}}, {"acme-reader", {"member", "active"}}, {"acme-invited", {"admin", "pending"}}};
  struct Case {
    const char* what;
    std::string account, kind, person;
    int status;
  };
  // For each account the refusals come before the success. Once an account is connected it stays
  // so, and the check that nothing was connected would fail for a refusal placed after it.
  const std::vector<Case> cases{
      {"a collaborator on one repository of a personal account", "ada", "user", "ada-collaborator", 403},
      {"a member who reads one repository of the organisation", "acme", "org", "acme-reader", 403},
      {"an owner whose invitation is still pending", "acme", "org", "acme-invited", 403},
      {"someone the organisation does not count as a member", "acme", "org", "acme-outsider", 403},
      {"the personal account itself", "ada", "user", "ada-admin", 200},
      {"an owner of the organisation", "acme", "org", "acme-owner", 200},
  };
  for (const auto& c : cases) {
    const auto r = connect("dev", "p1", c.account, c.person, "", c.kind);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status == 403) {
      EXPECT_NE(lastPage.body.find("cannot manage"), std::string::npos) << c.what << ": " << lastPage.body;
    }
    EXPECT_EQ(connectedOrg(c.account == "ada" ? 7 : 9), c.status == 200 ? "o1" : "") << c.what;
  }
  for (const auto& breach : breaches()) ADD_FAILURE() << breach;
}

// Covers suspension at both moments: before connecting, where the sign-in is refused, and after
// it, where the connection exists but its repositories can't be reached.
TEST_F(GitDelivery, ASuspendedInstallationIsNotConnectedAndItsListingSaysItIsSuspended) {
  suspended = {7};
  const auto refused = connect("dev", "p1", "ada", "ada-admin");
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_NE(refused.body.find("is suspended"), std::string::npos) << refused.body;
  EXPECT_EQ(connectedOrg(7), "");

  suspended.clear();
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  // Suspended after a successful listing, so the calls below fail for the suspension and not for
  // an unknown account or repository.
  suspended = {7};
  for (const char* path : {"/api/github/v1/repos/user/ada?projectId=p1", "/api/github/v1/branches/42?projectId=p1"}) {
    const auto r = get(path, "dev");
    EXPECT_EQ(r.status, 403) << path << ": " << r.body;
    const auto said = platform::parseJson(r.body);
    EXPECT_EQ(said["errorCode"], "installationSuspended") << path;
    EXPECT_NE(said["errorMessage"].get<std::string>().find("suspended"), std::string::npos) << r.body;
  }
  for (const auto& breach : breaches()) ADD_FAILURE() << breach;
}

// The steps run in order and each starts from what the earlier ones left behind, so moving one
// changes what the others prove. Up to the ninth, installation 7 belongs to no one; from then on
// it stays with o1, whatever o2 tries.
TEST_F(GitDelivery, AnAccountIsConnectedOnlyOnTheHostsWordThatThePersonSigningInReachesIt) {
  struct Step {
    const char* what;
    std::function<BackendResponse()> call;
    int status;                // what the caller (or the browser) got
    std::string connectedTo;   // installation 7's organisation afterwards
  };
  const std::string notConnected = "";
  // The step that repeats a state uses the one from mallory's refused sign-in, with a code that
  // would be good: a state is spent even when its sign-in fails. In the forged case the code is
  // good too, so the state alone is at fault.
  const std::vector<Step> steps{
      {"o1 lists ada before anyone connected it", [&] { return get("/api/github/v1/repos/user/ada?projectId=p1", "dev"); }, 403, notConnected},
      {"o2 names ada and signs in as someone who reaches only eve", [&] { return connect("rival", "p2", "ada", "mallory"); }, 403, notConnected},
      {"o2 lists ada after that", [&] { return get("/api/github/v1/repos/user/ada?projectId=p2", "rival"); }, 403, notConnected},
      {"that state once more", [&] { codes["again"] = "ada-admin"; return callback("code=again&state=" + lastState); }, 400, notConnected},
      {"a state the backend never issued", [&] { codes["forged"] = "ada-admin"; return callback("code=forged&state=forged"); }, 400, notConnected},
      {"a code the host refuses", [&] { return callback("code=unknown&state=" + start("dev", "p1", "ada")); }, 403, notConnected},
      {"a setup redirect naming another installation", [&] { return connect("dev", "p1", "ada", "ada-admin", "&installation_id=8&setup_action=install"); }, 403, notConnected},
      {"a translator of o1 starts a sign-in", [&] { return connect("translator", "p1", "ada", "ada-admin"); }, 403, notConnected},
      {"o1's developer signs in as ada's admin", [&] { return connect("dev", "p1", "ada", "ada-admin"); }, 200, "o1"},
      {"o2 signs in as ada's admin as well", [&] { return connect("rival", "p2", "ada", "ada-admin"); }, 409, "o1"},
      {"o2 lists ada", [&] { return get("/api/github/v1/repos/user/ada?projectId=p2", "rival"); }, 403, "o1"},
      {"o1 lists ada", [&] { return get("/api/github/v1/repos/user/ada?projectId=p1", "dev"); }, 200, "o1"},
  };
  for (const auto& step : steps) {
    const auto r = step.call();
    EXPECT_EQ(r.status, step.status) << step.what << ": " << r.body;
    EXPECT_EQ(connectedOrg(7), step.connectedTo) << step.what;
  }
  // The listing tells o2 no more than that it has no permission. The code gitAccountNotConnected
  // is what an organisation gets after its own connection is removed.
  EXPECT_EQ(platform::parseJson(get("/api/github/v1/repos/user/ada?projectId=p2", "rival").body)["errorCode"], "permissionDenied");
  // The sign-in's page is the backend's own, with nothing of the address in it.
  const auto page = connect("dev", "p1", "ada", "ada-admin");
  EXPECT_EQ(http::findHeader(page.headers, "Content-Type").value_or(""), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("connected"), std::string::npos);
  // The state came in through the address, and the page must not repeat it.
  EXPECT_EQ(page.body.find(lastState), std::string::npos);
  for (const auto& breach : breaches()) ADD_FAILURE() << breach;
  // The host was asked for the user's installations with the user's own token, never the app's.
  int asked = 0;
  // breaches() has already checked the token on each of these requests. The count makes sure there
  // were some to check.
  for (const auto& q : host.requests()) asked += q.path == "/user/installations";
  EXPECT_GE(asked, 3);

  // A sign-in left for more than fifteen minutes is no longer good.
  ASSERT_FALSE(start("rival", "p2", "eve").empty());
  // Moves the expiry one second into the past instead of waiting for it.
  for (auto& [path, data] : env.store->docs)
    if (path.rfind("gitConnectionStates/", 0) == 0) data["expiresAt"] = Value(docdb::Timestamp::now().addingSeconds(-1));
  // Mallory does reach eve's account, so with a state still in time this sign-in would have been
  // good.
  codes["late"] = "mallory";
  EXPECT_EQ(callback("code=late&state=" + lastState).status, 400);
  EXPECT_EQ(connectedOrg(8), "");
}

// Follows a connection to its end: who may remove it, what the organisation loses at once, and
// that the account can then go to someone else.
TEST_F(GitDelivery, AnOwnerDisconnectsAnAccountAndItsRepositoriesCloseToTheOrganisation) {
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  auto disconnect = [&](const std::string& uid, const std::string& org) {
    return backend->handle(test::post("/api/github/v1/connections/disconnect",
                                      json{{"organizationId", org}, {"accountLogin", "ada"}}.dump(), uid));
  };
  // The refusals differ on purpose: 403 for someone who is no owner of the named organisation, 404
  // for an owner whose organisation doesn't hold the account. The check after them shows that none
  // of these tries removed anything.
  EXPECT_EQ(disconnect("dev", "o1").status, 403) << "a developer connects, only an owner disconnects";
  EXPECT_EQ(disconnect("rival", "o1").status, 403);
  EXPECT_EQ(disconnect("rival", "o2").status, 404);
  EXPECT_EQ(connectedOrg(7), "o1");
  const auto r = disconnect("boss", "o1");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::parseJson(r.body)["disconnected"], json::array({"7"}));
  EXPECT_EQ(connectedOrg(7), "");
  EXPECT_EQ(platform::parseJson(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").body)["errorCode"], "gitAccountNotConnected");
  EXPECT_EQ(get("/api/github/v1/branches/42?projectId=p1", "dev").status, 403);
  // Free again: another organisation connects it with the host's word.
  EXPECT_EQ(connect("rival", "p2", "ada", "ada-admin").status, 200);
  EXPECT_EQ(connectedOrg(7), "o2");
}

// Stops a delivery halfway. Two files mean two blobs, so the caller leaves after the host has
// begun to receive data but before a branch exists.
TEST_F(GitDelivery, APullRequestIsNotOpenedOnceTheCallerHasGone) {
  ASSERT_EQ(connect("dev", "p1", "ada", "ada-admin").status, 200);
  ASSERT_EQ(get("/api/github/v1/repos/user/ada?projectId=p1", "dev").status, 200);
  storeArchive("git_integration/2026-12-27/projects/p1/integration_id/i1.zip", zipOf({{"a.strings", "x"}, {"b.strings", "y"}}));
  acceptDeliveries();
  host.on("GET", "/repos/ada/app/git/ref/heads/tavrine", {404, R"({"message": "Not Found"})"});
  // The caller gives up while the second blob is written.
  std::atomic<bool> gone{false};
  int blobs = 0;
  // Takes the place of the fixed answer that acceptDeliveries() registered for blobs, so it has to
  // come after that call.
  host.onRequest("POST", "/repos/ada/app/git/blobs", [&](const http::test::RecordedRequest&) {
    if (++blobs == 2) gone = true;
    return CannedResponse{201, R"({"sha": "b1"})"};
  });
  const json request{{"repositoryId", 42}, {"sourceBranchName", "main"}, {"newBranchName", "tavrine"},
                     {"zippedFilePath", "git_integration/2026-12-27/projects/p1/integration_id/i1.zip"}, {"prTitle", "T"}};
  auto call = test::post("/api/github/v1/pull_requests/create", request.dump(), "dev");
  call.callerGone = [&] { return gone.load(); };
  EXPECT_EQ(backend->handle(call).status, 503);
  for (const auto& q : host.requests()) {
    // Neither a branch nor a pull request may appear. Blobs already written are left out of the
    // check, as nothing in the repository points to them without a branch.
    EXPECT_NE(q.path, "/repos/ada/app/pulls");
    EXPECT_NE(q.path, "/repos/ada/app/git/refs");
  }
}

}  // namespace
}  // namespace platform::backend
