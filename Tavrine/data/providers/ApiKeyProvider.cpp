/*
 * Fills in the base provider's hooks for API keys: a read builds its query in queryOrgId, decodes
 * each document with dbModel and passes the list to convert. The other query builders stay with
 * the base, which throws, so a read needs parameters that lead to queryOrgId.
 */
#include "Tavrine/data/providers/ApiKeyProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

// Emits the base's members here; the header's extern declaration keeps other files from doing so.
template class BaseProvider2<ApiKeyDbModel, ApiKeyViewModel>;

DataEntityType ApiKeyProvider::dataEntityType() const {
  return DataEntityType::apiKey;
}

auto ApiKeyProvider::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto ApiKeyProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  // The record's id is the stored "id".
  return ApiKeyDbModel::initFromDictionary(document.data());
}

auto ApiKeyProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<ApiKeyViewModel>(dbModels);
}

platform::docdb::CollectionReference ApiKeyProvider::collectionReference(const ApiKeyViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

}  // namespace tavrine
