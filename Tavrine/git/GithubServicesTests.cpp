/*
 * Runs the Git services against a fake backend and checks the requests they send, the values they
 * decode and the errors they report; a last test covers the repository-tree JSON. The service
 * tests put canned answers on the fixture's server, build a service with make, await its Single
 * and then look at the server's last request or at the caught failure. A route has to be
 * registered before the call it answers. The failure tests are tables, one row for each answer of
 * the backend.
 */
#include <gtest/gtest.h>

#include "Tavrine/git/GithubServices.h"
#include "Tavrine/git/RepositoryTree.h"
#include "Tavrine/backend/BackendCallTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/strings/Strings.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace github_services_tests {

using platform::http::test::CannedResponse;

// "extra" is a key RepositoryResponse has no field for; the listing must decode regardless.
constexpr const char* kRepos = R"([{"id":42,"url":"https://x/app","name":"app","owner":"acme","isPrivate":true,
  "defaultBranchName":"main","extra":1}])";
// The first branch leaves out "label" and "reference", the second has a null label: a missing key
// and a null must both read as no label.
constexpr const char* kBranches = R"([{"name":"main","referenceSha":"abc","isProtected":true,"url":"u"},
  {"label":null,"reference":"refs/heads/dev","name":"dev","referenceSha":"def","isProtected":false,"url":"v"}])";
// Holds each key the answer needs; the failure table below sends the same shape without "prNumber"
// to make decoding fail.
constexpr const char* kPrAnswer = R"({"repositoryId":42,"prUrl":"https://x/pr/7","title":"T","body":"B",
  "createdAt":1700000000,"prNumber":7})";
// The message "y" has no full stop, while the tests expect "y.": the error text is the message
// closed as a sentence.
constexpr const char* kBackendError = R"({"errorNumber":1,"errorCode":"x","errorMessage":"y"})";

// Hands the exception back so that a test can look at its type. A request that succeeds is
// recorded with ADD_FAILURE, as gtest's fatal assertions need a function that returns void.
template <class T>
std::exception_ptr failureOf(const platform::rx::Single<T>& single) {
  try {
    test::await(single);
  } catch (...) {
    return std::current_exception();
  }
  ADD_FAILURE() << "the request succeeded";
  return nullptr;
}

// Empty when the exception is of another kind, such as the decoder's own; the tables tell the two
// apart by this.
std::optional<TavrineError> tavrineErrorOf(std::exception_ptr e) { return castToTavrineError(e); }

// The source branch "develop" differs from the repository's default branch "main", so a request
// that took the wrong one would show. Only the labels vary between tests.
GithubIntegrationViewModel settings(std::vector<std::string> labels) {
  return {"Translations", std::move(labels), "tavrine_integration", {42, "u", "app", "acme", false, "main"},
          {std::nullopt, std::nullopt, "develop", "sha", false, "u"}, "M1", GitMergingStrategy::directCommit};
}

// gtest builds a new fixture for each test, so canned answers and the request count start afresh.
class GithubServicesTest : public ::testing::Test {
 protected:
  // The services take weak references to themselves through shared_from_this, so they must be
  // owned by a shared_ptr. A token of nullopt stands for a user who is not signed in.
  template <class S>
  std::shared_ptr<S> make(BuildConfig config = BuildConfig::devDebug, std::optional<std::string> token = "id-token-1") {
    return std::make_shared<S>(backend.call(config, token));
  }
  backend_testing::FakeBackend backend;
};

