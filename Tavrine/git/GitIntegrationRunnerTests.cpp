#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/shared/BackgroundTaskRunner.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/background/BackgroundTasks.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace git_integration_runner_tests {

namespace rx = platform::rx;
using namespace tavrine::test;

// 2023-11-14 22:13:20 UTC
constexpr double kRunDate = 1700000000;

// Answers with a pull request and notes what it was asked, and whether the
// archive was in the store at that moment.
struct FakePRService : GithubPRService {
  // Looks for the archive while the call is being made, because the run removes it before it ends
  // and a look from the test body would come too late. The notes are written before a failure is
  // returned, so a refused pull request still shows that the upload came first.
  rx::Single<GitubCreatePRResponse> createPullRequest(const std::string& integrationId,
                                                      const GithubIntegrationViewModel&, const ProjectViewModel&,
                                                      const UserViewModel&, const std::string& zippedFilePath) override {
    std::lock_guard lock(mutex);
    askedIntegration = integrationId;
    askedPath = zippedFilePath;
    // Without a storage to ask, this stays false.
    archiveWasStored = storage && storage->stored(zippedFilePath);
    if (failure) return rx::Single<GitubCreatePRResponse>::error(failure);
    // The members go by position: repository 42, address, title, body, creation time 1, pull
    // request number 7, and last the note that a tracked run must pass on.
    return rx::Single<GitubCreatePRResponse>::just(GitubCreatePRResponse{42, "https://x/pr/7", "T", "B", 1, 7, "The branch x exists, so ... x-2."});
  }
  std::mutex mutex;
  const testing::TestRemoteStorage* storage = nullptr;
  // Null means the pull request succeeds.
  std::exception_ptr failure;
  std::string askedIntegration, askedPath;
  bool archiveWasStored = false;
};

// Lets through the keys whose id does not begin with "skip".
struct SkippingFilter : FilterApplicator {
  // Filter, milestones and project are ignored, so the id alone decides: "skip-me" is held back
  // and "hello" passes.
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel&,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    return !key.id.starts_with("skip");
  }
  // The pointers lead into the caller's vector, so they hold only as long as that vector lives and
  // is not changed.
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& filter,
                                                                 const std::vector<MilestoneViewModel>& milestones,
                                                                 const ProjectViewModel& project) const override {
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& key : keys)
      if (keyMatchesFilter(key, filter, milestones, project)) out.push_back(&key);
    return out;
  }
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

