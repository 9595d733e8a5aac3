#pragma once
// The billing addresses of an organisation: the generic record provider over
// organizations/{orgId}/billingAddresses, with each address's country
// resolved from the built-in table and the lists ordered by creation date
// (stable). Saves replace the whole document; soft deletes merge.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it
// adds is fixed at construction.

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/data/providers/BaseProvider2.h"

namespace tavrine {

class BillingAddressProvider2 : public BaseProvider2<BillingAddressDbModel, BillingAddressViewModel> {
 public:
  BillingAddressProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                          std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                          std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                          const LegacyCountryProvider* countryProvider = nullptr);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  // The organisation id and the document id overwrite what the document stores.
  std::optional<BillingAddressDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                               const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const BillingAddressViewModel& viewModel) const override;

  const LegacyCountryProvider& countryProvider;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<BillingAddressDbModel, BillingAddressViewModel>;

}  // namespace tavrine
