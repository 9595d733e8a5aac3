// Git delivery through the Git host's REST interface as an app: an app JWT
// (RS256, signed with the app's private key) names the app, an installation
// token acts in the account that installed it. Repositories and branches are
// listed for the program; a pull request is made from an export archive in
// the file store: its files as blobs in one tree over the source branch, one
// commit, the new branch pointed at it, the pull request and its label.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <chrono>
#include <future>
#include <mutex>

#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"
#include "platform/filestore/FileStore.h"
#include "platform/http/HttpClient.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace platform::backend {

namespace {

using nlohmann::json;
namespace access = tavrine::access;

constexpr const char* kGitProvider = "the Git host";
// An installation of the app, by its id: the organisation that connected it.
constexpr std::string_view kConnections = "gitConnections";
// A repository, by its id: the installation that reaches it, as the host listed it.
constexpr std::string_view kRepositories = "gitRepositories";
constexpr std::size_t kMaxArchive = 200 * 1024 * 1024, kMaxFiles = 20000;

std::string base64Url(std::string_view bytes) {
  std::string out = crypto::base64Encode(bytes);
  for (auto& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

std::string appJwt(const BackendSettings::Github& github) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A minute back for clocks that differ; under the ten minutes the host allows.
  const std::string signingInput = base64Url(R"({"alg":"RS256","typ":"JWT"})") + "." +
                                   base64Url(json{{"iat", now - 60}, {"exp", now + 540}, {"iss", github.appId}}.dump());
  BIO* bio = BIO_new_mem_buf(github.privateKeyPem.data(), static_cast<int>(github.privateKeyPem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (!key) throw Refusal(503, "providerNotConfigured", "the Git app's private key in the backend's settings cannot be read");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string signature;
  bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(signingInput.data()),
                           signingInput.size()) == 1;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                        reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) == 1;
    signature.resize(length);
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  if (!ok) throw Refusal(503, "providerNotConfigured", "the Git app's key cannot sign (it must be an RSA key)");
  return signingInput + "." + base64Url(signature);
}

void requireNotSuspended(const json& installation, const std::string& login);

struct Host {
  const Backend::Impl& b;
  // The request's: no call to the host starts once it is spent or its caller has gone.
  const Budget* budget = nullptr;

  // The answer of a 2xx; a 404 is `notFound`, a 422 comes back for the caller to read.
  http::HttpResponse send(http::Method method, const std::string& path, const std::string& bearer,
                          const std::optional<json>& body = std::nullopt) const {
    http::HttpRequest request;
    request.method = method;
    request.url = b.settings.github.url + path;
    request.headers = {{"Authorization", "Bearer " + bearer},
                       {"Accept", "application/vnd.github+json"},
                       {"X-GitHub-Api-Version", "2022-11-28"},
                       {"User-Agent", "tavrine-backend"}};
    if (body) {
      request.headers.emplace_back("Content-Type", "application/json");
      request.body = body->dump();
    }
    auto response = b.callProvider(std::move(request), kGitProvider, true, budget);
    if (response.status == 404) throw Refusal(404, "notFound", "the Git host does not know " + path);
    if (response.status == 401 || response.status == 403)
      throw Refusal(502, "providerRefusedKey", "the Git host refused the app's credentials");
    if (response.status >= 400 && response.status != 422)
      throw Refusal(502, "providerRefused", "the Git host refused the request (" + std::to_string(response.status) + ")");
    return response;
  }
  json get(const std::string& path, const std::string& bearer) const { return parse(send(http::Method::get, path, bearer)); }
  json post(const std::string& path, const std::string& bearer, const json& body) const {
    auto r = send(http::Method::post, path, bearer, body);
    if (r.status == 422) throw Refusal(422, "providerRejected", "the Git host rejected the request for " + path);
    return parse(r);
  }
  static json parse(const http::HttpResponse& r) {
    auto j = platform::parseJsonOrDiscarded(r.body);
    if (j.is_discarded()) throw Refusal(502, "providerAnswerUnreadable", "the Git host answered with something that is not JSON");
    return j;
  }

  std::string installationToken(std::int64_t installationId) const {
    const std::string path = "/app/installations/" + std::to_string(installationId);
    json answer;
    try {
      answer = post(path + "/access_tokens", appJwt(b.settings.github), json::object());
    } catch (const Refusal& r) {
      // The host refuses tokens of a suspended installation: say that, not "credentials".
      if (r.code == "providerRefusedKey") requireNotSuspended(get(path, appJwt(b.settings.github)), "");
      throw;
    }
    if (!answer.is_object() || !answer.contains("token") || !answer["token"].is_string())
      throw Refusal(502, "providerAnswerUnreadable", "the Git host gave no installation token");
    return answer["token"].get<std::string>();
  }
};

// The host's installation object says when it was suspended; null while it is not.
void requireNotSuspended(const json& installation, const std::string& login) {
  const auto at = installation.is_object() ? installation.find("suspended_at") : json::const_iterator{};
  if (!installation.is_object() || at == installation.end() || at->is_null()) return;
  const std::string on = login.empty() ? std::string() : " on " + login;
  throw Refusal(403, "installationSuspended",
                "the Git app's installation" + on +
                    " is suspended at the Git host: its owner unsuspends it in the account's settings for installed "
                    "apps, then try again");
}

void requireGitConfigured(const BackendSettings& s) {
  if (s.github.appId.empty() || s.github.privateKeyPem.empty())
    throw Refusal(503, "providerNotConfigured", "Git delivery is not set up: the backend's settings have no Git app id and key");
}

// The organisation of the project a Git call acts for, once the caller may
// deliver that project: a developer or owner of it.
std::string deliveryOrg(const Backend::Impl& b, const Caller& caller, const std::string& projectId) {
  if (projectId.empty()) throw Refusal(400, "invalidRequest", "the request names no project");
  const std::string orgId = b.projectOrg(projectId);
  if (!caller.membership(orgId, projectId) ||
      !access::canInProject(caller.table, access::Verb::write, 0, access::kUnknownLanguage, projectId, orgId))
    throw Refusal(403, "permissionDenied", "only a developer or owner of the project delivers it to Git");
  return orgId;
}

std::string projectOfQuery(const BackendRequest& request) {
  const auto values = formValues(request.query);
  auto it = values.find("projectId");
  return it == values.end() ? std::string() : it->second;
}

std::int64_t gitInteger(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}
std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string segment(const std::string& text) {
  std::string encoded = formEncoded({{"", text}});
  return encoded.substr(1);
}

// The files of a zip archive by path; refuses entries that would leave the tree.
std::vector<std::pair<std::string, std::string>> unzipped(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    throw Refusal(400, "invalidRequest", "the export archive is not a zip file");
  }
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t total = 0;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip, i, 0, &st) != 0 || !st.name) continue;
    std::string name = st.name;
    if (name.empty() || name.back() == '/') continue;
    if (name.front() == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos ||
        files.size() >= kMaxFiles || (total += st.size) > kMaxArchive) {
      zip_close(zip);
      throw Refusal(400, "invalidRequest", "the export archive holds a path or size that cannot be delivered");
    }
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, i, 0);
    const bool read = f && zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size);
    if (f) zip_fclose(f);
    if (!read) {
      zip_close(zip);
      throw Refusal(400, "invalidRequest", "the export archive cannot be read");
    }
    files.emplace_back(std::move(name), std::move(data));
  }
  zip_close(zip);
  return files;
}

