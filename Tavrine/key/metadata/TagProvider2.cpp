/*
 * Connects the tags sub-collection of a project to BaseProvider2. Documents pass through dbModel
 * to become records, and convert publishes a batch of records as one sorted list of view models.
 * Queries and single tags reach the same sub-collection, one by the given project id and the other
 * by the tag's projectId.
 */
#include "Tavrine/key/metadata/TagProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/key/metadata/SortedByName.h"

namespace tavrine {

template class BaseProvider2<TagDbModel, TagViewModel>;

auto TagProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::tags, projectId), modifiedAfter);
}

auto TagProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // Taking projectId from the query keeps collectionReference pointing to where the tag was read.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return TagDbModel::initFromDictionary(*data);
}

auto TagProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return platform::rx::Observable<ViewModels>::just(sortedByName<TagViewModel>(dbModels, &TagViewModel::fromDbModel));
}

platform::docdb::CollectionReference TagProvider2::collectionReference(const TagViewModel& tag) const {
  return reference->subCollection(ProjectSubCollection::tags, tag.projectId);
}

}  // namespace tavrine
