#pragma once
// The record provider of Git integrations: they are stored per organisation
// (organizations/{orgId}/gitIntegrations/{id}) and read by organisation and
// project, the project narrowing the organisation's records afterwards.
// Lists come sorted by name, case-insensitively and stably. Reads by any
// other shape of parameters give an empty list and a log line.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no
// state of its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"

namespace tavrine {

class GitIntegrationProvider : public BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  // A new integration replaces the whole document.
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                    const ModifiedAfter& modifiedAfter) const override;
  // None without an organisation in the parameters; the document's id and
  // the parameters' organisation replace what the document stores.
  std::optional<GitIntegrationDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                               const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::rx::Single<std::optional<GitIntegrationViewModel>> convert(
      const std::optional<GitIntegrationDbModel>& dbModel) const override;
  platform::docdb::CollectionReference collectionReference(const GitIntegrationViewModel& viewModel) const override;
  // With a project id, only that project's integrations (case-sensitive).
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;

  platform::rx::Observable<ViewModels> fetchEntities(const DbQueryParams& params, bool forceRefresh) override;

  // Sorted by name, case-insensitively; equal names keep their order.
  static ViewModels sortedByName(ViewModels viewModels);
  static bool servesShape(const DbQueryParams& params);
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel>;

}  // namespace tavrine
