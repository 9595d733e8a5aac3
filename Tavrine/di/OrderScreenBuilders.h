#pragma once
// The factory's builders of the order screens (OrderScreenBuilders.cpp): the
// wizard with its pages, each page built anew whenever its step shows, and
// the review page with its scope sheet. The project actions' "Order
// translations" opens the wizard.

#include <memory>

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
class CreateOrderViewController;
class OrderReviewViewController;

std::shared_ptr<OrderReviewViewController> makeOrderReviewViewController(DIFactory& factory);
// A paid order that the wizard hands on is saved, then its keys are marked as ordered.
std::shared_ptr<CreateOrderViewController> makeCreateOrderViewController(DIFactory& factory);
void addOrderScreens(const std::shared_ptr<DIFactory>& factory, ProjectActionViewController::Factories& made);

}  // namespace tavrine
