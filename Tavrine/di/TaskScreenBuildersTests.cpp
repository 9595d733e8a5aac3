// The task and milestone screens: the milestones list new on every call and
// the actions menu's two cards through the factory, the key editor's milestone
// picker, and the save-task step (the tasks' wiring is checked over inputs of
// its own in TaskBuildersTests.cpp).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/TaskScreenBuilders.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/shared/coded/FrequentAction.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/tasks/screens/SaveTaskViewController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace task_screen_builders {

// Through the factory: the milestones screens are new on every call, and the
// actions menu's tasks and milestones cards open their lists.
TEST(TaskScreenBuilders, TheMilestonesScreensAreNewAndTheActionsMenuOpensBothLists) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("task-screen-builders");
  auto milestones = makeManageMilestonesViewController(factory->milestoneScreenInputs());
  EXPECT_NE(milestones->manageMilestonesAdapter, makeManageMilestonesViewController(factory->milestoneScreenInputs())->manageMilestonesAdapter);

  ProjectActionViewController::Factories made;
  factory->tasks().addTaskScreens(made);
  ASSERT_TRUE(made.screens.count(TaskAction::manageTasks));
  ASSERT_TRUE(made.screens.count(FrequentAction::manageMilestones));
  EXPECT_TRUE(std::dynamic_pointer_cast<ManageTasksViewController>(made.screens[TaskAction::manageTasks]()));
  EXPECT_TRUE(std::dynamic_pointer_cast<ManageMilestonesViewController>(made.screens[FrequentAction::manageMilestones]()));
}

// "Add a milestone" in the key editor opens the milestones list picking, the
// key's milestone left out; Done reports the choice on the GUI thread.
TEST(TaskScreenBuilders, TheKeyEditorsMilestonePickerIsTheMilestonesListPicking) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("key-editor-milestone-picker");
  auto editor = factory->keyEditor().makeUpdateTranslationKeyViewController();
  ASSERT_TRUE(editor->manageMilestonesVCFactory);
  std::vector<EntityPayload> chosen;
  bool onGuiThread = false;
  auto screen = editor->manageMilestonesVCFactory({"m1"}, [&](const EntityPayload& p) {
    onGuiThread = platform::rx::MainScheduler::isMainThread();
    chosen.push_back(p);
  });
  auto picker = std::dynamic_pointer_cast<ManageMilestonesViewController>(screen);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->workflow, ViewWorkflow::selectEntity);
  EXPECT_EQ(picker->manageMilestonesAdapter->previouslySelectedEntityIds, (std::set<std::string>{"m1"}));
  picker->didSelectDone();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.empty(); }, 5000));
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(chosen.front().entityType, EntityType::milestone);
}

// The save-task step a tasks' wiring builds (over inputs of the test's own, a
// background scheduler as the program's): a typed name goes to its host with
// the move forward; its cancel moves forward without a name.
TEST(TaskScreenBuilders, TheSaveTaskStepHandsOverTheTypedNameOrCancels) {
  platform::rx::bindMainSchedulerToQt();
  TaskInputs in;
  in.genericScheduler = platform::rx::SerialDispatchQueueScheduler::make(
      platform::rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto wiring = std::make_shared<TaskWiring>(std::move(in));
  for (const bool saves : {true, false}) {
    auto step = wiring->makeSaveTaskViewController();
    ASSERT_TRUE(step);
    EXPECT_NE(step->saveTaskAdapter, wiring->makeSaveTaskViewController()->saveTaskAdapter);
    std::vector<std::string> names;
    std::vector<NavigationIntent> moves;
    step->taskNameObserver = [&](const std::string& name) { names.push_back(name); };
    step->taskNameNavigationObserver = [&](const EntityPayload& p) { moves.push_back(p.navigationIntent); };
    platform::ui::Window window(step);
    window.resize(500, 385);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    platform::ui::CollectionView* list = step->mainCollectionView;
    auto cell = [&](SaveTaskSection section) { return list->cellForItem({static_cast<int>(section), 0}); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(SaveTaskSection::cancelFlow) != nullptr; }, 5000));
    auto* name = dynamic_cast<EntityNameCCell*>(cell(SaveTaskSection::taskName));
    auto* save = dynamic_cast<EntitySaveCCell*>(cell(SaveTaskSection::saveTask));
    auto* cancel = dynamic_cast<EntityDeleteCCell*>(cell(SaveTaskSection::cancelFlow));
    ASSERT_TRUE(name && save && cancel);
    QLineEdit* field = name->entityName->field;
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTest::keyClicks(field, "Spring release");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->saveButtonMac->isEnabled(); }, 5000));
    EXPECT_TRUE(moves.empty()) << "Return only leaves the field";
    if (saves) test::saveScreenshot(window, "save-task-step.png");
    QPushButton* pressed = saves ? save->saveButtonMac.data() : cancel->deleteButtonMac.data();
    ASSERT_TRUE(pressed && pressed->isVisible());
    QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves.empty(); }, 5000));
    EXPECT_EQ(moves, std::vector<NavigationIntent>{NavigationIntent::goForward});
    EXPECT_EQ(names, saves ? std::vector<std::string>{"Spring release"} : std::vector<std::string>{});
  }
}

}  // namespace task_screen_builders
}  // namespace tavrine
