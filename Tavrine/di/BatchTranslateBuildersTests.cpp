// The machine-translation builders: over inputs of the test's own, new
// screens, adapters and job services on every call and the screens'
// navigation closures; through the factory, the project actions' batch
// translate card, whose keys after a job reach the menu.

#include <QApplication>
#include <mutex>
#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MachineTranslationWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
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

// Each call gives a new factory, so no test sees providers or settings built by another test.
std::shared_ptr<DIFactory> makeFactory() { return test::makeBuilderTestFactory("batch-builders"); }

// The machine translation's wiring over inputs of the test's own: every call
// builds new screens and job services, each screen reading its keys and value
// writer through them and each service its ID tokens; the screens hold the
// wiring weakly.
TEST(BatchTranslateBuilders, AWiringOverGivenInputsBuildsNewScreensAndServicesThroughThem) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("batch-inputs");
  // One counter for each function in the inputs. The wiring adds to them as it calls those
  // functions, so a count tells how many objects were asked for. They are declared before the
  // wiring and outlive it.
  int keys = 0, writers = 0, tokens = 0, rules = 0, links = 0, placeholders = 0;
  MachineTranslationInputs in;
  in.genericScheduler = in.networkScheduler = in.keysIoScheduler = test::now();
  in.networkQueue = records.networkQueue;
  in.userSettingsProvider = test::inMemoryAppSettings();
  in.listSettings = std::make_shared<test::SettingsScope>();
  in.listPermissions = std::make_shared<test::SettingsPermissions>();
  in.database = records.reference;
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.keyRecords = test::counting<TranslationKeyDbProvider>(writers);
  in.makeIdTokenProvider = test::counting<const IdTokenProvider>(tokens);
  in.makeTranslatability = test::counting<Translatability>(rules);
  in.makeExternalLinkOpener = test::counting<ExternalLinkOpener>(links);
  in.makeDummyProvider = test::counting<DummyProvider>(placeholders);
  // The inputs are moved in, so from here on they are reached through the wiring alone.
  auto wiring = std::make_shared<MachineTranslationWiring>(std::move(in));

  auto one = wiring->makeBatchTranslateViewController(), two = wiring->makeBatchTranslateViewController();
  // Two screens ask once each for the keys, the value writer, the rules, the link opener and the
  // placeholders, so every count below is 2. A shared adapter would leave some of them at 1.
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(writers, 2);
  EXPECT_EQ(rules, 2);
  EXPECT_EQ(links, 2);
  EXPECT_EQ(placeholders, 2) << "each screen's adapter has a placeholder provider of its own";
  EXPECT_EQ(tokens, 0) << "no service before a job";
  EXPECT_NE(one->batchTranslateAdapter, two->batchTranslateAdapter);
  // The screen knows one adapter by two names; a second adapter here would split its state.
  EXPECT_EQ(one->manageEntityAdapter, one->batchTranslateAdapter);
  EXPECT_NE(one->batchTranslateAdapter->batchStatisticsCalculator, two->batchTranslateAdapter->batchStatisticsCalculator);
  // The wiring leaves the observer empty. Whoever opens the screen sets it, as the project actions
  // menu does in the next test.
  EXPECT_FALSE(one->didFinishUpdatingTranslationKeysObserver);

  // Two progress screens from the same translate screen stand for two jobs, which must not share
  // an adapter or a job creator.
  auto progress = one->progressVCFactory(), again = one->progressVCFactory();
  ASSERT_TRUE(progress && again);
  // Two more screens take the writer and placeholder counts from 2 to 4, and the first two token
  // providers are made now.
  EXPECT_EQ(writers, 4);
  EXPECT_EQ(placeholders, 4);
  EXPECT_EQ(tokens, 2) << "each job's batch service";
  EXPECT_NE(progress->progressAdapter, again->progressAdapter);
  EXPECT_NE(progress->progressAdapter->chainedBatchJobCreator, again->progressAdapter->chainedBatchJobCreator);
  EXPECT_EQ(progress->progressAdapter->chainedBatchJobCreator->delayBetweenBatches(), 300);
  auto results = progress->batchResultsVCFactory();
  ASSERT_TRUE(results);
  // The results screen starts without results; they are given to it after it has been built.
  EXPECT_FALSE(results->bulkTranslateResults);
  ASSERT_TRUE(results->failedKeysVCFactory);
  // An empty list of failed keys still opens a screen.
  EXPECT_TRUE(results->failedKeysVCFactory({}));

  EXPECT_NE(wiring->makeGoogleTranslatePayloadConverter(), wiring->makeGoogleTranslatePayloadConverter());
  EXPECT_TRUE(wiring->makeDeeplTranslatePayloadConverter() && wiring->makeChatGptTranslatePayloadConverter());
  // The two jobs took 2 tokens and the four converters above take 4 more, which makes 6. Opening
  // the results and the failed keys therefore asked for none.
  EXPECT_EQ(tokens, 6);
  // Drops the last strong reference while the screens are still held, so their closures now find
  // no wiring and must return null instead of building.
  wiring.reset();
  EXPECT_FALSE(one->progressVCFactory()) << "the screen holds its wiring weakly";
  EXPECT_FALSE(progress->batchResultsVCFactory());
}

