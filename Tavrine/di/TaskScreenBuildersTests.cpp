// The factory's task and milestone screens: new screens with new adapters on every
// call, over the shared record providers, and the actions menu's two cards wired.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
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
#include "platform/rx/MainScheduler.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace task_screen_builders {

TEST(TaskScreenBuilders, EachCallBuildsNewScreensAndTheActionsMenuOpensThem) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("task-screen-builders");
  auto wizard = factory->tasks().makeCreateTaskViewController(), other = factory->tasks().makeCreateTaskViewController();
  EXPECT_NE(wizard, other);
  EXPECT_NE(wizard->createTaskAdapter, other->createTaskAdapter);
  EXPECT_TRUE(wizard->factories.projectLangsFactory && wizard->factories.langAssignmentsFactory &&
              wizard->factories.dateSelectionFactory && wizard->factories.nameEntityVCFactory);
  auto assign = wizard->factories.langAssignmentsFactory();
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->langAssignmentsAdapter->workflow(), ViewWorkflow::createLinkedEntity);
  EXPECT_NE(assign, wizard->factories.langAssignmentsFactory());
  auto review = factory->tasks().makeReviewTaskViewController();
  ASSERT_TRUE(review->createTaskVCFactory);
  EXPECT_NE(review->createTaskVCFactory(), nullptr);

  auto list = factory->tasks().makeManageTasksViewController({});
  EXPECT_TRUE(list->manageTasksAdapter->primaryDataProvider);
  EXPECT_NE(list->manageTasksAdapter, factory->tasks().makeManageTasksViewController({})->manageTasksAdapter);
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

// The save-task step the factory builds: a typed name goes to its host with
// the move forward; its cancel moves forward without a name.
TEST(TaskScreenBuilders, TheSaveTaskStepHandsOverTheTypedNameOrCancels) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("save-task-step");
  for (const bool saves : {true, false}) {
    auto step = factory->tasks().makeSaveTaskViewController();
    ASSERT_TRUE(step);
    EXPECT_NE(step->saveTaskAdapter, factory->tasks().makeSaveTaskViewController()->saveTaskAdapter);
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
