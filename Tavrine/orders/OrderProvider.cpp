/*
 * Supplies the order-specific steps of the generic provider: which documents to ask for, how a
 * document becomes a record, and how records become a sorted list of view models. A snapshot
 * passes through dbModel, the records go through convert to viewModels, and
 * applyResultsModification can then narrow the list. The formatter is shared, while the language
 * and country providers are held by reference and must outlive this object.
 */
#include "Tavrine/orders/OrderProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

namespace rx = platform::rx;

// Matches the extern template declaration in the header: users of the header emit no code for the
// base class and link against this instantiation.
template class BaseProvider2<OrderDbModel, OrderViewModel>;

OrderProvider::OrderProvider(std::shared_ptr<rx::DispatchQueue> networkQueue, std::shared_ptr<rx::Scheduler> networkScheduler,
                             std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                             const LanguageProvider& languages, std::shared_ptr<const CurrencyFormatter> currencyFormatter,
                             const LegacyCountryProvider& countries)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      languages_(languages),
      currencyFormatter_(std::move(currencyFormatter)),
      countries_(countries) {}

DataEntityType OrderProvider::dataEntityType() const { return DataEntityType::order; }

auto OrderProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  if (params.orgId) return queryOrgId(*params.orgId, modifiedAfter);
  // The modified-after bound is left out here, since the sentinel id already matches no record.
  return reference->mainCollection().whereFieldIsEqualTo("orgId", std::string(kNoOrganizationSentinel));
}

auto OrderProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto OrderProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  // The document id replaces an "id" field stored in the data. A document without data gives no
  // record.
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return OrderDbModel::initFromDictionary(*data);
}

auto OrderProvider::viewModels(const DbModels& dbModels) const -> ViewModels {
  ViewModels orders;
  orders.reserve(dbModels.size());
  for (const auto& record : dbModels) orders.push_back(record.toViewModel(languages_, *currencyFormatter_, countries_));
  // Stable, so orders with the same creation date keep the order in which the records came.
  std::stable_sort(orders.begin(), orders.end(),
                   [](const OrderViewModel& a, const OrderViewModel& b) { return a.creationDate < b.creationDate; });
  return orders;
}

auto OrderProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  // The stream holds the provider weakly, so a waiting subscription doesn't keep it alive. This
  // needs the provider to be owned by a shared_ptr; otherwise the weak pointer is empty and the
  // stream stays silent.
  std::weak_ptr<const BaseProvider2<OrderDbModel, OrderViewModel>> weak = this->weak_from_this();
  // Deferred, so the conversion runs at each subscription, on a copy of the records. Once the
  // provider is gone, the stream neither emits nor completes.
  return rx::Observable<ViewModels>::deferred([weak, dbModels]() -> rx::Observable<ViewModels> {
    auto base = weak.lock();
    if (!base) return rx::Observable<ViewModels>::never();
    auto orders = static_cast<const OrderProvider&>(*base).viewModels(dbModels);
    // Emitted once; the list stays open like every provider stream.
    return rx::Observable<ViewModels>::create([orders](rx::AnyObserver<ViewModels> observer) {
      observer.onNext(orders);
      return rx::Disposable();
    });
  });
}

platform::docdb::CollectionReference OrderProvider::collectionReference(const OrderViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

auto OrderProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  // Any other modification returns the list untouched. The filter below keeps the order of the
  // list.
  if (params.resultsModification != DbQueryResultsModification::allowOnlyInProgressOrders) return viewModels;
  ViewModels out;
  for (const auto& order : viewModels) {
    if (order.status == OrderStatus::notStarted || order.status == OrderStatus::inProgress) out.push_back(order);
  }
  return out;
}

}  // namespace tavrine
