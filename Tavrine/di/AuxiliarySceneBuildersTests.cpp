// The keys-in-scope window the factory fills: the real key list, kept to the
// keys of the request; a request without its ids opens nothing.

#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace auxiliary_scene_builders {

std::vector<AuxiliaryWindow*> keysInScopeWindows() {
  std::vector<AuxiliaryWindow*> found;
  for (auto* w : platform::ui::Window::all())
    if (auto* aux = dynamic_cast<AuxiliaryWindow*>(w); aux && aux->sceneDelegateName() == "ManageKeysSceneDelegate")
      found.push_back(aux);
  return found;
}

TEST(AuxiliaryScenes, KeysInScopeOpensTheKeyListOfThoseKeysOnly) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("auxiliary-scenes");
  factory->registerAuxiliaryScenes();

  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(UserActivity{"openInScopeKeys", {}}));
  EXPECT_TRUE(keysInScopeWindows().empty());

  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity({"k1", "k2"})));
  auto windows = keysInScopeWindows();
  ASSERT_EQ(windows.size(), 1u);
  auto* window = windows.front();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* root = dynamic_cast<PanelWindowViewController*>(window->rootViewController());
  ASSERT_TRUE(root);
  auto* screen = root->layout()->model().topViewController(panels::Panel::navigation());
  ASSERT_TRUE(screen);
  auto* list = screen->view()->findChild<ManageKeysViewController*>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageKeysAdapter->workflow, ViewWorkflow::displayOnlyFilteredItemsInSeparateScene);
  EXPECT_EQ(list->manageKeysAdapter->previouslySelectedEntityIds, (std::set<std::string>{"k1", "k2"}));
  QTest::qWait(400);
  test::saveScreenshot(*window, "keys-in-scope-factory.png");
  delete window;
  SceneRouter::unregisterAll();
}

}  // namespace auxiliary_scene_builders
}  // namespace tavrine
