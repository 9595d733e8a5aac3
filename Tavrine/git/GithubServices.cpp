/*
 * Sends the requests for repositories, branches, connections and pull requests to the backend and
 * turns each answer into a record or an error. A service method builds the path and body and
 * passes them to exchange, which sends them on subscription; decodedAnswer then runs either the
 * decoder or the failure mapping the method chose. The services must live in a std::shared_ptr,
 * because they hand out weak references to themselves and an exchange stops when its service is
 * gone.
 */
#include "Tavrine/git/GithubServices.h"

#include "Tavrine/shared/BackendErrorResponse.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace http = platform::http;
namespace rx = platform::rx;

// For 1700000000, "p1" and "i1" this gives
// "git_integration/2023-11-14/projects/p1/integration_id/i1.zip". The date counts only to the day,
// so two runs of one integration on the same UTC day share a path.
std::string gitArchivePath(double date, const std::string& projectId, const std::string& integrationId) {
  return "git_integration/" + formattedUtc(date, DateFormat::day) + "/projects/" + projectId + "/integration_id/" +
         integrationId + ".zip";
}

// The label's colour is not set here and keeps the record's default.
GithubCreatePRRequest makeCreatePRRequest(const GithubIntegrationViewModel& github, const ProjectViewModel& project,
                                          const UserViewModel& user, const std::string& zippedFilePath) {
  GithubCreatePRRequest r;
  r.repositoryId = github.repository.id;
  r.sourceBranchName = github.sourceBranch.name;
  r.newBranchName = github.prNewBranch;
  r.zippedFilePath = zippedFilePath;
  r.prTitle = github.prTitle;
  r.authorName = user.displayName();
  r.authorEmail = user.email;
  r.tavrineProjectName = project.name;
  // The request has room for one label, so the first is sent and the others are dropped. front()
  // on an empty list is undefined, hence the check.
  r.labelName = github.prLabels.empty() ? std::string() : github.prLabels.front();
  return r;
}

http::Headers GithubServiceBase::gitHeaders() const {
  http::Headers headers{{"Accept", "application/json"}};
  // The additional header goes out only outside the production group, and only if the setting
  // exists and is not empty.
  if (!call.buildConfig.isProductionGroup()) {
    if (auto phrase = call.buildConfig.setting("gitAllowOrigin"); phrase && !phrase->empty()) {
      headers.emplace_back("Access-Control-Allow-Origin", *phrase);
    }
  }
  return headers;
}

namespace {

// A backend without Git settings says so in a whole sentence; shown under
// "unexpected error" it read as a fault of the program.
std::optional<std::exception_ptr> notSetUpFailure(const BackendAnswer& answer) {
  auto text = backendErrorText(answer);
  // Both are needed: status 503 and a backend error text. A 503 without such a text is left to the
  // caller's general mapping.
  if (!text || refusedStatus(answer) != 503) return std::nullopt;
  return std::make_exception_ptr(std::runtime_error(*text));
}

// The "errorCode" of a refused answer's backend error, empty without one.
std::string backendErrorCode(const BackendAnswer& answer) {
  const auto failed = http::asHttpError(answer.error);
  // A failure without an HTTP response has no body to decode.
  if (!failed || !failed->response()) return {};
  const auto decoded = BackendErrorResponse::decode(failed->response()->body);
  return decoded ? decoded->errorCode : std::string();
}

// The repository and branch listings' failures: a backend error is
// installationNotFound for a 404, GitAccountNotConnected for an account not
// yet connected, else unexpectedError with its text.
std::exception_ptr listingFailure(const BackendAnswer& answer) {
  // Must come first: the next branch takes any answer with a backend error text and would wrap
  // this sentence in unexpectedError.
  if (auto notSetUp = notSetUpFailure(answer)) return *notSetUp;
  if (auto text = backendErrorText(answer)) {
    // Counts only together with a backend error text; a bare 404 ends in the general description
    // below.
    if (refusedStatus(answer) == 404) return std::make_exception_ptr(TavrineError::installationNotFound());
    // Status and code must both match. A 403 with another code falls through to unexpectedError
    // with its text.
    if (refusedStatus(answer) == 403 && backendErrorCode(answer) == "gitAccountNotConnected")
      return std::make_exception_ptr(GitAccountNotConnected(*text));
    return std::make_exception_ptr(TavrineError::unexpectedError(*text));
  }
  return std::make_exception_ptr(TavrineError::unexpectedError(failureDescription(answer)));
}

// Without a response the failure mapping decides, an empty body is an error of its own, and
// anything else goes to the decoder.
template <class T, class Decode>
rx::Single<T> decodedAnswer(const BackendAnswer& answer, std::exception_ptr (*failure)(const BackendAnswer&),
                            Decode decode) {
  if (!answer.response) return rx::Single<T>::error(failure(answer));
  if (answer.response->body.empty()) {
    return rx::Single<T>::error(std::make_exception_ptr(TavrineError::unexpectedError("")));
  }
  try {
    // A decoder may throw. The catch turns that into the Single's error, so a malformed answer
    // reaches the subscriber the same way as a refused request.
    return rx::Single<T>::just(decode(answer.response->body));
  } catch (...) {
    return rx::Single<T>::error(std::current_exception());
  }
}

// Unlike the listings it gives a 404 or 403 no meaning of its own: apart from the 503 case, every
// failure becomes errorWhileExecutingPullRequest, with the backend's text if there is one.
std::exception_ptr pullRequestFailure(const BackendAnswer& answer) {
  if (auto notSetUp = notSetUpFailure(answer)) return *notSetUp;
  auto text = backendErrorText(answer);
  return std::make_exception_ptr(TavrineError::errorWhileExecutingPullRequest(text ? *text : failureDescription(answer)));
}

// Sends through the service while it exists; its answer is decoded only while it still does.
template <class T, class Service, class Decode>
rx::Single<T> exchange(std::weak_ptr<Service> weak, http::Method method, std::string path, std::string body,
                       std::exception_ptr (*failure)(const BackendAnswer&), Decode decode) {
  // Deferred, so nothing is sent before subscription and each subscription sends anew. Method,
  // path and body are captured by value because the caller's variables are gone by then.
  return rx::Single<BackendAnswer>::deferred([weak, method, path, body]() {
           auto self = weak.lock();
           // With the service gone the Single neither succeeds nor fails; a subscriber must not
           // count on an answer.
           if (!self) return rx::Single<BackendAnswer>::never();
           auto headers = self->gitHeaders();
           // An empty body marks a request without content, such as the two listings, and gets no
           // content type.
           if (!body.empty()) headers.emplace_back("Content-Type", "application/json");
           return sendToBackend(self->call, method, path, headers, body);
         })
      .flatMap([weak, failure, decode](const BackendAnswer& answer) {
        // The service may have gone while the request was under way; its answer is then dropped
        // undecoded.
        if (weak.expired()) return rx::Single<T>::never();
        return decodedAnswer<T>(answer, failure, decode);
      });
}

}  // namespace

