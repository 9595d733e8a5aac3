/*
 * Serves billing addresses that live in a subcollection under their organisation. The organisation
 * id picks the collection to query, dbModel turns each snapshot into a record with that id passed
 * along, and convert makes a stream of view models from the records. collectionReference goes the
 * other way, from a view model back to the collection it belongs to.
 */
#include "Tavrine/data/providers/BillingAddressProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<BillingAddressDbModel, BillingAddressViewModel>;

DataEntityType BillingAddressProvider2::dataEntityType() const {
  return DataEntityType::billingAddress;
}

auto BillingAddressProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(OrgSubCollection::billingAddresses, orgId), modifiedAfter);
}

auto BillingAddressProvider2::dbModel(const platform::docdb::DocumentSnapshot& document,
                                      const DbQueryParams& params) const -> std::optional<DbModel> {
  // orgId is passed under the same name that collectionReference later reads from the view model.
  return recordWithIds<BillingAddressDbModel>(document, {{"orgId", params.orgId}});
}

auto BillingAddressProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<BillingAddressViewModel>(dbModels);
}

platform::docdb::CollectionReference BillingAddressProvider2::collectionReference(
    const BillingAddressViewModel& viewModel) const {
  return reference->subCollection(OrgSubCollection::billingAddresses, viewModel.text("orgId"));
}

}  // namespace tavrine
