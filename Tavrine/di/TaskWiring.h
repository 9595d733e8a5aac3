#pragma once
// The tasks' wiring, one for the factory (DIFactory::tasks()): the task records
// and the tracker of the tracked project's tasks (each built on first read and
// kept), the job converter, the adapters of the task wizard, review and list
// (TaskBuilders.cpp), and the task screens: the list with its wizard, review
// and language assignment (TaskScreenBuilders.cpp). Every other call builds a
// new object over the providers of the inputs the factory fills once
// (DIFactory::taskInputs()).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class DateSelectionViewController;
class EmailService;
class EntityIdGenerator;
class FilterApplicator;
class FilterProvider2;
class FirestoreReference;
class LanguageProvider;
class ManageFiltersViewController;
class MilestoneProvider;
class NameEntityViewController;
class PermissionResolver;
class ProjectLangsViewController;
class RemoteSync;
class TranslationKeyProvider2;
class UserSettingsProvider;
struct AppSettingsTypes;
struct ProjectMemberViewModel;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class TaskProvider;
class TaskStatusTrackerImpl;
class TaskToJobsConverter;
class CreateTaskAdapter;
class ReviewTaskAdapter;
class ManageTasksAdapter;
class CreateTaskViewController;
class LangAssignmentViewController;
class ManageTasksViewController;
class ReviewTaskViewController;
class SaveTaskViewController;

// Everything the task records, adapters and screens are built over.
struct TaskInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  // The task records.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<RemoteSync> remoteSync;
  const LanguageProvider* languages = nullptr;
  // The screens' scope over the settings, the permissions they check and their record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The selected project, whose members the assignee picker offers.
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<MilestoneProvider> milestones;
  OnFirstRead<FilterProvider2> filters;
  // A project's accepted and invited members (organisation id, project id); with
  // the flag the users are read again after user writes.
  std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(const std::string&, const std::string&,
                                                                              bool)>
      projectMembers;
  // New on every call.
  std::function<std::shared_ptr<FilterApplicator>()> makeFilterApplicator;
  std::function<std::shared_ptr<EmailService>()> makeEmailService;
  // The wizard's pages and the menu's screen that other builders make: the
  // languages, the task's name, its due date, the scope's filters list, and
  // the milestones list beside the tasks card.
  std::function<std::shared_ptr<ProjectLangsViewController>()> languagesPage;
  std::function<std::shared_ptr<NameEntityViewController>()> namePage;
  std::function<std::shared_ptr<DateSelectionViewController>()> dueDatePage;
  std::function<std::shared_ptr<ManageFiltersViewController>()> filtersPage;
  std::function<std::shared_ptr<BaseViewController>()> milestonesList;
};

class TaskWiring final : public HeldWiring<TaskWiring> {
 public:
  explicit TaskWiring(TaskInputs inputs);

  const std::shared_ptr<TaskProvider>& taskProvider() const;
  std::shared_ptr<TaskProvider> makeTaskProvider() const;
  // Task and job of every value of the tracked project (key list, key editor).
  const std::shared_ptr<TaskStatusTrackerImpl>& taskStatusTracker() const;
  // Only the accessor above calls it: one tracker for the process.
  std::shared_ptr<TaskStatusTrackerImpl> makeTaskStatusTracker() const;

  std::shared_ptr<TaskToJobsConverter> makeTaskToJobsConverter() const;
  std::shared_ptr<CreateTaskAdapter> makeCreateTaskAdapter() const;
  std::shared_ptr<ReviewTaskAdapter> makeReviewTaskAdapter() const;
  std::shared_ptr<ManageTasksAdapter> makeManageTasksAdapter() const;

  std::shared_ptr<CreateTaskViewController> makeCreateTaskViewController() const;
  std::shared_ptr<ReviewTaskViewController> makeReviewTaskViewController() const;
  std::shared_ptr<LangAssignmentViewController> makeLangAssignmentViewController() const;
  std::shared_ptr<SaveTaskViewController> makeSaveTaskViewController() const;
  // The task list; a task its assignee starts opens `keys` for that task.
  std::shared_ptr<ManageTasksViewController> makeManageTasksViewController(
      std::function<std::shared_ptr<BaseViewController>(const std::optional<TaskViewModel>&)> keys) const;
  // Adds the tasks card's screen, and the milestones card's beside it, to the
  // actions menu's factories (after the key list's, which a started task opens).
  void addTaskScreens(ProjectActionViewController::Factories& made) const;

 private:
  const TaskInputs in_;
  LazyMember<TaskProvider> taskProvider_;
  LazyMember<TaskStatusTrackerImpl> taskStatusTracker_;
};

}  // namespace tavrine
