#pragma once
// The record provider of an organisation's Git integrations, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/GitIntegrationViewModel.h"

namespace tavrine {

class GitIntegrationProvider : public BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                    const ModifiedAfter& modifiedAfter) const override;
  std::optional<GitIntegrationDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                               const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const GitIntegrationViewModel& viewModel) const override;
  // With a project id, only that project's integrations.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel>;

}  // namespace tavrine
