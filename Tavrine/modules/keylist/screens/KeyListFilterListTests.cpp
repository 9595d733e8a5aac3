// The filters list as the key list opens it, offscreen: a filter built,
// saved, found again and applied to the list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "Tavrine/filters/screens/FilterScreensTestSupport.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"

namespace tavrine {
namespace key_list_filter_list_tests {
namespace key_list_filter_list_tests {

using namespace filter_screens_test;
using S = CreateFilterSection;
using platform::strings::localized;
using platform::strings::localizedFormat;

// Puts a real key list and its filter presenter on top of the filter fixture, with fake records as
// the source of keys. A test calls openKeyList() first; until then the key list, its screen and
// the presenter are null.
struct KeyListFilterWindows : FilterWindows {
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> keyList;
  std::unique_ptr<ManageKeysViewController> keyScreen;
  // Owned by keyScreen as its QObject parent, hence the plain pointer; it is valid as long as the
  // screen is.
  KeyListFilterPresenter* presenter = nullptr;

  void openKeyList() {
    // Work given to this scheduler runs inside the call that schedules it. The screen itself gets
    // the main scheduler, so what it shows has to be waited for.
    auto now = rx::ImmediateScheduler::instance();
    keyList = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, realApplicator(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<keylist_test::FakeDetector>(), nullptr});
    keyList->currentProject.id = "p1";
    keyScreen = std::make_unique<ManageKeysViewController>(keyList, rx::MainScheduler::instance());
    keyScreen->resize(420, 520);
    keyScreen->viewDidLoad();
    keyScreen->show();
    records->keys.onNext(projectKeys());
    // No sort list factory is given, so the sort button opens nothing. The store answers at once
    // with a null exception, which the presenter takes as success.
    presenter = new KeyListFilterPresenter(*keyScreen, [this] { return makeEditor(); }, nullptr,
                                           [](const FilterViewModel&, std::function<void(std::exception_ptr)> done) { done(nullptr); });
    // With this factory set and no filter applied, the filter button opens the list of filters;
    // without it the editor would open directly.
    presenter->makeFilterList = [this] { return makeList(ViewWorkflow::filterSelection); };
    // Four rows are the unfiltered state. The first test later waits for one row, which shows that
    // the filter reached the list.
    ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 4; }));
  }
};

