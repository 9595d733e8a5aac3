// The key list screen offscreen, over its adapter with fake records: 20,000
// keys, searching as the user types, a selected row, the empty row, and the
// navigation panel's width with deletion from the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/KeyCell.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/ResultViews.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/Scheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"
#include "testsupport/AccessibilityWalk.h"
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
      key.setTags({tag});
    }
    PlatformViewModel ios, android;
    ios.name = "iOS";
    android.name = "Android";
    key.setPlatforms({ios, android});
    keys.push_back(std::move(key));
  }
  return keys;
}

struct ScreenFixture : ::testing::Test {
  std::shared_ptr<FakeRecords> records = std::make_shared<FakeRecords>();
  std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
  std::shared_ptr<ManageKeysAdapter> adapter;
  std::shared_ptr<platform::ui::ViewController> host;  // before the screen: the screen leaves it first
  std::unique_ptr<ManageKeysViewController> screen;

  void SetUp() override {
    installQtMainScheduler();
    platform::ui::installKeyboardConventions();  // as the application's first screen does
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
  records->permissions.onNext(ownerKeyRights());
  // Until the keys are in, the pane shows that it is loading them.
  ASSERT_TRUE(test::waitUntil([&] { return screen->loadingSpinner && screen->loadingSpinner->isVisible(); }));
  test::saveScreenshot(*screen, "key-list-loading.png");
  records->keys.onNext(manyKeys(20000));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 20000; }));
  EXPECT_TRUE(test::waitUntil([&] { return !screen->loadingSpinner; }));
  EXPECT_LT(screen->mainView->realizedCellCount(), 30);  // only the rows on screen exist
  auto* first = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->translationKey->text().contains("screen.00000.title"));
  EXPECT_TRUE(first->deleteButton->isVisibleTo(first));
  // Each row is as tall as what it shows: its last line (the tags, else the phrase) ends near its bottom,
  // nothing is cut, and a row without tags has no empty tag line.
  std::vector<KeyCell*> rows;
  for (int item : {0, 1, 2}) {  // tags and a short phrase; a short phrase; a phrase of more than two lines
    auto* row = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, item}));
    ASSERT_TRUE(row) << item;
    rows.push_back(row);
    QWidget* last = row->tagsContainer->isVisibleTo(row) ? static_cast<QWidget*>(row->tagsContainer)
                                                         : static_cast<QWidget*>(row->translationValue);
    const int bottom = last->mapTo(row, QPoint(0, last->height())).y();
    EXPECT_LE(bottom, row->height()) << item;
    EXPECT_GT(bottom, row->height() - row->fontMetrics().lineSpacing()) << item;
  }
  EXPECT_TRUE(rows[0]->tagsContainer->isVisibleTo(rows[0]));
  EXPECT_FALSE(rows[1]->tagsContainer->isVisibleTo(rows[1]));
  EXPECT_LT(rows[1]->height(), rows[0]->height());
  // A phrase longer than two lines keeps two.
  const int line = rows[2]->translationValue->fontMetrics().lineSpacing();
  EXPECT_GT(rows[2]->translationValue->height(), line);
  EXPECT_LE(rows[2]->translationValue->height(), KeyCell::kPhraseLines * line);
  EXPECT_TRUE(rows[2]->translationValue->isElided());  // and says that it goes on
  EXPECT_FALSE(rows[1]->translationValue->isElided());
  test::saveScreenshot(*screen, "key-list-20000.png");

  screen->mainView->selectItem({0, 1});
  screen->mainView->didSelectItem({0, 1});
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains("screen.00001.title"); }));
  // The arrow keys move the selection from row to row.
  screen->mainView->setFocus();
  QTest::keyClick(screen->mainView, Qt::Key_Down);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains("screen.00002.title"); }));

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
  // Escape in the search field gives every key back.
  QTest::keyClick(screen->searchBar->field(), Qt::Key_Escape);
  EXPECT_TRUE(screen->searchBar->field()->text().isEmpty());
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 20000; }));
}

