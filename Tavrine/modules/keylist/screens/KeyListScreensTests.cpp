// The key list screen offscreen, over its adapter with fake records: 20,000
// keys, searching as the user types, a selected row, and the empty row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "Tavrine/modules/keylist/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/KeyCell.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SearchBar.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using namespace keylist_test;

std::vector<TranslationKeyViewModel> manyKeys(int count) {
  std::vector<TranslationKeyViewModel> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "screen.%05d.title", i);
    std::string phrase = "Welcome back, [%s]! You have " + std::to_string(i) + " new messages";
    if (i % 4 == 2)  // longer than two lines: cut at a line boundary
      for (int n = 0; n < 4; ++n) phrase += ". Messages older than thirty days are moved to the archive folder";
    auto key = makeKey(id, phrase);
    if (i % 3 == 0) {
      TagViewModel tag;
      tag.name = i % 2 ? "Onboarding" : "Release 2.1";
      key.tags = {tag};
    }
    PlatformViewModel ios, android;
    ios.name = "iOS";
    android.name = "Android";
    key.platforms = {ios, android};
    keys.push_back(std::move(key));
  }
  return keys;
}

struct ScreenFixture : ::testing::Test {
  std::shared_ptr<FakeRecords> records = std::make_shared<FakeRecords>();
  std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
  std::shared_ptr<ManageKeysAdapter> adapter;
  std::unique_ptr<ManageKeysViewController> screen;

  void SetUp() override {
    installQtMainScheduler();
    auto now = rx::ImmediateScheduler::instance();
    adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(), detector,
        nullptr});
    adapter->currentProject.id = "p1";
    screen = std::make_unique<ManageKeysViewController>(adapter, rx::MainScheduler::instance());
    screen->resize(720, 640);
    screen->viewDidLoad();
    screen->show();
  }
};

TEST_F(ScreenFixture, ShowsTwentyThousandKeysSearchesAndSelects) {
  MentionViewModel mention;
  mention.keyId = "screen.00001.title";
  records->mentionList.onNext({mention});
  records->keys.onNext(manyKeys(20000));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 20000; }));
  EXPECT_LT(screen->mainView->realizedCellCount(), 30);  // only the rows on screen exist
  auto* first = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->translationKey->text().contains("screen.00000.title"));
  EXPECT_TRUE(first->deleteButton->isVisibleTo(first));
  // The row is as tall as its content: the tag line ends near its bottom, nothing is cut.
  const int tagsBottom = first->tagsContainer->mapTo(first, QPoint(0, first->tagsContainer->height())).y();
  EXPECT_LE(tagsBottom, first->height());
  EXPECT_GT(tagsBottom, first->height() - first->fontMetrics().lineSpacing());
  test::saveScreenshot(*screen, "key-list-20000.png");

  screen->mainView->selectItem({0, 1});
  screen->mainView->didSelectItem({0, 1});
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains("screen.00001.title"); }));

  QTest::keyClicks(screen->searchBar->field(), "00042 MESSAGES");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 1; }));
  auto* found = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 0}));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->translationKey->text().contains("background-color"));  // the match is marked
  test::saveScreenshot(*screen, "key-list-search.png");

  screen->searchBar->field()->selectAll();
  QTest::keyClicks(screen->searchBar->field(), "no such key anywhere");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(1) == 1; }));
  test::saveScreenshot(*screen, "key-list-no-result.png");
}

TEST(KeyCellTest, PlatformsTagsDotAndDeleteFollowThePayload) {
  auto* cell = loadCellFromNib<KeyCell>();
  std::unique_ptr<KeyCell> owner(cell);
  EXPECT_EQ(cell->notificationStackTopMargin, -15);
  UpdateSingleKeyPayload2 payload;
  payload.key = makeKey("k", "text");
  for (const char* name : {"beta", "Alpha", "alpha", "d", "e", "f"}) {
    PlatformViewModel p;
    p.name = name;
    payload.key.platforms.push_back(p);
  }
  payload.uiState.workflow = ViewWorkflow::manageEntity;
  payload.uiState.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  payload.hasNotifications = true;
  cell->configure(payload);
  EXPECT_EQ(cell->notificationStackTopMargin, 5);
  EXPECT_EQ(cell->platformIcons[0]->toolTip(), "Alpha");  // stable, ignoring case
  EXPECT_EQ(cell->platformIcons[1]->toolTip(), "alpha");
  EXPECT_EQ(cell->platformIcons[2]->toolTip(), "beta");
  EXPECT_FALSE(cell->platformMore->text().isEmpty());  // six platforms: one more
  EXPECT_FALSE(cell->deleteButton->isVisibleTo(cell));
  cell->uiState.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  EXPECT_TRUE(cell->contextMenuTitles().empty());

  payload.key.platforms.resize(5);
  payload.hasNotifications = false;
  payload.uiState = UiState{false, ViewWorkflow::displayOnlyFilteredItems, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  cell->uiState = payload.uiState;
  cell->configure(payload);
  EXPECT_EQ(cell->notificationStackTopMargin, 0);
  EXPECT_TRUE(cell->platformMore->text().isEmpty());
  EXPECT_FALSE(cell->deleteButton->isVisibleTo(cell));  // not in this workflow
  EXPECT_EQ(cell->contextMenuTitles().size(), 1u);      // the menu still offers deletion

  std::vector<std::string> deleted;
  cell->onDelete = [&](const TranslationKeyViewModel& k) { deleted.push_back(k.id); };
  cell->didClickOnDeleteKey();
  EXPECT_EQ(deleted, (std::vector<std::string>{"k"}));
  cell->prepareForReuse();
  cell->didClickOnDeleteKey();  // no key after reuse
  EXPECT_EQ(deleted.size(), 1u);
}

}  // namespace
}  // namespace tavrine
