#pragma once
// The tasks' wiring, one for the factory (DIFactory::tasks()): the task records
// and the tracker of the tracked project's tasks (each built on first read and
// kept), the job converter, the adapters of the task wizard, review and list
// (TaskBuilders.cpp), and the task screens: the list with its wizard, review
// and language assignment (TaskScreenBuilders.cpp). Every other call builds a
// new object over the factory's shared providers.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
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

class TaskWiring final {
 public:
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
  friend class DIFactory;
  explicit TaskWiring(const DIFactory& factory) : factory_(factory) {}
  // A weak hold on this wiring that locks its factory.
  std::weak_ptr<const TaskWiring> weakSelf() const;

  const DIFactory& factory_;
  LazyMember<TaskProvider> taskProvider_;
  LazyMember<TaskStatusTrackerImpl> taskStatusTracker_;
};

}  // namespace tavrine
