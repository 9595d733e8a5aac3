/*
 * Supplies the generic record provider with what is particular to billing addresses: where they
 * are stored, how a document becomes a record, and how records become a sorted list of view
 * models. Reads build a query from the organisation id, turn each document into a record through
 * dbModel(), and resolve countries in convert(). Saves find their collection from the address
 * itself.
 */
#include "Tavrine/billing/BillingAddressProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

// Matches the extern template in the header. This unit includes the base's definitions, and others
// link against the instantiation made here.
template class BaseProvider2<BillingAddressDbModel, BillingAddressViewModel>;

// A null country provider selects the shared table. One passed in is kept by reference and must
// outlive this object.
BillingAddressProvider2::BillingAddressProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                                 std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                                 std::shared_ptr<const TavrineDataReference> reference,
                                                 std::shared_ptr<RemoteSync> remoteSync,
                                                 const LegacyCountryProvider* countryProvider)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      countryProvider(countryProvider ? *countryProvider : LegacyCountryProviderImpl::shared()) {}

DataEntityType BillingAddressProvider2::dataEntityType() const { return DataEntityType::billingAddress; }

auto BillingAddressProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(OrgSubCollection::billingAddresses, orgId), modifiedAfter);
}

// The organisation id comes from the query, not the document. A document without data gives no
// record.
auto BillingAddressProvider2::dbModel(const platform::docdb::DocumentSnapshot& document,
                                      const DbQueryParams& params) const -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"orgId", params.orgId}});
  if (!data) return std::nullopt;
  return BillingAddressDbModel::initFromDictionary(*data);
}

auto BillingAddressProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  // The weak pointer keeps a pending stream from holding the provider alive. If the provider is
  // gone by the time of subscription, nothing is emitted.
  std::weak_ptr<const BaseProvider2<BillingAddressDbModel, BillingAddressViewModel>> weak = this->weak_from_this();
  return platform::rx::Observable<ViewModels>::create([weak, dbModels](platform::rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    if (!base) return platform::rx::Disposable();
    // weak_from_this() is typed to the base, so the cast is needed to reach countryProvider.
    const auto& self = static_cast<const BillingAddressProvider2&>(*base);
    ViewModels addresses;
    addresses.reserve(dbModels.size());
    for (const auto& record : dbModels) addresses.push_back(record.toViewModel(self.countryProvider));
    // Addresses with equal creation dates keep the order in which their records arrived.
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const BillingAddressViewModel& a, const BillingAddressViewModel& b) {
                       return a.creationDate < b.creationDate;
                     });
    observer.onNext(addresses);
    return platform::rx::Disposable();
  });
}

// The address's own orgId picks the collection, so it must be set before a save.
platform::docdb::CollectionReference BillingAddressProvider2::collectionReference(
    const BillingAddressViewModel& viewModel) const {
  return reference->subCollection(OrgSubCollection::billingAddresses, viewModel.orgId);
}

}  // namespace tavrine