TEST_F(ScreenFixture, NarrowPanelKeepsNamesReadableAndDeletesAfterConfirmation) {
  // The list in a screen of the navigation panel's width, which presents the alerts.
  host = std::make_shared<platform::ui::ViewController>();
  auto* root = host->view();
  (new QVBoxLayout(root))->setContentsMargins(0, 0, 0, 0);
  root->layout()->addWidget(screen.get());
  root->resize(246, 520);
  root->show();
  // The add button beside the search waits for the permission to write keys.
  ASSERT_TRUE(screen->addNewKeyButton);
  EXPECT_FALSE(screen->addNewKeyButton->isEnabled());
  records->permissions.onNext(ownerKeyRights());
  auto keys = manyKeys(3);
  keys[0] = makeKey("onboarding.welcome_screen.primary_button.title", "Compile the program");
  records->keys.onNext(keys);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 3; }));
  QApplication::processEvents();
  const auto& shown = screen->currentSnapshot().keys;
  const auto longRow = std::find_if(shown.begin(), shown.end(), [&](const KeyRef& k) { return k->id == keys[0].id; });
  ASSERT_NE(longRow, shown.end());
  auto* row = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, int(longRow - shown.begin())}));
  ASSERT_TRUE(row);
  // The name ends in an ellipsis instead of running under the delete button, which is an icon.
  EXPECT_TRUE(row->translationKey->isElided());
  EXPECT_LE(row->translationKey->geometry().right(), row->deleteButton->geometry().left());
  EXPECT_TRUE(row->deleteButton->text().isEmpty());
  EXPECT_FALSE(row->deleteButton->icon().isNull());
  EXPECT_EQ(row->translationKey->toolTip().toStdString(), "onboarding.welcome_screen.primary_button.title");
  // The search field keeps a margin from the panel's edges.
  const QRect field = QRect(screen->searchBar->mapTo(screen.get(), QPoint(0, 0)), screen->searchBar->size());
  EXPECT_GT(field.left(), 0);
  EXPECT_GT(field.top(), 0);
  EXPECT_LT(field.right(), screen->width() - 1);
  // With it, the add button clears the search and opens the form.
  ASSERT_TRUE(test::waitUntil([&] { return screen->addNewKeyButton->isEnabled(); }));
  int createForms = 0;
  screen->presentCreateKey = [&](const std::optional<TranslationKeyViewModel>& copy) { createForms += !copy; };
  screen->searchBar->setText("screen");
  QTest::mouseClick(screen->addNewKeyButton, Qt::LeftButton);
  EXPECT_EQ(createForms, 1);
  EXPECT_TRUE(screen->searchBar->text().empty());
  QTest::qWait(350);  // the field's typing pause runs out
  ASSERT_EQ(screen->mainView->numberOfItems(0), 3);
  test::saveScreenshot(*root, "key-list-narrow.png");

  // The Delete key on the selected row asks first; Cancel keeps the key, Delete deletes it.
  const std::string target = shown[1]->id;
  screen->mainView->selectItem({0, 1});
  screen->mainView->setFocus();
  auto pressDeleteAndAnswer = [&](const std::string& answer) {
    QTest::keyClick(screen->mainView, Qt::Key_Delete);
    EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() != nullptr; }));
    auto* alert = dynamic_cast<platform::ui::AlertController*>(host->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->tapAction(platform::strings::localized(answer)));
    EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }));
  };
  pressDeleteAndAnswer("common_cancel");
  QApplication::processEvents();
  EXPECT_TRUE(records->deleted.empty());
  pressDeleteAndAnswer("common_delete");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 2; }));
  ASSERT_EQ(records->deleted.size(), 1u);
  EXPECT_EQ(records->deleted[0].id, target);
}