// Collects a tracked run's reports until it ends (done or notApplicable).
struct ProgressLog {
  // Called on the thread that delivers the report while the test waits in untilEnd, hence the lock
  // and the wake-up after each report.
  void add(const ProgressPayload& p) {
    std::lock_guard lock(mutex);
    reports.push_back(p);
    changed.notify_all();
  }
  // Gives up after 20 seconds with a test failure instead of hanging, and then returns whatever
  // has come so far. The result is a copy, so the test can go through it without holding the lock.
  std::vector<ProgressPayload> untilEnd() {
    std::unique_lock lock(mutex);
    const bool ended = changed.wait_for(lock, std::chrono::seconds(20), [&] {
      // The emptiness check must come first, since back() on an empty vector is undefined.
      return !reports.empty() && (reports.back().message == ProgressMessage::done ||
                                  reports.back().message == ProgressMessage::notApplicable);
    });
    EXPECT_TRUE(ended) << "the run did not end";
    return reports;
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ProgressPayload> reports;
};

// These values reappear in the expectations: "p1" and "o1" in the request for the keys, "p1" in
// the archive's path, and "Game" as the folder inside the archive.
ProjectViewModel project() {
  ProjectViewModel p;
  p.id = "p1";
  p.organizationId = "o1";
  p.name = "Game";
  p.baseLanguage = exportLanguage("en");
  p.additionalLanguages = {exportLanguage("de"), exportLanguage("fr")};
  return p;
}

// A JSON rule for English and German (French is left out; Italian is not the project's).
ExportTemplateViewModel jsonRule(std::string id = "t1", bool withFilter = false) {
  // Built from a dictionary and decoded through the database model, as opposed to filling the view
  // model by hand. Of the three locale ids, "it" is the one the project lacks, so two target
  // languages remain.
  platform::docdb::Map fields{
      {"id", id},
      {"fileFormat", std::int64_t(toRaw(SupportedExportFile::json))},
      {"localeIds", platform::docdb::Array{std::string("en"), std::string("de"), std::string("it")}},
      {"exportOptions", platform::docdb::Map{{"indentation", std::int64_t(2)}}},
  };
  // An empty filter is enough, because SkippingFilter never looks at its content; what counts is
  // that the rule has one.
  if (withFilter) fields["filter"] = FilterViewModel::makeEmpty().toDbModel().toDictionary();
  return ExportTemplateDbModel::initFromDictionary(fields).toViewModel(LanguageProviderImpl::shared());
}

// Without settings, githubIntegration keeps the value of initEmpty, which is the case the runner
// must refuse with githubConfigurationError.
GitIntegrationViewModel integration(bool withSettings = true) {
  auto i = GitIntegrationViewModel::initEmpty();
  i.id = "i1";
  i.projectId = "p1";
  i.orgId = "o1";
  i.exportRule = jsonRule();
  if (withSettings) {
    // Filled by position, so a change in the order of the record's members has to be followed
    // here.
    i.githubIntegration = GithubIntegrationViewModel{
        "Translations", {}, "tavrine", {42, "u", "app", "acme", false, "main"}, {}, std::nullopt,
        GitMergingStrategy::openPullRequests};
  }
  return i;
}

class GitIntegrationRunnerTest : public ::testing::Test {
 protected:
  // The sources capture the fixture and read its members when they are called, so a test may still
  // change storedTemplate or the service's failure after the runner is built.
  GitIntegrationRunnerTest() {
    pr->storage = &storage;
    GitIntegrationRunner::Dependencies d;
    d.keysWithAttributes = [this](const std::string& projectId, const std::string& orgId) {
      askedKeys = projectId + "/" + orgId;
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just(keys);
    };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.readExportTemplate = [this](const std::string&, const std::string&) {
      // The count tells whether a run used the integration's own copy of the rule (0) or read the
      // stored template (1).
      ++templateReads;
      return rx::Single<std::optional<ExportTemplateViewModel>>::just(storedTemplate ? std::optional(*storedTemplate)
                                                                                     : std::nullopt);
    };
    d.makeExporter = [this] {
      ++exportersMade;
      return std::make_shared<MasterFileExporterImpl>();
    };
    d.filterApplicator = std::make_shared<SkippingFilter>();
    d.fileCacher = storage.cacher;
    d.remoteFileStorage = storage.remote;
    d.githubPRService = pr;
    d.backgroundTaskRunner = std::make_shared<BackgroundTaskRunnerImpl>(application);
    // Two separate serial queues, so delivery and export really run on different threads' work and
    // neither waits in the other's queue.
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.git.network"));
    d.exportScheduler = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.git.export"));
    d.clock = [] { return kRunDate; };
    runner = std::make_shared<GitIntegrationRunner>(std::move(d));
    // Subscribed before any run starts, because a publish relay does not repeat earlier reports to
    // a late subscriber.
    subscription = runner->gitIntegrationProgress().subscribe([this](const ProgressPayload& p) { log.add(p); });
  }
  // Members are destroyed in reverse order, the log first. Ending the subscription here keeps a
  // late report from being added to a log that is already gone.
  ~GitIntegrationRunnerTest() override { subscription.dispose(); }

  // Awaits a run that has to fail and returns its failure. A run that succeeds is recorded as a
  // test failure and gives no value, so the caller's comparison with an expected error fails as
  // well.
  std::optional<TavrineError> failureOf(const GitIntegrationViewModel& i) {
    try {
      await(runner->run(i, project(), UserViewModel{}));
    } catch (...) {
      return castToTavrineError(std::current_exception());
    }
    ADD_FAILURE() << "the run succeeded";
    return std::nullopt;
  }

  // Nothing of the run is left: no task, no archive, no local folder.
  void expectCleanedUp() {
    EXPECT_TRUE(application->runningTaskNames().empty());
    EXPECT_FALSE(storage.stored(kArchive));
    // The local folder has the archive's path without ".zip", below the cache directory.
    const auto folder = storage.cacher->tempCacheDirectory() / "git_integration/2023-11-14/projects/p1/integration_id/i1";
    // A folder left empty counts as removed. Existence is asked first, since is_empty throws for a
    // path that does not exist.
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
  }

