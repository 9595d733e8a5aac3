#pragma once
// Hands the payment service the customer keys of the selected organisation's
// payment customer: each request reads the selected organisation afresh and
// asks the backend ("/api/v1/ephemeralkey") for a key, whose JSON object goes
// to the payment service unchanged. The completion runs on networkingQueue;
// without a selected organisation it runs at once with
// userDoesNotHaveStripeId and nothing is sent. Nothing is printed or logged.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/billing/payment/BackendPost.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "platform/payment/PaymentService.h"

namespace tavrine {

class EphemeralKeyProviderImpl : public platform::payment::CustomerKeyProvider {
 public:
  // `selectedOrganization` reads the user settings' selected organisation
  // (blocking its queue briefly, so never call it on that queue).
  using SelectedOrganization = std::function<std::optional<OrganizationViewModel>()>;
  EphemeralKeyProviderImpl(SelectedOrganization selectedOrganization, BackendPostContext backend);

  void createCustomerKey(const std::string& apiVersion, KeyCompletion completion) override;

  const SelectedOrganization selectedOrganization;
  const BackendPostContext backend;
};

}  // namespace tavrine