// A translator's list: no row offers deleting its key, by button, menu or the Delete key.
TEST_F(ScreenFixture, ATranslatorsRowsOfferNoDeletion) {
  host = std::make_shared<platform::ui::ViewController>();
  auto* root = host->view();
  (new QVBoxLayout(root))->setContentsMargins(0, 0, 0, 0);
  root->layout()->addWidget(screen.get());
  root->resize(320, 520);
  root->show();
  records->permissions.onNext(translatorKeyRights());
  records->keys.onNext(manyKeys(4));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 4; }));
  QApplication::processEvents();
  for (int item = 0; item < 4; ++item) {
    auto* row = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, item}));
    ASSERT_TRUE(row) << item;
    EXPECT_FALSE(row->deleteButton->isVisibleTo(row)) << item;
    EXPECT_TRUE(row->contextMenuTitles().empty()) << item;
  }
  EXPECT_FALSE(screen->addNewKeyButton->isEnabled());
  test::saveScreenshot(*root, "key-list-translator.png");

  // A click on the middle of a row opens it; the Delete key asks nothing.
  auto* second = screen->mainView->cellForItem({0, 1});
  ASSERT_TRUE(second);
  QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains(screen->currentSnapshot().keys[1]->id); }));
  screen->mainView->setFocus();
  QTest::keyClick(screen->mainView, Qt::Key_Delete);
  QTest::qWait(100);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(records->deleted.empty());

  // Given the rights later (the memberships change), the rows offer it.
  records->permissions.onNext(ownerKeyRights());
  ASSERT_TRUE(test::waitUntil([&] {
    auto* row = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 0}));
    return row && row->deleteButton->isVisibleTo(row);
  }));
}

// A screen reader walking a row hears its trash button as deleting the row's key, in
// rows made for the first screen, rows reused further down and a row drawn again.
TEST_F(ScreenFixture, EachRowsTrashButtonIsHeardAsDeletingItsKey) {
  host = std::make_shared<platform::ui::ViewController>();
  auto* root = host->view();
  (new QVBoxLayout(root))->setContentsMargins(0, 0, 0, 0);
  root->layout()->addWidget(screen.get());
  root->resize(420, 520);
  root->show();
  test::AccessibleEventLog log;
  records->permissions.onNext(ownerKeyRights());
  records->keys.onNext(manyKeys(60));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 60; }));
  QApplication::processEvents();
  // What the list's accessible children say: each row's key and its button's name.
  auto heardRows = [&] {
    std::vector<std::pair<QString, QString>> rows;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->mainView);
    for (int i = 0; list && i < list->childCount(); ++i) {
      QAccessibleInterface* row = list->child(i);
      if (!row || row->role() != QAccessible::ListItem) continue;
      for (int j = 0; j < row->childCount(); ++j)
        if (QAccessibleInterface* button = row->child(j); button && button->role() == QAccessible::Button)
          rows.emplace_back(row->text(QAccessible::Name), button->text(QAccessible::Name));
    }
    return rows;
  };
  auto expectEachNamesItsKey = [&](const char* where) {
    const auto rows = heardRows();
    ASSERT_GE(rows.size(), 3u) << where;
    for (const auto& [key, button] : rows)
      EXPECT_EQ(button.toStdString(), "Delete " + key.toStdString()) << where;
  };
  expectEachNamesItsKey("first rows");
  // Down the list by keys: every row from there on is a reused one, named again.
  screen->mainView->setFocus();
  for (int i = 0; i < 60; ++i) QTest::keyClick(screen->mainView, Qt::Key_Down);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains(screen->currentSnapshot().keys[59]->id); }));
  QApplication::processEvents();
  EXPECT_EQ(test::spokenFocus().toStdString(),
            std::to_string(int(QAccessible::ListItem)) + " " + screen->currentSnapshot().keys[59]->id);
  expectEachNamesItsKey("reused rows");
  // A row drawn again after its key was saved.
  auto* last = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 59}));
  ASSERT_TRUE(last);
  UpdateSingleKeyPayload2 saved;
  saved.key = *screen->currentSnapshot().keys[59];
  saved.indexPath = {0, 59};
  saved.deletable = true;
  saved.uiState.workflow = ViewWorkflow::manageEntity;
  last->configure(saved);
  QApplication::processEvents();
  expectEachNamesItsKey("a row drawn again");
  test::saveScreenshot(*root, "key-list-trash-names.png");
  // A click on the middle of the named button asks about that key.
  ASSERT_TRUE(last->deleteButton->isVisible());
  QTest::mouseClick(last->deleteButton, Qt::LeftButton, {}, last->deleteButton->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return host->presentedViewController() != nullptr; }));
  auto* alert = dynamic_cast<platform::ui::AlertController*>(host->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->tapAction(platform::strings::localized("common_cancel")));
  EXPECT_TRUE(records->deleted.empty());
}

