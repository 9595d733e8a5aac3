// The filters list as the key list opens it, offscreen: a filter built,
// saved, found again and applied to the list.
#include <gtest/gtest.h>

#include "Tavrine/filters/screens/FilterScreensTestSupport.h"
#include "Tavrine/modules/keylist/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"

namespace tavrine {
namespace key_list_filter_list_tests {
namespace {

using namespace filter_screens_test;
using S = CreateFilterSection;
using platform::strings::localized;
using platform::strings::localizedFormat;

struct Windows : FilterWindows {
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> keyList;
  std::unique_ptr<ManageKeysViewController> keyScreen;
  KeyListFilterPresenter* presenter = nullptr;

  void openKeyList() {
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
    presenter = new KeyListFilterPresenter(*keyScreen, [this] { return makeEditor(); }, nullptr,
                                           [](const FilterViewModel&, std::function<void(std::exception_ptr)> done) { done(nullptr); });
    presenter->makeFilterList = [this] { return makeList(ViewWorkflow::filterSelection); };
    ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 4; }));
  }
};

TEST_F(Windows, FromTheKeyListAFilterIsBuiltSavedFoundAndApplied) {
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
  EXPECT_EQ(editor->view()->window(), window);

  // Platform: the project's platforms list beside the rows; a click on the middle
  // of "iOS" ticks it, and has is taken as the method.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::platform), 0}));
  std::shared_ptr<SettingsListViewController> picker;
  ASSERT_TRUE(test::waitUntil([&] {
    picker = std::dynamic_pointer_cast<SettingsListViewController>(editor->managePlatformsVC);
    return picker && picker->mainCollectionView->numberOfItems(0) == 2;
  }));
  EXPECT_EQ(picker->workflow, ViewWorkflow::filterCreation);
  EXPECT_EQ(picker->mainCollectionView->numberOfItems(1), 0);  // no create card here
  ASSERT_TRUE(picker->twoChoiceRadioButton && picker->twoChoiceRadioButton->isVisible());
  ui::CollectionView& cards = *picker->mainCollectionView;
  auto shown = std::dynamic_pointer_cast<ManagePlatformsAdapter>(picker->manageEntityAdapter)->primaryEntities();
  const auto ios = std::find_if(shown.begin(), shown.end(), [](const PlatformViewModel& p) { return p.id == "ios"; });
  ASSERT_NE(ios, shown.end());
  clickMiddle(rowOf(cards, {0, static_cast<int>(ios - shown.begin())}));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filteredPlatforms.size() == 1; }));
  EXPECT_EQ(editor->createFilterAdapter->filteredPlatforms[0].id, "ios");
  EXPECT_EQ(editor->createFilterAdapter->platformFilteringMethod, FM::doesHave);
  // Has no platform, chosen over the cards, goes to the form at once; then has again.
  clickMiddle(picker->twoChoiceRadioButton->option2);
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesNotHave; }));
  saveSettled(*window, "create-filter-platform.png");
  clickMiddle(picker->twoChoiceRadioButton->option1);
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesHave; }));

  // Match any through the summary.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::filterSummary), 0}));
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC && editor->filterSummaryVC->mainCollectionView->numberOfItems(0) == 1; }));
  auto* technique = dynamic_cast<SegmentedControlCCell*>(editor->filterSummaryVC->mainCollectionView->cellForItem({0, 0}));
  ASSERT_TRUE(technique);
  clickMiddle(technique->segmentedControl->segmentButton(1));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filterTechnique == FilterTechnique::matchAny; }));
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC->mainCollectionView->numberOfItems(int(FilterSummarySection::selectedFilters)) == 1; }));
  {
    // The platform's own name in the sentence, on the form's row and in the summary.
    const auto row = editor->createFilterAdapter->row(S::platform);
    ASSERT_TRUE(std::get_if<FilterOptionViewModel>(&row));
    EXPECT_EQ(std::get<FilterOptionViewModel>(row).shortDescription, "Has iOS");
    const auto chosen = editor->filterSummaryVC->filterSummaryAdapter->items(FilterSummarySection::selectedFilters);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].as<ReadOnlyViewModel>()->formValue, "Has iOS");
  }
  saveSettled(*window, "filter-summary.png");

  editor->nameField->setFocus();
  QTest::keyClicks(editor->nameField, "iOS only");
  ASSERT_TRUE(test::waitUntil([&] { return editor->saveButton->isEnabled(); }));
  clickMiddle(editor->saveButton);
  // Back on the list, the saved filter is there; a click on it applies it and closes the sheet.
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(int(ManageFiltersSection::currentFilters)) == 1; }));
  EXPECT_FALSE(list->openEditor() && list->openEditor()->view()->isVisible());
  saveSettled(*window, "filter-list-with-saved.png");
  clickMiddle(rowOf(*list->mainCollectionView, {int(ManageFiltersSection::currentFilters), 0}));
  ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 1; }));
  EXPECT_FALSE(presenter->filterList());
  ASSERT_TRUE(presenter->appliedFilter());
  EXPECT_EQ(presenter->appliedFilter()->name, "iOS only");
  EXPECT_EQ(presenter->appliedFilter()->technique, FilterTechnique::matchAny);
  test::saveScreenshot(*keyScreen, "key-list-filtered-by-saved-filter.png");
}

}  // namespace
}  // namespace key_list_filter_list_tests
}  // namespace tavrine
