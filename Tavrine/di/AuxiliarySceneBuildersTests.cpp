// The windows the factory fills: the keys-in-scope window with the real key
// list kept to the keys of the request (a request without its ids opens
// nothing), and the filter editor's window as the request describes it.

#include <QAccessible>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/RecordedValues.h"

namespace tavrine {
namespace auxiliary_scene_builders {

// Sends requests through the scene router and looks up the windows they open among the visible
// ones, by the name of their scene delegate. From a window the tests reach its controller through
// the root panel controller and the top of its navigation panel. Both the router's handlers and
// the list of windows are shared by the whole process, so tests that register handlers remove them
// at the end, and windows that do not close by themselves are deleted. Otherwise the counts of a
// later test would be wrong.
std::vector<AuxiliaryWindow*> windowsOf(const std::string& sceneDelegateName) {
  std::vector<AuxiliaryWindow*> found;
  for (auto* w : platform::ui::Window::all())
    if (auto* aux = dynamic_cast<AuxiliaryWindow*>(w); aux && aux->isVisible() && aux->sceneDelegateName() == sceneDelegateName)
      found.push_back(aux);
  return found;
}
std::vector<AuxiliaryWindow*> keysInScopeWindows() { return windowsOf("ManageKeysSceneDelegate"); }

TEST(AuxiliaryScenes, KeysInScopeOpensTheKeyListOfThoseKeysOnly) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("auxiliary-scenes");
  factory->registerAuxiliaryScenes();

  // The result is true although no window opens: it tells that the request was taken, not that its
  // handler had something to show. The handler returns early here because the activity holds no
  // ids.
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
  // The key list is nested inside the screen on top of the panel, so it is searched for below that
  // screen's view.
  auto* list = screen->view()->findChild<ManageKeysViewController*>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageKeysAdapter->workflow, ViewWorkflow::displayOnlyFilteredItemsInSeparateScene);
  // The ids arrive in the adapter as a set, which is why the order of the request is not checked
  // here.
  EXPECT_EQ(list->manageKeysAdapter->previouslySelectedEntityIds, (std::set<std::string>{"k1", "k2"}));
  QTest::qWait(400);
  test::saveScreenshot(*window, "keys-in-scope-factory.png");
  // Nothing in this test closes the window, so it is deleted before the handlers are removed.
  delete window;
  SceneRouter::unregisterAll();
}

// Asked from a window, the keys in scope open over its middle; Escape in the list
// closes the whole window, not the list alone.
TEST(AuxiliaryScenes, KeysInScopeOpenOverTheirOpenerAndEscapeClosesTheWindow) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("auxiliary-scenes-escape");
  factory->registerAuxiliaryScenes();
  QWidget opener;
  opener.setWindowTitle("Create task");
  // The whole screen, so that the window centred over it is not pushed back onto the screen.
  opener.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  opener.show();
  // The request carries only the key ids and names no opener, so the opener has to be the active
  // window by the time it is sent.
  opener.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));

  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity({"k1", "k2"})));
  auto windows = keysInScopeWindows();
  ASSERT_EQ(windows.size(), 1u);
  // A QPointer becomes null when its window is destroyed, so the checks after Escape can still ask
  // for it.
  QPointer<AuxiliaryWindow> window = windows.front();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Allows a few pixels of rounding, counted across and down together: 2 right and 2 down passes,
  // 3 right and 2 down does not.
  EXPECT_LE((window->geometry().center() - opener.geometry().center()).manhattanLength(), 4)
      << "at " << window->x() << "," << window->y();
  auto* root = dynamic_cast<PanelWindowViewController*>(window->rootViewController());
  ASSERT_TRUE(root);
  auto* screen = root->layout()->model().topViewController(panels::Panel::navigation());
  ASSERT_TRUE(screen);
  auto* list = screen->view()->findChild<ManageKeysViewController*>();
  ASSERT_TRUE(list && list->mainView);
  // The list is not necessarily visible as soon as the window is active, and a hidden widget
  // cannot take the focus that the next step gives it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->mainView->isVisible(); }, 3000));
  list->mainView->setFocus();
  // A screen reader hears the list as what it lists, not as the project's key list.
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(list->mainView);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->text(QAccessible::Name).toStdString(), platform::strings::localized("title_keys_in_scope"));
  // The key goes to the list and not to the window, so the test covers the way from the focused
  // list up to the closing of the window.
  QTest::keyClick(list->mainView, Qt::Key_Escape);
  // Either outcome counts as closed: the window may have been destroyed or merely hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 3000))
      << "the window stays with its prompt";
  // Frees a window that was only hidden. If it is already gone the pointer is null, and deleting
  // null does nothing.
  delete window.data();
  SceneRouter::unregisterAll();
}