std::string readArchive(const Backend::Impl& b, const std::string& path, const Budget& budget) {
  if (!b.services.files) throw Refusal(503, "unavailable", "the backend has no file store");
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = promise->get_future();
  b.services.files->getData(path, kMaxArchive, [promise](std::optional<filestore::Bytes> data, std::exception_ptr) {
    promise->set_value(data ? std::optional<std::string>(std::string(data->begin(), data->end())) : std::nullopt);
  });
  if (future.wait_for(std::max(std::chrono::milliseconds(0), budget.left())) != std::future_status::ready)
    throw Refusal(504, "timeLimit", "the file store did not give the export archive in time; nothing was delivered");
  auto data = future.get();
  if (!data) throw Refusal(404, "notFound", "there is no export archive " + path);
  return *data;
}

// `wanted`, else the first of "<wanted>-2", "<wanted>-3", ... that the
// repository does not have; never the default branch.
std::string freeBranch(const Host& host, const std::string& base, const std::string& token, const std::string& wanted,
                       const std::string& defaultBranch) {
  for (int n = 1; n <= 50; ++n) {
    const std::string name = n == 1 ? wanted : wanted + "-" + std::to_string(n);
    if (name == defaultBranch) continue;
    try {
      host.get(base + "/git/ref/heads/" + segment(name), token);
    } catch (const Refusal& r) {
      if (r.status == 404) return name;
      throw;
    }
  }
  throw Refusal(409, "branchExists", "the branches " + wanted + " to " + wanted + "-50 all exist; name another new branch");
}

