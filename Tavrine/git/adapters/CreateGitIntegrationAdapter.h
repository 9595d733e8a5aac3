#pragma once
// The state of the create-integration wizard: one form field for every
// choice, the account's repositories and the repository's branches from the
// backend, the completion of the pull-request step, validation, and the
// finished integration reported as a payload (saved, or marked deleted). It
// writes nothing itself. Each earlier choice clears the later ones; a setter
// given the value already stored does nothing.
// Threads: the wizard calls the operations on the main thread; answers and
// the export-template read are observed on the network scheduler. The form
// fields sit behind a lock of their own, since the bound refresh of the
// export rule writes from the network scheduler. Create with std::make_shared.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// The error of a listing asked for too early: the domain "Github
// Integration", the code 4938, nothing further.
class GitWizardError : public std::runtime_error {
 public:
  GitWizardError() : std::runtime_error("Github Integration 4938") {}
  static constexpr const char* domain = "Github Integration";
  static constexpr int code = 4938;
};

// A listing's answer: the list, or the error that stopped it.
template <class T>
struct GitListing {
  std::optional<std::vector<T>> items;
  std::exception_ptr error;
  bool isSuccess() const { return items.has_value(); }
};

// What step 6 is filled with.
struct PullRequestDetails {
  std::optional<std::string> title;
  std::optional<std::string> newBranch;
  std::optional<std::string> labelsText;  // the labels joined with ", "; none without labels
  std::optional<std::string> milestone;
  friend bool operator==(const PullRequestDetails&, const PullRequestDetails&) = default;
};

class CreateGitIntegrationAdapter : public BaseCreateEntityAdapter<GitIntegrationViewModel, DummySection> {
 public:
  // The stored export template (template id, project id); none when missing.
  using ReadExportTemplate =
      std::function<platform::rx::Single<std::optional<ExportTemplateViewModel>>(const std::string&, const std::string&)>;

  CreateGitIntegrationAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                              std::shared_ptr<PermissionResolver> permissionResolver,
                              std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                              std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                              std::shared_ptr<GithubRepoService> githubRepoService,
                              std::shared_ptr<GithubBranchService> githubBranchService,
                              ReadExportTemplate readExportTemplate,
                              std::shared_ptr<GithubFolderService> githubFolderService = nullptr);
  ~CreateGitIntegrationAdapter() override;

  const std::shared_ptr<GithubRepoService> githubRepoService;
  const std::shared_ptr<GithubBranchService> githubBranchService;
  // Held: the wizard lists no folders, and the service sends no request.
  const std::shared_ptr<GithubFolderService> githubFolderService;
  const ReadExportTemplate readExportTemplate;

  const platform::rx::PublishRelay<bool> canDisplayUI;
  const platform::rx::PublishRelay<GitListing<GithubRepositoryViewModel>> accountRepositoriesRelay;
  const platform::rx::PublishRelay<GitListing<GithubBranchViewModel>> repoBranchesRelay;
  const platform::rx::PublishRelay<bool> step5FinishedRelay;
  // The Git host's sign-in address that connects the account, or the error that stopped it.
  struct SignIn {
    std::optional<std::string> url;
    std::exception_ptr error;
  };
  const platform::rx::PublishRelay<SignIn> signInRelay;

  // The form, as a copy.
  struct Form {
    std::string integrationName;
    std::optional<std::string> integrationDescription;
    GitCompany gitCompany = GitCompany::github;
    std::string accountOwnersName;
    GitAccountType githubAccountType = GitAccountType::organization;
    std::optional<GithubRepositoryViewModel> selectedRepo;
    std::optional<GithubBranchViewModel> selectedBranch;
    std::optional<std::string> prTitle;
    std::vector<std::string> prLabels;
    std::optional<std::string> prMilestone;
    std::optional<std::string> prNewBranchPrefix;
    std::optional<ExportTemplateViewModel> exportRule;
    bool useExportRuleAsReference = false;
    bool isActive = true;
  };
  Form form() const;
  // Written directly by the wizard screen and the export-rule step.
  void setFormExportRule(std::optional<ExportTemplateViewModel> rule);
  void setFormIntegrationName(std::string name);
  void setFormUseExportRuleAsReference(bool useAsReference);

  // Editing that integration, or create mode when given none.
  void configureWithIntegration(const std::optional<GitIntegrationViewModel>& integration);
  void bindForm() override;

  void setGitCompany(GitCompany company);
  void setGitAccountType(GitAccountType type);
  void setAccountOwnersName(const std::string& name);
  void fetchAccountRepositories();
  // Asks for the sign-in that connects the account named in the form to the project's organisation.
  void startAccountConnection();
  void selectRepository(const GithubRepositoryViewModel& repository);
  void fetchRepositoryBranches();

  PullRequestDetails pullRequestDetails() const;
  void updatePullRequestDetails(const std::optional<std::string>& title, const std::optional<std::string>& newBranch,
                                const std::optional<std::string>& labelsText,
                                const std::optional<std::string>& milestone,
                                const std::optional<GithubBranchViewModel>& branch);

  void validateForm() override;
  // The empty integration when the export rule, repository or branch is missing.
  GitIntegrationViewModel buildIntegration(bool isDeleted);
  GitIntegrationViewModel buildEntity(bool markedDeleted) override { return buildIntegration(markedDeleted); }
  void saveIntegration();
  void deleteIntegration();
  void saveEntity() override { saveIntegration(); }
  void deleteEntity() override { deleteIntegration(); }
  EntityType entityType() const override { return EntityType::gitIntegration; }

  // The labels of a labels text: split at ",", empty pieces dropped, each trimmed.
  static std::vector<std::string> labelsOf(const std::string& text);

  // No form cells: the wizard's steps are views of their own.
  std::vector<AnyHashable> items(DummySection) override { return {}; }
  std::string reuseIdentifier(IndexPath) const override { return {}; }

  // Seconds since 1970, UTC; the current time when not set.
  std::function<double()> clock;

 private:
  mutable platform::Mutex formMutex_;
  Form form_ GUARDED_BY(formMutex_);
};

}  // namespace tavrine
