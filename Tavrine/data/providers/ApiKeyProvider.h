#pragma once
// The record provider of an organisation's API keys, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using ApiKeyDbModel = StoredRecord<struct ApiKeyKind>;
using ApiKeyViewModel = RecordViewModel<ApiKeyDbModel>;

class ApiKeyProvider : public BaseProvider2<ApiKeyDbModel, ApiKeyViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return true; }
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<ApiKeyDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                       const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const ApiKeyViewModel& viewModel) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<ApiKeyDbModel, ApiKeyViewModel>;

}  // namespace tavrine
