/*
 * Drives the create-integration wizard's adapter with in-memory services and two hand-run
 * schedulers, and checks the form, the listings and the payloads it publishes. The fixture builds
 * the adapter, fixes its clock and subscribes to its relays before a test acts, since a publish
 * relay does not replay what it has already sent. What the relays send is collected in vectors,
 * which the tests compare by content and order. Work handed to a scheduler waits until run() is
 * called, so an assertion made without run() also shows that the adapter answered synchronously.
 */
#include <gtest/gtest.h>

#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine {
namespace create_git_integration_adapter_tests {

namespace rx = platform::rx;

// 2024-05-01 13:45:00 UTC
constexpr double kNow = 1714571100;

// Holds the signed-in user, organisation and project in behaviour relays, which hand their current
// value to a new subscriber, so binding finds "u1", "o1" and "p1" without a test sending anything.
// The same ids come back in the stamps of a saved integration.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> user{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<OrganizationViewModel> org{[] {
    OrganizationViewModel o;
    o.id = "o1";
    return o;
  }()};
  rx::BehaviorRelay<ProjectViewModel> project{[] {
    ProjectViewModel p;
    p.id = "p1";
    return p;
  }()};
  rx::Observable<UserViewModel> signedInUser() const override { return user.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  // Completes without a value, as does the projects map below; the binding tests still expect the
  // form to be displayed.
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Grants every permission and reports membership as ready from the start, so neither holds back
// the form in these tests.
struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Returns one fixed id, so a saved new integration can be told from an edited one, which keeps
// "i1".
struct Ids : EntityIdGenerator {
  std::string newDocumentId() override { return "NEWID6789012345678AB"; }
};

struct Repos : GithubRepoService {
  rx::Single<std::vector<RepositoryResponse>> fetchRepositories(const std::string& login, GitAccountType type,
                                                                const std::string&) override {
    // Logged before the outcome is chosen, so a failing request is recorded too. A type other than
    // user is written as ":org"; a user account "someone" gives "someone:user".
    asked.push_back(login + (type == GitAccountType::user ? ":user" : ":org"));
    // A set failure wins over the answer. Both are read at call time, so a test can change them
    // between two fetches on the same adapter.
    if (failure) return rx::Single<std::vector<RepositoryResponse>>::error(failure);
    return rx::Single<std::vector<RepositoryResponse>>::just(answer);
  }
  rx::Single<std::string> startConnection(const std::string& login, GitAccountType, const std::string&) override {
    // Shares the log with the listings; the prefix keeps the two kinds of request apart.
    asked.push_back("connect " + login);
    return rx::Single<std::string>::just("https://git.example/login/oauth/authorize?state=s");
  }
  std::vector<std::string> asked;
  std::vector<RepositoryResponse> answer;
  std::exception_ptr failure;
};

struct Branches : GithubBranchService {
  rx::Single<std::vector<BranchResponse>> fetchBranches(std::int64_t repositoryId, const std::string&) override {
    // Records the numeric repository id, which shows that branches are asked for by id and not by
    // the repository's name.
    asked.push_back(repositoryId);
    return rx::Single<std::vector<BranchResponse>>::just(answer);
  }
  std::vector<std::int64_t> asked;
  std::vector<BranchResponse> answer;
};

// Field for field the same as the first repository answer in the listing test, so the mapped view
// model can be compared with it directly.
const GithubRepositoryViewModel kRepo{42, "https://x/app", "app", "acme", true, "main"};
const GithubBranchViewModel kBranch{std::nullopt, "refs/heads/dev", "dev", "sha", false, "u"};

// The marker goes into the name, so two rules with the same id compare unequal. That is how "copy"
// and "stored" tell whether a rule was replaced by the one read from storage.
ExportTemplateViewModel rule(std::string id, std::string marker = "") {
  ExportTemplateViewModel r;
  r.id = std::move(id);
  r.name = marker;
  return r;
}

// Company, account type, active flag and reference flag all differ from a fresh form's defaults,
// so a field that was not taken over shows up in the comparison. Without settings the integration
// has no GitHub part, which lets a test see whether earlier GitHub values are cleared.
GitIntegrationViewModel edited(bool withSettings) {
  GitIntegrationViewModel i;
  i.id = "i1";
  i.projectId = "p1";
  i.orgId = "o1";
  i.name = "Nightly";
  i.description = "kept";
  i.accountName = "acme";
  i.gitAccountType = GitAccountType::user;
  i.company = GitCompany::gitlab;
  i.exportRule = rule("t1", "copy");
  i.useExportRuleAsReference = true;
  i.isActive = false;
  i.creationDate = platform::docdb::Timestamp(100, 0);
  i.createdBy = "creator";
  if (withSettings) {
    // The strategy here is directCommit, so the save test can see that building an integration
    // sets openPullRequests whatever the edited one held.
    i.githubIntegration =
        GithubIntegrationViewModel{"Title", {"l10n"}, "tav", kRepo, kBranch, "M1", GitMergingStrategy::directCommit};
  }
  return i;
}

class CreateGitIntegrationAdapterTest : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so the adapter and its services already exist here.
  CreateGitIntegrationAdapterTest() {
    // Replaces the current time, so that the creation stamp, the modification stamp and the
    // default request title have exact expected values.
    adapter->clock = [] { return kNow; };
    adapter->canDisplayUI.asObservable().subscribe([this](bool v) { displays.push_back(v); }).disposed(bag);
    adapter->accountRepositoriesRelay.asObservable()
        .subscribe([this](const GitListing<GithubRepositoryViewModel>& l) { repoListings.push_back(l); })
        .disposed(bag);
    adapter->repoBranchesRelay.asObservable()
        .subscribe([this](const GitListing<GithubBranchViewModel>& l) { branchListings.push_back(l); })
        .disposed(bag);
    adapter->step5FinishedRelay.asObservable().subscribe([this](bool v) { completions.push_back(v); }).disposed(bag);
    adapter->validFormRelay().asObservable().subscribe([this](const ValidForm& v) { validity.push_back(v.isFormValid); })
        .disposed(bag);
    adapter->entityModificationRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); })
        .disposed(bag);
    adapter->didIndicateToDeleteEntityRelay.asObservable()
        .subscribe([this](const EntityPayload& p) { deleted.push_back(p); })
        .disposed(bag);
  }

  // Work on one scheduler may queue further work on the other, so one pass over each could leave a
  // chain half done. Five alternating rounds let an answer hop between them several times.
  void run() {
    for (int i = 0; i < 5; ++i) {
      network->start();
      generic->start();
    }
  }
  // Call this after configuring the adapter: binding reads the mode and the export rule that the
  // form holds by then.
  void bind() {
    adapter->bindForm();
    run();
  }
  // A form complete up to its name.
  void fillCompletely() {
    // The order matters. A new account name clears the repository and branch, and a new repository
    // clears the branch, so filling these in reverse would leave the form incomplete.
    adapter->setAccountOwnersName("acme");
    adapter->selectRepository(kRepo);
    adapter->updatePullRequestDetails("Title", "tav", "a, b", std::nullopt, kBranch);
    adapter->setFormExportRule(rule("t1"));
    adapter->setFormIntegrationName("Nightly");
  }
  // No scheduler is run here, so validateForm() has to publish its result before it returns.
  // Otherwise back() would give an older result, or be called on an empty vector, which is
  // undefined.
  bool validNow() {
    adapter->validateForm();
    return validity.back();
  }

  // The schedulers and services must stay declared before the adapter: members are initialised in
  // declaration order, and the adapter's initialiser passes these pointers on.
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  std::shared_ptr<Repos> repos = std::make_shared<Repos>();
  std::shared_ptr<Branches> branches = std::make_shared<Branches>();
  std::vector<std::string> templateReads;
  std::optional<ExportTemplateViewModel> storedTemplate;
  std::exception_ptr templateFailure;
  // The reader lambda captures the fixture and looks at storedTemplate and templateFailure when it
  // is called, so a test may set them after construction. Each read is logged as "id@project", for
  // example "t1@p1", even when it then fails.
  std::shared_ptr<CreateGitIntegrationAdapter> adapter = std::make_shared<CreateGitIntegrationAdapter>(
      generic, network, std::make_shared<Resolver>(), std::make_shared<Settings>(), std::make_shared<Ids>(), repos,
      branches, [this](const std::string& id, const std::string& projectId) {
        templateReads.push_back(id + "@" + projectId);
        if (templateFailure) return rx::Single<std::optional<ExportTemplateViewModel>>::error(templateFailure);
        return rx::Single<std::optional<ExportTemplateViewModel>>::just(storedTemplate);
      });
  rx::DisposeBag bag;
  std::vector<bool> displays, completions, validity;
  std::vector<GitListing<GithubRepositoryViewModel>> repoListings;
  std::vector<GitListing<GithubBranchViewModel>> branchListings;
  std::vector<EntityPayload> saved, deleted;
};

