// The factory's task and milestone screens. Navigation closures hold the factory
// weakly and build anew on every call.

#include "Tavrine/di/TaskScreenBuilders.h"

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/projects/wizard/NameEntityViewController.h"
#include "Tavrine/projects/wizard/ProjectLangsViewController.h"
#include "Tavrine/shared/coded/FrequentAction.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/tasks/screens/SaveTaskViewController.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h); the task naming screen
// of its own is left out while nothing opens it.
const CataloguedScreens taskScreensCatalogued{
    {"tasks", &ManageTasksViewController::staticMetaObject},
    {"task-wizard", &CreateTaskViewController::staticMetaObject},
    {"task-review", &ReviewTaskViewController::staticMetaObject},
    {"language-assignment", &LangAssignmentViewController::staticMetaObject},
    {"assignee-picker", &AssigneePickerViewController::staticMetaObject},
    {"milestones", &ManageMilestonesViewController::staticMetaObject},
    {"milestone-form", &CreateMilestoneViewController::staticMetaObject},
    {"date-picker", &DateSelectionViewController::staticMetaObject},
    {"save-task-step", &SaveTaskViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<DateSelectionViewController> makeDateSelectionViewController(const DIFactory& f) {
  return std::make_shared<DateSelectionViewController>(f.genericScheduler, std::make_shared<DateSelectionAdapter>());
}

std::shared_ptr<ManageMilestonesViewController> makeManageMilestonesViewController(
    const std::shared_ptr<DIFactory>& factory) {
  std::weak_ptr<DIFactory> weak = factory;
  return std::make_shared<ManageMilestonesViewController>(
      factory->genericScheduler, factory->makeManageMilestonesAdapter(),
      [weak]() -> std::shared_ptr<CreateMilestoneAdapter> {
        auto f = weak.lock();
        if (!f) return nullptr;
        return std::make_shared<CreateMilestoneAdapter>(f->genericScheduler, f->networkScheduler,
                                                        f->account.permissionResolver, f->account.userSettingsProvider,
                                                        f->account.entityIdGenerator);
      },
      [weak]() -> std::shared_ptr<DateSelectionViewController> {
        auto f = weak.lock();
        return f ? makeDateSelectionViewController(*f) : nullptr;
      });
}

std::shared_ptr<LangAssignmentViewController> makeLangAssignmentViewController(const std::shared_ptr<DIFactory>& factory) {
  auto adapter = std::make_shared<LangAssignmentAdapter>(factory->genericScheduler, factory->networkScheduler,
                                                         factory->account.permissionResolver,
                                                         factory->account.userSettingsProvider,
                                                         factory->account.entityIdGenerator);
  std::weak_ptr<DIFactory> weak = factory;
  MemberPickerFactory pickers = [weak](const TempLangAssignmentViewModel& row,
                                       std::function<void(const EntityPayload&)> picked)
      -> std::shared_ptr<BaseViewController> {
    auto f = weak.lock();
    if (!f) return nullptr;
    const auto project = f->userSettingsProvider->selectedProject();
    if (!project) return nullptr;
    return std::make_shared<AssigneePickerViewController>(
        f->genericScheduler, f->observeProjectMembers(project->organizationId, project->id, false), row,
        std::move(picked));
  };
  return std::make_shared<LangAssignmentViewController>(factory->genericScheduler, adapter, std::move(pickers));
}

std::shared_ptr<SaveTaskViewController> makeSaveTaskViewController(const DIFactory& factory) {
  return std::make_shared<SaveTaskViewController>(factory.genericScheduler, std::make_shared<SaveTaskAdapter>());
}

std::shared_ptr<CreateTaskViewController> makeCreateTaskViewController(const std::shared_ptr<DIFactory>& factory) {
  std::weak_ptr<DIFactory> weak = factory;
  CreateTaskViewController::Factories made;
  made.projectLangsFactory = [weak]() -> std::shared_ptr<ProjectLangsViewController> {
    auto f = weak.lock();
    return f ? f->wizardSteps().makeProjectLangsViewController() : nullptr;
  };
  made.langAssignmentsFactory = [weak]() -> std::shared_ptr<LangAssignmentViewController> {
    auto f = weak.lock();
    return f ? makeLangAssignmentViewController(f) : nullptr;
  };
  made.dateSelectionFactory = [weak]() -> std::shared_ptr<DateSelectionViewController> {
    auto f = weak.lock();
    return f ? makeDateSelectionViewController(*f) : nullptr;
  };
  made.nameEntityVCFactory = [weak]() -> std::shared_ptr<NameEntityViewController> {
    auto f = weak.lock();
    return f ? f->wizardSteps().makeNameEntityViewController() : nullptr;
  };
  made.manageFiltersFactory = [weak]() -> std::shared_ptr<ManageFiltersViewController> {
    auto f = weak.lock();
    if (!f) return nullptr;
    return f->keyList().makeManageFiltersViewController();
  };
  return std::make_shared<CreateTaskViewController>(factory->genericScheduler, factory->makeCreateTaskAdapter(),
                                                    std::move(made));
}

std::shared_ptr<ReviewTaskViewController> makeReviewTaskViewController(const std::shared_ptr<DIFactory>& factory) {
  std::weak_ptr<DIFactory> weak = factory;
  return std::make_shared<ReviewTaskViewController>(
      factory->makeReviewTaskAdapter(), factory->genericScheduler, [weak]() -> std::shared_ptr<CreateTaskViewController> {
        auto f = weak.lock();
        return f ? makeCreateTaskViewController(f) : nullptr;
      });
}

std::shared_ptr<ManageTasksViewController> makeManageTasksViewController(
    const std::shared_ptr<DIFactory>& factory,
    std::function<std::shared_ptr<BaseViewController>(const std::optional<TaskViewModel>&)> keys) {
  std::weak_ptr<DIFactory> weak = factory;
  return std::make_shared<ManageTasksViewController>(
      factory->genericScheduler,
      [weak]() -> std::shared_ptr<CreateTaskViewController> {
        auto f = weak.lock();
        return f ? makeCreateTaskViewController(f) : nullptr;
      },
      [weak]() -> std::shared_ptr<ReviewTaskViewController> {
        auto f = weak.lock();
        return f ? makeReviewTaskViewController(f) : nullptr;
      },
      [keys](const TaskViewModel& task) { return keys ? keys(task) : nullptr; }, factory->makeManageTasksAdapter());
}

void addTaskScreens(const std::shared_ptr<DIFactory>& factory, ProjectActionViewController::Factories& made) {
  std::weak_ptr<DIFactory> weak = factory;
  made.screens[FrequentAction::manageMilestones] = [weak]() -> std::shared_ptr<BaseViewController> {
    auto f = weak.lock();
    return f ? makeManageMilestonesViewController(f) : nullptr;
  };
  auto keys = made.keys;
  made.screens[TaskAction::manageTasks] = [weak, keys]() -> std::shared_ptr<BaseViewController> {
    auto f = weak.lock();
    return f ? makeManageTasksViewController(f, keys) : nullptr;
  };
}

}  // namespace tavrine
