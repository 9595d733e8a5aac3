#pragma once
// One task read-only, in the task list's inspector (or pushed): name, scope,
// assignees with their notify and start buttons, due date, completion, creator,
// status. Closing asks first and hands the closed task to the list, which stores
// it; a task the signed-in assignee starts goes to `initiateTaskObserver`. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

namespace tavrine {

class CreateTaskViewController;

class ReviewTaskViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  ReviewTaskViewController(std::shared_ptr<ReviewTaskAdapter> adapter, platform::rx::SchedulerPtr genericScheduler,
                           std::function<std::shared_ptr<CreateTaskViewController>()> createTaskVCFactory);

  const std::shared_ptr<ReviewTaskAdapter> reviewTaskAdapter;
  const std::function<std::shared_ptr<CreateTaskViewController>()> createTaskVCFactory;
  std::function<void(const EntityPayload&)> entityModificationObserver;
  std::function<void(const TaskViewModel&)> initiateTaskObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  // Shows another task in the same screen (the list's inspector reuses it).
  void showEntity(const TaskViewModel& task, bool reload);
  // The close, confirmed: the closed task goes to the list.
  void confirmClose(const EntityPayload& payload);

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
};

}  // namespace tavrine
