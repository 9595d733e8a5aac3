/*
 * Holds the state of the form that creates or edits a Git integration and builds the integration
 * to save from it. Setters change form_ under formMutex_, and a new company, account or repository
 * clears the choices that depended on the old one. The fetch methods work on a copy of the form,
 * call a service and publish a result or an error on a relay. configureWithIntegration has to run
 * before the form-ready signal, because bindForm looks at the mode and the export rule when that
 * signal arrives.
 */
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"

#include <algorithm>
#include <cmath>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/DateFormatting.h"
#include "platform/rx/ops/Errors.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;

namespace {

std::string trimmed(const std::string& text) { return std::string(trimmingWhiteSpaceAndNewlines(text)); }

// Characters, not bytes: a UTF-8 text's code points.
std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the bit form 10xxxxxx and are not counted: "é" is the bytes C3
  // A9 and counts as 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Rounding down keeps the nanoseconds from going negative: -0.25 becomes -1 s and 750,000,000 ns.
// A fraction just below one second can round to 1,000,000,000 ns, which the cap holds at
// 999,999,999.
docdb::Timestamp timestampOf(double seconds) {
  const double whole = std::floor(seconds);
  return docdb::Timestamp(static_cast<std::int64_t>(whole),
                          std::min(999'999'999, static_cast<std::int32_t>(std::lround((seconds - whole) * 1e9))));
}

}  // namespace

// readExportTemplate may be empty: bindForm tests it and then keeps the integration's own copy of
// the template. The repository and branch services are called without a null check and must be
// given.
CreateGitIntegrationAdapter::CreateGitIntegrationAdapter(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
    std::shared_ptr<PermissionResolver> permissionResolver, std::shared_ptr<UserSettingsProvider> userSettingsProvider,
    std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<GithubRepoService> githubRepoService,
    std::shared_ptr<GithubBranchService> githubBranchService, ReadExportTemplate readExportTemplate,
    std::shared_ptr<GithubFolderService> githubFolderService)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      githubRepoService(std::move(githubRepoService)),
      githubBranchService(std::move(githubBranchService)),
      githubFolderService(std::move(githubFolderService)),
      readExportTemplate(std::move(readExportTemplate)) {}

// Returns a copy, so callers read one consistent state and hold no lock while they call services
// or relays.
CreateGitIntegrationAdapter::Form CreateGitIntegrationAdapter::form() const {
  platform::MutexLock lock(formMutex_);
  return form_;
}

// nullopt clears the rule; validateForm then reports the form as invalid and buildIntegration
// gives the empty integration.
void CreateGitIntegrationAdapter::setFormExportRule(std::optional<ExportTemplateViewModel> rule) {
  platform::MutexLock lock(formMutex_);
  form_.exportRule = std::move(rule);
}

void CreateGitIntegrationAdapter::setFormIntegrationName(std::string name) {
  platform::MutexLock lock(formMutex_);
  form_.integrationName = std::move(name);
}

void CreateGitIntegrationAdapter::setFormUseExportRuleAsReference(bool useAsReference) {
  platform::MutexLock lock(formMutex_);
  form_.useExportRuleAsReference = useAsReference;
}

// Without an integration only the mode is set, and the form keeps its values. With one, the entity
// is registered before the mode becomes update, because in that mode buildIntegration takes the id
// and creation data from it.
void CreateGitIntegrationAdapter::configureWithIntegration(const std::optional<GitIntegrationViewModel>& integration) {
  if (!integration) {
    setTransactionMode(TransactionMode::create);
    return;
  }
  setRegisteredEntity(*integration);
  {
    platform::MutexLock lock(formMutex_);
    Form& f = form_;
    f.gitCompany = integration->company;
    f.accountOwnersName = integration->accountName;
    f.githubAccountType = integration->gitAccountType;
    if (const auto& g = integration->githubIntegration) {
      f.selectedRepo = g->repository;
      f.selectedBranch = g->sourceBranch;
      f.prTitle = g->prTitle;
      f.prLabels = g->prLabels;
      f.prMilestone = g->prMilestone;
      f.prNewBranchPrefix = g->prNewBranch;
    } else {
      // An integration without GitHub settings must not keep the repository, branch or
      // pull-request texts of a form filled earlier.
      f.selectedRepo.reset();
      f.selectedBranch.reset();
      f.prTitle.reset();
      f.prLabels.clear();
      f.prMilestone.reset();
      f.prNewBranchPrefix.reset();
    }
    f.exportRule = integration->exportRule;
    f.useExportRuleAsReference = integration->useExportRuleAsReference;
    f.isActive = integration->isActive;
    f.integrationName = integration->name;
    f.integrationDescription = integration->description;
  }
  // Reached after the inner block has released the form's mutex, so base-class code does not run
  // under it.
  setTransactionMode(TransactionMode::update);
}

