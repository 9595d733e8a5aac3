// The factory's machine-translation builders: new screens, adapters and job
// services on every call, the screens' navigation closures, and the project
// actions' batch translate card, whose keys after a job reach the menu.

#include <QApplication>
#include <mutex>
#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MachineTranslationWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keylist/ManageKeysAdapter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "testsupport/AwaitSingle.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace batch_builders {

std::shared_ptr<DIFactory> makeFactory() { return test::makeBuilderTestFactory("batch-builders"); }

TEST(BatchTranslateBuilders, EachCallBuildsNewScreensAndJobServices) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto one = factory->machineTranslation().makeBatchTranslateViewController(), two = factory->machineTranslation().makeBatchTranslateViewController();
  EXPECT_NE(one->batchTranslateAdapter, two->batchTranslateAdapter);
  EXPECT_EQ(one->manageEntityAdapter, one->batchTranslateAdapter);
  EXPECT_NE(one->batchTranslateAdapter->batchStatisticsCalculator, two->batchTranslateAdapter->batchStatisticsCalculator);
  EXPECT_FALSE(one->didFinishUpdatingTranslationKeysObserver);

  auto progress = one->progressVCFactory(), again = one->progressVCFactory();
  ASSERT_TRUE(progress && again);
  EXPECT_NE(progress->progressAdapter, again->progressAdapter);
  EXPECT_NE(progress->progressAdapter->chainedBatchJobCreator, again->progressAdapter->chainedBatchJobCreator);
  EXPECT_EQ(progress->progressAdapter->chainedBatchJobCreator->delayBetweenBatches(), 300);
  auto results = progress->batchResultsVCFactory();
  ASSERT_TRUE(results);
  EXPECT_FALSE(results->bulkTranslateResults);
  ASSERT_TRUE(results->failedKeysVCFactory);
  EXPECT_TRUE(results->failedKeysVCFactory({}));

  EXPECT_NE(factory->machineTranslation().makeGoogleTranslatePayloadConverter(), factory->machineTranslation().makeGoogleTranslatePayloadConverter());
  EXPECT_TRUE(factory->machineTranslation().makeDeeplTranslatePayloadConverter() && factory->machineTranslation().makeChatGptTranslatePayloadConverter());

  auto git = factory->git().makeGenericProgressViewController();
  EXPECT_EQ(git->nonSpecializedAdapter, git->genericProgressAdapter);
  EXPECT_TRUE(git->genericProgressAdapter->gitIntegrationRunner);
}

// A wiring over inputs of the test's own reads its records and tokens through
// them: each screen's keys and value writer, each service's ID tokens.
TEST(BatchTranslateBuilders, AWiringOverGivenInputsReadsThroughThem) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto in = factory->machineTranslationInputs();
  in.owner = {};
  int keys = 0, writers = 0, tokens = 0;
  in.keys = [&keys, read = in.keys] {
    ++keys;
    return read();
  };
  in.keyRecords = [&writers, read = in.keyRecords] {
    ++writers;
    return read();
  };
  in.makeIdTokenProvider = [&tokens, make = in.makeIdTokenProvider] {
    ++tokens;
    return make();
  };
  auto wiring = std::make_shared<MachineTranslationWiring>(std::move(in));
  auto screen = wiring->makeBatchTranslateViewController();
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(writers, 1);
  EXPECT_EQ(tokens, 0) << "no service before a job";
  auto progress = screen->progressVCFactory();
  ASSERT_TRUE(progress);
  EXPECT_EQ(writers, 2);
  EXPECT_EQ(tokens, 1) << "the job's batch service";
  wiring->makeDeeplTranslatePayloadConverter();
  EXPECT_EQ(tokens, 2);
  wiring.reset();
  EXPECT_FALSE(screen->progressVCFactory()) << "the screen holds its wiring weakly";
}

TEST(BatchTranslateBuilders, TheProjectActionsCardOpensTheScreenAndHearsItsKeys) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto menu = factory->makeProjectActionViewController();
  std::vector<std::size_t> heard;
  menu->projectActionAdapter->keysSnapshotSubject.asObservable().subscribe(
      [&](const std::vector<TranslationKeyViewModel>& keys) { heard.push_back(keys.size()); });
  auto open = [&](ProjectSettingAction action) {
    auto it = menu->factories.screens.find(action);
    return it == menu->factories.screens.end() ? nullptr : it->second();
  };
  auto batch = std::dynamic_pointer_cast<BatchTranslateViewController>(open(ProjectSettingAction::batchTranslate));
  ASSERT_TRUE(batch);
  ASSERT_TRUE(batch->didFinishUpdatingTranslationKeysObserver);
  batch->didFinishUpdatingTranslationKeysObserver(std::vector<TranslationKeyViewModel>(2));
  // The import screen's keys after an import reach the menu the same way.
  auto import = std::dynamic_pointer_cast<ImportViewController>(open(ProjectSettingAction::manageImports));
  ASSERT_TRUE(import);
  ASSERT_TRUE(import->didFinishUpdatingTranslationKeysObserver);
  import->didFinishUpdatingTranslationKeysObserver(std::vector<TranslationKeyViewModel>(3));
  EXPECT_EQ(heard, (std::vector<std::size_t>{2, 3}));
}

// A key added by hand in the key list reaches the menu, which counts the
// project's keys again (the home card shows that count).
TEST(BatchTranslateBuilders, AKeyAddedInTheKeyListReachesTheMenusCount) {
  platform::rx::bindMainSchedulerToQt();
  // The key comes from a second program on the same backend, as the list shows a colleague's.
  const auto dir = test::makeTempDir("key-count-members");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  const auto over = [&](const char* cache) {
    return [&dir, &backend, cache](DIFactory::Options& options) {
      options.db = platform::docdb::Database::open({dir / cache, backend});
    };
  };
  auto factory = test::makeBuilderTestFactory("key-count-mine", over("mine"));
  auto theirs = test::makeBuilderTestFactory("key-count-theirs", over("theirs"));
  auto project = ProjectViewModel::makeEmpty();
  project.id = "P1";
  project.organizationId = "O1";
  project.keysCount = 1;
  auto org = OrganizationViewModel::initEmpty();
  org.id = "O1";
  factory->userSettingsProvider->saveSelectedOrganization(org);
  factory->userSettingsProvider->saveSelectedProject(project);
  auto key = [](const char* id) {
    auto k = TranslationKeyViewModel::makeEmpty();
    k.id = id;
    k.key = AttributedText(id);
    k.projectId = "P1";
    k.basePhrase = AttributedText(id);
    k.creationDate = k.modifiedDate = platform::docdb::Timestamp::now();
    return k;
  };
  test::await(factory->translationKeyProvider2()->save(key("one")));
  auto menu = factory->makeProjectActionViewController();
  std::mutex mutex;
  std::vector<std::size_t> heard;
  menu->projectActionAdapter->keysSnapshotSubject.asObservable().subscribe(
      [&](const std::vector<TranslationKeyViewModel>& keys) {
        std::lock_guard lock(mutex);
        heard.push_back(keys.size());
      });
  auto screen = menu->factories.keys(std::nullopt);
  ASSERT_TRUE(screen);
  auto* list = screen->view()->findChild<ManageKeysViewController*>();
  ASSERT_TRUE(list);
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 1; }));
  test::await(theirs->translationKeyProvider2()->save(key("two")));
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 2; }));
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return !heard.empty();
  }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(heard, (std::vector<std::size_t>{2})) << "told once the count is no longer the project's 1";
  list->viewWillDismiss();
}

}  // namespace batch_builders
}  // namespace tavrine