// The pointer must not be null, as std::rethrow_exception requires one that holds an exception.
// The type caught is what decides; domain and code are static constants, the same for any
// instance.
bool isWizardError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const GitWizardError& error) {
    return GitWizardError::code == 4938 && std::string(GitWizardError::domain) == "Github Integration";
  } catch (...) {
    return false;
  }
}

// Configures one adapter three times in a row, so values left over from the previous configuration
// would be noticed.
TEST_F(CreateGitIntegrationAdapterTest, FreshFormAndEditingTakeTheirFields) {
  adapter->configureWithIntegration(std::nullopt);
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::create);
  auto f = adapter->form();
  EXPECT_EQ(f.gitCompany, GitCompany::github);
  EXPECT_EQ(f.githubAccountType, GitAccountType::organization);
  EXPECT_TRUE(f.integrationName.empty() && f.accountOwnersName.empty());
  EXPECT_FALSE(f.selectedRepo || f.selectedBranch || f.prTitle || f.prMilestone || f.prNewBranchPrefix || f.exportRule);
  EXPECT_TRUE(f.prLabels.empty());
  EXPECT_FALSE(f.useExportRuleAsReference);
  EXPECT_TRUE(f.isActive);

  // An integration with settings, then one without: the GitHub values go.
  adapter->configureWithIntegration(edited(true));
  // Shows that the labels were really filled, so that finding them empty after the next
  // configuration proves they were cleared.
  EXPECT_EQ(adapter->form().prLabels, std::vector<std::string>{"l10n"});
  adapter->configureWithIntegration(edited(false));
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::update);
  EXPECT_EQ(adapter->activeTransactionModeRelay.value(), TransactionMode::update);
  f = adapter->form();
  EXPECT_FALSE(f.selectedRepo || f.selectedBranch || f.prTitle || f.prMilestone || f.prNewBranchPrefix);
  EXPECT_TRUE(f.prLabels.empty());
  EXPECT_EQ(f.gitCompany, GitCompany::gitlab);
  EXPECT_EQ(f.accountOwnersName, "acme");
  EXPECT_EQ(f.githubAccountType, GitAccountType::user);
  EXPECT_EQ(f.exportRule, rule("t1", "copy"));
  EXPECT_TRUE(f.useExportRuleAsReference);
  EXPECT_FALSE(f.isActive);
  EXPECT_EQ(f.integrationName, "Nightly");
  EXPECT_EQ(f.integrationDescription, "kept");
}

