#pragma once
// The record provider of an organisation's API keys (collection "apiKeys",
// read by "orgId"): lists come with the keys in use first, each group by
// name, case-insensitively; revoked and deleted records are kept. Every
// write merges into the stored document; no document is ever removed.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no
// state of its own.

#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/data/providers/BaseProvider2.h"

namespace tavrine {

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

  static ViewModels ordered(ViewModels keys);
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<ApiKeyDbModel, ApiKeyViewModel>;

}  // namespace tavrine
