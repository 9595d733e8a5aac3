// The factory's task builders: new adapters on every call, each with its services.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/tasks/TaskProvider.h"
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

}  // namespace task_builders
}  // namespace tavrine
