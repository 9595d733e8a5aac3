#pragma once
// The record provider of human-translation orders, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/OrderRecords.h"

namespace tavrine {

class OrderProvider : public BaseProvider2<OrderDbModel, OrderViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<OrderDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                      const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const OrderViewModel& viewModel) const override;
  // With allowOnlyInProgressOrders, only the orders not started or in progress.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<OrderDbModel, OrderViewModel>;

}  // namespace tavrine
