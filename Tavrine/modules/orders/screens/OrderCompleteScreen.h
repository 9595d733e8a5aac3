#pragma once
// The last page of the order wizard: a turning spinner while its adapter
// e-mails the confirmation and stores a new project brief, then the
// congratulations and Done. Done and Back go to the wizard as payloads of the
// last step. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/orders/adapters/OrderCompleteAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

namespace tavrine {

class ActivityIndicator;
class TavrineLabel;

class OrderCompleteViewController : public BaseViewController {
  Q_OBJECT
 public:
  OrderCompleteViewController(platform::rx::SchedulerPtr genericScheduler,
                              std::shared_ptr<OrderCompleteAdapter> adapter);

  const std::shared_ptr<OrderCompleteAdapter> orderCompleteAdapter;
  QPointer<TavrineLabel> congratulationsTitle, orderCompleteExplanation;
  QPointer<ActivityIndicator> loadingSpinner;
  std::shared_ptr<platform::ui::BarButtonItem> doneButton;
  std::function<void(const EntityPayload&)> orderCompleteObserver;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  void didSelectBack() override;
  void showCompletion();
  void setupNavigationBar();
  bool isDoneEnabled() const;

 protected:
  void loadView() override;

 private:
  void report(NavigationIntent intent);
};

}  // namespace tavrine