// A saved edit stays on its row when the list is drawn again (and the row's
// actions get the saved key), not the key as it was loaded.
TEST_F(ScreenFixture, ASavedKeyIsWhatItsRowShowsAfterARedraw) {
  records->keys.onNext(manyKeys(3));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 3; }));
  auto edited = *screen->currentSnapshot().keys[1];
  edited.basePhrase = AttributedText("Punch the cards");
  edited.translationValues["en|~|other"].phrase = AttributedText("Punch the cards");
  edited.translationValues["de|~|other"].localeId = "de";
  edited.translationValues["de|~|other"].phrase = AttributedText("Karten stanzen");
  adapter->save(edited, NavigationIntent::notApplicable);
  auto shownText = [&] {
    auto* row = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 1}));
    return row ? row->translationValue->text().toStdString() : std::string();
  };
  ASSERT_TRUE(test::waitUntil([&] { return shownText().find("Punch the cards") != std::string::npos; }));
  screen->mainView->reloadData();
  QApplication::processEvents();
  EXPECT_NE(shownText().find("Punch the cards"), std::string::npos);
  EXPECT_EQ(screen->currentSnapshot().keys[1]->translationValues.at("de|~|other").phrase.string, "Karten stanzen");
}

// Offline, the keys of a project this computer never loaded: the pane says
// they cannot be loaded now, not that the project has none.
TEST_F(ScreenFixture, KeysThatCannotBeLoadedNowAreSaidSo) {
  adapter->currentProject.keysCount = 8;
  records->permissions.onNext(ownerKeyRights());
  records->keys.onNext({});
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(1) == 1; }));
  EmptyResultCCell* row = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (row = dynamic_cast<EmptyResultCCell*>(screen->mainView->cellForItem({1, 0}))); }));
  ASSERT_TRUE(test::waitUntil([&] { return row->resultText->isVisible(); }));
  EXPECT_EQ(row->resultText->text().toStdString(), platform::strings::localized("keys_cannot_be_loaded_now"));
  EXPECT_NE(row->resultText->text().toStdString(), platform::strings::localized("zero_keys_in_this_project"));
  test::saveScreenshot(*screen, "key-list-keys-cannot-be-loaded.png");
}

// A project without keys: the empty list's "Add new key" opens the form, as "+" does.
TEST_F(ScreenFixture, TheEmptyListsAddNewKeyOpensTheForm) {
  records->permissions.onNext(ownerKeyRights());
  records->keys.onNext({});
  int createForms = 0;
  screen->presentCreateKey = [&](const std::optional<TranslationKeyViewModel>& copy) { createForms += !copy; };
  EmptyResultCCell* row = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    row = dynamic_cast<EmptyResultCCell*>(screen->mainView->cellForItem({1, 0}));
    return row && row->actionButton->isVisible();
  }));
  EXPECT_EQ(row->actionButton->text().toStdString(), platform::strings::localized("title_add_new_key"));
  test::saveScreenshot(*screen, "key-list-empty-add-new-key.png");
  QTest::mouseClick(row->actionButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return createForms == 1; }));
  // And by keyboard.
  row->actionButton->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(row->actionButton->hasFocus());
  QTest::keyClick(row->actionButton, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return createForms == 2; }));
}

