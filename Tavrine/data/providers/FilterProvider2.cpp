/*
 * Serves the filters stored in a subcollection of each project. The project id selects the
 * collection to query, and each snapshot becomes a dictionary, then a record, then a view model.
 * The project id travels with the record so that collectionReference can find the same collection
 * again.
 */
#include "Tavrine/data/providers/FilterProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Impl.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<FilterDbModel, FilterViewModel>;

DataEntityType FilterProvider2::dataEntityType() const {
  return DataEntityType::filter;
}

auto FilterProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::filters, projectId), modifiedAfter);
}

auto FilterProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  // A snapshot that gives no data yields no record, and the check must come before data is
  // dereferenced below.
  if (!data) return std::nullopt;
  // The dictionary is moved into the record, so data must not be read after this.
  return FilterDbModel::initFromDictionary(std::move(*data));
}

auto FilterProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<FilterViewModel>(dbModels);
}

platform::docdb::CollectionReference FilterProvider2::collectionReference(const FilterViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::filters, viewModel.text("projectId"));
}

}  // namespace tavrine