TEST_F(GithubServicesTest, ListsRepositoriesAndBranchesWithTheirPathsAndHeaders) {
  backend.server.on("GET", "/api/github/v1/repos/org/acme", {200, kRepos});
  // The fake server records the path decoded.
  backend.server.on("GET", "/api/github/v1/repos/user/a b", {200, "[]"});
  backend.server.on("GET", "/api/github/v1/branches/42", {200, kBranches});
  auto repos = make<GithubRepoServiceImpl>();
  // The blank in "p 1" shows the escaping: the query must arrive as "p%201".
  const auto list = test::await(repos->fetchRepositories("acme", GitAccountType::organization, "p 1"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (RepositoryResponse{42, "https://x/app", "app", "acme", true, "main"}));
  const auto request = backend.server.lastRequest();
  EXPECT_EQ(request.query, "projectId=p%201") << "the project it is for, that the backend checks";
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
  EXPECT_EQ(request.header("Access-Control-Allow-Origin"), backend_testing::kPassPhrase);
  // An empty array is a valid listing with no repositories; an empty body is an error, as the next
  // test shows.
  EXPECT_TRUE(test::await(repos->fetchRepositories("a b", GitAccountType::user, "p1")).empty());

  const auto branches = test::await(make<GithubBranchServiceImpl>()->fetchBranches(42, "p1"));
  EXPECT_EQ(backend.server.lastRequest().query, "projectId=p1");
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_FALSE(branches[0].label);
  EXPECT_FALSE(branches[1].label);
  EXPECT_EQ(branches[1].reference, "refs/heads/dev");

  // Production sends the token and no pass phrase.
  test::await(make<GithubRepoServiceImpl>(BuildConfig::productionRelease)
                  ->fetchRepositories("acme", GitAccountType::organization, "p1"));
  EXPECT_FALSE(backend.server.lastRequest().header("Access-Control-Allow-Origin"));
  EXPECT_EQ(backend.server.lastRequest().header("Authorization"), "Bearer id-token-1");
}

// A 404 means a missing installation only if its body reads as a complete backend error; with
// plain text or with "errorCode" alone it is an unexpected error. A 200 fails in two ways: an
// empty body gives a TavrineError with empty text, while JSON of the wrong shape, here an object
// for the array or a branch without "referenceSha", gives the decoder's error.
TEST_F(GithubServicesTest, ListingFailuresMapToTheirCases) {
  using C = TavrineError::Case;
  struct Row {
    CannedResponse response;
    std::optional<C> expected;  // none: the decoder's own error
    // None leaves the text unchecked; it does not claim that the error has none.
    std::optional<std::string> text;
  };
  const std::vector<Row> rows = {
      {{404, kBackendError}, C::installationNotFound, std::nullopt},
      {{500, kBackendError}, C::unexpectedError, "y."},
      {{404, "not json", "text/plain"}, C::unexpectedError, std::nullopt},
      {{404, R"({"errorCode":"x"})"}, C::unexpectedError, std::nullopt},
      {{200, ""}, C::unexpectedError, ""},
      {{200, R"({"id":1})"}, std::nullopt, std::nullopt},
      {{200, R"([{"name":"main","isProtected":true,"url":"u"}])"}, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    // The route is the same for each row, so this answer has to take the place of the row before.
    backend.server.on("GET", "/api/github/v1/branches/9", row.response);
    auto error = failureOf(make<GithubBranchServiceImpl>()->fetchBranches(9, "p1"));
    auto tavrine = tavrineErrorOf(error);
    if (!row.expected) {
      EXPECT_FALSE(tavrine) << row.response.body;
      continue;
    }
    // Fatal, because the lines below dereference the error.
    ASSERT_TRUE(tavrine) << row.response.body;
    EXPECT_EQ(tavrine->errorCase(), *row.expected) << row.response.body;
    if (row.text) {
      EXPECT_EQ(tavrine->first(), row.text) << row.response.body;
    }
  }
}

// Both calls must fail before anything is sent. No answer is registered, and the single count at
// the end covers the two services, as they share the backend.
TEST_F(GithubServicesTest, NoRequestWithoutATokenOrAKnownConfiguration) {
  auto signedOut = tavrineErrorOf(failureOf(
      make<GithubRepoServiceImpl>(BuildConfig::devRelease, std::nullopt)->fetchRepositories("a", GitAccountType::user, "p1")));
  ASSERT_TRUE(signedOut);
  EXPECT_EQ(signedOut->errorCase(), TavrineError::Case::missingIdToken);
  EXPECT_EQ(signedOut->first(), "");
  auto unknown = tavrineErrorOf(
      failureOf(make<GithubPRServiceImpl>(BuildConfig::unknown)->createPullRequest("i1", settings({}), {}, {}, "p")));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->errorCase(), TavrineError::Case::unexpectedError);
  EXPECT_EQ(backend.server.requestCount(), 0u);
}

TEST_F(GithubServicesTest, ThePullRequestNamesTheUploadedArchiveAndTheFirstLabel) {
  backend.server.on("POST", "/api/github/v1/pull_requests/create", {200, kPrAnswer});
  ProjectViewModel project;
  project.id = "p1";
  project.name = "Atlas";
  UserViewModel user;
  user.id = "u1";
  user.firstName = "Ann";
  user.lastName = "Lee";
  user.email = "ann@example.test";
  // This is exactly midnight UTC (19789 days of 86400 seconds), so a path built in a time zone
  // west of UTC would name 2024-03-06 and fail.
  const std::string path = gitArchivePath(1709769600.0, "p1", "i1");  // 2024-03-07 UTC
  EXPECT_EQ(path, "git_integration/2024-03-07/projects/p1/integration_id/i1.zip");
  // Two labels go in, and only "a" may come out in the body.
  const auto answer = test::await(make<GithubPRServiceImpl>()->createPullRequest("i1", settings({"a", "b"}), project, user, path));
  EXPECT_EQ(answer.prNumber, 7);
  const auto sent = decodeCreatePRRequest(backend.server.lastRequest().body);
  EXPECT_EQ(sent.zippedFilePath, path);
  EXPECT_EQ(sent.labelName, "a");
  EXPECT_EQ(sent.labelColorInHex, "345BE1");
  EXPECT_EQ(sent.sourceBranchName, "develop");
  EXPECT_EQ(sent.newBranchName, "tavrine_integration");
  EXPECT_EQ(sent.repositoryId, 42);
  EXPECT_EQ(sent.authorName, "Ann Lee");
  EXPECT_EQ(sent.tavrineProjectName, "Atlas");
  EXPECT_EQ(backend.server.lastRequest().header("Content-Type"), "application/json");
  // The milestone "M1" is part of the settings but must not reach the backend.
  EXPECT_EQ(backend.server.lastRequest().body.find("M1"), std::string::npos);

  // An anonymous user's name gives way to the localized placeholder, though first and last name
  // are set; the email is still sent.
  UserViewModel guest = user;
  guest.isAnonymous = true;
  EXPECT_EQ(makeCreatePRRequest(settings({}), project, guest, path).authorName,
            platform::strings::localized("not_available"));
  // Without labels the label name is an empty string, not a failure.
  EXPECT_EQ(makeCreatePRRequest(settings({}), project, guest, path).labelName, "");
  EXPECT_EQ(makeCreatePRRequest(settings({}), project, guest, path).authorEmail, "ann@example.test");
}

// Unlike the listings, a 404 here keeps the pull-request case and the backend's text, and so does
// a 500 with no readable body keep the case. The last row lacks "prNumber" and ends in the
// decoder's error.
TEST_F(GithubServicesTest, PullRequestFailuresCarryTheBackendsText) {
  struct Row {
    CannedResponse response;
    std::optional<TavrineError::Case> expected;
    std::optional<std::string> text;
  };
  const std::vector<Row> rows = {
      {{404, kBackendError}, TavrineError::Case::errorWhileExecutingPullRequest, "y."},
      {{500, "", "text/plain"}, TavrineError::Case::errorWhileExecutingPullRequest, std::nullopt},
      {{200, ""}, TavrineError::Case::unexpectedError, ""},
      {{200, R"({"repositoryId":42,"prUrl":"u","title":"T","body":"B","createdAt":1})"}, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    backend.server.on("POST", "/api/github/v1/pull_requests/create", row.response);
    auto tavrine = tavrineErrorOf(failureOf(make<GithubPRServiceImpl>()->createPullRequest("i1", settings({}), {}, {}, "p")));
    if (!row.expected) {
      EXPECT_FALSE(tavrine) << row.response.body;
      continue;
    }
    ASSERT_TRUE(tavrine) << row.response.body;
    EXPECT_EQ(tavrine->errorCase(), *row.expected) << row.response.body;
    if (row.text) {
      EXPECT_EQ(tavrine->first(), row.text);
    }
  }
}

TEST(RepositoryTree, ReadsAllOrNothing) {
  const std::string entry = R"({"path":"a","mode":"100644","type":{"stringValue":"blob","value":1},"size":3,
    "sha":"s","url":"u"})";
  const auto folder = decodeFolderResponse(R"({"sha":"t","url":"u","tree":[)" + entry + R"(],"truncated":false})");
  ASSERT_EQ(folder.tree.size(), 1u);
  EXPECT_EQ(decodeFolderResponse(encode(folder)), folder);
  // A truncated listing with no entries is still valid.
  EXPECT_TRUE(decodeFolderResponse(R"({"sha":"t","url":"u","tree":[],"truncated":true})").tree.empty());
  // One fault each: the type as plain text, no size, and the size as a string.
  for (const std::string& bad : {std::string(R"({"path":"a","mode":"m","type":"blob","size":3,"sha":"s","url":"u"})"),
                                 std::string(R"({"path":"a","mode":"m","type":{"stringValue":"b","value":1},"sha":"s","url":"u"})"),
                                 std::string(R"({"path":"a","mode":"m","type":{"stringValue":"b","value":1},"size":"3","sha":"s","url":"u"})")}) {
    // The bad entry sits inside a list of folders, so the throw must pass through both levels.
    EXPECT_THROW(decodeFolderResponses(R"([{"sha":"t","url":"u","tree":[)" + bad + R"(],"truncated":false}])"),
                 DecodingError);
  }
  // Equality has to reach the innermost field: only the type's value changes, from 1 to 2.
  auto other = folder;
  other.tree[0].type.value = 2;
  EXPECT_NE(other, folder);
  auto two = folder;
  two.tree.push_back(other.tree[0]);
  // The same two entries in another order make a different folder.
  auto swapped = two;
  std::swap(swapped.tree[0], swapped.tree[1]);
  EXPECT_NE(two, swapped);
}

}  // namespace github_services_tests
}  // namespace tavrine
