/*
 * Ties the generic provider to the filters of a project: where they are stored, how a document
 * becomes a record, how records become a sorted list, and how the editor's write is chosen between
 * save and update.
 */
#include "Tavrine/filters/FilterProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template class BaseProvider2<FilterDbModel, FilterViewModel>;

DataEntityType FilterProvider2::dataEntityType() const {
  return DataEntityType::filter;
}

auto FilterProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // The project is selected by the collection path, not by a field condition, since the stored map
  // has no projectId of its own.
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::filters, projectId), modifiedAfter);
}

auto FilterProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  // Without data there is no record; decoding an empty map instead would produce a filter made of
  // defaults.
  if (!data) return std::nullopt;
  return FilterDbModel::initFromDictionary(*data);
}

auto FilterProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  // The observable emits one value per vector element, so the list is wrapped in a vector of one
  // and arrives whole; no records still give one empty list.
  std::vector<ViewModels> one(1);
  ViewModels& filters = one.front();
  filters.reserve(dbModels.size());
  for (const auto& record : dbModels) filters.push_back(record.toViewModel());
  std::stable_sort(filters.begin(), filters.end(), [](const FilterViewModel& a, const FilterViewModel& b) {
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  return platform::rx::Observable<ViewModels>::from(std::move(one));
}

platform::docdb::CollectionReference FilterProvider2::collectionReference(const FilterViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::filters, viewModel.projectId);
}

void FilterProvider2::store(const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) {
  auto write = filter.isDeleted ? update(filter) : save(filter);
  // Each callback holds its own copy of done, because the write may finish after store has
  // returned.
  write.subscribe([done](const FilterViewModel&) { done(nullptr); }, [done](std::exception_ptr e) { done(e); });
}

}  // namespace tavrine