std::int64_t epochSeconds(const std::string& iso) {
  std::tm tm{};
  if (!strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return 0;
  return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace

BackendResponse gitRepositories(const Backend::Impl& b, const BackendRequest& request, const std::string& kind,
                                const std::string& login) {
  const Caller caller = b.authenticate(request);
  const std::string orgId = deliveryOrg(b, caller, projectOfQuery(request));
  requireGitConfigured(b.settings);
  if (kind != "user" && kind != "org") throw Refusal(404, "notFound", "the account kind is user or org");
  const Budget budget = b.budgetOf(request);
  Host host{b, &budget};
  std::int64_t installation = 0;
  json found;
  try {
    found = host.get((kind == "user" ? "/users/" : "/orgs/") + segment(login) + "/installation", appJwt(b.settings.github));
    installation = gitInteger(found, "id");
  } catch (const Refusal& r) {
    if (r.status == 404) throw Refusal(404, "installationNotFound", "the app is not installed for " + login);
    throw;
  }
  if (installation <= 0) throw Refusal(502, "providerAnswerUnreadable", "the Git host named no installation for " + login);
  // Only an organisation that connected the installation (through the host's
  // sign-in, below) reaches it.
  {
    auto connected = b.services.store->get(std::string(kConnections) + "/" + std::to_string(installation));
    if (!connected)
      throw Refusal(403, "gitAccountNotConnected",
                    "the Git account " + login +
                        " is not connected to this organisation yet: connect it by signing in with the Git host");
    if (text(*connected, "orgId") != orgId)
      throw Refusal(403, "permissionDenied", "the Git account " + login + " is connected to another organisation");
  }
  requireNotSuspended(found, login);
  const std::string token = host.installationToken(installation);
  json repositories = json::array();
  std::vector<BackendStore::Write> remembered;
  for (int page = 1; page <= 20; ++page) {
    auto answer = host.get("/installation/repositories?per_page=100&page=" + std::to_string(page), token);
    const auto list = answer.is_object() ? answer.value("repositories", json::array()) : json::array();
    for (const auto& r : list) {
      const auto owner = r.value("owner", json::object());
      repositories.push_back({{"id", gitInteger(r, "id")},
                              {"url", str(r, "html_url")},
                              {"name", str(r, "name")},
                              {"owner", str(owner, "login")},
                              {"isPrivate", r.value("private", false)},
                              {"defaultBranchName", str(r, "default_branch")}});
      // Which installation reaches the repository, for its branches and pull requests.
      remembered.push_back({std::string(kRepositories) + "/" + std::to_string(gitInteger(r, "id")),
                            Map{{"installationId", Value(installation)},
                                {"owner", Value(str(owner, "login"))},
                                {"name", Value(str(r, "name"))},
                                {"defaultBranch", Value(str(r, "default_branch"))}}});
    }
    if (list.size() < 100) break;
  }
  if (!remembered.empty()) b.services.store->commit(std::move(remembered));
  return jsonResponse(repositories);
}

namespace {

struct Repository {
  std::int64_t installation = 0;
  std::string owner, name, defaultBranch;
};

// A repository listed through an installation that `orgId` connected; any
// other is refused, whoever listed it.
Repository repositoryOf(const Backend::Impl& b, std::int64_t id, const std::string& orgId) {
  auto known = b.services.store->get(std::string(kRepositories) + "/" + std::to_string(id));
  if (!known) throw Refusal(404, "installationNotFound", "the app has not listed the repository " + std::to_string(id));
  auto it = known->find("installationId");
  Repository r;
  r.installation = it != known->end() && it->second.type() == Value::Type::Integer ? it->second.integerValue() : 0;
  r.owner = text(*known, "owner");
  r.name = text(*known, "name");
  r.defaultBranch = text(*known, "defaultBranch");
  auto connected = b.services.store->get(std::string(kConnections) + "/" + std::to_string(r.installation));
  if (!connected || text(*connected, "orgId") != orgId)
    throw Refusal(403, "permissionDenied", "the repository " + std::to_string(id) + " is not connected to the project's organisation");
  return r;
}

}  // namespace

BackendResponse gitBranches(const Backend::Impl& b, const BackendRequest& request, const std::string& repositoryId) {
  const Caller caller = b.authenticate(request);
  const std::string orgId = deliveryOrg(b, caller, projectOfQuery(request));
  requireGitConfigured(b.settings);
  const std::int64_t id = std::strtoll(repositoryId.c_str(), nullptr, 10);
  if (id <= 0) throw Refusal(400, "invalidRequest", "the repository id must be a number");
  const Repository repo = repositoryOf(b, id, orgId);
  const Budget budget = b.budgetOf(request);
  Host host{b, &budget};
  const std::string token = host.installationToken(repo.installation);
  json branches = json::array();
  for (int page = 1; page <= 20; ++page) {
    auto list = host.get("/repositories/" + std::to_string(id) + "/branches?per_page=100&page=" + std::to_string(page), token);
    if (!list.is_array()) break;
    for (const auto& br : list) {
      const auto commit = br.value("commit", json::object());
      branches.push_back({{"label", nullptr},
                          {"reference", "refs/heads/" + str(br, "name")},
                          {"name", str(br, "name")},
                          {"referenceSha", str(commit, "sha")},
                          {"isProtected", br.value("protected", false)},
                          {"url", str(commit, "url")}});
    }
    if (list.size() < 100) break;
  }
  return jsonResponse(branches);
}

BackendResponse gitPullRequest(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const json body = parseBody(request);
  const std::string archivePath = textField(body, "zippedFilePath");
  // "git_integration/<day>/projects/<project>/integration_id/<id>.zip"
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    auto slash = archivePath.find('/', start);
    parts.push_back(archivePath.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.size() != 6 || parts[0] != "git_integration" || parts[2] != "projects" || parts[4] != "integration_id")
    throw Refusal(400, "invalidRequest", "the archive is not an export of a Git integration");
  const std::string orgId = deliveryOrg(b, caller, parts[3]);
  requireGitConfigured(b.settings);
  auto repoId = body.find("repositoryId");
  if (repoId == body.end() || !repoId->is_number_integer()) throw Refusal(400, "invalidRequest", "the request has no \"repositoryId\"");
  const std::int64_t id = repoId->get<std::int64_t>();
  const std::string source = textField(body, "sourceBranchName"), branch = textField(body, "newBranchName");
  const std::string title = textField(body, "prTitle");
  if (source.empty() || branch.empty() || title.empty()) throw Refusal(400, "invalidRequest", "the branches and title must be named");
  const Repository repo = repositoryOf(b, id, orgId);
  const Budget budget = b.budgetOf(request);
  const auto files = unzipped(readArchive(b, archivePath, budget));

  // Every step checks the budget first: a delivery the program has given up
  // on (and reported as failed) opens no pull request afterwards.
  Host host{b, &budget};
  const std::string token = host.installationToken(repo.installation);
  const std::string base = "/repos/" + segment(repo.owner) + "/" + segment(repo.name);
  const std::string head = str(host.get(base + "/git/ref/heads/" + segment(source), token).value("object", json::object()), "sha");
  const std::string baseTree = str(host.get(base + "/git/commits/" + head, token).value("tree", json::object()), "sha");
  if (head.empty() || baseTree.empty()) throw Refusal(502, "providerAnswerUnreadable", "the source branch has no commit");
  json tree = json::array();
  for (const auto& [path, data] : files) {
    auto blob = host.post(base + "/git/blobs", token, {{"content", crypto::base64Encode(data)}, {"encoding", "base64"}});
    tree.push_back({{"path", path}, {"mode", "100644"}, {"type", "blob"}, {"sha", str(blob, "sha")}});
  }
  const std::string treeSha = str(host.post(base + "/git/trees", token, {{"base_tree", baseTree}, {"tree", tree}}), "sha");
  const std::string author = textField(body, "authorName", false), email = textField(body, "authorEmail", false);
  json commitBody{{"message", title}, {"tree", treeSha}, {"parents", json::array({head})}};
  if (!author.empty() && !email.empty()) commitBody["author"] = {{"name", author}, {"email", email}};
  const std::string commit = str(host.post(base + "/git/commits", token, commitBody), "sha");
  // A new branch only: no ref that exists is moved, the default branch least of all.
  const std::string made = freeBranch(host, base, token, branch, repo.defaultBranch);
  auto created = host.send(http::Method::post, base + "/git/refs", token, json{{"ref", "refs/heads/" + made}, {"sha", commit}});
  if (created.status == 422)
    throw Refusal(409, "branchExists", "the branch " + made + " was made by someone else meanwhile; run the delivery again");

  const std::string project = textField(body, "tavrineProjectName", false);
  const std::string prBody = "Localisation files of " + (project.empty() ? std::string("the project") : project) +
                             ", exported by " + (author.empty() ? std::string("Tavrine") : author) + ".";
  json pr;
  auto opened = host.send(http::Method::post, base + "/pulls", token, json{{"title", title}, {"head", made}, {"base", source}, {"body", prBody}});
  if (opened.status == 422) throw Refusal(422, "providerRejected", "the Git host refused the pull request from " + made);
  pr = Host::parse(opened);
  // The pull request is open: a label that cannot be set no longer fails the delivery.
  std::string labelFailure;
  if (const std::string label = textField(body, "labelName", false); !label.empty()) {
    std::string color = textField(body, "labelColorInHex", false);
    try {
      host.send(http::Method::post, base + "/labels", token, json{{"name", label}, {"color", color.empty() ? "345BE1" : color}});
      host.send(http::Method::post, base + "/issues/" + std::to_string(gitInteger(pr, "number")) + "/labels", token,
                json{{"labels", json::array({label})}});
    } catch (const Refusal& r) {
      labelFailure = "The label " + label + " was not set: " + r.what() + ".";
    }
  }
  json answer{{"repositoryId", id},
              {"prUrl", str(pr, "html_url")},
              {"title", str(pr, "title")},
              {"body", str(pr, "body")},
              {"createdAt", epochSeconds(str(pr, "created_at"))},
              {"prNumber", gitInteger(pr, "number")},
              {"newBranchName", made}};
  std::string message;
  if (made != branch) message = "From the new branch " + made + " (" + branch + " exists).";
  if (!labelFailure.empty()) message += (message.empty() ? "" : " ") + labelFailure;
  if (!message.empty()) answer["message"] = message;
  return jsonResponse(answer);
}


// ---- connecting an account: the host's user sign-in for the app
//
// An installation is connected to an organisation only on the host's word
// that the person connecting may manage it: a member who may deliver the
// project starts a sign-in for one account and gets an address of the
// backend's own that works once; the browser that opens it is given a
// secret of its own (a cookie) and sent on to the host's sign-in with a
// state that the backend issued to that organisation and bound to that
// browser; the host sends the signed-in person back to the callback with a
// code and that state, which holds only in the same browser; the code buys
// a user token, the installations that token may reach must include the
// named account's, and the person must be one who manages that account (the
// account itself, or an owner of the host's organisation). The state is used
// once, within fifteen minutes. The app's setup redirect, when it asks for
// the sign-in on installation, lands on the same callback with the
// installation's id, which must then be the one found.

namespace {

// An address the program opens, by the SHA-256 of its ticket: who started it
// and for what, until it is opened (once) or ends.
constexpr std::string_view kConnectionOpenings = "gitConnectionOpenings";
constexpr std::int64_t kOpenSeconds = 5 * 60;
// A sign-in in progress, by the SHA-256 of its state: the organisation, the
// person and the account it was started for, the browser it was opened in
// (the SHA-256 of that browser's cookie), and when it ends.
constexpr std::string_view kConnectionStates = "gitConnectionStates";
constexpr std::int64_t kStateSeconds = 15 * 60;
// A connection the host vouched for, waiting for the signed-in person to
// confirm it on the page that names the organisation: a link someone else
// started, opened by a manager of the account, connects nothing unseen.
constexpr std::string_view kConnectionConfirmations = "gitConnectionConfirmations";
constexpr std::int64_t kConfirmSeconds = 10 * 60;
// The browser's part of a sign-in: only this backend's pages over HTTPS
// read it, and the host's redirect back (a top-level navigation) carries it.
constexpr std::string_view kBrowserCookie = "__Host-tavrine-git-sign-in";

Mutex& connecting() {
  static Mutex m;
  return m;
}

std::string stateDigest(const std::string& state) {
  return crypto::toHex(crypto::sha256(crypto::asBytes(state)));
}

std::string oneTimeSecret() {
  return crypto::randomString(40, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

void requireSignInConfigured(const BackendSettings& s) {
  requireGitConfigured(s);
  if (s.github.clientId.empty() || s.github.clientSecret.empty() || s.github.callbackUrl.empty())
    throw Refusal(503, "providerNotConfigured",
                  "connecting a Git account is not set up: the backend's settings have no client id, client secret or "
                  "callback address of the Git app");
}

// A login as the host spells them: letters, digits, "-", "_" and ".", at most 100.
void checkLogin(const std::string& login) {
  const bool ok = !login.empty() && login.size() <= 100 && std::all_of(login.begin(), login.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
  if (!ok) throw Refusal(400, "invalidRequest", "the request names no valid Git account");
}

bool sameLogin(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The headers of every page of the sign-in: the address carried a one-time
// code or ticket, neither kept nor passed on; never shown inside another
// site's frame.
http::Headers pageHeaders() {
  return {{"Content-Type", "text/html; charset=utf-8"},
          {"Cache-Control", "no-store"},
          {"Referrer-Policy", "no-referrer"},
          {"X-Frame-Options", "DENY"},
          {"Content-Security-Policy", "frame-ancestors 'none'; form-action 'self'"}};
}

// The page the person's browser shows at the end of the sign-in.
BackendResponse signInPage(int status, const std::string& sentence, const std::string& form = {}) {
  BackendResponse out;
  out.status = status;
  out.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavrine</title></head><body><p>" +
             htmlEscaped(sentence) + "</p>" + form + "</body></html>";
  out.headers = pageHeaders();
  return out;
}

std::string browserCookie(const std::string& value, std::int64_t seconds) {
  return std::string(kBrowserCookie) + "=" + value + "; Path=/; Max-Age=" + std::to_string(seconds) +
         "; Secure; HttpOnly; SameSite=Lax";
}

// The browser's secret as its Cookie header carries it; empty without one.
std::string browserSecret(const BackendRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (!sameLogin(name, "Cookie")) continue;
    for (std::size_t at = 0; at < value.size();) {
      auto end = value.find(';', at);
      if (end == std::string::npos) end = value.size();
      std::string pair = value.substr(at, end - at);
      while (!pair.empty() && pair.front() == ' ') pair.erase(0, 1);
      if (pair.rfind(std::string(kBrowserCookie) + "=", 0) == 0) return pair.substr(kBrowserCookie.size() + 1);
      at = end + 1;
    }
  }
  return {};
}

// Whether the request comes from the browser the record was bound to.
bool sameBrowser(const BackendRequest& request, const Map& record) {
  const std::string secret = browserSecret(request), bound = text(record, "browser");
  if (secret.empty() || secret.size() > 200 || bound.empty()) return false;
  const std::string digest = stateDigest(secret);
  return digest.size() == bound.size() && CRYPTO_memcmp(digest.data(), bound.data(), digest.size()) == 0;
}

bool expired(const Map& record) {
  const auto expires = record.find("expiresAt");
  return expires == record.end() || expires->second.type() != Value::Type::Timestamp ||
         expires->second.timestampValue() < docdb::Timestamp::now();
}

// The record at `path`, deleted in the same step: a second use finds nothing.
std::optional<Map> spend(const Backend::Impl& b, const std::string& path) {
  MutexLock lock(connecting());
  auto found = b.services.store->get(path);
  if (found) b.services.store->commit({{path, std::nullopt}});
  return found;
}

std::string organisationName(const Backend::Impl& b, const std::string& orgId) {
  const auto org = b.services.store->get("organizations/" + orgId);
  std::string name = org ? text(*org, "name") : std::string();
  return name.empty() ? orgId : name;
}

std::string gitPersonName(const Map& user) {
  std::string name = text(user, "firstName");
  if (const std::string last = text(user, "lastName"); !last.empty()) name += (name.empty() ? "" : " ") + last;
  return name;
}

// "Grace Hopper (grace@example.org)" for each owner of the organisation, as its records hold them.
std::string ownersOf(const Backend::Impl& b, const std::string& orgId) {
  std::string out;
  int named = 0;
  bool others = false;
  for (const auto& m : b.services.store->where("membership", "orgId", orgId)) {
    if (!text(m.data, "projectId").empty() || tavrine::access::roleFromId(text(m.data, "role")) != access::Role::owner)
      continue;
    const auto deleted = m.data.find("isDeleted"), invitation = m.data.find("invitationStatus");
    if ((deleted != m.data.end() && deleted->second.type() == Value::Type::Boolean && deleted->second.booleanValue()) ||
        invitation == m.data.end() || invitation->second.type() != Value::Type::Integer ||
        invitation->second.integerValue() != 76)
      continue;  // removed, or the invitation not accepted
    const auto user = b.services.store->get("users/" + text(m.data, "userId"));
    if (!user) continue;
    std::string who = gitPersonName(*user);
    if (const std::string email = text(*user, "email"); !email.empty()) who += who.empty() ? email : " (" + email + ")";
    if (who.empty()) continue;
    if (++named > 3) {
      others = true;
      break;
    }
    out += (out.empty() ? "" : ", ") + who;
  }
  if (out.empty()) return "The organisation's owner is not named in its records";
  return std::string(named > 1 ? "The organisation's owners: " : "The organisation's owner: ") + out +
         (others ? " and others" : "");
}

// The user token a sign-in's code buys at the host's web address.
std::string userToken(const Backend::Impl& b, const Budget& budget, const std::string& code) {
  const auto& github = b.settings.github;
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = github.webUrl + "/login/oauth/access_token";
  request.headers = {{"Accept", "application/json"},
                     {"Content-Type", "application/x-www-form-urlencoded"},
                     {"User-Agent", "tavrine-backend"}};
  request.body = formEncoded({{"client_id", github.clientId},
                              {"client_secret", github.clientSecret},
                              {"code", code},
                              {"redirect_uri", github.callbackUrl}});
  const auto response = b.callProvider(std::move(request), kGitProvider, true, &budget);
  const auto answer = platform::parseJsonOrDiscarded(response.body);
  if (!answer.is_object()) throw Refusal(502, "providerAnswerUnreadable", "the Git host's sign-in answered with something that is not JSON");
  // A refused code comes as a 200 with "error".
  if (answer.contains("error") || response.status >= 400)
    throw Refusal(403, "signInRefused", "the Git host did not accept the sign-in (" + str(answer, "error") + "); connect again");
  const std::string token = str(answer, "access_token");
  if (token.empty()) throw Refusal(502, "providerAnswerUnreadable", "the Git host's sign-in gave no token");
  return token;
}

// Whether the signed-in person may manage the installation's account, on the
// host's word: a personal account only itself, an organisation its owners
// (an active membership with the admin role). Reading a repository of it,
// which is enough for the host to list the installation, is not.
bool managesAccount(const Host& host, const std::string& token, const json& account) {
  const std::string type = str(account, "type"), login = str(account, "login");
  if (type == "User") {
    const json me = host.get("/user", token);
    const std::int64_t id = gitInteger(me, "id"), accountId = gitInteger(account, "id");
    return accountId && id ? id == accountId : sameLogin(str(me, "login"), login);
  }
  try {
    const json membership = host.get("/user/memberships/orgs/" + segment(login), token);
    return str(membership, "state") == "active" && str(membership, "role") == "admin";
  } catch (const Refusal& r) {
    // Not a member (404), or the host keeps the membership from this user (403).
    if (r.status == 404 || r.code == "providerRefusedKey") return false;
    throw;
  }
}

}  // namespace

BackendResponse gitConnectionStart(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const json body = parseBody(request);
  const std::string orgId = deliveryOrg(b, caller, textField(body, "projectId"));
  requireSignInConfigured(b.settings);
  const std::string kind = textField(body, "accountType"), login = textField(body, "accountLogin");
  if (kind != "user" && kind != "org") throw Refusal(400, "invalidRequest", "\"accountType\" is user or org");
  checkLogin(login);
  // Who starts it, as the page will name them: their records' name and the
  // address their sign-in verified.
  std::string email;
  try {
    if (b.services.verifiedEmail)
      email = b.services.verifiedEmail(http::findHeader(request.headers, "Authorization")->substr(7));
  } catch (const std::exception&) {
    // Unknown: the page says the address is not verified.
  }
  std::string name;
  for (const auto& user : caller.users)
    if (name.empty()) name = gitPersonName(user.data);
  const std::string ticket = oneTimeSecret();
  const auto now = docdb::Timestamp::now();
  std::vector<BackendStore::Write> writes;
  // One sign-in in progress per person: an earlier one ends now.
  for (const auto collection : {kConnectionOpenings, kConnectionStates})
    for (const auto& earlier : b.services.store->where(std::string(collection), "uid", caller.uid))
      writes.push_back({std::string(collection) + "/" + earlier.id, std::nullopt});
  writes.push_back({std::string(kConnectionOpenings) + "/" + stateDigest(ticket),
                    Map{{"orgId", Value(orgId)},
                        {"uid", Value(caller.uid)},
                        {"startedBy", Value(name)},
                        {"startedByEmail", Value(email)},
                        {"kind", Value(kind)},
                        {"account", Value(login)},
                        {"expiresAt", Value(now.addingSeconds(kOpenSeconds))}}});
  b.services.store->commit(std::move(writes));
  const std::string address = b.settings.github.callbackUrl + "/open?" + formEncoded({{"ticket", ticket}});
  return jsonResponse({{"signInUrl", address}, {"expiresInSeconds", kOpenSeconds}});
}

BackendResponse gitConnectionOpen(const Backend::Impl& b, const BackendRequest& request) {
  std::map<std::string, std::string> query;
  try {
    query = formValues(request.query);
  } catch (const Refusal&) {
    return signInPage(400, "The address is broken. Start connecting the Git account again in Tavrine.");
  }
  const std::string ticket = query["ticket"];
  if (ticket.empty() || ticket.size() > 200)
    return signInPage(400, "The address holds no sign-in. Start connecting the Git account again in Tavrine.");
  try {
    requireSignInConfigured(b.settings);
  } catch (const Refusal& r) {
    return signInPage(503, std::string("Connecting a Git account is not set up on this backend: ") + r.what() + ".");
  }
  auto opening = spend(b, std::string(kConnectionOpenings) + "/" + stateDigest(ticket));
  if (!opening || expired(*opening))
    return signInPage(400, "This address is not valid, has expired or was opened already: it works once, in the "
                           "browser Tavrine opens. Start connecting the Git account again in Tavrine.");
  // The state holds only with this browser's secret, which the browser alone keeps.
  const std::string state = oneTimeSecret(), browser = oneTimeSecret();
  Map started = *opening;
  started["browser"] = Value(stateDigest(browser));
  started["expiresAt"] = Value(docdb::Timestamp::now().addingSeconds(kStateSeconds));
  b.services.store->commit({{std::string(kConnectionStates) + "/" + stateDigest(state), started}});
  const auto& github = b.settings.github;
  const std::string address = github.webUrl + "/login/oauth/authorize?" +
                              formEncoded({{"client_id", github.clientId}, {"redirect_uri", github.callbackUrl}, {"state", state}});
  BackendResponse out = signInPage(303, "Signing in with the Git host...", "<p><a href=\"" + htmlEscaped(address) + "\">Continue</a></p>");
  out.headers.emplace_back("Location", address);
  out.headers.emplace_back("Set-Cookie", browserCookie(browser, kStateSeconds + kConfirmSeconds));
  return out;
}

BackendResponse gitConnectionCallback(const Backend::Impl& b, const BackendRequest& request) {
  std::map<std::string, std::string> query;
  try {
    query = formValues(request.query);
  } catch (const Refusal&) {
    return signInPage(400, "The address is broken. Start connecting the Git account again in Tavrine.");
  }
  const auto value = [&](const char* key) {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
  };
  const std::string state = value("state"), code = value("code");
  if (state.empty() || state.size() > 200 || code.empty() || code.size() > 200)
    return signInPage(400, value("error").empty()
                               ? "The address holds no sign-in. Start connecting the Git account again in Tavrine."
                               : "The sign-in at the Git host was not completed. Start connecting the Git account again in Tavrine.");
  try {
    requireSignInConfigured(b.settings);
  } catch (const Refusal& r) {
    return signInPage(503, std::string("Connecting a Git account is not set up on this backend: ") + r.what() + ".");
  }
  // The state is spent whatever happens next: a second use of it is refused.
  const auto started = spend(b, std::string(kConnectionStates) + "/" + stateDigest(state));
  if (!started || expired(*started))
    return signInPage(400, "This sign-in is not valid or has expired. Start connecting the Git account again in Tavrine.");
  // A sign-in link passed on to someone else's browser ends here, before the host is asked anything.
  if (!sameBrowser(request, *started))
    return signInPage(403, "This sign-in was started in another browser, so nothing was connected. A Git account is "
                           "connected only in the browser that Tavrine opened for whoever started connecting it; if "
                           "someone sent you this link, ignore it.");
  const std::string orgId = text(*started, "orgId"), kind = text(*started, "kind"), login = text(*started, "account");
  const std::string namedInstallation = value("installation_id");

  const Budget budget = b.budgetOf(request);
  Host host{b, &budget};
  std::int64_t installation = 0;
  bool manages = false, suspended = false;
  try {
    const std::string token = userToken(b, budget, code);
    // The installations of the app that the signed-in person may reach.
    json account;
    for (int page = 1; page <= 20 && !installation; ++page) {
      const auto answer = host.get("/user/installations?per_page=100&page=" + std::to_string(page), token);
      const auto list = answer.is_object() ? answer.value("installations", json::array()) : json::array();
      for (const auto& i : list) {
        const auto listed = i.is_object() ? i.value("account", json::object()) : json::object();
        const std::string type = str(listed, "type");
        if (sameLogin(str(listed, "login"), login) && (kind == "user" ? type == "User" : type == "Organization")) {
          installation = gitInteger(i, "id");
          account = listed;
          suspended = i.contains("suspended_at") && !i["suspended_at"].is_null();
          break;
        }
      }
      if (list.size() < 100) break;
    }
    if (installation > 0) manages = managesAccount(host, token, account);
  } catch (const Refusal& r) {
    return signInPage(r.status == 403 ? 403 : 502, std::string("The Git account could not be connected: ") + r.what() + ".");
  }
  if (installation <= 0 || !manages || (!namedInstallation.empty() && namedInstallation != std::to_string(installation)))
    return signInPage(403, "The account you signed in with cannot manage the app's installation on " + login +
                               ", so it was not connected. Sign in as someone who may manage that account's installation "
                               "(the personal account itself, or an owner of the organisation on the Git host).");
  if (suspended)
    return signInPage(403, "The app's installation on " + login +
                               " is suspended at the Git host, so it was not connected. Its owner unsuspends it in the "
                               "account's settings for installed apps; then connect it again in Tavrine.");
  const std::string confirmation = oneTimeSecret();
  b.services.store->commit({{std::string(kConnectionConfirmations) + "/" + stateDigest(confirmation),
                             Map{{"orgId", Value(orgId)},
                                 {"uid", Value(text(*started, "uid"))},
                                 {"kind", Value(kind)},
                                 {"account", Value(login)},
                                 {"installation", Value(installation)},
                                 {"browser", Value(text(*started, "browser"))},
                                 {"expiresAt", Value(docdb::Timestamp::now().addingSeconds(kConfirmSeconds))}}}});
  const std::string form = "<form method=\"post\" action=\"" + htmlEscaped(b.settings.github.callbackUrl) +
                           "/confirm\"><input type=\"hidden\" name=\"confirmation\" value=\"" + confirmation +
                           "\"><button type=\"submit\">Connect " + htmlEscaped(login) + "</button></form>";
  // Everything that tells this organisation from another of the same name.
  const std::string starter = text(*started, "startedBy"), email = text(*started, "startedByEmail");
  const std::string who = (starter.empty() ? std::string("a member") : starter) +
                          (email.empty() ? " (whose e-mail address is not verified)" : " (" + email + ", a verified address)");
  return signInPage(200, "Connect the Git account " + login + " to the Tavrine organisation \"" + organisationName(b, orgId) +
                             "\" (" + orgId + ")? This connection was started by " + who +
                             ". " + ownersOf(b, orgId) +
                             ". Its members who may deliver will reach the account's repositories that the app is "
                             "installed on. Connect it only if you know them and that is your organisation; otherwise "
                             "close this page.",
                    form);
}

BackendResponse gitConnectionConfirm(const Backend::Impl& b, const BackendRequest& request) {
  std::map<std::string, std::string> form;
  try {
    form = formValues(request.body);
  } catch (const Refusal&) {
    return signInPage(400, "The confirmation is broken. Start connecting the Git account again in Tavrine.");
  }
  const auto given = form.find("confirmation");
  if (given == form.end() || given->second.empty() || given->second.size() > 200)
    return signInPage(400, "The page holds no confirmation. Start connecting the Git account again in Tavrine.");
  // Spent whatever happens next, as the state is.
  const auto pending = spend(b, std::string(kConnectionConfirmations) + "/" + stateDigest(given->second));
  const auto number = pending ? pending->find("installation") : Map::const_iterator{};
  if (!pending || expired(*pending) || number == pending->end() || number->second.type() != Value::Type::Integer)
    return signInPage(400, "This confirmation is not valid or has expired. Start connecting the Git account again in Tavrine.");
  if (!sameBrowser(request, *pending))
    return signInPage(403, "This confirmation comes from another browser than the sign-in, so nothing was connected. "
                           "Start connecting the Git account again in Tavrine.");
  const std::string orgId = text(*pending, "orgId"), kind = text(*pending, "kind"), login = text(*pending, "account");
  const std::int64_t installation = number->second.integerValue();
  {
    MutexLock lock(connecting());
    const std::string path = std::string(kConnections) + "/" + std::to_string(installation);
    auto connected = b.services.store->get(path);
    if (connected && text(*connected, "orgId") != orgId)
      return signInPage(409, "The Git account " + login +
                                 " is connected to another organisation. An owner of that organisation disconnects it first.");
    if (!connected)
      b.services.store->commit({{path, Map{{"orgId", Value(orgId)},
                                           {"account", Value(login)},
                                           {"kind", Value(kind)},
                                           {"connectedBy", Value(text(*pending, "uid"))},
                                           {"connectedAt", Value(docdb::Timestamp::now())}}}});
  }
  auto page = signInPage(200, "The Git account " + login + " is connected. Go back to Tavrine and press Verify.");
  // The browser's part is spent.
  page.headers.emplace_back("Set-Cookie", browserCookie("", 0));
  return page;
}

BackendResponse gitDisconnect(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const json body = parseBody(request);
  const std::string orgId = textField(body, "organizationId"), login = textField(body, "accountLogin");
  if (orgId.empty() || orgId.find('/') != std::string::npos) throw Refusal(400, "invalidRequest", "the request names no organisation");
  checkLogin(login);
  if (!caller.administersOrg(orgId))
    throw Refusal(403, "permissionDenied", "only an owner of the organisation disconnects its Git accounts");
  std::vector<BackendStore::Write> writes;
  json installations = json::array();
  MutexLock lock(connecting());
  for (const auto& c : b.services.store->where(std::string(kConnections), "orgId", orgId)) {
    if (!sameLogin(text(c.data, "account"), login)) continue;
    writes.push_back({std::string(kConnections) + "/" + c.id, std::nullopt});
    installations.push_back(c.id);
  }
  if (writes.empty()) throw Refusal(404, "notFound", "the Git account " + login + " is not connected to the organisation");
  b.services.store->commit(std::move(writes));
  return jsonResponse({{"disconnected", installations}});
}

}  // namespace platform::backend
