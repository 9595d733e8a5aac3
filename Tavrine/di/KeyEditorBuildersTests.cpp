// The key editor's wiring over inputs of the test's own: the update page and
// its adapter, the container of the key's pages, the create form and the
// editor it attaches to a key list, and what they read of the inputs.

#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace key_editor_builders {

// Each page gets an adapter and machine translation of its own over the
// records, tracker, settings and permissions given; the tags page's pickers
// are the settings lists given and the milestone picker the milestones list
// given; the container opens the pages given; the create form copies from the
// stores given; the editor it attaches to a key list relays that list's
// mentions through the inputs. Its screens keep the wiring.
TEST(KeyEditorBuilders, AWiringOverGivenInputsKeepsToThem) {
  // Done before anything else, because the key list built further down takes
  // MainScheduler::instance() and its work has to arrive on the Qt loop that the end of the test
  // runs.
  platform::rx::bindMainSchedulerToQt();
  auto settings = test::inMemoryAppSettings();
  KeyEditorInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  in.computationScheduler = test::now();
  in.networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  in.userSettingsProvider = settings;
  // The resolver follows the memberships of the in-memory settings. The test adds none, which is
  // what the permission expectations below rest on.
  auto resolver = std::make_shared<PermissionResolverImpl>(settings->observableMemberships.asObservable(), test::now());
  resolver->observeMemberships();
  in.permissionResolver = resolver;
  auto ids = std::make_shared<test::FixedIds>();
  in.entityIdGenerator = ids;
  auto cacher = testing::makeTestFileCacher();
  in.fileCacher = cacher;
  in.textUtils = std::make_shared<TextUtilsImpl>();
  in.logger = std::make_shared<keyeditor_test::RecordingLogger>();
  // One counter per input. They show how often the wiring asks for something, which tells an
  // object made per adapter from one fetched once. The inputs write to these locals, so they must
  // outlive the wiring and its screens.
  int tokens = 0, keys = 0, keyRecords = 0, screenshots = 0, trackers = 0, joins = 0, encoders = 0, merges = 0,
      translatabilities = 0, storages = 0, milestoneLists = 0, shots = 0, talks = 0;
  in.makeIdTokenProvider = test::counting<const IdTokenProvider>(tokens);
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.keyRecords = test::counting<TranslationKeyDbProvider>(keyRecords);
  in.screenshots = test::counting<ScreenshotProvider2>(screenshots);
  // A single real tracker returned on every request: the count rises while the object stays the
  // same.
  auto tracker = std::make_shared<TaskStatusTrackerImpl>(nullptr, test::now());
  in.taskTracker = test::counting<TaskStatusTrackerImpl>(trackers, [tracker] { return tracker; });
  auto streams = std::make_shared<keyeditor_test::Streams>();
  in.joinedRecords = test::counting<KeyForeignRecordStreams>(joins, [streams] { return streams; });
  in.makeUrlPathEncoder = test::counting<UrlPathEncoder>(
      encoders, [] { return std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>()); });
  in.makeMergeEmptyTranslations =
      test::counting<MergeEmptyTranslations>(merges, [] { return std::make_shared<keyeditor_test::Merge>(); });
  in.makeTranslatability =
      test::counting<Translatability>(translatabilities, [] { return std::make_shared<keyeditor_test::EveryLanguage>(); });
  in.makeRemoteFileStorage = test::counting<RemoteFileStorageImpl>(storages);
  // Records the type asked for and returns no list, so the test sees which picker asks for what
  // without building a settings screen.
  std::vector<EntityType> listed;
  in.settingsList = [&](EntityType type) -> std::shared_ptr<SettingsListViewController> {
    listed.push_back(type);
    return nullptr;
  };
  in.milestonesList = test::counting<ManageMilestonesViewController>(milestoneLists);
  in.screenshotsPage = test::counting<KeyScreenshotsViewController>(shots);
  in.discussionPage = test::counting<KeyDiscussViewController>(talks);
  std::vector<const ManageKeysViewController*> relayed;
  in.relayMentionRequests = [&](ManageKeysViewController& list) { relayed.push_back(&list); };
  // The inputs are moved away here. The expectations compare with the locals kept above, such as
  // streams, resolver and ids.
  auto wiring = std::make_shared<KeyEditorWiring>(std::move(in));

  // Two adapters from one wiring: what differs between them is made per adapter, and what equals a
  // local comes from the inputs.
  auto one = wiring->makeUpdateTranslationKeyAdapter(), two = wiring->makeUpdateTranslationKeyAdapter();
  EXPECT_NE(one, two);
  EXPECT_NE(one->services.googleTranslateService, two->services.googleTranslateService);
  EXPECT_NE(one->services.chatGptTranslateService, two->services.chatGptTranslateService);
  EXPECT_FALSE(one->services.deeplTranslateService.expired()) << "held as long as its adapter";
  EXPECT_NE(one->services.realtimeNotification, two->services.realtimeNotification);
  EXPECT_EQ(one->services.recordStreams, streams);
  EXPECT_EQ(one->services.permissionResolver, resolver);
  EXPECT_EQ(one->services.entityIdGenerator, ids);
  EXPECT_EQ(one->services.fileCacher, cacher);
  EXPECT_TRUE(one->services.tasks) << "the editor completes the user's jobs";
  // Two adapters with one request each give 2 everywhere. For the encoders this means one content
  // creator per adapter, as the update adapter asks for no encoder of its own.
  EXPECT_EQ((std::vector<int>{tokens, trackers, joins, merges, translatabilities, encoders}),
            (std::vector<int>{2, 2, 2, 2, 2, 2}))
      << "each adapter's ID tokens, tasks, joined records, blank values, translatable languages and file paths";
  EXPECT_EQ(one->workflow(), ViewWorkflow::manageEntity);
  // Without a membership nothing may be written.
  EXPECT_EQ(one->keyInteractionStatus(), UserInteractionStatus::insufficientPermissions);
  EXPECT_EQ(one->tagInteractionStatus(), UserInteractionStatus::insufficientPermissions);
  EXPECT_EQ(one->statusInteractionStatus(), UserInteractionStatus::insufficientPermissions);
  EXPECT_EQ(one->keyLockedStatus(), UserInteractionStatus::notAllowed);
  EXPECT_EQ(one->formKeySegment(), UpdateKeyPage::basics);
  EXPECT_EQ(one->formSelectedMachineTranslationProvider(), MachineTranslationProvider::google);
  EXPECT_FALSE(one->validFormRelay.value());
  // A weak copy taken before the adapter goes. The second adapter has its own DeepL service, so
  // expiry after the reset shows that the first adapter alone kept this one alive.
  std::weak_ptr<SingleKeyTranslateService> deepl = one->services.deeplTranslateService;
  one.reset();
  EXPECT_TRUE(deepl.expired());

  auto page = wiring->makeUpdateTranslationKeyViewController();
  // The list input returns null, so the picker returns null too and the empty callback is never
  // used. The three calls are made in the order that the recorded types are compared in.
  EXPECT_FALSE(page->manageTagsVCFactory({}, {}));
  EXPECT_FALSE(page->managePlatformVCFactory({}, {}));
  EXPECT_FALSE(page->manageFeaturesVCFactory({}, {}));
  EXPECT_EQ(listed, (std::vector<EntityType>{EntityType::tag, EntityType::platform, EntityType::feature}));
  // No list is made, so the picker has to stop before it preselects "m1" on a missing adapter. The
  // count of 1 shows that the input was asked when the picker opened and not when the page was
  // built.
  EXPECT_FALSE(page->manageMilestonesVCFactory({"m1"}, {}));
  EXPECT_EQ(milestoneLists, 1);

  auto container = wiring->makeKeyParentViewController();
  // Both pages are alive until the comparison ends, so different pointers do mean two pages and
  // not one address used again.
  EXPECT_NE(container->updateKeyVCFactory(), container->updateKeyVCFactory());
  // The returned pages are ignored and the calls counted: one for screenshots, two for the
  // discussion. The container hands every request on and caches nothing.
  container->keyScreenshotsVCFactory();
  container->keyDiscussVCFactory();
  container->keyDiscussVCFactory();
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(talks, 2);

  auto form = wiring->makeCreateTranslationKeyViewController();
  // The form reaches its adapter through two members, and both must name the same object, or the
  // shared form code and the key-specific code would work on different state.
  EXPECT_EQ(form->createEntityAdapter, form->createTranslationKeyAdapter);
  EXPECT_TRUE(form->createTranslationKeyAdapter->services.copySources);
  EXPECT_EQ(form->createTranslationKeyAdapter->services.recordStreams, streams);
  EXPECT_EQ(form->createTranslationKeyAdapter->workflow(), ViewWorkflow::createLinkedEntity);
  // The update adapters built earlier do not use these stores, so the single request to each comes
  // from this form.
  EXPECT_EQ((std::vector<int>{keyRecords, screenshots, storages}), (std::vector<int>{1, 1, 1}))
      << "a copied key's record, screenshots and documents";

  auto now = test::now();
  auto listAdapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
      now, now, now, std::make_shared<keylist_test::FakeRecords>(), std::make_shared<keylist_test::NameFilter>(),
      std::make_shared<KeySearchUtilsImpl>(), std::make_shared<keylist_test::FakeDetector>(), nullptr});
  auto list = std::make_unique<ManageKeysViewController>(listAdapter, platform::rx::MainScheduler::instance());
  // Set back to zero so that the count checked below belongs to attachKeyEditor alone.
  keys = 0;
  wiring->attachKeyEditor(*list);
  EXPECT_TRUE(list->findChild<KeyEditorPresenter*>()) << "the key list opens its keys in the editor";
  EXPECT_TRUE(list->showKeyInEditor);
  EXPECT_TRUE(list->presentCreateKey) << "and creates keys in the create form";
  // Compares addresses: the relay must receive this very list, exactly once.
  EXPECT_EQ(relayed, std::vector<const ManageKeysViewController*>{list.get()});
  EXPECT_EQ(keys, 1) << "the list's edits are told to the key provider given";

  // Drops the test's own pointer. The closures of the container and of the list's presenter still
  // hold the wiring, so a page can be built after this.
  wiring.reset();
  EXPECT_TRUE(container->updateKeyVCFactory()) << "a screen keeps its wiring";
  // The list goes first, taking its presenter along. The event loop then runs for 20 ms, so that
  // work already queued to the main thread finishes while the counters and lists captured by
  // reference still exist.
  list.reset();
  QTest::qWait(20);
}

}  // namespace key_editor_builders
}  // namespace tavrine
