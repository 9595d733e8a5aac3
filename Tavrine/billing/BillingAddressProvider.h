#pragma once
// The listener-based provider of billing addresses, over the same
// "organizations" collection and country table as BillingAddressProvider2.
// Nothing reads or writes addresses through it (BillingAddressProvider2
// does); the factory builds it so that a sign-out clears it with the other
// listener-based providers. Threads as BaseProvider; what it holds is fixed
// at construction.

#include <memory>

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/data/BaseProvider.h"
#include "platform/rx/DispatchQueue.h"

namespace tavrine {

class LegacyCountryProvider;
class TavrineDataReference;

class BillingAddressProvider : public BaseProvider<BillingAddressViewModel> {
 public:
  BillingAddressProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                         std::shared_ptr<const TavrineDataReference> reference,
                         const LegacyCountryProvider& countryProvider)
      : BaseProvider(std::move(networkQueue)), reference(std::move(reference)), countryProvider(countryProvider) {}

  const std::shared_ptr<const TavrineDataReference> reference;
  const LegacyCountryProvider& countryProvider;
};

}  // namespace tavrine
