// The factory's key list between two members over one backend: what the other
// member adds or changes appears in the open list without reopening it.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keys/FirstRowIds.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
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
  const auto overCache = [&](DIFactory::Options& options) {
    options.db = platform::docdb::Database::open({dir / "cache", backend});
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

// A wiring built over inputs of the test's own reads only them: its list shows
// the keys of the provider it was given (another program's here), is handed to
// the editor it was given, and each screen asks for a filter test of its own.
TEST(KeyListBuilders, AWiringOverGivenInputsShowsTheirKeysAndOpensThemInTheirEditor) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("key-list-inputs");
  auto elsewhere = test::makeBuilderTestFactory("key-list-inputs-elsewhere");
  test::await(factory->translationKeyProvider2()->save(keyOf("own", "Mine", Timestamp(1600000000, 0))));
  test::await(elsewhere->translationKeyProvider2()->save(keyOf("given", "Given", Timestamp(1600000000, 0))));

  auto in = factory->keyListInputs();
  in.keys = [elsewhere] { return elsewhere->translationKeyProvider2(); };
  std::vector<const ManageKeysViewController*> editorsOf;
  in.attachKeyEditor = [&](ManageKeysViewController& list) { editorsOf.push_back(&list); };
  int applicators = 0;
  in.makeFilterApplicator = [&applicators, make = in.makeFilterApplicator] {
    ++applicators;
    return make();
  };
  auto wiring = std::make_shared<KeyListWiring>(std::move(in));

  auto list = wiring->makeManageKeysViewController();
  EXPECT_EQ(editorsOf, std::vector<const ManageKeysViewController*>{list.get()});
  list->manageKeysAdapter->currentProject.id = "P1";
  list->manageKeysAdapter->currentOrg.id = "O1";
  list->resize(480, 320);
  list->viewDidLoad();
  list->show();
  ASSERT_TRUE(test::waitUntil([&] { return list->currentSnapshot().keys.size() == 1; }));
  EXPECT_EQ(list->currentSnapshot().keys[0]->id, "given");
  list->viewWillDismiss();

  ASSERT_TRUE(wiring->makeCreateFilterViewController());
  EXPECT_EQ(applicators, 2) << "the list and the filter editor each test keys with their own";
}

}  // namespace
}  // namespace tavrine
