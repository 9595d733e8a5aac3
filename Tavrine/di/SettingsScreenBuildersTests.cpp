// The project actions' settings cards: each builds a new list screen over a new
// list adapter, and each editor the list opens gets a form adapter of its own.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/project/screens/NameEntityViewController.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/projects/settings/SettingsScreens.h"
#include "Tavrine/projects/wizard/FileFormatsViewController.h"
#include "Tavrine/projects/wizard/ProjectLangsViewController.h"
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
    if (action == FrequentAction::manageTerms) {
      EXPECT_EQ(one->hooks.titleKey, "manage_terms_action");
    }
  }
}

TEST(SettingsScreenBuilders, WizardStepsAndTheNameScreenAreNewOnEveryCall) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("wizard-step-builders");
  auto langs = factory->makeProjectLangsViewController(), again = factory->makeProjectLangsViewController();
  EXPECT_NE(langs->projectLangsAdapter, again->projectLangsAdapter);
  EXPECT_EQ(langs->manageEntityAdapter, langs->projectLangsAdapter);
  EXPECT_NE(langs->projectLangsAdapter->gengoTranslationFeasibility, again->projectLangsAdapter->gengoTranslationFeasibility);
  EXPECT_EQ(langs->projectLangsAdapter->transactionMode, TransactionMode::create);
  auto formats = factory->makeFileFormatsViewController();
  EXPECT_EQ(formats->nonSpecializedAdapter, formats->fileFormatsAdapter);
  EXPECT_NE(formats->fileFormatsAdapter, factory->makeFileFormatsViewController()->fileFormatsAdapter);
  auto name = factory->makeNameEntityViewController();
  EXPECT_EQ(name->createEntityAdapter, name->nameEntityAdapter);
  EXPECT_NE(name->nameEntityAdapter, factory->makeNameEntityAdapter());
}

}  // namespace settings_builders
}  // namespace tavrine