// Lets the UI appear once the form is ready. An integration being edited that refers to its export
// template first gets the current template read; in the other cases the wait ends at once.
// shared_from_this requires that a shared_ptr already owns the adapter, so this cannot be called
// from a constructor.
void CreateGitIntegrationAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  auto weak = std::weak_ptr<CreateGitIntegrationAdapter>(
      std::static_pointer_cast<CreateGitIntegrationAdapter>(shared_from_this()));
  // Copied out so that the lambdas can use it without reaching into the adapter, which they hold
  // weakly.
  const auto scheduler = networkScheduler;
  formReadySubject.asObservable()
      .take(1)
      .asSingle()
      .observeOn(scheduler)
      .flatMap([weak, scheduler](const rx::Unit&) {
        auto self = weak.lock();
        // With the adapter gone there is no UI to release, so the chain stays silent instead of
        // reporting.
        if (!self) return rx::Single<bool>::never();
        // Read when the signal arrives, not when bindForm runs, so values set in between count.
        const Form f = self->form();
        if (self->transactionMode() != TransactionMode::update || !f.exportRule || !f.useExportRuleAsReference ||
            !self->readExportTemplate) {
          return rx::Single<bool>::just(true);
        }
        // The stored template replaces the copy; a read that finds none or fails keeps it.
        return self->readExportTemplate(f.exportRule->id, self->registeredEntity().projectId)
            .observeOn(scheduler)
            .map([self](const std::optional<ExportTemplateViewModel>& stored) {
              if (stored) self->setFormExportRule(*stored);
              return true;
            })
            .catchError([](std::exception_ptr) { return rx::Single<bool>::just(true); });
      })
      .subscribe(
          [weak](bool) {
            if (auto self = weak.lock()) self->canDisplayUI.accept(true);
          },
          [](std::exception_ptr) {})
      .disposed(disposeBag);
}

// Choosing the current company again changes nothing. A new one resets the account type to
// organisation and clears the account name, repository and branch, which belong to the old
// company's account; the pull-request texts stay.
void CreateGitIntegrationAdapter::setGitCompany(GitCompany company) {
  platform::MutexLock lock(formMutex_);
  if (form_.gitCompany == company) return;
  form_.gitCompany = company;
  form_.githubAccountType = GitAccountType::organization;
  form_.accountOwnersName.clear();
  form_.selectedRepo.reset();
  form_.selectedBranch.reset();
}

// A user and an organisation are listed under different paths, so a name entered for one type is
// not carried over to the other.
void CreateGitIntegrationAdapter::setGitAccountType(GitAccountType type) {
  platform::MutexLock lock(formMutex_);
  if (form_.githubAccountType == type) return;
  form_.githubAccountType = type;
  form_.accountOwnersName.clear();
  form_.selectedRepo.reset();
  form_.selectedBranch.reset();
}

void CreateGitIntegrationAdapter::setAccountOwnersName(const std::string& name) {
  platform::MutexLock lock(formMutex_);
  // Compared before trimming: the same padded text clears again.
  if (form_.accountOwnersName == name) return;
  // Stored without surrounding blanks, so a name of blanks only becomes empty and the fetch
  // methods answer it with GitWizardError.
  form_.accountOwnersName = trimmed(name);
  form_.selectedRepo.reset();
  form_.selectedBranch.reset();
}

// Selecting an equal repository again keeps the branch; another one clears it, since a branch
// belongs to its repository.
void CreateGitIntegrationAdapter::selectRepository(const GithubRepositoryViewModel& repository) {
  platform::MutexLock lock(formMutex_);
  if (form_.selectedRepo == repository) return;
  form_.selectedRepo = repository;
  form_.selectedBranch.reset();
}

