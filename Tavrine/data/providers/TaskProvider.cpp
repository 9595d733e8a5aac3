/*
 * Selects tasks by the organization or project id stored in them, and turns the documents found
 * into records and then a stream of view models, as overrides that BaseProvider2 declares.
 */
#include "Tavrine/data/providers/TaskProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

// The header declares this instantiation extern, so files including it count on the code emitted
// here and would fail to link without it.
template class BaseProvider2<TaskDbModel, RecordViewModel<TaskDbModel>>;

DataEntityType TaskProvider::dataEntityType() const {
  return DataEntityType::task;
}

auto TaskProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto TaskProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("projectId", projectId), modifiedAfter);
}

// Never gives nullopt: a document with no "createdBy", say, still becomes a record, with
// fallbackUserId in that field.
auto TaskProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  // The record's id is the stored "id".
  return TaskDbModel::initFromDictionary(document.data());
}

auto TaskProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<ViewModel>(dbModels);
}

platform::docdb::CollectionReference TaskProvider::collectionReference(const ViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

}  // namespace tavrine
