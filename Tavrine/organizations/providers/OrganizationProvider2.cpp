#include "Tavrine/organizations/providers/OrganizationProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

namespace docdb = platform::docdb;

OrganizationProvider2::OrganizationProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                             std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                             std::shared_ptr<const TavrineDataReference> reference,
                                             std::shared_ptr<RemoteSync> remoteSync,
                                             const LegacyCountryProvider* countries)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      countryProvider(countries ? *countries : LegacyCountryProviderImpl::shared()) {}

DataEntityType OrganizationProvider2::dataEntityType() const {
  return DataEntityType::organization;
}

auto OrganizationProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  if (params.batchOfOrgIds.empty()) return std::nullopt;
  // The id is the document id; a stored "id" field may say otherwise.
  docdb::Array ids(params.batchOfOrgIds.begin(), params.batchOfOrgIds.end());
  return withModifiedAfter(reference->mainCollection().whereField(docdb::FieldPath::documentId(), docdb::FilterOp::In, ids),
                           modifiedAfter);
}

auto OrganizationProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return OrganizationDbModel::initFromDictionary(*data);
}

auto OrganizationProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  std::vector<ViewModels> one(1);
  auto& list = one.front();
  list.reserve(dbModels.size());
  for (const auto& record : dbModels) list.push_back(record.toViewModel(countryProvider));
  std::stable_sort(list.begin(), list.end(), [](const OrganizationViewModel& a, const OrganizationViewModel& b) {
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  return platform::rx::Observable<ViewModels>::from(std::move(one));
}

docdb::CollectionReference OrganizationProvider2::collectionReference(const OrganizationViewModel&) const {
  return reference->mainCollection();
}

}  // namespace tavrine
