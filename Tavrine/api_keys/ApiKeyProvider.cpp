/*
 * Reads one organisation's key documents and delivers them as a sorted list of view models. The
 * overrides supply BaseProvider2 with the query, the decoding of each document and the conversion
 * of the whole list. Queries and collectionReference address the same main collection.
 */
#include "Tavrine/api_keys/ApiKeyProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template class BaseProvider2<ApiKeyDbModel, ApiKeyViewModel>;

namespace rx = platform::rx;

DataEntityType ApiKeyProvider::dataEntityType() const { return DataEntityType::apiKey; }

auto ApiKeyProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto ApiKeyProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  return ApiKeyDbModel::initFromDictionary(document.data());
}

auto ApiKeyProvider::ordered(ViewModels keys) -> ViewModels {
  // Keys in use sort before revoked ones whatever their names; the name decides only between equal
  // flags. The sort is stable, so names that differ only in case keep their incoming order.
  std::stable_sort(keys.begin(), keys.end(), [](const ApiKeyViewModel& a, const ApiKeyViewModel& b) {
    if (a.isRevoked != b.isRevoked) return !a.isRevoked;
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  return keys;
}

auto ApiKeyProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  ViewModels keys;
  keys.reserve(dbModels.size());
  for (const auto& record : dbModels) keys.push_back(record.toViewModel());
  auto sorted = ordered(std::move(keys));
  // Sorting is done before the observable is made, so each subscriber gets the same finished list,
  // and no completion follows it.
  return rx::Observable<ViewModels>::create([sorted](rx::AnyObserver<ViewModels> observer) {
    observer.onNext(sorted);
    return rx::Disposable();
  });
}

platform::docdb::CollectionReference ApiKeyProvider::collectionReference(const ApiKeyViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

}  // namespace tavrine
