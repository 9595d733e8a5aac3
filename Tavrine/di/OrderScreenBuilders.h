#pragma once
// The factory's builders of the order screens (OrderScreenBuilders.cpp): the
// wizard with its pages, each page built anew whenever its step shows, and
// the review page with its scope sheet, and the list of the project's orders,
// which the project actions' "Order translations" opens; the list opens the
// wizard and the summary of an order.

#include <memory>

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
class CreateOrderViewController;
class OrderReviewViewController;
class ManageOrdersAdapter;
class OrderCompleteAdapter;
class ManageOrdersViewController;

std::shared_ptr<OrderReviewViewController> makeOrderReviewViewController(DIFactory& factory);
// The wizard hands its paid order to its opener's orderTransactionObserver.
std::shared_ptr<CreateOrderViewController> makeCreateOrderViewController(DIFactory& factory);
std::shared_ptr<ManageOrdersAdapter> makeManageOrdersAdapter(DIFactory& factory);
// The wizard's last page: the confirmation e-mail and a new project brief.
std::shared_ptr<OrderCompleteAdapter> makeOrderCompleteAdapter(DIFactory& factory);
// The list saves a paid order from the wizard, then marks its keys as ordered.
std::shared_ptr<ManageOrdersViewController> makeManageOrdersViewController(DIFactory& factory);
void addOrderScreens(const std::shared_ptr<DIFactory>& factory, ProjectActionViewController::Factories& made);

}  // namespace tavrine
