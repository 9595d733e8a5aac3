// The filter list's builders: new screens with their own adapters on every
// call, the editor each list opens, the editor's list criteria and summary,
// and the project actions' card that opens the list.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/settings/SettingsScreens.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace filter_list_builders {

TEST(FilterListBuilders, ListsEditorsAndSummariesAreNewOnEveryCall) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("filter-list-builders");
  int editors = 0;
  auto opener = [&]() -> std::shared_ptr<CreateFilterViewController> {
    ++editors;
    return factory->keyList().makeCreateFilterViewController();
  };
  auto one = factory->keyList().makeManageFiltersViewController(opener), two = factory->keyList().makeManageFiltersViewController(opener);
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->manageFiltersAdapter, two->manageFiltersAdapter);
  EXPECT_EQ(one->manageEntityAdapter, one->manageFiltersAdapter);
  EXPECT_TRUE(one->manageFiltersAdapter->prebuiltFilterBuilder);
  EXPECT_EQ(one->manageFiltersAdapter->entityType(), EntityType::filter);
  ASSERT_TRUE(one->createFilterVCFactory);
  EXPECT_NE(one->createFilterVCFactory(), two->createFilterVCFactory());
  EXPECT_EQ(editors, 2);

  auto summary = factory->keyList().makeFilterSummaryViewController();
  EXPECT_EQ(summary->viewPurpose, ViewPurpose::inspect);
  EXPECT_EQ(summary->filterSummaryAdapter->formFilteringTechnique, FilterTechnique::matchAll);
  EXPECT_EQ(summary->filterSummaryAdapter->transactionMode, TransactionMode::create);
  EXPECT_FALSE(summary->filterTechniqueObserver);
  // The editor's list criteria are the project's own lists, in filter mode.
  auto editor = factory->keyList().makeCreateFilterViewController();
  editor->view();
  using S = CreateFilterSection;
  for (auto [section, slot] : {std::pair{S::platform, &editor->managePlatformsVC}, std::pair{S::tag, &editor->manageTagsVC},
                               std::pair{S::feature, &editor->manageFeaturesVC}}) {
    editor->displayCriterionEditor(section);
    auto list = std::dynamic_pointer_cast<SettingsListViewController>(*slot);
    ASSERT_TRUE(list) << int(section);
    EXPECT_EQ(list->workflow, ViewWorkflow::filterCreation);
    EXPECT_EQ(list->manageEntityAdapter->workflow(), ViewWorkflow::filterCreation);
    EXPECT_TRUE(list->entitySelectionObserver);
  }
  editor->displayCriterionEditor(S::milestone);
  auto milestones = std::dynamic_pointer_cast<ManageMilestonesViewController>(editor->manageMilestoneVC);
  ASSERT_TRUE(milestones);
  EXPECT_EQ(milestones->manageMilestonesAdapter->workflow(), ViewWorkflow::filterCreation);
  EXPECT_TRUE(milestones->milestonesSelectionObserver);
  editor->viewWillDismiss();

  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(FrequentAction::manageFilters);
  ASSERT_NE(card, menu->factories.screens.end());
  EXPECT_TRUE(std::dynamic_pointer_cast<ManageFiltersViewController>(card->second()));
}

}  // namespace filter_list_builders
}  // namespace tavrine
