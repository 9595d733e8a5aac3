// The task and milestone list adapters: new on every call, over the factory's
// shared providers and services, in the list base's starting state (the
// members' are checked over their wiring's own inputs).

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/milestones/adapter/ManageMilestonesAdapter.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace list_adapter_builders {

TEST(ListAdapterBuilders, EachCallBuildsANewListOverTheSharedProviders) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("list-adapter-builders");
  auto tasks = factory->tasks().makeManageTasksAdapter();
  test::expectNewListAdapters(tasks, factory->tasks().makeManageTasksAdapter(), factory->tasks().taskProvider(),
                              {factory->genericScheduler, factory->networkScheduler, factory->account.userSettingsProvider,
                               factory->account.permissionResolver});
  EXPECT_TRUE(tasks->emailService);
  ASSERT_TRUE(tasks->projectMembers);

  auto milestones = factory->makeManageMilestonesAdapter();
  test::expectNewListAdapters(milestones, factory->makeManageMilestonesAdapter(), factory->milestoneProvider(),
                              {factory->genericScheduler, factory->networkScheduler, factory->account.userSettingsProvider,
                               factory->account.permissionResolver});
  EXPECT_EQ(milestones->milestoneProvider, factory->milestoneProvider());
  EXPECT_TRUE(milestones->observeProject && milestones->writer && milestones->saveSelectedProject);
  EXPECT_FALSE(milestones->formProject.has_value());
  EXPECT_FALSE(milestones->didMilestoneDesignationChange);
  EXPECT_EQ(milestones->formFilteringTechnique, MilestoneFilteringTechnique::filterByDesignation);
}

}  // namespace list_adapter_builders
}  // namespace tavrine
