#pragma once
// The organisation provider on the generic record provider: organisations
// read by batches of document ids, decoded with the document id as their id,
// converted with the country table and sorted by name (plain case-insensitive
// comparison, stable). Threads as BaseProvider2 (its streams run on
// networkScheduler).

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/organizations/OrganizationViewModel.h"

namespace tavrine {

class OrganizationProvider2 : public BaseProvider2<OrganizationDbModel, OrganizationViewModel> {
 public:
  OrganizationProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                        std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                        std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                        const LegacyCountryProvider* countryProvider = nullptr);
  using BaseProvider2::convert;

  const LegacyCountryProvider& countryProvider;

  DataEntityType dataEntityType() const override;
  // The documents whose id is in the batch, changed after the time when one is given.
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<OrganizationDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                             const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const OrganizationViewModel& viewModel) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

}  // namespace tavrine