TEST(AuxiliaryScenes, TheFilterEditorsScopeNoticeOpensTheKeysItCounted) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("filter-editor-notice");
  std::vector<UserActivity> requested;
  // This handler stands in for the factory's own, which is not registered in this test. It records
  // the request and opens no window.
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openInScopeKeys),
                             [&](const UserActivity& a) { requested.push_back(a); });
  auto editor = factory->keyList().makeCreateFilterViewController();
  editor->workflow = ViewWorkflow::manageEntity;
  editor->loadViewIfNeeded();
  // The ids are given out of alphabetical order, so the comparison below also shows that the
  // activity keeps their order.
  editor->createFilterAdapter->inScopeKeyIds = {"k2", "k1"};
  // Emits the signal of the notice directly, as a click on its link would, so the editor needs no
  // window.
  emit editor->keysInScopeView->linkActivated("keys");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(selectedKeysOf(requested[0]), (std::vector<std::string>{"k2", "k1"}));
  // The handler refers to the local list of requests, so it must be removed before that list goes
  // out of scope.
  SceneRouter::unregisterAll();
}

TEST(AuxiliaryScenes, TheFilterEditorsRequestIsReadWithItsFallbacks) {
  FilterViewModel filter = FilterViewModel::makeEmpty();
  filter.id = "f1";
  filter.name = "Open keys";
  // Goes there and back: the activity made from a filter is read again and must give the same
  // name, flag and workflow.
  auto edited = filterEditorRequestOf(createFilterActivity(filter, true, ViewWorkflow::orderCreation));
  ASSERT_TRUE(edited.filterToEdit);
  EXPECT_EQ(edited.filterToEdit->name, "Open keys");
  EXPECT_TRUE(edited.inMemoryFilter);
  EXPECT_EQ(edited.workflow, ViewWorkflow::orderCreation);
  EXPECT_FALSE(edited.unreadableFilter);

  using Info = std::map<std::string, ActivityValue>;
  // Leaves the workflow at its default, so every row below expects createEntity, whatever its
  // activity says about the workflow.
  auto request = [](bool inMemory, bool unreadable) {
    FilterEditorRequest r;
    r.inMemoryFilter = inMemory;
    r.unreadableFilter = unreadable;
    return r;
  };
  // Row by row: nothing given; the number 1.0 read as true beside an unknown workflow name; values
  // of the wrong type for both fields; a filter given as text where data is expected; and two
  // bytes that are data but no filter. Only the last two count as unreadable, since a missing
  // filter simply means a new one.
  const std::vector<std::pair<Info, FilterEditorRequest>> rows = {
      {Info{}, request(false, false)},  // a new filter, not in memory, createEntity
      {Info{{"inMemoryFilter", 1.0}, {"workflow", std::string("noSuchWorkflow")}}, request(true, false)},
      {Info{{"inMemoryFilter", std::string("yes")}, {"workflow", true}}, request(false, false)},
      {Info{{"filterToEdit", std::string("{}")}}, request(false, true)},
      {Info{{"filterToEdit", std::vector<std::uint8_t>(2, 'x')}}, request(false, true)},
  };
  for (const auto& [info, want] : rows) {
    auto got = filterEditorRequestOf(UserActivity{"createFilter", info});
    // Only whether there is a filter is compared, as none of the rows holds a readable one.
    EXPECT_EQ(got.filterToEdit.has_value(), want.filterToEdit.has_value());
    EXPECT_EQ(got.inMemoryFilter, want.inMemoryFilter);
    EXPECT_EQ(got.workflow, want.workflow);
    EXPECT_EQ(got.unreadableFilter, want.unreadableFilter);
  }
}

