/*
 * Supplies the status-specific steps that BaseProvider2 leaves open. A document becomes a
 * StatusDbModel in dbModel, and convert turns a batch of those into one sorted list of view
 * models. Reading finds the sub-collection by the query's project id, while a status in hand is
 * located by its own projectId.
 */
#include "Tavrine/key/metadata/StatusProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/key/metadata/SortedByName.h"

namespace tavrine {

// Instantiates the base's members here, where its definitions are included.
template class BaseProvider2<StatusDbModel, StatusViewModel>;

auto StatusProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::status, projectId), modifiedAfter);
}

auto StatusProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  // A document without data gives no record rather than an empty one.
  if (!data) return std::nullopt;
  return StatusDbModel::initFromDictionary(*data);
}

auto StatusProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return platform::rx::Observable<ViewModels>::just(sortedByName<StatusViewModel>(dbModels, &StatusViewModel::fromDbModel));
}

platform::docdb::CollectionReference StatusProvider2::collectionReference(const StatusViewModel& status) const {
  return reference->subCollection(ProjectSubCollection::status, status.projectId);
}

}  // namespace tavrine
