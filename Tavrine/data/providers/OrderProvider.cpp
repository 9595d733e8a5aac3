/*
 * Reads orders from one main collection, so projects and organisations are told apart by stored
 * fields and not by path. A query comes from a batch of organisation ids, a project id or a single
 * organisation id, each optionally narrowed to recent changes. Decoded records become view models,
 * and applyResultsModification can then drop orders by status, after the read and not in the
 * query.
 */
#include "Tavrine/data/providers/OrderProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<OrderDbModel, OrderViewModel>;

OrderStatus orderStatus(const OrderViewModel& order) {
  return fromRaw<OrderStatus>(order.text("status")).value_or(OrderStatus::notStarted);
}

DataEntityType OrderProvider::dataEntityType() const {
  return DataEntityType::order;
}

auto OrderProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  using platform::docdb::FilterOp;
  platform::docdb::Query orders = reference->mainCollection();
  // The batch wins: when it is not empty, a projectId in the same parameters is ignored.
  if (!params.batchOfOrgIds.empty()) {
    platform::docdb::Array ids(params.batchOfOrgIds.begin(), params.batchOfOrgIds.end());
    return withModifiedAfter(orders.whereField("orgId", FilterOp::In, ids), modifiedAfter);
  }
  if (params.projectId)
    return withModifiedAfter(orders.whereFieldIsEqualTo("projectId", *params.projectId), modifiedAfter);
  // With neither a batch nor a project there is no query, rather than one over the whole
  // collection.
  return std::nullopt;
}

auto OrderProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto OrderProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  return recordWithIds<OrderDbModel>(document, {});
}

auto OrderProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<OrderViewModel>(dbModels);
}

platform::docdb::CollectionReference OrderProvider::collectionReference(const OrderViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

auto OrderProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  // Every other modification, including those meant for invitations, passes the list through
  // unchanged.
  if (params.resultsModification != DbQueryResultsModification::allowOnlyInProgressOrders) return viewModels;
  ViewModels out;
  for (const auto& order : viewModels) {
    auto status = orderStatus(order);
    // An order whose status is missing or unknown reads as notStarted, so it is kept too. For
    // example, completed, inProgress, unknown gives the last two, in their old order.
    if (status == OrderStatus::notStarted || status == OrderStatus::inProgress) out.push_back(order);
  }
  return out;
}

}  // namespace tavrine
