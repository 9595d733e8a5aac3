#pragma once
// The factory's builders of the billing-address screens and the payment-method
// step (BillingScreenBuilders.cpp): each call builds a new screen with a new
// adapter over the factory's shared providers.

#include <memory>

namespace tavrine {

class DIFactory;
class ManageAddressesViewController;
class CreateAddressViewController;
class StripePaymentContainer;
class StripeComponents;

std::shared_ptr<ManageAddressesViewController> makeManageAddressesViewController(DIFactory& factory);
std::shared_ptr<CreateAddressViewController> makeCreateAddressViewController(DIFactory& factory);
// The payment service of the build configuration over the backend's customer
// keys of the selected organisation; none when the service is not set up.
std::shared_ptr<StripeComponents> makeStripeComponents(DIFactory& factory);
std::shared_ptr<StripePaymentContainer> makePaymentContainerScreen(DIFactory& factory);

}  // namespace tavrine
