#pragma once
// The factory's milestone screens: the milestones list with its form, and the
// date picker the task wizard shares (TaskScreenBuilders.cpp; the task screens
// are TaskWiring's). Every call builds a new screen with a new adapter over
// the inputs given.

#include <functional>
#include <memory>

#include "platform/rx/Scheduler.h"

namespace tavrine {

class CreateMilestoneAdapter;
class DateSelectionViewController;
class EntityIdGenerator;
class ManageMilestonesAdapter;
class ManageMilestonesViewController;
class PermissionResolver;
class UserSettingsProvider;

// Everything the milestones list and its form are built over (DIFactory::milestoneScreenInputs()).
struct MilestoneScreenInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<PermissionResolver> permissions;
  std::shared_ptr<UserSettingsProvider> settings;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // A new list adapter over the milestone records, for each list.
  std::function<std::shared_ptr<ManageMilestonesAdapter>()> makeListAdapter;
};

std::shared_ptr<DateSelectionViewController> makeDateSelectionViewController(platform::rx::SchedulerPtr genericScheduler);
std::shared_ptr<ManageMilestonesViewController> makeManageMilestonesViewController(const MilestoneScreenInputs& inputs);

}  // namespace tavrine
