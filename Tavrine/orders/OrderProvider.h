#pragma once
// The organisation's human-translation orders, over the top-level "orders"
// collection. Queries need an organisation: without one they ask for a
// sentinel organisation id that no record carries, so they find nothing.
// Lists come out oldest first. Threads as BaseProvider2 (its streams run on
// networkScheduler); it adds no state of its own.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/orders/OrderViewModel.h"

namespace tavrine {

// The organisation id of a query without one.
inline constexpr std::string_view kNoOrganizationSentinel = "bn_ghfxx#$wlsdm!&fdhj";

class OrderProvider : public BaseProvider2<OrderDbModel, OrderViewModel> {
 public:
  OrderProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                const LanguageProvider& languages, std::shared_ptr<const CurrencyFormatter> currencyFormatter,
                const LegacyCountryProvider& countries);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  // The document's data with "id" set to the document id.
  std::optional<OrderDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                      const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const OrderViewModel& viewModel) const override;
  // With allowOnlyInProgressOrders, only the orders not started or in progress.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;

  // Converted and sorted by creation date, oldest first.
  ViewModels viewModels(const DbModels& dbModels) const;

 private:
  const LanguageProvider& languages_;
  std::shared_ptr<const CurrencyFormatter> currencyFormatter_;
  const LegacyCountryProvider& countries_;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<OrderDbModel, OrderViewModel>;

}  // namespace tavrine