TEST_F(ScreenFixture, ATasksListTellsWhereTheOtherKeysAreThroughItsNotice) {
  host = std::make_shared<platform::ui::ViewController>();
  auto* root = host->view();
  (new QVBoxLayout(root))->setContentsMargins(0, 0, 0, 0);
  root->layout()->addWidget(screen.get());
  root->resize(360, 480);
  root->show();
  records->keys.onNext(manyKeys(2));
  EXPECT_FALSE(screen->whereAreMyKeysContainer->isVisible());
  // Without a task the button says nothing.
  adapter->showWhereAreMyKeysToolBar.accept(true);
  ASSERT_TRUE(test::waitUntil([&] { return screen->whereAreMyKeysContainer->isVisible(); }));
  QTest::mouseClick(screen->whereAreMyKeysButton, Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_EQ(host->presentedViewController(), nullptr);

  adapter->formAssociatedTask = TaskViewModel{};
  EXPECT_EQ(screen->whereAreMyKeysButton->text().toStdString(), platform::strings::localized("where_are_the_keys_title"));
  test::saveScreenshot(*root, "key-list-where-are-my-keys.png");
  QTest::mouseClick(screen->whereAreMyKeysButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return host->presentedViewController() != nullptr; }));
  auto* alert = dynamic_cast<platform::ui::AlertController*>(host->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), platform::strings::localized("where_are_the_keys_title"));
  EXPECT_EQ(alert->message(), platform::strings::localized("where_are_the_key_description"));
}

