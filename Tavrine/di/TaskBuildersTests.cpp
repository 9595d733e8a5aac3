// The factory's task builders: new adapters on every call, each with its services.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include <QTest>

#include "Tavrine/modules/keyeditor/UpdateTranslationKeyAdapter.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace task_builders {

std::shared_ptr<DIFactory> makeFactory() { return test::makeBuilderTestFactory("task-builders"); }

TEST(TaskBuilders, EachCallBuildsNewAdaptersWithTheirServices) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto wizard = factory->makeCreateTaskAdapter(), other = factory->makeCreateTaskAdapter();
  EXPECT_NE(wizard, other);
  EXPECT_TRUE(wizard->services.filterApplicator);
  EXPECT_TRUE(wizard->services.translationKeys);
  EXPECT_TRUE(wizard->services.milestones);
  EXPECT_TRUE(wizard->services.computationScheduler);
  EXPECT_TRUE(wizard->services.taskToJobsConverter);
  EXPECT_NE(wizard->services.taskToJobsConverter, other->services.taskToJobsConverter);

  auto review = factory->makeReviewTaskAdapter();
  EXPECT_TRUE(review->services.projectMembers);
  EXPECT_TRUE(review->services.emailService);
  EXPECT_TRUE(review->services.percentFormatter);
  EXPECT_TRUE(factory->taskProvider()->projectMembers);
}

// The key editor's tasks are the program's tracker, the one its notices ask
// whether a value is part of the user's job: a value of no job completes none.
TEST(TaskBuilders, TheKeyEditorCompletesJobsThroughTheProgramsTracker) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto editor = factory->makeUpdateTranslationKeyAdapter();
  ASSERT_TRUE(editor->services.tasks) << "the editor completes the user's jobs";
  TranslationValueViewModel value;
  value.localeId = "de";
  UserViewModel user;
  user.id = "u1";
  std::optional<std::optional<TaskJobViewModel>> answer;
  platform::rx::DisposeBag bag;
  editor->services.tasks->completeJob("k1", value, user)
      .subscribe([&](const std::optional<TaskJobViewModel>& job) { answer = job; }, [](std::exception_ptr) {})
      .disposed(bag);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(factory->taskStatusTracker()->trackedTaskCount(), 0u);
}

}  // namespace task_builders
}  // namespace tavrine
