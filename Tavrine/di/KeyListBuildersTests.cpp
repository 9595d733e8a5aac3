// The factory's key list between two members over one backend: what the other
// member adds or changes appears in the open list without reopening it; and
// the key list's wiring over inputs of the test's own.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/translations/keys/FirstRowIds.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::Timestamp;

TranslationKeyViewModel keyOf(const char* id, const char* phrase, Timestamp created) {
  auto key = TranslationKeyViewModel::makeEmpty();
  key.id = id;
  key.key = AttributedText(id);
  key.projectId = "P1";
  key.basePhrase = AttributedText(phrase);
  key.creationDate = created;
  key.modifiedDate = Timestamp::now();
  return key;
}

std::string phraseOf(const ManageKeysViewController& list, const std::string& id) {
  for (const auto& key : list.currentSnapshot().keys)
    if (key->id == id) return key->basePhrase.string;
  return "<none>";
}

TEST(KeyListBuilders, KeysAnotherMemberAddsOrChangesAppearInTheOpenList) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("key-list-members");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  const auto over = [&](const char* cache) {
    return [&dir, &backend, cache](DIFactory::Options& options) {
      options.db = platform::docdb::Database::open({dir / cache, backend});
    };
  };
  auto mine = test::makeBuilderTestFactory("key-list-mine", over("mine"));
  auto theirs = test::makeBuilderTestFactory("key-list-theirs", over("theirs"));
  const Timestamp created(1600000000, 0);
  test::await(mine->translationKeyProvider2()->save(keyOf("greeting", "Hello", created)));

  auto list = mine->keyList().makeManageKeysViewController();
  list->manageKeysAdapter->currentProject.id = "P1";
  list->manageKeysAdapter->currentOrg.id = "O1";
  list->resize(480, 320);
  list->viewDidLoad();
  list->show();
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 1; }));

  test::await(theirs->translationKeyProvider2()->save(keyOf("farewell", "Goodbye", Timestamp::now())));
  EXPECT_TRUE(test::waitUntil([&] { return phraseOf(*list, "farewell") == "Goodbye"; })) << "a new key appears";
  test::await(theirs->translationKeyProvider2()->save(keyOf("greeting", "Hello there", created)));
  EXPECT_TRUE(test::waitUntil([&] { return phraseOf(*list, "greeting") == "Hello there"; }))
      << "a changed key is shown changed";
  EXPECT_EQ(list->currentSnapshot().keys.size(), 2u);
  list->viewWillDismiss();
}

// The "+" beside the search is the owner's and every writer's, and not a viewer's.
TEST(KeyListBuilders, TheAddButtonFollowsTheMembersRightToWriteKeys) {
  platform::rx::bindMainSchedulerToQt();
  for (const auto& [role, mayAdd] : {std::pair{TavrineRole::owner, true}, std::pair{TavrineRole::viewer, false}}) {
    auto factory = test::makeBuilderTestFactory(mayAdd ? "key-list-owner" : "key-list-viewer");
    MembershipViewModel member;
    member.id = "m1";
    member.userId = "u1";
    member.orgId = "O1";
    member.role = role;
    factory->userSettingsProvider->saveMemberships({member});
    auto list = factory->keyList().makeManageKeysViewController();
    list->manageKeysAdapter->currentProject.id = "P1";
    list->manageKeysAdapter->currentProject.organizationId = "O1";
    list->manageKeysAdapter->currentOrg.id = "O1";
    list->resize(480, 320);
    list->viewDidLoad();
    list->show();
    ASSERT_TRUE(list->addNewKeyButton);
    if (mayAdd) {
      EXPECT_TRUE(test::waitUntil([&] { return list->addNewKeyButton->isEnabled(); })) << "the owner adds keys";
    } else {
      QTest::qWait(300);
      EXPECT_FALSE(list->addNewKeyButton->isEnabled()) << "a viewer does not";
    }
    list->viewWillDismiss();
  }
}


