#pragma once
// The organisation's customer at the payment service, kept by the backend:
// given an organisation (its id, name and current customer id, empty when it
// has none) and optionally one of its billing addresses, the backend answers
// with the customer id. Without an id it obtains a customer for a new
// organisation; with one it brings that customer up to date (a new name).
// Fails with the request's error.

#include <optional>
#include <string>

#include "Tavrine/organizations/Address.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "platform/rx/Single.h"

namespace tavrine {

class StripeCustomerIdProvider {
 public:
  virtual ~StripeCustomerIdProvider() = default;
  virtual platform::rx::Single<std::string> customerId(const OrganizationViewModel& organization,
                                                       const std::optional<AddressViewModel>& billingAddress) = 0;
};

}  // namespace tavrine