TEST_F(KeyListFilterWindows, FromTheKeyListAFilterIsBuiltSavedFoundAndApplied) {
  openKeyList();
  QTest::mouseClick(keyScreen->filterButton, Qt::LeftButton);
  auto list = presenter->filterList();
  ASSERT_TRUE(list);
  QWidget* window = list->view()->window();
  window->resize(1000, 720);
  // The picker: its own filters, the prebuilt ones, the one-time card.
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(int(ManageFiltersSection::prebuiltFilters)) == 1; }));
  saveSettled(*window, "filter-list-picker.png");

  // A new filter: the editor opens inside the list's window, on its stack.
  list->didRequestToAddNewEntity(nullptr);
  auto editor = list->openEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(test::waitUntil([&] { return editor->view()->isVisible(); }));
  // A shared top-level window shows that the editor was pushed onto the list's stack and did not
  // open a sheet of its own.
  EXPECT_EQ(editor->view()->window(), window);

  // Platform: the project's platforms list beside the rows; a click on the middle
  // of "iOS" ticks it, and has is taken as the method.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::platform), 0}));
  std::shared_ptr<SettingsListViewController> picker;
  // The predicate also assigns `picker`: it is retried until the editor has its platform list and
  // that list shows both platforms. The cast gives null while there is no such controller, which
  // simply means waiting on.
  ASSERT_TRUE(test::waitUntil([&] {
    picker = std::dynamic_pointer_cast<SettingsListViewController>(editor->managePlatformsVC);
    return picker && picker->mainCollectionView->numberOfItems(0) == 2;
  }));
  EXPECT_EQ(picker->workflow, ViewWorkflow::filterCreation);
  EXPECT_EQ(picker->mainCollectionView->numberOfItems(1), 0);  // no create card here
  ASSERT_TRUE(picker->twoChoiceRadioButton && picker->twoChoiceRadioButton->isVisible());
  ui::CollectionView& cards = *picker->mainCollectionView;
  // The row is looked up by id in the adapter's own order, so the test does not depend on sorting.
  // If "ios" came second, ios - begin would be 1 and the click would go to item {0, 1}.
  auto shown = std::dynamic_pointer_cast<ManagePlatformsAdapter>(picker->manageEntityAdapter)->primaryEntities();
  const auto ios = std::find_if(shown.begin(), shown.end(), [](const PlatformViewModel& p) { return p.id == "ios"; });
  ASSERT_NE(ios, shown.end());
  clickMiddle(rowOf(cards, {0, static_cast<int>(ios - shown.begin())}));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filteredPlatforms.size() == 1; }));
  EXPECT_EQ(editor->createFilterAdapter->filteredPlatforms[0].id, "ios");
  // Neither radio option has been clicked yet, so this method comes from ticking the card alone.
  EXPECT_EQ(editor->createFilterAdapter->platformFilteringMethod, FM::doesHave);
  // Has no platform, chosen over the cards, goes to the form at once; then has again.
  clickMiddle(picker->twoChoiceRadioButton->option2);
  // This changes the form without leaving the picker, so the other option can be clicked straight
  // afterwards.
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesNotHave; }));
  saveSettled(*window, "create-filter-platform.png");
  clickMiddle(picker->twoChoiceRadioButton->option1);
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesHave; }));

  // Match any through the summary.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::filterSummary), 0}));
  // The summary controller may not exist yet, so the predicate tests the pointer before it asks
  // for the item count.
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC && editor->filterSummaryVC->mainCollectionView->numberOfItems(0) == 1; }));
  auto* technique = dynamic_cast<SegmentedControlCCell*>(editor->filterSummaryVC->mainCollectionView->cellForItem({0, 0}));
  ASSERT_TRUE(technique);
  clickMiddle(technique->segmentedControl->segmentButton(1));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filterTechnique == FilterTechnique::matchAny; }));
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC->mainCollectionView->numberOfItems(int(FilterSummarySection::selectedFilters)) == 1; }));
  {
    // The platform's own name in the sentence, on the form's row and in the summary.
    const auto row = editor->createFilterAdapter->row(S::platform);
    // Checks which alternative the variant holds before std::get reads it, since a wrong one would
    // throw and hide the reason for the failure.
    ASSERT_TRUE(std::get_if<FilterOptionViewModel>(&row));
    // The id is "ios" but the sentence says "iOS": the row has to use the platform's display name.
    EXPECT_EQ(std::get<FilterOptionViewModel>(row).shortDescription, "Has iOS");
    const auto chosen = editor->filterSummaryVC->filterSummaryAdapter->items(FilterSummarySection::selectedFilters);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].as<ReadOnlyViewModel>()->formValue, "Has iOS");
  }
  saveSettled(*window, "filter-summary.png");

  editor->nameField->setFocus();
  QTest::keyClicks(editor->nameField, "iOS only");
  // A click on a disabled button does nothing, so the test waits until the typed name has enabled
  // saving.
  ASSERT_TRUE(test::waitUntil([&] { return editor->saveButton->isEnabled(); }));
  clickMiddle(editor->saveButton);
  // Back on the list, the saved filter is there; a click on it applies it and closes the sheet.
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(int(ManageFiltersSection::currentFilters)) == 1; }));
  // Either outcome is accepted: the editor is gone, or it still exists but is hidden.
  EXPECT_FALSE(list->openEditor() && list->openEditor()->view()->isVisible());
  saveSettled(*window, "filter-list-with-saved.png");
  clickMiddle(rowOf(*list->mainCollectionView, {int(ManageFiltersSection::currentFilters), 0}));
  ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 1; }));
  // The local `list` still keeps the controller alive, so a null here comes from the sheet no
  // longer being presented and not from an expired pointer.
  EXPECT_FALSE(presenter->filterList());
  ASSERT_TRUE(presenter->appliedFilter());
  EXPECT_EQ(presenter->appliedFilter()->name, "iOS only");
  // The technique chosen in the summary has to survive saving, listing and applying.
  EXPECT_EQ(presenter->appliedFilter()->technique, FilterTechnique::matchAny);
  test::saveScreenshot(*keyScreen, "key-list-filtered-by-saved-filter.png");
}

