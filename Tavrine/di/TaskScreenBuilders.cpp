// The task and milestone screens. Navigation closures hold the factory or the
// task wiring weakly and build anew on every call; the task screens are built
// over the wiring's inputs.

#include "Tavrine/di/TaskScreenBuilders.h"

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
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

// Needs only a scheduler, so the milestones list below can open a date picker without reaching
// back to the factory. The adapter is made here for this one screen, so two open pickers share no
// adapter.
std::shared_ptr<DateSelectionViewController> makeDateSelectionViewController(platform::rx::SchedulerPtr genericScheduler) {
  return std::make_shared<DateSelectionViewController>(genericScheduler, std::make_shared<DateSelectionAdapter>());
}

// Returns null when the inputs carry no list adapter builder, or when that builder yields nothing,
// so a caller has to check the result before showing it.
std::shared_ptr<ManageMilestonesViewController> makeManageMilestonesViewController(const MilestoneScreenInputs& in) {
  auto adapter = in.makeListAdapter ? in.makeListAdapter() : nullptr;
  if (!adapter) return nullptr;
  // The form's closure copies the whole inputs: the reference passed in may be gone by the time
  // the form is opened, while the copied pointers keep the permissions, settings and id generator
  // alive as long as the closure is.
  return std::make_shared<ManageMilestonesViewController>(
      in.genericScheduler, std::move(adapter),
      [in]() -> std::shared_ptr<CreateMilestoneAdapter> {
        return std::make_shared<CreateMilestoneAdapter>(in.genericScheduler, in.networkScheduler, in.permissions,
                                                        in.settings, in.entityIdGenerator);
      },
      [generic = in.genericScheduler]() -> std::shared_ptr<DateSelectionViewController> {
        return makeDateSelectionViewController(generic);
      });
}

// The services are handed over as shared pointers and outlive the factory if a screen still holds
// them; only the list adapter depends on the factory itself.
MilestoneScreenInputs DIFactory::milestoneScreenInputs() const {
  MilestoneScreenInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.permissions = account.permissionResolver;
  in.settings = account.userSettingsProvider;
  in.entityIdGenerator = account.entityIdGenerator;
  // The list holds the factory weakly: once it is gone, no further list.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.makeListAdapter = lazyRead(weak, &DIFactory::makeManageMilestonesAdapter);
  return in;
}

std::shared_ptr<LangAssignmentViewController> TaskWiring::makeLangAssignmentViewController() const {
  auto adapter = std::make_shared<LangAssignmentAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                                         in_.listSettings, in_.entityIdGenerator);
  // Unlike the other navigation closures, this one captures no wiring: it copies the three inputs
  // it needs, so a row can still open its picker after the wiring is gone.
  MemberPickerFactory pickers = [generic = in_.genericScheduler, settings = in_.userSettingsProvider,
                                 members = in_.projectMembers](const TempLangAssignmentViewModel& row,
                                                               std::function<void(const EntityPayload&)> picked)
      -> std::shared_ptr<BaseViewController> {
    // The project is read when a row is opened, not when the screen is built, so the members
    // offered are those of the project selected at that moment. With none selected there is no
    // picker, and the closure returns null.
    const auto project = settings->selectedProject();
    if (!project) return nullptr;
    // The organisation id goes before the project id; both are strings, so a swap would still
    // compile. With false, the users are not read again after user writes.
    return std::make_shared<AssigneePickerViewController>(
        generic, members(project->organizationId, project->id, false), row, std::move(picked));
  };
  return std::make_shared<LangAssignmentViewController>(in_.genericScheduler, adapter, std::move(pickers));
}

// Uses no input but the generic scheduler, so it also works over a TaskInputs with everything else
// left empty.
std::shared_ptr<SaveTaskViewController> TaskWiring::makeSaveTaskViewController() const {
  return std::make_shared<SaveTaskViewController>(in_.genericScheduler, std::make_shared<SaveTaskAdapter>());
}

std::shared_ptr<CreateTaskViewController> TaskWiring::makeCreateTaskViewController() const {
  auto wiring = weakly();
  CreateTaskViewController::Factories made;
  // The pages from other builders are copied in as functions and run when the wizard opens them.
  // Only the language assignment goes back through the wiring.
  made.projectLangsFactory = in_.languagesPage;
  made.langAssignmentsFactory = lazyRead(wiring, &TaskWiring::makeLangAssignmentViewController);
  made.dateSelectionFactory = in_.dueDatePage;
  made.nameEntityVCFactory = in_.namePage;
  made.manageFiltersFactory = in_.filtersPage;
  return std::make_shared<CreateTaskViewController>(in_.genericScheduler, makeCreateTaskAdapter(), std::move(made));
}

// The wizard opened from a review comes from the same builder as the one opened from the list.
// Mind the argument order: here the adapter precedes the scheduler.
std::shared_ptr<ReviewTaskViewController> TaskWiring::makeReviewTaskViewController() const {
  auto wiring = weakly();
  return std::make_shared<ReviewTaskViewController>(
      makeReviewTaskAdapter(), in_.genericScheduler, lazyRead(wiring, &TaskWiring::makeCreateTaskViewController));
}

// An empty `keys` is allowed: the wrapper then returns null for a started task, where calling the
// empty function would throw. Otherwise it passes on the task, so the optional that `keys`
// receives is always filled.
std::shared_ptr<ManageTasksViewController> TaskWiring::makeManageTasksViewController(
    std::function<std::shared_ptr<BaseViewController>(const std::optional<TaskViewModel>&)> keys) const {
  auto wiring = weakly();
  return std::make_shared<ManageTasksViewController>(
      in_.genericScheduler,
      lazyRead(wiring, &TaskWiring::makeCreateTaskViewController),
      lazyRead(wiring, &TaskWiring::makeReviewTaskViewController),
      [keys](const TaskViewModel& task) { return keys ? keys(task) : nullptr; }, makeManageTasksAdapter());
}

// Assigns both entries, replacing whatever `made` held for these two actions, and leaves the rest
// as it was.
void TaskWiring::addTaskScreens(ProjectActionViewController::Factories& made) const {
  made.screens[FrequentAction::manageMilestones] = in_.milestonesList;
  // Copied now, so `made.keys` has to be set before this call; a value set later never reaches the
  // task list. Left empty, the list still opens, but starting a task leads to no screen.
  auto keys = made.keys;
  auto wiring = weakly();
  made.screens[TaskAction::manageTasks] = [wiring, keys]() -> std::shared_ptr<BaseViewController> {
    // The locked pointer keeps the wiring alive until the list is built. Once the wiring is gone,
    // the card's function returns null.
    auto self = wiring.lock();
    return self ? self->makeManageTasksViewController(keys) : nullptr;
  };
}

}  // namespace tavrine