TEST(AuxiliaryScenes, TheFilterEditorWindowOpensAsAskedAndAnUnreadableFilterClosesIt) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("filter-editor-scene");
  factory->registerAuxiliaryScenes();

  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(createFilterActivity(std::nullopt, true, ViewWorkflow::orderCreation)));
  auto windows = windowsOf("CreateFilterSceneDelegate");
  ASSERT_EQ(windows.size(), 1u);
  auto* window = windows.front();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->toolbar()->objectName(), "tavrine-create-filter");
  EXPECT_EQ(window->minimumSize(), QSize(788, 591));
  auto* root = dynamic_cast<PanelWindowViewController*>(window->rootViewController());
  ASSERT_TRUE(root);
  auto* editor = dynamic_cast<CreateFilterViewController*>(root->layout()->model().topViewController(panels::Panel::navigation()));
  ASSERT_TRUE(editor);
  // No filter was sent, so the handler chose the purpose to create one.
  EXPECT_EQ(editor->viewPurpose, ViewPurpose::create);
  EXPECT_EQ(editor->workflow, ViewWorkflow::orderCreation);
  EXPECT_TRUE(editor->createFilterAdapter->inMemoryFilter);
  QTest::qWait(400);
  test::saveScreenshot(*window, "filter-editor-window.png");
  // The first window has to be gone before the second request, because the wait below asks for no
  // filter editor window at all.
  delete window;

  // Text is not accepted as filter data, so the request is marked unreadable. The closing may need
  // turns of the event loop, hence the wait instead of a direct check.
  UserActivity unreadable{"createFilter", {{"filterToEdit", std::string("not data")}}};
  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(unreadable));
  EXPECT_TRUE(test::waitUntil([] { return windowsOf("CreateFilterSceneDelegate").empty(); }));
  SceneRouter::unregisterAll();
}
TEST(AuxiliaryScenes, TheFilterEditorWindowHandsItsSavedFilterBackAndCloses) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("filter-editor-save");
  factory->registerAuxiliaryScenes();
  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  project.organizationId = "o1";
  // The project is selected before an editor opens. The stored filter is later looked for under
  // this project's id, "p1".
  factory->userSettingsProvider->saveSelectedProject(project);
  // Gives null when the window does not have the expected controllers, so the caller's assertion
  // stops the test instead of a crash.
  auto editorIn = [](AuxiliaryWindow* window) {
    auto* root = dynamic_cast<PanelWindowViewController*>(window->rootViewController());
    return root ? dynamic_cast<CreateFilterViewController*>(root->layout()->model().topViewController(panels::Panel::navigation()))
                : nullptr;
  };
  // Expects exactly one editor window, so the second call also shows that the first editor has
  // closed. It returns null on failure because ASSERT macros cannot be used in a function that
  // returns a value.
  auto openEditor = [&](bool inMemory) -> CreateFilterViewController* {
    EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(
        createFilterActivity(std::nullopt, inMemory, ViewWorkflow::exportTemplateCreation)));
    auto windows = windowsOf("CreateFilterSceneDelegate");
    if (windows.size() != 1u || !QTest::qWaitForWindowExposed(windows.front())) return nullptr;
    return editorIn(windows.front());
  };

  // A one-time filter goes to the lists listening, and its window closes.
  test::Recorded<EntityPayload> oneTime(inMemoryFilterCreated().asObservable());
  // Recording has started before this editor opens, so the one-time filter cannot be announced
  // unnoticed.
  auto* editor = openEditor(true);
  ASSERT_TRUE(editor);
  // Done is pressed without a name having been typed, and the one-time filter is still handed
  // over.
  editor->didSelectDone();
  ASSERT_TRUE(test::waitUntil([&] { return windowsOf("CreateFilterSceneDelegate").empty(); }));
  ASSERT_EQ(oneTime.snapshot().size(), 1u);
  EXPECT_TRUE(oneTime.snapshot()[0].isEphemeralEntity);

  // A stored filter is in the project's filters before its window closes.
  editor = openEditor(false);
  ASSERT_TRUE(editor);
  editor->nameField->setText("Plurals");
  // The text reaches the adapter some time after it is typed. Pressing Done before that could save
  // the filter without its name.
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->formFilterName == "Plurals"; }));
  editor->didSelectDone();
  ASSERT_TRUE(test::waitUntil([&] { return windowsOf("CreateFilterSceneDelegate").empty(); }));
  // Subscribed only after the window has closed, so that the filter has to be found in the
  // project's own list and not just in the editor's result.
  test::Recorded<std::vector<FilterViewModel>> stored(factory->filterProvider2()->entityStreamProjectId("p1"));
  ASSERT_TRUE(test::waitUntil([&] {
    auto lists = stored.snapshot();
    // The latest list counts, since earlier ones may have been sent before it was complete. Its
    // size of one also shows that the one-time filter was not stored.
    return !lists.empty() && lists.back().size() == 1 && lists.back()[0].name == "Plurals";
  }));
  // Still one: the stored filter was not announced as a one-time filter as well.
  EXPECT_EQ(oneTime.snapshot().size(), 1u);
  SceneRouter::unregisterAll();
}
}  // namespace auxiliary_scene_builders
}  // namespace tavrine
