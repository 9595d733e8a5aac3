// The milestones list adapter: new on every call, over the factory's shared
// provider and services, in the list base's starting state (the members' and
// tasks' are checked over their wirings' own inputs).

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/milestones/adapters/ManageMilestonesAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace list_adapter_builders {

TEST(ListAdapterBuilders, EachCallBuildsANewMilestonesListOverTheSharedProvider) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("list-adapter-builders");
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
