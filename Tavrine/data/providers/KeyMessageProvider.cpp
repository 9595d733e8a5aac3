/*
 * Serves messages that sit two levels deep, under a translation key that is itself under a
 * project. Both ids are therefore needed throughout: queryParams uses them to reach the
 * collection, dbModel passes them on with the record, and collectionReference reads them from the
 * view model to rebuild the same path.
 */
#include "Tavrine/data/providers/KeyMessageProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<KeyMessageDbModel, KeyMessageViewModel>;

DataEntityType KeyMessageProvider::dataEntityType() const {
  return DataEntityType::message;
}

auto KeyMessageProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // Either id missing means no query at all. The check also guards the two dereferences below.
  if (!params.projectId || !params.keyId) return std::nullopt;
  return withModifiedAfter(reference->nestedCollection(*params.projectId, ProjectSubCollection::translationKeys,
                                                       *params.keyId, KeySubCollection::messages),
                           modifiedAfter);
}

auto KeyMessageProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // Both names must match those read in collectionReference, or a view model could not be traced
  // back to its collection.
  return recordWithIds<KeyMessageDbModel>(document, {{"projectId", params.projectId}, {"keyId", params.keyId}});
}

auto KeyMessageProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<KeyMessageViewModel>(dbModels);
}

platform::docdb::CollectionReference KeyMessageProvider::collectionReference(
    const KeyMessageViewModel& viewModel) const {
  return reference->nestedCollection(viewModel.text("projectId"), ProjectSubCollection::translationKeys,
                                     viewModel.text("keyId"), KeySubCollection::messages);
}

}  // namespace tavrine
