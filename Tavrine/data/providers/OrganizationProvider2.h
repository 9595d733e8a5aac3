#pragma once
// The record provider of organisations, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/OrganizationViewModel.h"

namespace tavrine {

class OrganizationProvider2 : public BaseProvider2<OrganizationDbModel, OrganizationViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<OrganizationDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                             const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const OrganizationViewModel& viewModel) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

}  // namespace tavrine
