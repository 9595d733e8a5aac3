/*
 * Reads organisations in batches of ids from the main collection and turns them into view models.
 * Unlike the providers that use recordWithIds, the decoder here first copies the document into a
 * map and builds the record from that map. An organisation has no parent, so the document id is
 * the one id added to its data.
 */
#include "Tavrine/data/providers/OrganizationProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

DataEntityType OrganizationProvider2::dataEntityType() const {
  return DataEntityType::organization;
}

auto OrganizationProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // A batch of at most ten ids, read by document id.
  if (params.batchOfOrgIds.empty()) return std::nullopt;
  platform::docdb::Array ids(params.batchOfOrgIds.begin(), params.batchOfOrgIds.end());
  return withModifiedAfter(reference->mainCollection().whereField("id", platform::docdb::FilterOp::In, ids),
                           modifiedAfter);
}

auto OrganizationProvider2::dbModel(const platform::docdb::DocumentSnapshot& document,
                                    const DbQueryParams& params) const -> std::optional<DbModel> {
  (void)params;
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  // The map is a local copy, so it can be moved into the record without touching the document.
  return OrganizationDbModel::initFromDictionary(std::move(*data));
}

auto OrganizationProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<OrganizationViewModel>(dbModels);
}

platform::docdb::CollectionReference OrganizationProvider2::collectionReference(
    const OrganizationViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

}  // namespace tavrine