// A colleague's change arrives while the fifth row is chosen: the choice and
// the keyboard's current row stay on that key wherever it now stands, and a
// key a colleague removed hands them to its neighbour.
TEST_F(ScreenFixture, TheChosenRowStaysOnItsKeyWhenAColleaguesChangeArrives) {
  records->permissions.onNext(ownerKeyRights());
  auto keys = manyKeys(8);
  records->keys.onNext(keys);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 8; }));
  std::vector<std::string> opened;
  screen->showKeyInEditor = [&](const TranslationKeyViewModel& key) { opened.push_back(key.id); };
  auto* fifth = screen->mainView->cellForItem({0, 4});
  ASSERT_TRUE(fifth);
  // The click lands on what the row shows in its middle.
  const QPoint middle = fifth->geometry().center();
  QWidget* under = screen->mainView->viewport()->childAt(middle);
  QWidget* target = under ? under : screen->mainView->viewport();
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(screen->mainView->viewport(), middle));
  const std::string chosen = keys[4].id;
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains(chosen); }));
  QWidget* focused = QApplication::focusWidget();
  auto selectedIds = [&] {
    std::vector<std::string> ids;
    for (const auto& path : screen->mainView->indexPathsForSelectedItems())
      if (path.section == 0) ids.push_back(screen->currentSnapshot().keys.at(static_cast<std::size_t>(path.item))->id);
    return ids;
  };
  auto rowOf = [&](const std::string& id) {
    const auto& shown = screen->currentSnapshot().keys;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i]->id == id) return static_cast<int>(i);
    return -1;
  };
  struct Arrival {
    const char* what;
    std::function<void(std::vector<TranslationKeyViewModel>&)> change;
    std::string selectedAfter;  // the key chosen once it arrived
  };
  const std::vector<Arrival> arrivals{
      {"the chosen key's text", [](auto& k) { k[4].basePhrase = AttributedText("Changed by a colleague"); }, chosen},
      {"a key before it removed", [](auto& k) { k.erase(k.begin() + 1); }, chosen},
      {"a new key before it", [](auto& k) { k.insert(k.begin(), makeKey("screen.00000.aaa", "New")); }, chosen},
      {"the chosen key removed", [&](auto& k) { std::erase_if(k, [&](const auto& key) { return key.id == chosen; }); },
       keys[5].id},
  };
  for (const auto& arrival : arrivals) {
    SCOPED_TRACE(arrival.what);
    arrival.change(keys);
    records->keys.onNext(keys);
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == static_cast<int>(keys.size()); }));
    ASSERT_TRUE(test::waitUntil([&] { return selectedIds() == std::vector<std::string>{arrival.selectedAfter}; }))
        << (selectedIds().empty() ? "nothing" : selectedIds().front());
    EXPECT_TRUE(adapter->activeItemIds->contains(arrival.selectedAfter));
    auto* cell = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, rowOf(arrival.selectedAfter)}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());
    for (int row = 0; row < screen->mainView->numberOfItems(0); ++row) {
      auto* other = screen->mainView->cellForItem({0, row});
      if (other && other != cell) {
        EXPECT_FALSE(other->isSelected()) << row;
      }
    }
    // The keyboard stays where the click put it, not on another row.
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now == screen->mainView || (now && cell->isAncestorOf(now)) || now == focused)
        << (now ? now->metaObject()->className() : "no focus");
  }
  EXPECT_EQ(opened.back(), keys[4].id) << "the neighbour opened in the editor";
  test::saveScreenshot(*screen, "key-list-choice-after-colleagues-change.png");
  // The keyboard goes on from there.
  const int at = rowOf(keys[4].id);
  QTest::keyClick(screen->mainView, Qt::Key_Down);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains(keys[5].id); })) << at;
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
    payload.key.mutablePlatforms().push_back(p);
  }
  payload.uiState.workflow = ViewWorkflow::manageEntity;
  payload.uiState.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  payload.hasNotifications = true;
  payload.deletable = true;
  cell->configure(payload);
  EXPECT_EQ(cell->notificationStackTopMargin, 5);
  EXPECT_EQ(cell->platformIcons[0]->toolTip(), "Alpha");  // stable, ignoring case
  EXPECT_EQ(cell->platformIcons[1]->toolTip(), "alpha");
  EXPECT_EQ(cell->platformIcons[2]->toolTip(), "beta");
  EXPECT_FALSE(cell->platformMore->text().isEmpty());  // six platforms: one more
  EXPECT_FALSE(cell->deleteButton->isVisibleTo(cell));
  cell->uiState.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  EXPECT_TRUE(cell->contextMenuTitles().empty());

  payload.key.mutablePlatforms().resize(5);
  payload.hasNotifications = false;
  payload.uiState = UiState{false, ViewWorkflow::displayOnlyFilteredItems, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  cell->uiState = payload.uiState;
  cell->configure(payload);
  EXPECT_EQ(cell->notificationStackTopMargin, 0);
  EXPECT_TRUE(cell->platformMore->text().isEmpty());
  EXPECT_FALSE(cell->deleteButton->isVisibleTo(cell));  // not in this workflow
  EXPECT_EQ(cell->contextMenuTitles().size(), 1u);      // the menu still offers deletion
  payload.uiState.workflow = ViewWorkflow::manageEntity;
  payload.deletable = false;  // the user may not delete keys
  cell->uiState = payload.uiState;
  cell->configure(payload);
  EXPECT_FALSE(cell->deleteButton->isVisibleTo(cell));
  EXPECT_TRUE(cell->contextMenuTitles().empty());
  payload.deletable = true;
  cell->configure(payload);

  std::vector<std::string> deleted;
  cell->onDelete = [&](const TranslationKeyViewModel& k) { deleted.push_back(k.id); };
  cell->didClickOnDeleteKey();
  EXPECT_EQ(deleted, (std::vector<std::string>{"k"}));
  cell->prepareForReuse();
  cell->didClickOnDeleteKey();  // no key after reuse
  EXPECT_EQ(deleted.size(), 1u);
}

TEST(KeyCellTest, TagChipsShowTheTagsColourWhereTheOrganisationShowsIt) {
  auto* cell = loadCellFromNib<KeyCell>();
  std::unique_ptr<KeyCell> owner(cell);
  UpdateSingleKeyPayload2 payload;
  payload.key = makeKey("k", "text");
  TagViewModel release;
  release.name = "Release 2.1";
  release.tagColor = RgbaColor{0.9, 0.2, 0.1, 1};
  payload.key.setTags({release});
  for (const bool colours : {true, false}) {
    payload.uiState.displayTagColor = colours;
    cell->uiState = payload.uiState;
    cell->configure(payload);
    const auto chips = cell->tagsContainer->findChildren<MiniTagCell*>();
    ASSERT_EQ(chips.size(), 1) << colours;
    EXPECT_EQ(chips[0]->tagTitle->text(), "Release 2.1");
    EXPECT_EQ(chips[0]->tagImage->isVisibleTo(chips[0]), colours);
    if (colours) {
      EXPECT_EQ(chips[0]->tagImage->imageName(), "template_icon_tag");
      EXPECT_EQ(chips[0]->tagImage->tintColor(), QColor::fromRgbF(0.9, 0.2, 0.1, 1));
    }
  }
  cell->resize(420, cell->sizeHint().height());
  cell->show();
  payload.uiState.displayTagColor = true;
  cell->uiState = payload.uiState;
  cell->configure(payload);
  QApplication::processEvents();
  test::saveScreenshot(*cell, "key-cell-tag-colours.png");
}