// Manage filters over the key list in an 800 x 600 window: the sheet fits the
// window with nothing cut or scrolled sideways; Escape closes it with nothing
// applied; Tab reaches the cards, the arrows only move the frame over them and
// Space or Return applies the framed one; a click on a card's middle applies it.
TEST_F(KeyListFilterWindows, ManageFiltersFitsEightHundredBySixHundredAndGoesByKeyboardAndMouse) {
  openKeyList();
  // Each opening's list reads the project's filters as a member of its own.
  int opened = 0;
  presenter->makeFilterList = [this, &opened] {
    // The counter gives the openings the members "ann-1", "ann-2" and "ann-3". The store is
    // replaced before the controller is built on its adapter, so `store` belongs to the list
    // opened last.
    store = std::make_unique<Shared>(backend, "ann-" + std::to_string(++opened), ViewWorkflow::filterSelection);
    return std::make_shared<ManageFiltersViewController>(store->adapter, rx::MainScheduler::instance(),
                                                         [this] { return makeEditor(); });
  };
  keyScreen->resize(800, 600);
  using MS = ManageFiltersSection;
  const int saved = int(MS::currentFilters), prebuilt = int(MS::prebuiltFilters);
  // Works only while no filter is applied. With one applied, the button pops up a menu instead and
  // the returned list is null.
  auto open = [&] {
    QTest::mouseClick(keyScreen->filterButton, Qt::LeftButton, {}, keyScreen->filterButton->rect().center());
    return presenter->filterList();
  };
  auto list = open();
  ASSERT_TRUE(list);
  ASSERT_TRUE(test::waitUntil([&] { return list->view()->isVisible(); }));
  // Sent once, to the first opening only. The later openings get a new store over the same backend
  // and still expect one saved card.
  store->adapter->entityModificationSubject.onNext(payloadOf(savedFilter("f1", "iOS keys"), EntityType::filter));
  ASSERT_TRUE(test::waitUntil([&] {
    return list->mainCollectionView->numberOfItems(saved) == 1 && list->mainCollectionView->numberOfItems(prebuilt) == 1;
  }));
  QWidget* sheet = list->view()->window();
  ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
  // The sheet may be a window of its own, so both rectangles are taken in global coordinates
  // before they are compared.
  const QRect room(keyScreen->mapToGlobal(QPoint(0, 0)), keyScreen->size());
  EXPECT_TRUE(room.contains(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size())))
      << sheet->width() << " x " << sheet->height() << " over the 800 x 600 window";
  ui::CollectionView& cards = *list->mainCollectionView;
  EXPECT_FALSE(cards.horizontalScrollBar()->isVisible()) << "nothing scrolls sideways";
  for (ui::IndexPath path : {ui::IndexPath{saved, 0}, ui::IndexPath{prebuilt, 0}}) {
    QWidget* card = rowOf(cards, path);
    ASSERT_TRUE(card);
    // The card's rectangle is mapped into the viewport; a card partly scrolled out would reach
    // beyond the viewport's rectangle.
    const QRect shown(card->mapTo(cards.viewport(), QPoint(0, 0)), card->size());
    EXPECT_TRUE(cards.viewport()->rect().contains(shown)) << "the card of section " << path.section << " is whole";
    for (auto* label : card->findChildren<QLabel*>()) {
      // Hidden and empty labels cannot be cut, and a wrapping label may be narrower than its hint
      // because it continues on the next line. The others get one pixel of tolerance for rounding.
      if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
      EXPECT_LE(label->sizeHint().width(), label->width() + 1) << label->text().toStdString() << " is cut";
    }
  }
  saveSettled(*sheet, "manage-filters-800x600.png");

  // Escape closes it, nothing applied.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->filterList(); })) << "Escape closes Manage filters";
  EXPECT_FALSE(presenter->appliedFilter());
  EXPECT_TRUE(test::waitUntil([&] {
    return QApplication::focusWidget() && QApplication::focusWidget()->window() == keyScreen.get();
  })) << "the focus goes back to the key list";

  // By keyboard: Tab to the cards, Down frames the prebuilt card without applying it, Space applies it.
  list = open();
  ASSERT_TRUE(list);
  ASSERT_TRUE(test::waitUntil([&] {
    return list->mainCollectionView->numberOfItems(saved) == 1 && list->mainCollectionView->numberOfItems(prebuilt) == 1 &&
           list->view()->isVisible();
  }));
  sheet = list->view()->window();
  QStringList passed;
  // At most 12 steps, so a focus chain that misses the cards fails instead of looping. The widgets
  // passed are collected for the failure message.
  for (int i = 0; i < 12 && QApplication::focusWidget() != list->mainCollectionView; ++i) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Tab);
    QWidget* at = QApplication::focusWidget();
    passed << (at ? QString(at->metaObject()->className()) + "/" + at->objectName() : QString("nothing"));
  }
  ASSERT_EQ(QApplication::focusWidget(), list->mainCollectionView) << "Tab reaches the cards: " << passed.join(", ").toStdString();
  QWidget* chip = rowOf(*list->mainCollectionView, {prebuilt, 0});
  ASSERT_TRUE(chip);
  // The frame is a separate widget over the cards. It counts as being on a cell when it is visible
  // and has exactly that cell's geometry.
  const auto framedOn = [&](QWidget* cell) {
    auto* frame = list->mainCollectionView->viewport()->findChild<QWidget*>("currentFrame");
    return frame && frame->isVisible() && frame->geometry() == cell->geometry();
  };
  QWidget* savedCard = rowOf(*list->mainCollectionView, {saved, 0});
  ASSERT_TRUE(savedCard);
  // Going up to the saved card first gives a known starting point wherever the frame began, and
  // the way down then crosses from the saved section to the prebuilt one.
  for (int i = 0; i < 6 && !framedOn(savedCard); ++i) {
    QTest::keyClick(list->mainCollectionView, Qt::Key_Up);
    // Applying a filter closes the sheet, so a list that is still presented shows that the arrow
    // applied nothing.
    ASSERT_TRUE(presenter->filterList()) << "an arrow only moves";
  }
  ASSERT_TRUE(framedOn(savedCard)) << "Up reaches the saved card";
  for (int i = 0; i < 6 && !framedOn(chip); ++i) {
    QTest::keyClick(list->mainCollectionView, Qt::Key_Down);
    ASSERT_TRUE(presenter->filterList()) << "an arrow only moves";
  }
  ASSERT_TRUE(framedOn(chip)) << "Down reaches the prebuilt card";
  EXPECT_FALSE(presenter->appliedFilter());
  saveSettled(*sheet, "manage-filters-800x600-keyboard.png");
  QTest::keyClick(list->mainCollectionView, Qt::Key_Space);
  // Applying is scheduled on the adapter and closing is a step of its own, so the test waits for
  // both.
  ASSERT_TRUE(test::waitUntil([&] { return presenter->appliedFilter().has_value() && !presenter->filterList(); }));
  EXPECT_EQ(presenter->appliedFilter()->name, "Blank translations");

  // By mouse: the saved card's middle applies it.
  presenter->clearFilter();
  // The clearing is scheduled too, and the presenter reads the applied filter at the moment of the
  // click.
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->appliedFilter(); }));
  list = open();
  ASSERT_TRUE(list);
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(saved) == 1 && list->view()->isVisible(); }));
  auto* card = dynamic_cast<FilterCell*>(rowOf(*list->mainCollectionView, {saved, 0}));
  ASSERT_TRUE(card);
  // The click goes to the card's background inside the cell, so the middle is that of the visible
  // card.
  clickMiddle(card->cardBackground);
  ASSERT_TRUE(test::waitUntil([&] { return presenter->appliedFilter().has_value() && !presenter->filterList(); }));
  EXPECT_EQ(presenter->appliedFilter()->name, "iOS keys");
  test::saveScreenshot(*keyScreen, "key-list-800x600-filtered.png");
}

}  // namespace key_list_filter_list_tests
}  // namespace key_list_filter_list_tests
}  // namespace tavrine
