// The factory's list adapters of the task and milestone lists. Every
// call builds a new adapter; the record providers, schedulers, settings and
// permission resolver are the factory's shared ones.

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/milestones/MilestoneDesignation.h"
#include "Tavrine/milestones/adapter/ManageMilestonesAdapter.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/projects/providers/ProjectProvider.h"
#include "Tavrine/projects/providers/ProjectMemberProviders.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"

namespace tavrine {

std::shared_ptr<ManageTasksAdapter> DIFactory::makeManageTasksAdapter() const {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  TaskNotificationMembers members = [weak](const std::string& orgId, const std::string& projectId) {
    auto self = weak.lock();
    return self ? self->observeProjectMembers(orgId, projectId, false)
                : platform::rx::Observable<std::vector<ProjectMemberViewModel>>::never();
  };
  return std::make_shared<ManageTasksAdapter>(genericScheduler, networkScheduler, taskProvider(),
                                              account.userSettingsProvider, account.permissionResolver,
                                              makeEmailService(), std::move(members));
}

std::shared_ptr<ManageMilestonesAdapter> DIFactory::makeManageMilestonesAdapter() const {
  auto projects = projectProvider();
  auto settings = userSettingsProvider;
  return std::make_shared<ManageMilestonesAdapter>(
      genericScheduler, networkScheduler, milestoneProvider(), account.userSettingsProvider, account.permissionResolver,
      [projects](const std::string& id) { return projects->observeProject(id); },
      std::make_shared<MilestoneDesignationWriterImpl>(
          std::shared_ptr<const TavrineDataReference>(firestoreReference, &firestoreReference->projectReference),
          firestoreReference->batchWriteProvider),
      [settings](const ProjectViewModel& project) { settings->saveSelectedProject(project); });
}

}  // namespace tavrine
