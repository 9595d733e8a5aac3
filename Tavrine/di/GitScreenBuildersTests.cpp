// The Git screens' builders: a new list, wizard, runner and progress screen
// with their own adapters on every call over the wiring's inputs, the project
// actions' card that opens the list, and where a run's files go.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/backend/BackendCallTestSupport.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/adapters/GenericProgressAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/rx/qt/QtMainLoop.h"

#include <cstdlib>
#include <vector>

namespace tavrine {
namespace git_screen_builders {

// A wiring over inputs of the test's own: a new list, wizard, runner and
// progress screen with their own adapters on every call; the wizard's template
// picker, a run's exporter, file cacher and file storage are the ones given;
// the backend services ask through the given backend call on each build, and
// everything stores through the wiring's one record provider.
TEST(GitScreenBuilders, AWiringOverGivenInputsKeepsToThem) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("git-inputs");
  GitInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  in.computationScheduler = test::now();
  records.fill(in);
  test::fillListScope(in);
  auto cacher = testing::makeTestFileCacher();
  in.fileCacher = cacher;
  int keys = 0, milestones = 0, templates = 0, filters = 0, storages = 0, bundles = 0;
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.milestones = test::counting<MilestoneProvider>(milestones);
  in.exportTemplates = test::counting<ExportTemplateProvider>(templates);
  in.makeFilterApplicator = test::counting<FilterApplicator>(filters);
  in.makeRemoteFileStorage = test::counting<RemoteFileStorageImpl>(storages);
  in.makeAppBundleLoader = test::counting<AppBundleLoader>(bundles);
  int calls = 0, exporters = 0, pickers = 0;
  backend_testing::FakeBackend backend;
  in.makeBackendCall = [&] {
    ++calls;
    return backend.call();
  };
  in.makeExporter = test::counting<MasterFileExporterImpl>(exporters, [] { return std::make_shared<MasterFileExporterImpl>(); });
  in.exportTemplatePicker = [&](std::function<void(const ExportTemplateViewModel&)>)
      -> std::shared_ptr<BaseViewController> {
    ++pickers;
    return nullptr;
  };
  auto wiring = std::make_shared<GitWiring>(std::move(in));

  auto wizard = wiring->makeCreateGitIntegrationViewController();
  EXPECT_EQ(calls, 3) << "the repository, branch and folder services";
  EXPECT_EQ(templates, 1) << "the wizard reads the chosen template";
  ASSERT_TRUE(wizard->exportTemplatesVCFactory);
  EXPECT_FALSE(wizard->exportTemplatesVCFactory([](const ExportTemplateViewModel&) {}));
  EXPECT_EQ(pickers, 1);
  EXPECT_NE(wiring->makeCreateGitIntegrationAdapter(), wiring->makeCreateGitIntegrationAdapter());
  EXPECT_NE(wiring->makeGithubPRService(), wiring->makeGithubPRService());
  calls = 0;
  EXPECT_NE(wiring->makeGithubFolderService(), wiring->makeGithubFolderService());
  EXPECT_EQ(calls, 2) << "each folder service calls the backend with a call of its own";

  calls = keys = milestones = templates = 0;
  auto runner = wiring->makeGitIntegrationRunner();
  EXPECT_EQ(calls, 1) << "the runner's pull requests";
  EXPECT_EQ((std::vector<int>{keys, milestones, templates, filters, storages}), (std::vector<int>{1, 1, 1, 1, 1}))
      << "a run reads its keys, milestones and template, and has filters and file storage of its own";
  EXPECT_EQ(runner->dependencies.fileCacher, cacher);
  ASSERT_TRUE(runner->dependencies.makeExporter);
  EXPECT_TRUE(runner->dependencies.makeExporter());
  EXPECT_EQ(exporters, 1);
  EXPECT_NE(runner, wiring->makeGitIntegrationRunner());

  auto list = wiring->makeIntegrationsViewController();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageEntityAdapter, list->integrationsAdapter);
  EXPECT_EQ(list->integrationsAdapter->gitIntegrationProvider, wiring->gitIntegrationProvider())
      << "the list stores through the wiring's one record provider";
  EXPECT_EQ(wiring->gitIntegrationProvider(), wiring->gitIntegrationProvider());
  EXPECT_NE(wiring->makeGitIntegrationProvider(), wiring->gitIntegrationProvider());
  ASSERT_TRUE(list->createGitIntegrationVCFactory && list->progressVCFactory);
  auto one = list->createGitIntegrationVCFactory(), two = list->createGitIntegrationVCFactory();
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->adapter, two->adapter);
  EXPECT_EQ(one->createEntityAdapter, one->adapter);
  EXPECT_FALSE(one->step0View || one->step8View);
  EXPECT_FALSE(one->entityModificationObserver);
  EXPECT_TRUE(one->adapter->githubRepoService && one->adapter->githubBranchService);

  auto progress = list->progressVCFactory();
  ASSERT_TRUE(progress);
  EXPECT_NE(progress, list->progressVCFactory());
  EXPECT_EQ(progress->nonSpecializedAdapter, progress->genericProgressAdapter);
  EXPECT_TRUE(progress->genericProgressAdapter->gitIntegrationRunner);
  EXPECT_EQ(progress->genericProgressAdapter->gitIntegrationProvider, wiring->gitIntegrationProvider());
  EXPECT_EQ(bundles, 2) << "the progress window's buttons";
  wiring.reset();
  EXPECT_FALSE(list->createGitIntegrationVCFactory()) << "the list holds its wiring weakly";
  EXPECT_FALSE(list->progressVCFactory());
}

TEST(GitScreenBuilders, TheProjectCardOpensTheIntegrationsList) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("git-screen-builders");
  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::manageIntegrations);
  ASSERT_NE(card, menu->factories.screens.end());
  EXPECT_TRUE(std::dynamic_pointer_cast<IntegrationsViewController>(card->second()));
}

// A Git delivery's archive is read by the team's backend from the team's file
// store: on a team the program's files go there, not into this machine's folder.
TEST(GitScreenBuilders, FilesGoToTheTeamServerWhenTheSettingsNameOne) {
  auto factory = test::makeBuilderTestFactory("git-files-store");
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::filestore::FileStoreImpl>(factory->makeFileStore()));
  ::setenv("TAVRINE_SERVER", "127.0.0.1:9", 1);
  ::unsetenv("TAVRINE_SERVER_CA");
  auto onTheTeam = factory->makeFileStore();
  ::unsetenv("TAVRINE_SERVER");
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::filestore::RemoteFileStore>(onTheTeam));
}

}  // namespace git_screen_builders
}  // namespace tavrine
