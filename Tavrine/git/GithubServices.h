#pragma once
// The backend's Git services: the repositories of a GitHub account, the
// branches of a repository, and the pull request of an uploaded archive.
// Each request carries the signed-in user's ID token as its bearer; in the
// development configurations also the development pass phrase under
// "Access-Control-Allow-Origin" (a setting, "gitAllowOrigin"). Operations
// are cold: each subscription sends its own request; results arrive on the
// network scheduler. A service keeps no state beyond what it is built with;
// steps after the token hold it weakly and deliver nothing once it is gone.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/git/GithubResponses.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Single.h"

namespace tavrine {

// A listing of an account that is not yet connected to the project's
// organisation; the backend's text.
class GitAccountNotConnected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GithubRepoService {
 public:
  virtual ~GithubRepoService() = default;
  // GET /api/github/v1/repos/{user|org}/{accountLogin}?projectId={projectId}: the
  // account is connected to the project's organisation, and to no other;
  // GitAccountNotConnected before it is connected.
  virtual platform::rx::Single<std::vector<RepositoryResponse>> fetchRepositories(const std::string& accountLogin,
                                                                                 GitAccountType accountType,
                                                                                 const std::string& projectId) = 0;
  // POST /api/github/v1/connections: the Git host's sign-in address that
  // connects the account to the project's organisation once someone who
  // manages the app's installation on it signs in there.
  virtual platform::rx::Single<std::string> startConnection(const std::string& accountLogin, GitAccountType accountType,
                                                            const std::string& projectId) = 0;
};

class GithubBranchService {
 public:
  virtual ~GithubBranchService() = default;
  // GET /api/github/v1/branches/{repoId}?projectId={projectId}
  virtual platform::rx::Single<std::vector<BranchResponse>> fetchBranches(std::int64_t repositoryId,
                                                                         const std::string& projectId) = 0;
};

// Holds the same dependencies and sends nothing: the backend lists no folders.
class GithubFolderService {
 public:
  virtual ~GithubFolderService() = default;
};

class GithubPRService {
 public:
  virtual ~GithubPRService() = default;
  // POST /api/github/v1/pull_requests/create for the archive uploaded at
  // `zippedFilePath` (the runner's own upload path).
  virtual platform::rx::Single<GitubCreatePRResponse> createPullRequest(const std::string& integrationId,
                                                                        const GithubIntegrationViewModel& githubIntegration,
                                                                        const ProjectViewModel& project,
                                                                        const UserViewModel& user,
                                                                        const std::string& zippedFilePath) = 0;
};

// The storage path of a run's archive: "git_integration/<yyyy-MM-dd UTC>/
// projects/<projectId>/integration_id/<integrationId>.zip".
std::string gitArchivePath(double date, const std::string& projectId, const std::string& integrationId);

// The body of the pull-request request: the first label only, the author's
// display name, the fixed label colour.
GithubCreatePRRequest makeCreatePRRequest(const GithubIntegrationViewModel& githubIntegration,
                                          const ProjectViewModel& project, const UserViewModel& user,
                                          const std::string& zippedFilePath);

class GithubServiceBase {
 public:
  explicit GithubServiceBase(BackendCall call) : call(std::move(call)) {}
  const BackendCall call;

  // "Accept: application/json" and, in development configurations, the pass phrase.
  platform::http::Headers gitHeaders() const;
};

class GithubRepoServiceImpl : public GithubRepoService,
                              public GithubServiceBase,
                              public std::enable_shared_from_this<GithubRepoServiceImpl> {
 public:
  using GithubServiceBase::GithubServiceBase;
  platform::rx::Single<std::vector<RepositoryResponse>> fetchRepositories(const std::string& accountLogin,
                                                                         GitAccountType accountType,
                                                                         const std::string& projectId) override;
  platform::rx::Single<std::string> startConnection(const std::string& accountLogin, GitAccountType accountType,
                                                    const std::string& projectId) override;
};

class GithubBranchServiceImpl : public GithubBranchService,
                                public GithubServiceBase,
                                public std::enable_shared_from_this<GithubBranchServiceImpl> {
 public:
  using GithubServiceBase::GithubServiceBase;
  platform::rx::Single<std::vector<BranchResponse>> fetchBranches(std::int64_t repositoryId,
                                                                 const std::string& projectId) override;
};

class GithubFolderServiceImpl : public GithubFolderService, public GithubServiceBase {
 public:
  using GithubServiceBase::GithubServiceBase;
};

class GithubPRServiceImpl : public GithubPRService,
                            public GithubServiceBase,
                            public std::enable_shared_from_this<GithubPRServiceImpl> {
 public:
  using GithubServiceBase::GithubServiceBase;
  platform::rx::Single<GitubCreatePRResponse> createPullRequest(const std::string& integrationId,
                                                                const GithubIntegrationViewModel& githubIntegration,
                                                                const ProjectViewModel& project,
                                                                const UserViewModel& user,
                                                                const std::string& zippedFilePath) override;
};

}  // namespace tavrine