// A whole load of the list keeps its first rows beside the cache; the program's next start
// over that cache has them by id before it reads every key.
TEST(KeyListBuilders, TheNextStartHasTheFirstRowsTheLastLoadKept) {
  platform::rx::bindMainSchedulerToQt();
  const auto dir = test::makeTempDir("key-list-first-rows");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  std::shared_ptr<platform::docdb::Database> cache;
  const auto overCache = [&](DIFactory::Options& options) {
    options.db = cache = platform::docdb::Database::open({dir / "cache", backend});
  };
  const Timestamp created(1600000000, 0);
  {
    auto factory = test::makeBuilderTestFactory("key-list-first-rows-1", overCache);
    for (const char* id : {"b", "a", "c"}) test::await(factory->translationKeyProvider2()->save(keyOf(id, id, created)));
    auto list = factory->keyList().makeManageKeysViewController();
    list->manageKeysAdapter->currentProject.id = "P1";
    list->manageKeysAdapter->currentOrg.id = "O1";
    list->viewDidLoad();
    list->show();
    ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 3; }));
    // Renamed into place once whole.
    EXPECT_TRUE(test::waitUntil(
        [&] { return std::filesystem::exists(firstRowIdsFile(dir / "cache" / "key-list-first-rows", "P1")); }));
    list->viewWillDismiss();
  }
  // The program closes its store at exit. Its factory gone, work it queued (the
  // rows' own write, which has just renamed the file) may still hold the store.
  cache->close();
  auto restarted = test::makeBuilderTestFactory("key-list-first-rows-2", overCache);
  const auto first = test::await(
      restarted->translationKeyProvider2()
          ->firstKeys("P1", "O1", SortAndOrder{SortOption::alphabetically, OrderOption::descending})
          .toArray()
          .asSingle());
  ASSERT_EQ(first.size(), 1u);
  std::vector<std::string> ids;
  for (const auto& key : first[0]) ids.push_back(key.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a"}));
}

// Inputs of the test's own: every read of a provider is counted and hands out
// none (the screens keep what they read until their views load), and what the
// screens ask of the editor, the store and the criterion lists is recorded.
struct GivenKeyListInputs {
  int keys = 0, milestones = 0, mentions = 0, tasks = 0, trackers = 0, statuses = 0, filters = 0, members = 0,
      keyRecords = 0, applicators = 0, milestoneLists = 0;
  std::vector<const ManageKeysViewController*> editorsOf;
  std::vector<EntityType> settingsLists;
  std::shared_ptr<AppUserSettingsProvider> settings = test::inMemoryAppSettings();

  KeyListInputs make() {
    KeyListInputs in;
    in.genericScheduler = in.networkScheduler = in.computationScheduler = test::now();
    in.userSettingsProvider = settings;
    in.listSettings = std::make_shared<test::SettingsScope>();
    in.listPermissions = std::make_shared<test::SettingsPermissions>();
    in.entityIdGenerator = std::make_shared<test::FixedIds>();
    in.keys = test::counting<TranslationKeyProvider2>(keys);
    in.milestones = test::counting<MilestoneProvider>(milestones);
    in.mentions = test::counting<MentionProvider>(mentions);
    in.tasks = test::counting<TaskProvider>(tasks);
    in.taskTracker = test::counting<TaskStatusTrackerImpl>(trackers);
    in.statuses = test::counting<StatusProvider2>(statuses);
    in.filters = test::counting<FilterProvider2>(filters);
    in.projectMembers = test::counting<ProjectMemberProvider>(members);
    in.keyRecords = test::counting<KeyForeignRecordStreams>(keyRecords);
    in.makeFilterApplicator = test::counting<FilterApplicator>(applicators);
    in.storeFilter = [](const FilterViewModel&, std::function<void(std::exception_ptr)> done) { done(nullptr); };
    in.attachKeyEditor = [this](ManageKeysViewController& list) { editorsOf.push_back(&list); };
    in.criterionLists.settingsList = [this](EntityType type) -> std::shared_ptr<SettingsListViewController> {
      settingsLists.push_back(type);
      return nullptr;
    };
    in.criterionLists.milestonesList = [this]() -> std::shared_ptr<ManageMilestonesViewController> {
      ++milestoneLists;
      return nullptr;
    };
    return in;
  }
};