  // Follows from the fixed clock and the test records: kRunDate falls on 2023-11-14 in UTC, the
  // project is "p1" and the integration "i1".
  static constexpr const char* kArchive = "git_integration/2023-11-14/projects/p1/integration_id/i1.zip";
  testing::TestRemoteStorage storage;
  std::shared_ptr<FakePRService> pr = std::make_shared<FakePRService>();
  std::shared_ptr<platform::background::DesktopApplication> application =
      std::make_shared<platform::background::DesktopApplication>();
  // One key that the filter passes and one that it holds back, so an export can show both
  // outcomes.
  std::vector<TranslationKeyViewModel> keys{exportKey("hello", {{"en", PluralForm::one, "Hello"}}),
                                            exportKey("skip-me", {{"en", PluralForm::one, "No"}})};
  std::optional<ExportTemplateViewModel> storedTemplate;
  std::string askedKeys;
  int templateReads = 0, exportersMade = 0;
  std::shared_ptr<GitIntegrationRunner> runner;
  rx::Disposable subscription;
  ProgressLog log;
};

TEST_F(GitIntegrationRunnerTest, ExportsUploadsAndOpensThePullRequestThenCleansUp) {
  auto i = integration();
  i.exportRule = jsonRule("t1", true);
  const auto answer = await(runner->run(i, project(), UserViewModel{}));
  EXPECT_EQ(answer.prNumber, 7);
  EXPECT_EQ(askedKeys, "p1/o1");
  EXPECT_EQ(templateReads, 0);  // the integration's own copy of the rule
  EXPECT_EQ(pr->askedIntegration, "i1");
  EXPECT_EQ(pr->askedPath, kArchive);
  // Stored when the pull request was asked for, gone after the run: together with the clean-up
  // check this fixes the order upload, request, removal.
  EXPECT_TRUE(pr->archiveWasStored);
  expectCleanedUp();

  // The rule's languages that the project has, and the filter's keys only.
  const auto languages = GitIntegrationRunner::targetLanguages(project(), exportRuleSettings(i.exportRule));
  // The rule names en, de and it, the project has en, de and fr; the two they share remain, base
  // language first.
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(languages[0].localeId, "en");
  EXPECT_EQ(languages[1].localeId, "de");
}

TEST_F(GitIntegrationRunnerTest, ArchiveHoldsTheRulesFilesOfTheFilteredKeys) {
  // The archive is read when the pull request is asked for, before the run removes it.
  std::map<std::string, std::string> entries;
  struct Capturing : FakePRService {
    rx::Single<GitubCreatePRResponse> createPullRequest(const std::string& id, const GithubIntegrationViewModel& g,
                                                        const ProjectViewModel& p, const UserViewModel& u,
                                                        const std::string& path) override {
      // Read before the call is passed on. If the store has no local path for the archive, entries
      // stays empty and the size check below fails.
      if (auto local = storage->store->localPath(path)) *entries = readArchive(*local);
      return FakePRService::createPullRequest(id, g, p, u, path);
    }
    std::map<std::string, std::string>* entries = nullptr;
  };
  auto capturing = std::make_shared<Capturing>();
  capturing->storage = &storage;
  capturing->entries = &entries;
  // The runner cannot swap a service once built, so its dependencies are copied and a new runner
  // takes its place. The fixture's log still follows the old runner, which is why this test awaits
  // run instead.
  auto d = runner->dependencies;
  d.githubPRService = capturing;
  runner = std::make_shared<GitIntegrationRunner>(d);
  auto i = integration();
  i.exportRule = jsonRule("t1", true);
  await(runner->run(i, project(), UserViewModel{}));
  // One JSON file for each of the two target languages.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.contains("Game/en.json"));
  EXPECT_TRUE(entries.contains("Game/de.json"));
  EXPECT_NE(entries["Game/en.json"].find("hello"), std::string::npos);
  EXPECT_EQ(entries["Game/en.json"].find("skip-me"), std::string::npos);
}

TEST_F(GitIntegrationRunnerTest, ReferencedRuleIsReadAfreshAndADeletedOneFails) {
  auto i = integration();
  i.useExportRuleAsReference = true;
  // The copy differs from the stored rule in id and has no languages, so an archive can only come
  // from the template that was read afresh.
  i.exportRule = jsonRule("stale");
  i.exportRule.languages.clear();  // the copy would export nothing
  storedTemplate = jsonRule("t1");
  await(runner->run(i, project(), UserViewModel{}));
  EXPECT_EQ(templateReads, 1);
  EXPECT_TRUE(pr->archiveWasStored);

  // A template that is missing and one that is marked deleted must end in the same error.
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing);
    if (missing) {
      storedTemplate.reset();
    } else {
      storedTemplate = jsonRule("t1");
      storedTemplate->isDeleted = true;
    }
    // The successful run above left its path here; without clearing, the check for no request
    // would fail.
    pr->askedPath.clear();
    EXPECT_EQ(failureOf(i), TavrineError::exportTemplateUsedForGitIntegrationHasBeenDeleted());
    EXPECT_TRUE(pr->askedPath.empty());
    expectCleanedUp();
  }
}

