// The factory's list adapter of the milestone list (the task list's is in
// TaskBuilders.cpp). Every
// call builds a new adapter; the record providers, schedulers, settings and
// permission resolver are the factory's shared ones.

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/milestones/MilestoneDesignation.h"
#include "Tavrine/milestones/adapters/ManageMilestonesAdapter.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"

namespace tavrine {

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