TEST(BatchTranslateBuilders, TheProjectActionsCardOpensTheScreenAndHearsItsKeys) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto menu = factory->makeProjectActionViewController();
  std::vector<std::size_t> heard;
  // Records the size of each list that reaches the menu; the sizes are enough to tell the two
  // screens apart below.
  menu->projectActionAdapter->keysSnapshotSubject.asObservable().subscribe(
      [&](const std::vector<TranslationKeyViewModel>& keys) { heard.push_back(keys.size()); });
  // Opens a card as the menu would, through its table of screens. An action without an entry gives
  // null, which the assertions below report.
  auto open = [&](ProjectSettingAction action) {
    auto it = menu->factories.screens.find(action);
    return it == menu->factories.screens.end() ? nullptr : it->second();
  };
  auto batch = std::dynamic_pointer_cast<BatchTranslateViewController>(open(ProjectSettingAction::batchTranslate));
  ASSERT_TRUE(batch);
  ASSERT_TRUE(batch->didFinishUpdatingTranslationKeysObserver);
  // Two keys here and three from the import screen, so the expected {2, 3} shows both the source
  // and the order of each list.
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
  // Both factories get the same backend but a cache folder each, mine and theirs, so a key saved
  // by one reaches the other through the backend and not through a shared cache.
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
  // Matches the one key saved below. The menu is therefore right at the start and has nothing to
  // tell until a second key arrives.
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
  // Saved and awaited before the menu is built, so the list starts from one key.
  test::await(factory->translationKeyProvider2()->save(key("one")));
  auto menu = factory->makeProjectActionViewController();
  // The subscription may be called on a thread other than the test's, so the vector is read and
  // written under this lock.
  std::mutex mutex;
  std::vector<std::size_t> heard;
  menu->projectActionAdapter->keysSnapshotSubject.asObservable().subscribe(
      [&](const std::vector<TranslationKeyViewModel>& keys) {
        std::lock_guard lock(mutex);
        heard.push_back(keys.size());
      });
  auto screen = menu->factories.keys(std::nullopt);
  ASSERT_TRUE(screen);
  // The key list sits inside the screen that was opened, so it is looked up among the child
  // objects.
  auto* list = screen->view()->findChild<ManageKeysViewController*>();
  ASSERT_TRUE(list);
  // The second key is saved only after the list shows the first; otherwise both could arrive
  // together and the change from 1 to 2 would go unseen.
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 1; }));
  test::await(theirs->translationKeyProvider2()->save(key("two")));
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 2; }));
  // The list and the menu are told separately, so seeing two keys in the list does not mean that
  // the menu has heard yet.
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return !heard.empty();
  }));
  std::lock_guard lock(mutex);
  // A menu told already at one key would have recorded {1, 2}.
  EXPECT_EQ(heard, (std::vector<std::size_t>{2})) << "told once the count is no longer the project's 1";
  list->viewWillDismiss();
}

}  // namespace batch_builders
}  // namespace tavrine
