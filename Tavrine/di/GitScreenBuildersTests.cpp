// The Git screens' builders: a new list and wizard with their own adapters on
// every call, and the project actions' card that opens the list.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/rx/qt/QtMainLoop.h"

#include <cstdlib>

namespace tavrine {
namespace git_screen_builders {

TEST(GitScreenBuilders, ListAndWizardAreNewOnEveryCallAndTheProjectCardOpensTheList) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("git-screen-builders");
  auto list = factory->git().makeIntegrationsViewController();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageEntityAdapter, list->integrationsAdapter);
  ASSERT_TRUE(list->createGitIntegrationVCFactory && list->progressVCFactory);
  auto one = list->createGitIntegrationVCFactory(), two = list->createGitIntegrationVCFactory();
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->adapter, two->adapter);
  EXPECT_EQ(one->createEntityAdapter, one->adapter);
  EXPECT_FALSE(one->step0View || one->step8View);
  EXPECT_FALSE(one->entityModificationObserver);
  EXPECT_TRUE(one->adapter->githubRepoService && one->adapter->githubBranchService);
  EXPECT_NE(list->progressVCFactory(), list->progressVCFactory());

  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::manageIntegrations);
  ASSERT_NE(card, menu->factories.screens.end());
  EXPECT_TRUE(std::dynamic_pointer_cast<IntegrationsViewController>(card->second()));
}

// A wiring over inputs of the test's own: the wizard's template picker and a
// run's exporter are the ones given, and the backend services ask through the
// given backend call on each build.
TEST(GitScreenBuilders, AWiringOverGivenInputsKeepsToThem) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("git-inputs");
  auto in = factory->gitInputs();
  in.owner = {};
  int pickers = 0, calls = 0;
  in.exportTemplatePicker = [&](std::function<void(const ExportTemplateViewModel&)>)
      -> std::shared_ptr<BaseViewController> {
    ++pickers;
    return nullptr;
  };
  in.makeBackendCall = [&calls, make = in.makeBackendCall] {
    ++calls;
    return make();
  };
  auto wiring = std::make_shared<GitWiring>(std::move(in));
  auto wizard = wiring->makeCreateGitIntegrationViewController();
  EXPECT_EQ(calls, 2) << "the repository and branch services";
  ASSERT_TRUE(wizard->exportRulePickerFactory);
  EXPECT_FALSE(wizard->exportRulePickerFactory([](const ExportTemplateViewModel&) {}));
  EXPECT_EQ(pickers, 1);
  wiring->makeGitIntegrationRunner();
  EXPECT_EQ(calls, 3) << "the runner's pull requests";
  auto list = wiring->makeIntegrationsViewController();
  EXPECT_EQ(list->integrationsAdapter->gitIntegrationProvider, wiring->gitIntegrationProvider())
      << "the list stores through the wiring's one record provider";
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
