#pragma once
// The naming step of a task wizard on its own screen: a name field, the line that
// explains it, save-and-finish and cancel. It hands the name and the move forward
// (or back) to the observers its host sets; a cancel moves forward without a name.
// The task wizard names its tasks on the shared name screen, so nothing opens this
// one yet. GUI thread.

#include <functional>
#include <memory>
#include <string>

#include "Tavrine/tasks/adapters/SaveTaskAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/ui/AnyHashable.h"

namespace platform::ui {
class CollectionViewCell;
}

namespace tavrine {

// The step's cells, filled from their rows with the adapter as their delegate.
void bindSaveTaskCell(const std::shared_ptr<SaveTaskAdapter>& adapter, platform::ui::CollectionViewCell& cell,
                      const platform::ui::AnyHashable& item);

class SaveTaskViewController : public BaseViewController {
  Q_OBJECT
 public:
  SaveTaskViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<SaveTaskAdapter> adapter);

  const std::shared_ptr<SaveTaskAdapter> saveTaskAdapter;
  std::function<void(const std::string&)> taskNameObserver;
  std::function<void(const EntityPayload&)> taskNameNavigationObserver;

  EntityPayload navigationPayload(NavigationIntent intent) const;
  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;

 protected:
  void loadView() override;
};

}  // namespace tavrine
