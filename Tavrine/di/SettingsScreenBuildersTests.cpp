// The project actions' settings cards: each builds a new list screen over a new
// list adapter, and each editor the list opens gets a form adapter of its own.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/projects/settings/SettingsScreens.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace settings_builders {

TEST(SettingsScreenBuilders, EverySettingsCardOpensANewListWhoseEditorsHaveTheirOwnForms) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("settings-builders");
  auto menu = factory->makeProjectActionViewController();
  for (FrequentAction action : {FrequentAction::managePlatforms, FrequentAction::manageFeatures,
                                FrequentAction::manageStatuses, FrequentAction::manageTags,
                                FrequentAction::manageTerms}) {
    SCOPED_TRACE(static_cast<int>(action));
    auto it = menu->factories.screens.find(action);
    ASSERT_NE(it, menu->factories.screens.end());
    auto one = std::dynamic_pointer_cast<SettingsListViewController>(it->second());
    auto two = std::dynamic_pointer_cast<SettingsListViewController>(it->second());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->manageEntityAdapter, two->manageEntityAdapter);
    ASSERT_TRUE(one->hooks.makeEditor);
    auto first = one->hooks.makeEditor(std::nullopt), second = one->hooks.makeEditor(std::nullopt);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->createEntityAdapter, second->createEntityAdapter);
  }
}

}  // namespace settings_builders
}  // namespace tavrine
