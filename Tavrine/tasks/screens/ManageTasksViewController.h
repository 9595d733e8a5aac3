#pragma once
// A project's tasks as cards: the current ones, a create-new card for those who
// may edit, and the completed ones under their title. A card opens the task's
// review in the inspector (a second card changes the review in place); the
// create card and the add-new button open the task wizard; a task the signed-in
// assignee starts opens the key list of that task. Saves and closes go through
// the list adapter, which stores them. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "Tavrine/ui_kit/ManageListScreen.h"

namespace tavrine {

class CreateTaskViewController;
class ReviewTaskViewController;

class ManageTasksViewController : public ManageListScreen {
  Q_OBJECT
 public:
  using KeysForTask = std::function<std::shared_ptr<BaseViewController>(const TaskViewModel&)>;
  ManageTasksViewController(platform::rx::SchedulerPtr genericScheduler,
                            std::function<std::shared_ptr<CreateTaskViewController>()> createTaskVCFactory,
                            std::function<std::shared_ptr<ReviewTaskViewController>()> reviewTaskVCFactory,
                            KeysForTask manageKeysVCFactory, std::shared_ptr<ManageTasksAdapter> manageTasksAdapter);

  const std::shared_ptr<ManageTasksAdapter> manageTasksAdapter;
  const std::function<std::shared_ptr<CreateTaskViewController>()> createTaskVCFactory;
  const std::function<std::shared_ptr<ReviewTaskViewController>()> reviewTaskVCFactory;
  const KeysForTask manageKeysVCFactory;
  std::weak_ptr<ReviewTaskViewController> inspectorVC;

  void showTaskInInspector(const TaskViewModel& task);
  void showTaskEditor(const std::optional<TaskViewModel>& task);
  void initiateTask(const TaskViewModel& task);

  void setupViews() override;
  void configureBindings() override;
  // The window's toolbar of the list: Go back, add-new and the search field.
  void configureBars() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  Q_INVOKABLE void didSelectSync(QObject* sender) override;

 private:
  bool mayAddTasks_ = false;
};

}  // namespace tavrine