// Publishes either a list or an error, with the other part empty. An account without repositories
// therefore gives an empty list, which differs from the nullopt of a failure. Without an account
// name the error comes at once and no request is made.
void CreateGitIntegrationAdapter::fetchAccountRepositories() {
  const Form f = form();
  if (f.accountOwnersName.empty()) {
    accountRepositoriesRelay.accept({std::nullopt, std::make_exception_ptr(GitWizardError())});
    return;
  }
  auto weak = std::weak_ptr<CreateGitIntegrationAdapter>(
      std::static_pointer_cast<CreateGitIntegrationAdapter>(shared_from_this()));
  githubRepoService->fetchRepositories(f.accountOwnersName, f.githubAccountType, currentProject().id)
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const std::vector<RepositoryResponse>& answer) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<GithubRepositoryViewModel> list;
            list.reserve(answer.size());
            for (const auto& r : answer) list.push_back({r.id, r.url, r.name, r.owner, r.isPrivate, r.defaultBranchName});
            self->accountRepositoriesRelay.accept({std::move(list), nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->accountRepositoriesRelay.accept({std::nullopt, error});
          })
      .disposed(disposeBag);
}

// Relays the address where the account is connected and does nothing further. Once someone has
// signed in there, the repositories come from a new fetchAccountRepositories call.
void CreateGitIntegrationAdapter::startAccountConnection() {
  const Form f = form();
  if (f.accountOwnersName.empty()) {
    signInRelay.accept({std::nullopt, std::make_exception_ptr(GitWizardError())});
    return;
  }
  auto weak = std::weak_ptr<CreateGitIntegrationAdapter>(
      std::static_pointer_cast<CreateGitIntegrationAdapter>(shared_from_this()));
  githubRepoService->startConnection(f.accountOwnersName, f.githubAccountType, currentProject().id)
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const std::string& url) {
            if (auto self = weak.lock()) self->signInRelay.accept({url, nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->signInRelay.accept({std::nullopt, error});
          })
      .disposed(disposeBag);
}

// Needs a selected repository, whose numeric id names it in the request; without one it publishes
// GitWizardError and sends nothing.
void CreateGitIntegrationAdapter::fetchRepositoryBranches() {
  const Form f = form();
  if (!f.selectedRepo) {
    repoBranchesRelay.accept({std::nullopt, std::make_exception_ptr(GitWizardError())});
    return;
  }
  auto weak = std::weak_ptr<CreateGitIntegrationAdapter>(
      std::static_pointer_cast<CreateGitIntegrationAdapter>(shared_from_this()));
  githubBranchService->fetchBranches(f.selectedRepo->id, currentProject().id)
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const std::vector<BranchResponse>& answer) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<GithubBranchViewModel> list;
            list.reserve(answer.size());
            for (const auto& b : answer) list.push_back({b.label, b.reference, b.name, b.referenceSha, b.isProtected, b.url});
            self->repoBranchesRelay.accept({std::move(list), nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->repoBranchesRelay.accept({std::nullopt, error});
          })
      .disposed(disposeBag);
}