// The empty askedKeys shows that the settings are checked even before the keys are fetched, not
// just before the export.
TEST_F(GitIntegrationRunnerTest, NoGithubSettingsFailsBeforeExportOrUpload) {
  EXPECT_EQ(failureOf(integration(false)), TavrineError::githubConfigurationError());
  EXPECT_EQ(exportersMade, 0);
  EXPECT_TRUE(askedKeys.empty());
  EXPECT_TRUE(pr->askedPath.empty());
  expectCleanedUp();
}

// The upload has already happened when the backend refuses, so the clean-up must also run on the
// failure path.
TEST_F(GitIntegrationRunnerTest, FailedPullRequestStillRemovesTheArchive) {
  pr->failure = std::make_exception_ptr(TavrineError::githubConfigurationError());
  EXPECT_EQ(failureOf(integration()), TavrineError::githubConfigurationError());
  EXPECT_TRUE(pr->archiveWasStored);
  expectCleanedUp();
}

// The second round would begin at 7/6 instead of 1/6 if progress were carried over from the first.
TEST_F(GitIntegrationRunnerTest, TrackedRunReportsSixthsThenDoneAndEveryRunStartsAfresh) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log.reports.clear();
    runner->runAndTrack(integration(), project(), UserViewModel{});
    const auto reports = log.untilEnd();
    const std::vector<ProgressMessage> stages{ProgressMessage::downloadingExportRule, ProgressMessage::downloadingKeys,
                                              ProgressMessage::compressingFiles, ProgressMessage::uploadingFiles,
                                              ProgressMessage::creatingPullRequest, ProgressMessage::done};
    ASSERT_EQ(reports.size(), stages.size());
    for (std::size_t n = 0; n < reports.size(); ++n) {
      EXPECT_EQ(reports[n].message, stages[n]);
      // The first report is 1/6, about 0.167, and the third 0.5. The tolerance allows for rounding
      // when sixths are added up as floats.
      EXPECT_NEAR(reports[n].currentProgress, float(n + 1) / 6, 1e-5);
      EXPECT_FALSE(reports[n].error);
    }
    // Stricter than the tolerance above: the end must be exactly 1.
    EXPECT_EQ(reports.back().currentProgress, 1.0f);
    EXPECT_EQ(reports.back().link, "https://x/pr/7");
    EXPECT_EQ(reports.back().note, "The branch x exists, so ... x-2.") << "the backend's word on the branch reaches the window";
  }
  EXPECT_EQ(exportersMade, 2);  // an exporter of each run's own
  // Checked without a further wait, so a run has to finish its clean-up before it sends its last
  // report.
  expectCleanedUp();
}

// The flag is set before the start, so the run stops at its first check: a single report, with
// progress 0, and no exporter made.
TEST_F(GitIntegrationRunnerTest, CancelledTrackedRunStopsWithJobCanceledAndTheNextRunGoesOn) {
  runner->didRequestToCancel = true;
  runner->runAndTrack(integration(), project(), UserViewModel{});
  const auto reports = log.untilEnd();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, ProgressMessage::notApplicable);
  EXPECT_EQ(reports[0].currentProgress, 0);
  EXPECT_EQ(castToTavrineError(reports[0].error), TavrineError::jobCanceled());
  EXPECT_EQ(exportersMade, 0);
  expectCleanedUp();

  // The cancel belonged to that run.
  EXPECT_FALSE(runner->didRequestToCancel);
  log.reports.clear();
  runner->runAndTrack(integration(), project(), UserViewModel{});
  EXPECT_EQ(log.untilEnd().back().message, ProgressMessage::done);
}

}  // namespace git_integration_runner_tests
}  // namespace tavrine
