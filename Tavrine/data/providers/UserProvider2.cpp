/*
 * Fetches users by a batch of ids and turns their documents into records, then into a stream of
 * view models. An empty batch yields no query, and a document whose data cannot be had yields no
 * record.
 */
#include "Tavrine/data/providers/UserProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<UserDbModel, UserViewModel>;

DataEntityType UserProvider2::dataEntityType() const {
  return DataEntityType::user;
}

auto UserProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // A batch of at most ten ids, read by document id.
  if (params.batchOfUserIds.empty()) return std::nullopt;
  platform::docdb::Array ids(params.batchOfUserIds.begin(), params.batchOfUserIds.end());
  // Matches on the stored "id" field: with ids "a" and "b", a record holding either one passes.
  return withModifiedAfter(reference->mainCollection().whereField("id", platform::docdb::FilterOp::In, ids),
                           modifiedAfter);
}

auto UserProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  // The move picks the overload that keeps the map itself as the record's fields; passing it as an
  // lvalue would copy the whole map.
  return UserDbModel::initFromDictionary(std::move(*data));
}

auto UserProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<UserViewModel>(dbModels);
}

platform::docdb::CollectionReference UserProvider2::collectionReference(const UserViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

}  // namespace tavrine