// Splits at commas, trims each piece and skips empty ones: "a, b,,c" gives "a", "b" and "c".
std::vector<std::string> CreateGitIntegrationAdapter::labelsOf(const std::string& text) {
  std::vector<std::string> labels;
  std::size_t start = 0;
  // start may equal the size, after a trailing comma or with an empty text; find then returns
  // npos, no label is added and the loop ends.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string::npos ? text.size() : comma;
    if (end > start) labels.push_back(trimmed(text.substr(start, end - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return labels;
}

// The form's pull-request part as editable text. Labels are joined with ", ", which labelsOf
// splits again, so text that is not edited gives back the same labels as long as none contains a
// comma. No labels leaves the text as nullopt, not empty.
PullRequestDetails CreateGitIntegrationAdapter::pullRequestDetails() const {
  const Form f = form();
  PullRequestDetails d{f.prTitle, f.prNewBranchPrefix, std::nullopt, f.prMilestone};
  if (!f.prLabels.empty()) {
    std::string text;
    for (std::size_t n = 0; n < f.prLabels.size(); ++n) text += (n ? ", " : "") + f.prLabels[n];
    d.labelsText = text;
  }
  return d;
}

// An argument of nullopt leaves its field as it is, so a caller can send just what changed. Labels
// are replaced as a whole: an empty text removes them.
void CreateGitIntegrationAdapter::updatePullRequestDetails(const std::optional<std::string>& title,
                                                           const std::optional<std::string>& newBranch,
                                                           const std::optional<std::string>& labelsText,
                                                           const std::optional<std::string>& milestone,
                                                           const std::optional<GithubBranchViewModel>& branch) {
  bool complete = false;
  {
    platform::MutexLock lock(formMutex_);
    if (title) form_.prTitle = trimmed(*title);
    if (newBranch) form_.prNewBranchPrefix = trimmed(*newBranch);
    if (labelsText) form_.prLabels = labelsOf(*labelsText);
    if (milestone) form_.prMilestone = *milestone;
    if (branch) form_.selectedBranch = *branch;
    // Title and new branch need two characters each after trimming: " a " counts 1 and leaves the
    // step unfinished, "ab" completes it. Fields set by earlier calls count too.
    complete = form_.selectedBranch && form_.prTitle && characterCount(*form_.prTitle) >= 2 &&
               form_.prNewBranchPrefix && characterCount(*form_.prNewBranchPrefix) >= 2;
  }
  // Sent after the lock is released, because a subscriber that reads the form needs the same
  // mutex.
  step5FinishedRelay.accept(complete);
}

// Checks the whole form, unlike the step above. Title and branch need only be non-blank here, and
// they are trimmed again because values taken from an existing integration were copied as they
// were. Labels, milestone and description are optional.
void CreateGitIntegrationAdapter::validateForm() {
  const Form f = form();
  const bool valid = !f.accountOwnersName.empty() && f.selectedRepo && f.selectedBranch && f.prTitle &&
                     !trimmed(*f.prTitle).empty() && f.prNewBranchPrefix && !trimmed(*f.prNewBranchPrefix).empty() &&
                     f.exportRule && !trimmed(f.integrationName).empty();
  publishValidity(valid);
}

GitIntegrationViewModel CreateGitIntegrationAdapter::buildIntegration(bool isDeleted) {
  const Form f = form();
  // These three are dereferenced below, so a form that lacks one gives the empty integration.
  // validateForm requires all of them.
  if (!f.exportRule || !f.selectedRepo || !f.selectedBranch) return GitIntegrationViewModel::initEmpty();
  // Read once, so that the creation date, the modification date and a generated title name the
  // same moment.
  const double seconds = clock ? clock() : tavrine::now();
  const auto now = timestampOf(seconds);
  const UserViewModel user = signedInUser();
  GitIntegrationViewModel i;
  if (transactionMode() == TransactionMode::create) {
    // Each call in create mode draws a new id, so two builds of the same form are two different
    // documents.
    i.id = entityIdGenerator->newDocumentId();
    i.creationDate = now;
    i.createdBy = user.id;
  } else {
    // An update keeps the id, creation date and author of the registered entity; the modification
    // fields below always take the current time and user.
    const auto entity = registeredEntity();
    i.id = entity.id;
    i.creationDate = entity.creationDate;
    i.createdBy = entity.createdBy;
  }
  i.projectId = currentProject().id;
  i.orgId = currentOrg().id;
  i.name = f.integrationName;
  i.description = f.integrationDescription;
  i.accountName = f.accountOwnersName;
  i.gitAccountType = f.githubAccountType;
  i.company = f.gitCompany;
  i.exportRule = *f.exportRule;
  i.useExportRuleAsReference = f.useExportRuleAsReference;
  // The default title and branch stand in only for values that were never set; a title that is set
  // but blank is kept. The strategy is fixed to pull requests, whatever the registered integration
  // had.
  i.githubIntegration = GithubIntegrationViewModel{
      f.prTitle ? *f.prTitle : "Translations Modified: " + formattedUtc(seconds, DateFormat::dateTime),
      f.prLabels,
      f.prNewBranchPrefix ? trimmed(*f.prNewBranchPrefix) : "tavrine_integration",
      *f.selectedRepo,
      *f.selectedBranch,
      f.prMilestone,
      GitMergingStrategy::openPullRequests};
  i.isActive = f.isActive;
  i.modifiedDate = now;
  i.modifiedBy = user.id;
  i.isDeleted = isDeleted;
  return i;
}

void CreateGitIntegrationAdapter::saveIntegration() { reportSavedEntity(buildIntegration(false)); }

// A deletion reports the full record, marked as deleted and with a new modification date. It is
// built from the form as well, so the form must still hold its rule, repository and branch.
void CreateGitIntegrationAdapter::deleteIntegration() { reportDeletedEntity(buildIntegration(true)); }

CreateGitIntegrationAdapter::~CreateGitIntegrationAdapter() = default;

}  // namespace tavrine