// The stored rule has the same id as the integration's copy but another name, so the form's rule
// shows which of the two won.
TEST_F(CreateGitIntegrationAdapterTest, BindingRefreshesAReferencedRuleBeforeDisplay) {
  storedTemplate = rule("t1", "stored");
  adapter->configureWithIntegration(edited(false));
  bind();
  // The integration and the selected project both carry "p1", so this value does not tell which of
  // them supplied the project id.
  EXPECT_EQ(templateReads, std::vector<std::string>{"t1@p1"});
  EXPECT_EQ(adapter->form().exportRule, rule("t1", "stored"));
  EXPECT_EQ(displays, std::vector<bool>{true});
  // A second form-ready signal does nothing.
  adapter->formReadySubject.onNext(rx::Unit{});
  run();
  EXPECT_EQ(displays.size(), 1u);
  EXPECT_EQ(templateReads.size(), 1u);
}

// The read needs both edit mode and the reference flag. When it finds nothing or fails, the copy
// in the form stays and the form is still displayed once.
TEST_F(CreateGitIntegrationAdapterTest, BindingReadsNothingOrKeepsTheCopyOtherwise) {
  struct Row {
    const char* name;
    bool edit, reference, found, fails;
    std::size_t reads;
  } rows[] = {
      {"create", false, true, true, false, 0},
      {"not a reference", true, false, true, false, 0},
      {"none found", true, true, false, false, 1},
      {"read fails", true, true, true, true, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    templateReads.clear();
    displays.clear();
    storedTemplate = row.found ? std::optional(rule("t1", "stored")) : std::nullopt;
    templateFailure = row.fails ? std::make_exception_ptr(TavrineError::unexpectedError("x")) : nullptr;
    // Each row needs an adapter of its own, because an adapter that has already been made ready
    // ignores a further signal. It shares the fixture's reader, so its reads land in
    // templateReads.
    auto a = std::make_shared<CreateGitIntegrationAdapter>(generic, network, std::make_shared<Resolver>(),
                                                           std::make_shared<Settings>(), std::make_shared<Ids>(), repos,
                                                           branches, adapter->readExportTemplate);
    rx::DisposeBag local;
    a->canDisplayUI.asObservable().subscribe([this](bool v) { displays.push_back(v); }).disposed(local);
    auto integration = edited(false);
    integration.useExportRuleAsReference = row.reference;
    if (row.edit) a->configureWithIntegration(integration);
    else {
      a->configureWithIntegration(std::nullopt);
      // Gives the create row the same rule and reference flag as an edited integration, leaving
      // the mode as the reason that nothing is read.
      a->setFormExportRule(rule("t1", "copy"));
      a->setFormUseExportRuleAsReference(true);
    }
    a->bindForm();
    run();
    EXPECT_EQ(templateReads.size(), row.reads);
    EXPECT_EQ(a->form().exportRule, rule("t1", "copy"));
    EXPECT_EQ(displays, std::vector<bool>{true});
  }
}

// The choices run in the order company, account type, account name, repository, branch. A change
// at one point empties what comes after it.
TEST_F(CreateGitIntegrationAdapterTest, EachChoiceClearsTheLaterOnesUnlessUnchanged) {
  auto chosen = [&] {
    adapter->setAccountOwnersName("acme");
    adapter->selectRepository(kRepo);
    adapter->updatePullRequestDetails(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kBranch);
  };
  chosen();
  // GitHub and organization are already stored as defaults, so these calls, and the repeated
  // repository, must leave the name and branch alone.
  adapter->setGitCompany(GitCompany::github);
  adapter->setGitAccountType(GitAccountType::organization);
  adapter->selectRepository(kRepo);
  EXPECT_EQ(adapter->form().accountOwnersName, "acme");
  EXPECT_TRUE(adapter->form().selectedBranch);

  adapter->setGitAccountType(GitAccountType::user);
  // Changing the company also puts the account type back to organization, which is why the user
  // type set just before is gone.
  adapter->setGitCompany(GitCompany::gitlab);
  auto f = adapter->form();
  EXPECT_EQ(f.githubAccountType, GitAccountType::organization);
  EXPECT_TRUE(f.accountOwnersName.empty());
  EXPECT_FALSE(f.selectedRepo || f.selectedBranch);

  chosen();
  adapter->setGitAccountType(GitAccountType::user);
  EXPECT_TRUE(adapter->form().accountOwnersName.empty());
  EXPECT_FALSE(adapter->form().selectedRepo);

  // The name is compared before trimming.
  chosen();
  // The stored name is "acme" and the argument is " acme ". They differ, so the call counts as a
  // change and clears the repository, although the trimmed name it stores is the same as before.
  adapter->setAccountOwnersName(" acme ");
  EXPECT_EQ(adapter->form().accountOwnersName, "acme");
  EXPECT_FALSE(adapter->form().selectedRepo);
  adapter->selectRepository(kRepo);
  // Clears again, since the stored value is the trimmed one and never equals the padded text.
  // Passing exactly "acme" below keeps the repository.
  adapter->setAccountOwnersName(" acme ");
  EXPECT_FALSE(adapter->form().selectedRepo);
  adapter->selectRepository(kRepo);
  adapter->setAccountOwnersName("acme");
  EXPECT_TRUE(adapter->form().selectedRepo);

  adapter->updatePullRequestDetails(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kBranch);
  // Only the private flag differs and the id stays 42. The repository is therefore compared as a
  // whole value, and the branch is cleared even for the same id.
  auto other = kRepo;
  other.isPrivate = false;
  adapter->selectRepository(other);
  EXPECT_EQ(adapter->form().selectedRepo, other);
  EXPECT_FALSE(adapter->form().selectedBranch);
}

TEST_F(CreateGitIntegrationAdapterTest, ListingsMapAnswersAndGuardTheirInputs) {
  // With no account name and no repository, the error is published at once: the checks below pass
  // without running a scheduler, and no service has been asked.
  adapter->fetchAccountRepositories();
  adapter->fetchRepositoryBranches();
  ASSERT_EQ(repoListings.size(), 1u);
  ASSERT_EQ(branchListings.size(), 1u);
  EXPECT_TRUE(isWizardError(repoListings[0].error));
  EXPECT_TRUE(isWizardError(branchListings[0].error));
  EXPECT_TRUE(repos->asked.empty() && branches->asked.empty());

  // The type has to come first, because changing it afterwards would clear the account name.
  adapter->setGitAccountType(GitAccountType::user);
  adapter->setAccountOwnersName("someone");
  adapter->fetchAccountRepositories();
  run();
  ASSERT_EQ(repoListings.size(), 2u);
  EXPECT_TRUE(repoListings[1].isSuccess());
  EXPECT_TRUE(repoListings[1].items->empty());  // no repositories: a success all the same

  repos->answer = {{42, "https://x/app", "app", "acme", true, "main"}, {7, "v", "web", "acme", false, "trunk"}};
  adapter->fetchAccountRepositories();
  run();
  ASSERT_TRUE(repoListings.back().isSuccess());
  EXPECT_EQ(*repoListings.back().items,
            (std::vector<GithubRepositoryViewModel>{kRepo, {7, "v", "web", "acme", false, "trunk"}}));
  EXPECT_EQ(repos->asked, (std::vector<std::string>{"someone:user", "someone:user"}));

  // The service's own error must arrive in the listing unchanged, unlike the wizard error used for
  // a listing asked for too early.
  repos->failure = std::make_exception_ptr(TavrineError::installationNotFound());
  adapter->fetchAccountRepositories();
  run();
  EXPECT_FALSE(repoListings.back().isSuccess());
  EXPECT_EQ(castToTavrineError(repoListings.back().error), TavrineError::installationNotFound());

  // The two answers leave out different optional fields, so the mapping is checked for a missing
  // first field and for a missing second one.
  branches->answer = {{std::nullopt, "refs/heads/dev", "dev", "sha", false, "u"}, {"l", std::nullopt, "b", "s", true, "w"}};
  adapter->selectRepository(kRepo);
  adapter->fetchRepositoryBranches();
  run();
  EXPECT_EQ(branches->asked, std::vector<std::int64_t>{42});
  ASSERT_TRUE(branchListings.back().isSuccess());
  EXPECT_EQ(*branchListings.back().items,
            (std::vector<GithubBranchViewModel>{kBranch, {"l", std::nullopt, "b", "s", true, "w"}}));
}

// Empty pieces are dropped before trimming, so a piece of blanks survives as an empty label. ", ,"
// splits into "", " " and "": the outer two are dropped and the middle one is trimmed to "". In
// ",,," all four pieces are empty, so no label remains.
TEST_F(CreateGitIntegrationAdapterTest, LabelsTextSplitsAtCommas) {
  struct Row {
    const char* text;
    std::vector<std::string> labels;
  } rows[] = {
      {"one, two,,three, ", {"one", "two", "three", ""}},
      {", ,", {""}},
      {",,,", {}},
      {"a, ,b", {"a", "", "b"}},
      {"", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CreateGitIntegrationAdapter::labelsOf(row.text), row.labels);
  }
}

// A missing argument leaves its field as it was, so the calls build on each other. Without a
// branch the step is unfinished; adding one completes it with the earlier "ab" and "cd". The
// one-letter title "a" undoes that, "äö" completes it again, and two blanks are trimmed to an
// empty title.
TEST_F(CreateGitIntegrationAdapterTest, PullRequestStepCompletesWithBranchTitleAndNewBranch) {
  adapter->updatePullRequestDetails("ab", "cd", std::nullopt, std::nullopt, std::nullopt);
  adapter->updatePullRequestDetails(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kBranch);
  adapter->updatePullRequestDetails("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  adapter->updatePullRequestDetails("äö", std::nullopt, "x,y", "M 1 ", std::nullopt);
  adapter->updatePullRequestDetails("  ", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(completions, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(adapter->form().prTitle, "");
  EXPECT_EQ(adapter->form().prMilestone, "M 1 ");  // not trimmed
  // The labels entered as "x,y" come back as "x, y", because the text is joined anew from the
  // stored list.
  EXPECT_EQ(adapter->pullRequestDetails(), (PullRequestDetails{"", "cd", "x, y", "M 1 "}));
  // A lone comma gives an empty list, which replaces x and y, whereas a missing labels text would
  // have kept them.
  adapter->updatePullRequestDetails(std::nullopt, std::nullopt, ",", std::nullopt, std::nullopt);
  EXPECT_FALSE(adapter->pullRequestDetails().labelsText);
}

// The complete form has neither a milestone nor a description and is still valid. After each field
// is spoilt it is restored before the next one, so a failure points to that field.
TEST_F(CreateGitIntegrationAdapterTest, ValidationNeedsEveryChoiceButTheDescription) {
  fillCompletely();
  EXPECT_TRUE(validNow());
  adapter->setFormIntegrationName("  ");
  EXPECT_FALSE(validNow());
  adapter->setFormIntegrationName("Nightly");
  adapter->setFormExportRule(std::nullopt);
  EXPECT_FALSE(validNow());
  adapter->setFormExportRule(rule("t1"));
  adapter->updatePullRequestDetails(" \n", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(validNow());
  adapter->updatePullRequestDetails("Title", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(validNow());
  // An empty account name is a change like any other, so it also clears the repository and branch.
  adapter->setAccountOwnersName("");
  EXPECT_FALSE(validNow());
}

// Saving does not depend on validation: the title and new branch are left unset here, and building
// the integration fills them with defaults. The title is made from the clock's time in UTC.
TEST_F(CreateGitIntegrationAdapterTest, SavingANewIntegrationStampsItAndDefaultsTheRequest) {
  bind();  // the signed-in user, project and organisation
  // Binding alone chooses no export rule, repository or branch, so there is nothing to build yet.
  EXPECT_TRUE(adapter->buildIntegration(false).isEmpty());
  adapter->setAccountOwnersName("acme");
  adapter->selectRepository(kRepo);
  adapter->updatePullRequestDetails(std::nullopt, std::nullopt, "a,b", std::nullopt, kBranch);
  adapter->setFormExportRule(rule("t1"));
  adapter->setFormIntegrationName("Nightly");
  adapter->saveIntegration();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(saved[0].entityType, EntityType::gitIntegration);
  // The payload says createOrUpdate even though the adapter is in create mode.
  EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);
  EXPECT_EQ(saved[0].wizardStep, WizardStep::notAStep);
  EXPECT_FALSE(saved[0].requester || saved[0].isEphemeralEntity);
  const auto* i = saved[0].first<GitIntegrationViewModel>();
  ASSERT_TRUE(i);
  EXPECT_EQ(i->id, "NEWID6789012345678AB");
  EXPECT_EQ(i->projectId, "p1");
  EXPECT_EQ(i->orgId, "o1");
  EXPECT_EQ(i->createdBy, "u1");
  EXPECT_EQ(i->modifiedBy, "u1");
  EXPECT_EQ(i->creationDate, platform::docdb::Timestamp(1714571100, 0));
  EXPECT_EQ(i->modifiedDate, i->creationDate);
  ASSERT_TRUE(i->githubIntegration);
  EXPECT_EQ(i->githubIntegration->prTitle, "Translations Modified: 2024-05-01 13:45:00");
  EXPECT_EQ(i->githubIntegration->prNewBranch, "tavrine_integration");
  EXPECT_EQ(i->githubIntegration->prLabels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(i->githubIntegration->mergingStrategy, GitMergingStrategy::openPullRequests);
  EXPECT_EQ(i->githubIntegration->repository, kRepo);
  EXPECT_EQ(i->githubIntegration->sourceBranch, kBranch);
  EXPECT_TRUE(i->isActive);
  EXPECT_FALSE(i->isDeleted);
}

// Identity and origin (id, creation date, creator) come from the edited integration, while the
// modification stamp comes from the signed-in user and the clock. Binding looks up the referenced
// rule, finds none and keeps the copy, so there is still a rule to build with.
TEST_F(CreateGitIntegrationAdapterTest, EditedIntegrationKeepsItsIdentityAndDeletesOnTheDeletionRelay) {
  adapter->configureWithIntegration(edited(true));
  bind();
  adapter->saveIntegration();
  adapter->deleteIntegration();
  // Still one after the deletion: a deleted integration goes out on the deletion relay and not on
  // the saving one as well.
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_EQ(deleted.size(), 1u);
  const auto* kept = saved[0].first<GitIntegrationViewModel>();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->id, "i1");
  EXPECT_EQ(kept->creationDate, platform::docdb::Timestamp(100, 0));
  EXPECT_EQ(kept->createdBy, "creator");
  EXPECT_EQ(kept->modifiedBy, "u1");
  EXPECT_EQ(kept->modifiedDate, platform::docdb::Timestamp(1714571100, 0));
  EXPECT_EQ(kept->description, "kept");
  EXPECT_EQ(kept->githubIntegration->prTitle, "Title");
  EXPECT_EQ(kept->githubIntegration->mergingStrategy, GitMergingStrategy::openPullRequests);
  EXPECT_EQ(deleted[0].transactionMode, TransactionMode::delete_);
  const auto* gone = deleted[0].first<GitIntegrationViewModel>();
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->isDeleted);
  EXPECT_EQ(gone->id, "i1");
}

}  // namespace create_git_integration_adapter_tests
}  // namespace tavrine