rx::Single<std::vector<RepositoryResponse>> GithubRepoServiceImpl::fetchRepositories(const std::string& accountLogin,
                                                                                    GitAccountType accountType,
                                                                                    const std::string& projectId) {
  // For a user "acme" and project "p1" the path is "/api/github/v1/repos/user/acme?projectId=p1".
  // Both values are percent-encoded so that a slash or ampersand in them cannot change the path or
  // query.
  const std::string path = std::string("/api/github/v1/repos/") +
                           (accountType == GitAccountType::user ? "user" : "org") + "/" +
                           percentEncodedPathSegment(accountLogin) + "?projectId=" + percentEncodedPathSegment(projectId);
  return exchange<std::vector<RepositoryResponse>>(std::weak_ptr<GithubRepoServiceImpl>(shared_from_this()),
                                                   http::Method::get, path, "", &listingFailure,
                                                   [](const std::string& body) { return decodeRepositories(body); });
}

rx::Single<std::string> GithubRepoServiceImpl::startConnection(const std::string& accountLogin,
                                                               GitAccountType accountType,
                                                               const std::string& projectId) {
  const std::string body = nlohmann::json{{"projectId", projectId},
                                          {"accountType", accountType == GitAccountType::user ? "user" : "org"},
                                          {"accountLogin", accountLogin}}
                               .dump();
  return exchange<std::string>(std::weak_ptr<GithubRepoServiceImpl>(shared_from_this()), http::Method::post,
                               "/api/github/v1/connections", body, &listingFailure, [](const std::string& text) {
                                 // Text that is not a JSON object gives an empty address, which
                                 // fails the check below. The throw there happens inside the
                                 // decoder, so decodedAnswer passes it on as the Single's error.
                                 const auto answer = platform::parseJsonOrDiscarded(text);
                                 const std::string url =
                                     answer.is_object() ? answer.value("signInUrl", std::string()) : std::string();
                                 // Only the host's web page, never another scheme the desktop would open.
                                 if (url.rfind("https://", 0) != 0 && url.rfind("http://127.0.0.1", 0) != 0)
                                   throw TavrineError::unexpectedError("the backend gave no sign-in address");
                                 return url;
                               });
}

rx::Single<std::vector<BranchResponse>> GithubBranchServiceImpl::fetchBranches(std::int64_t repositoryId,
                                                                              const std::string& projectId) {
  // Repository 42 in project "p1" gives "/api/github/v1/branches/42?projectId=p1"; the number
  // needs no encoding.
  return exchange<std::vector<BranchResponse>>(std::weak_ptr<GithubBranchServiceImpl>(shared_from_this()),
                                               http::Method::get,
                                               "/api/github/v1/branches/" + std::to_string(repositoryId) +
                                                   "?projectId=" + percentEncodedPathSegment(projectId),
                                               "", &listingFailure,
                                               [](const std::string& body) { return decodeBranches(body); });
}

rx::Single<GitubCreatePRResponse> GithubPRServiceImpl::createPullRequest(const std::string& integrationId,
                                                                         const GithubIntegrationViewModel& github,
                                                                         const ProjectViewModel& project,
                                                                         const UserViewModel& user,
                                                                         const std::string& zippedFilePath) {
  (void)integrationId;  // named by the archive's path
  // Encoded at the call and not at subscription, so later changes to the integration, project or
  // user do not reach this request.
  const std::string body = encode(makeCreatePRRequest(github, project, user, zippedFilePath));
  return exchange<GitubCreatePRResponse>(std::weak_ptr<GithubPRServiceImpl>(shared_from_this()), http::Method::post,
                                         "/api/github/v1/pull_requests/create", body, &pullRequestFailure,
                                         [](const std::string& text) { return decodeCreatePRResponse(text); });
}

}  // namespace tavrine