// While the whole list loads, its first rows show under a thin busy bar (the spinner would
// cover them) and open on a click; the whole list replaces them at the top.
TEST_F(ScreenFixture, TheFirstRowsShowUnderABusyBarUntilTheWholeListIsIn) {
  records->permissions.onNext(ownerKeyRights());
  ASSERT_TRUE(test::waitUntil([&] { return screen->loadingSpinner && screen->loadingSpinner->isVisible(); }));
  auto keys = manyKeys(300);
  records->firstRows.onNext({keys.begin() + 1, keys.begin() + 40});
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 39; }));
  ASSERT_TRUE(screen->loadingBar);
  EXPECT_TRUE(screen->loadingBar->isVisible());
  EXPECT_FALSE(screen->loadingSpinner->isVisible());
  EXPECT_LE(screen->loadingBar->geometry().bottom(), screen->mainView->geometry().top());
  test::saveScreenshot(*screen, "key-list-first-rows.png");
  auto* row = screen->mainView->cellForItem({0, 2});
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains("screen.00003.title"); }));

  records->keys.onNext(keys);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 300; }));
  EXPECT_TRUE(test::waitUntil([&] { return !screen->loadingBar && !screen->loadingSpinner; }));
  EXPECT_FALSE(screen->currentSnapshot().firstRowsOnly);
  // The key opened from the first rows stays selected, in sight.
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->cellForItem({0, 3}) != nullptr; }));
  auto* opened = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, 3}));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->translationKey->text().contains("screen.00003.title"));
  EXPECT_TRUE(opened->uiState.selected);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // Rows reused for other keys than they showed are as tall as what they show now.
  for (int item = 3; item < 10; ++item) {
    auto* shown = dynamic_cast<KeyCell*>(screen->mainView->cellForItem({0, item}));
    ASSERT_TRUE(shown) << item;
    EXPECT_EQ(shown->height(), shown->heightForWidth(shown->width())) << item;
  }
  test::saveScreenshot(*screen, "key-list-first-rows-replaced.png");
}
// Two keys made one after the other, then a search that leaves the open one out:
// no other row shows as chosen.
TEST_F(ScreenFixture, AfterTwoNewKeysASearchShowsNoOtherRowChosen) {
  records->permissions.onNext(ownerKeyRights());
  records->keys.onNext(manyKeys(3));
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 3; }));
  auto make = [&](const std::string& id) {
    auto fresh = makeKey(id, "The tape", 1);
    EntityPayload announce;
    announce.data = {fresh};
    adapter->showCallToActionViewIfNecessaryRelay.onNext(announce);
    adapter->save(fresh, NavigationIntent::notApplicable);
    ASSERT_TRUE(test::waitUntil([&] { return adapter->activeItemIds->contains(id); }));
    QTest::qWait(100);
  };
  make("tape_rewound");
  make("tape_loaded");
  auto selected = [&] {
    std::vector<std::string> ids;
    for (const auto& path : screen->mainView->indexPathsForSelectedItems())
      if (path.section == 0) ids.push_back(screen->currentSnapshot().keys.at(static_cast<std::size_t>(path.item))->id);
    return ids;
  };
  EXPECT_EQ(selected(), (std::vector<std::string>{"tape_loaded"}));
  QTest::keyClicks(screen->searchBar->field(), "rewound");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 1; }));
  QTest::qWait(400);
  EXPECT_TRUE(selected().empty());
}

}  // namespace
}  // namespace tavrine
