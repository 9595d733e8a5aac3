/*
 * Serves Git integrations stored under their organisation, optionally narrowed to one project. The
 * query fetches by organisation only, the snapshots become records and view models, and
 * applyResultsModification then compares each integration's own projectId. Query and filter
 * therefore belong together: without the filter, a project request would return the whole
 * organisation's integrations.
 */
#include "Tavrine/data/providers/GitIntegrationProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel>;

DataEntityType GitIntegrationProvider::dataEntityType() const {
  return DataEntityType::gitIntegration;
}

auto GitIntegrationProvider::queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                                 const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // The organisation's integrations; the project narrows them afterwards.
  (void)projectId;
  return withModifiedAfter(reference->subCollection(OrgSubCollection::gitIntegrations, orgId), modifiedAfter);
}

auto GitIntegrationProvider::dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const -> std::optional<DbModel> {
  // Only orgId is taken from the parameters. The requested projectId is not passed, since it says
  // what was asked for and not which project this integration belongs to.
  auto data = documentDataWithIds(document, {{"orgId", params.orgId}});
  if (!data) return std::nullopt;
  return GitIntegrationDbModel::initFromDictionary(std::move(*data));
}

auto GitIntegrationProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<GitIntegrationViewModel>(dbModels);
}

platform::docdb::CollectionReference GitIntegrationProvider::collectionReference(
    const GitIntegrationViewModel& viewModel) const {
  return reference->subCollection(OrgSubCollection::gitIntegrations, viewModel.text("orgId"));
}

auto GitIntegrationProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  // Without a project id the organisation's list passes through unchanged.
  if (!params.projectId) return viewModels;
  ViewModels out;
  for (const auto& integration : viewModels) {
    // With projectId p1, integrations of p1, p2 and p1 leave the first and third, in that order.
    if (integration.text("projectId") == *params.projectId) out.push_back(integration);
  }
  return out;
}

}  // namespace tavrine
