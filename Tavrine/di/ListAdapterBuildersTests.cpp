// The member, task and milestone list adapters: new on every call, over the
// factory's shared providers and services, in the list base's starting state.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/modules/members/adapter/ManageMembersAdapter.h"
#include "Tavrine/milestones/adapter/ManageMilestonesAdapter.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace list_adapter_builders {

template <class Adapter, class Provider>
void expectNewAdapterOverSharedServices(const DIFactory& factory, const std::shared_ptr<Adapter>& first,
                                        const std::shared_ptr<Adapter>& second, const Provider& provider) {
  SCOPED_TRACE(typeid(Adapter).name());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->primaryDataProvider, provider);
  EXPECT_EQ(second->primaryDataProvider, provider);
  EXPECT_EQ(first->genericScheduler, factory.genericScheduler);
  EXPECT_EQ(first->networkScheduler, factory.networkScheduler);
  EXPECT_EQ(first->userSettingsProvider, factory.account.userSettingsProvider);
  EXPECT_EQ(first->permissionResolver, factory.account.permissionResolver);
  // Nothing of the list state is shared between two lists.
  EXPECT_NE(first->activeItemIds, second->activeItemIds);
  EXPECT_TRUE(first->activeItemIds->empty());
  EXPECT_TRUE(first->activeItemIds->allowsMultiSelection);
  EXPECT_EQ(first->filteringMethodRelay.value(), FilteringMethod::none);
  EXPECT_FALSE(first->ephemeralEntityRelay.value().has_value());
  EXPECT_FALSE(first->validFormRelay.value().isFormValid);
  EXPECT_EQ(first->interactionStatus, UserInteractionStatus::notAllowed);
  EXPECT_EQ(first->workflow(), ViewWorkflow::manageEntity);
  EXPECT_TRUE(first->isInitialLoad);
  EXPECT_TRUE(first->previouslySelectedEntityIds.empty());
}

TEST(ListAdapterBuilders, EachCallBuildsANewListOverTheSharedProviders) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("list-adapter-builders");

  auto members = factory->members().makeManageMembersAdapter();
  expectNewAdapterOverSharedServices(*factory, members, factory->members().makeManageMembersAdapter(),
                                     factory->members().projectMemberProvider2());
  EXPECT_EQ(members->orgMemberProvider, factory->members().orgMemberProvider2());

  auto tasks = factory->tasks().makeManageTasksAdapter();
  expectNewAdapterOverSharedServices(*factory, tasks, factory->tasks().makeManageTasksAdapter(), factory->tasks().taskProvider());
  EXPECT_TRUE(tasks->emailService);
  ASSERT_TRUE(tasks->projectMembers);

  auto milestones = factory->makeManageMilestonesAdapter();
  expectNewAdapterOverSharedServices(*factory, milestones, factory->makeManageMilestonesAdapter(),
                                     factory->milestoneProvider());
  EXPECT_EQ(milestones->milestoneProvider, factory->milestoneProvider());
  EXPECT_TRUE(milestones->observeProject && milestones->writer && milestones->saveSelectedProject);
  EXPECT_FALSE(milestones->formProject.has_value());
  EXPECT_FALSE(milestones->didMilestoneDesignationChange);
  EXPECT_EQ(milestones->formFilteringTechnique, MilestoneFilteringTechnique::filterByDesignation);
}

}  // namespace list_adapter_builders
}  // namespace tavrine