// A wiring built over inputs of the test's own reads only them: its list reads
// the records of the providers given and is handed to the editor given, each
// screen asks for a filter test of its own, the filter editor's criteria are
// the lists given, and the list's filter screens come from the wiring, which
// its closures keep and a filters list holds weakly.
TEST(KeyListBuilders, AWiringOverGivenInputsReadsThemAndOpensItsKeysInTheirEditor) {
  platform::rx::bindMainSchedulerToQt();
  GivenKeyListInputs given;
  auto wiring = std::make_shared<KeyListWiring>(given.make());

  auto list = wiring->makeManageKeysViewController();
  EXPECT_EQ(given.editorsOf, std::vector<const ManageKeysViewController*>{list.get()});
  EXPECT_EQ(given.keys, 1);
  EXPECT_EQ(given.milestones, 1);
  EXPECT_EQ(given.mentions, 2) << "the records and the unread-mention detector";
  EXPECT_EQ(given.tasks, 1);
  EXPECT_EQ(given.trackers, 1);
  EXPECT_EQ(given.applicators, 1);
  EXPECT_NE(list->manageKeysAdapter, wiring->makeManageKeysViewController()->manageKeysAdapter);
  EXPECT_EQ(given.editorsOf.size(), 2u);
  auto one = wiring->makeManageKeysAdapter(), two = wiring->makeManageKeysAdapter();
  EXPECT_NE(one, two);
  EXPECT_NE(one->services.records, two->services.records);
  EXPECT_NE(one->services.unreadMentionDetector, two->services.unreadMentionDetector);

  // The attributes panels: new on every call, over the statuses and members given.
  given.statuses = given.members = 0;
  auto panel = wiring->makeTranslationAttributesViewController();
  EXPECT_NE(panel->translationAttributesAdapter, wiring->makeTranslationAttributesViewController()->translationAttributesAdapter);
  EXPECT_EQ(given.statuses, 2);
  EXPECT_EQ(given.members, 2);
  ASSERT_TRUE(panel->dateSelectionVCFactory);
  EXPECT_TRUE(panel->dateSelectionVCFactory());

  given.members = given.keys = given.applicators = 0;
  auto editor = wiring->makeCreateFilterViewController();
  ASSERT_TRUE(editor);
  EXPECT_EQ(given.applicators, 1) << "the filter editor tests keys with its own";
  EXPECT_EQ(given.keyRecords, 1);
  EXPECT_EQ(given.members, 1);
  EXPECT_EQ(given.keys, 1);
  using S = CreateFilterSection;
  for (S section : {S::platform, S::tag, S::feature, S::milestone}) editor->displayCriterionEditor(section);
  EXPECT_EQ(given.settingsLists, (std::vector<EntityType>{EntityType::platform, EntityType::tag, EntityType::feature}));
  EXPECT_EQ(given.milestoneLists, 1);
  editor->viewWillDismiss();

  // The filters lists are new on every call, each opening the editor it is given.
  int opened = 0;
  auto opener = [&]() -> std::shared_ptr<CreateFilterViewController> {
    ++opened;
    return wiring->makeCreateFilterViewController();
  };
  auto first = wiring->makeManageFiltersViewController(opener), second = wiring->makeManageFiltersViewController(opener);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->manageFiltersAdapter, second->manageFiltersAdapter);
  EXPECT_EQ(first->manageEntityAdapter, first->manageFiltersAdapter);
  EXPECT_TRUE(first->manageFiltersAdapter->prebuiltFilterBuilder);
  EXPECT_EQ(first->manageFiltersAdapter->entityType(), EntityType::filter);
  ASSERT_TRUE(first->createFilterVCFactory);
  EXPECT_NE(first->createFilterVCFactory(), second->createFilterVCFactory());
  EXPECT_EQ(opened, 2);
  auto summary = wiring->makeFilterSummaryViewController();
  EXPECT_EQ(summary->viewPurpose, ViewPurpose::inspect);
  EXPECT_EQ(summary->filterSummaryAdapter->formFilteringTechnique, FilterTechnique::matchAll);
  EXPECT_EQ(summary->filterSummaryAdapter->transactionMode, TransactionMode::create);
  EXPECT_FALSE(summary->filterTechniqueObserver);

  given.filters = given.statuses = 0;
  auto* presenter = list->findChild<KeyListFilterPresenter*>();
  ASSERT_TRUE(presenter && presenter->makeFilterList);
  auto filters = presenter->makeFilterList();
  ASSERT_TRUE(filters);
  EXPECT_EQ(given.filters, 1);
  EXPECT_EQ(given.statuses, 1) << "the prebuilt filters' statuses";
  ASSERT_TRUE(filters->createFilterVCFactory);
  EXPECT_TRUE(filters->createFilterVCFactory());
  wiring.reset();
  EXPECT_TRUE(presenter->makeFilterList()) << "the list's closures keep their wiring";
  list.reset();
  editor.reset();
  EXPECT_FALSE(filters->createFilterVCFactory()) << "a filters list holds its wiring weakly";
}

}  // namespace
}  // namespace tavrine
