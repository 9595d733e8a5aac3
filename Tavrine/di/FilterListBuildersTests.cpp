// The filter screens through the factory: the editor's list criteria and the
// project actions' card that opens the filters list (the key list wiring's
// own screens are checked over inputs of the test's own, KeyListBuildersTests.cpp).

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace filter_list_builders {

// The factory's filter editor: its list criteria are the project's own lists,
// in filter mode; the project actions' card opens the filters list.
TEST(FilterListBuilders, TheEditorsCriteriaAreTheProjectsListsAndTheCardOpensTheFilters) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("filter-list-builders");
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
