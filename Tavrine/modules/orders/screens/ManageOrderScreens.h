#pragma once
// The project's orders as cards (ManageOrdersAdapter): a card opens the
// order's summary (the review page of a paid order, with its receipt) in the
// inspector, or on the navigation stack when the window has no panels; the
// create card and the add-new button open the order wizard, whose paid order
// the list stores and whose keys it stamps; a failed stamping is offered again.
// Orders are not deleted here. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/orders/adapters/ManageOrdersAdapter.h"
#include "Tavrine/ui_kit/ManageListScreen.h"

namespace tavrine {

class CreateOrderViewController;
class OrderReviewViewController;

class ManageOrdersViewController : public ManageListScreen {
  Q_OBJECT
 public:
  ManageOrdersViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageOrdersAdapter> adapter,
                             std::function<std::shared_ptr<CreateOrderViewController>()> createOrderVCFactory,
                             std::function<std::shared_ptr<OrderReviewViewController>()> orderSummaryVCFactory);

  const std::shared_ptr<ManageOrdersAdapter> manageOrdersAdapter;
  const std::function<std::shared_ptr<CreateOrderViewController>()> createOrderVCFactory;
  const std::function<std::shared_ptr<OrderReviewViewController>()> orderSummaryVCFactory;
  // The summary shown in the inspector: another order changes it in place.
  std::weak_ptr<OrderReviewViewController> inspectorVC;

  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewWillDismiss() override;
  void didSelectDone() override {}
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  Q_INVOKABLE void didSelectSync(QObject* sender) override;

  void configureToolbar();
  void showOrderSummary(const OrderViewModel& order);
  // With an order placed and unpaid: the wizard pays what it owes.
  void showCreateOrder(std::optional<OrderViewModel> owed = std::nullopt);

 private:
  bool addNewEnabled_ = false;
};

}  // namespace tavrine
