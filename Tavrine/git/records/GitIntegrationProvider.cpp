/*
 * Supplies the parts of BaseProvider2 that are specific to Git integrations: the collection to
 * query, the reading of a document, the conversion to sorted view models and the narrowing by
 * project. fetchEntities checks the shape of the parameters first and leaves accepted reads to the
 * base.
 */
#include "Tavrine/git/records/GitIntegrationProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

// Matches the extern template declaration in the header. Files including that header do not
// instantiate the base implicitly, so linking depends on this line.
template class BaseProvider2<GitIntegrationDbModel, GitIntegrationViewModel>;

namespace rx = platform::rx;

DataEntityType GitIntegrationProvider::dataEntityType() const { return DataEntityType::gitIntegration; }

auto GitIntegrationProvider::queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                                 const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // The organisation's integrations; the project narrows them afterwards.
  (void)projectId;
  return withModifiedAfter(reference->subCollection(OrgSubCollection::gitIntegrations, orgId), modifiedAfter);
}

auto GitIntegrationProvider::dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"orgId", params.orgId}});
  if (!data) return std::nullopt;
  return GitIntegrationDbModel::initFromDictionary(*data);
}

// Works on its own copy of the list. "beta", "Alpha", "alpha" comes out as "Alpha", "alpha",
// "beta": the two equal names stay in their incoming order.
auto GitIntegrationProvider::sortedByName(ViewModels viewModels) -> ViewModels {
  std::stable_sort(viewModels.begin(), viewModels.end(),
                   [](const GitIntegrationViewModel& a, const GitIntegrationViewModel& b) {
                     return compareCaseInsensitive(a.name, b.name) < 0;
                   });
  return viewModels;
}

auto GitIntegrationProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  ViewModels viewModels;
  viewModels.reserve(dbModels.size());
  for (const auto& record : dbModels) viewModels.push_back(record.toViewModel());
  // Sorting happens once, before any subscription. The lambda holds its own copy of the result, so
  // it does not depend on dbModels still existing when someone subscribes.
  auto sorted = sortedByName(std::move(viewModels));
  // Emits once and does not complete.
  return rx::Observable<ViewModels>::create([sorted](rx::AnyObserver<ViewModels> observer) {
    observer.onNext(sorted);
    return rx::Disposable();
  });
}

rx::Single<std::optional<GitIntegrationViewModel>> GitIntegrationProvider::convert(
    const std::optional<GitIntegrationDbModel>& dbModel) const {
  // A missing record is a successful result without a value, not an error.
  if (!dbModel) return rx::Single<std::optional<GitIntegrationViewModel>>::just(std::nullopt);
  return rx::Single<std::optional<GitIntegrationViewModel>>::just(dbModel->toViewModel());
}

platform::docdb::CollectionReference GitIntegrationProvider::collectionReference(
    const GitIntegrationViewModel& viewModel) const {
  // The path follows the view model's own orgId, so that field must be filled in before this is
  // called.
  return reference->subCollection(OrgSubCollection::gitIntegrations, viewModel.orgId);
}

auto GitIntegrationProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  // No project id means no narrowing. An empty string is still an id and keeps only integrations
  // whose projectId is empty as well.
  if (!params.projectId) return viewModels;
  ViewModels out;
  for (const auto& integration : viewModels) {
    if (integration.projectId == *params.projectId) out.push_back(integration);
  }
  return out;
}

bool GitIntegrationProvider::servesShape(const DbQueryParams& params) {
  // Both ids must be present and every other selector absent: adding a userId to a valid pair
  // already makes the shape unsupported.
  return params.orgId && params.projectId && !params.userId && params.batchOfOrgIds.empty() &&
         params.batchOfUserIds.empty();
}

auto GitIntegrationProvider::fetchEntities(const DbQueryParams& params, bool forceRefresh)
    -> rx::Observable<ViewModels> {
  if (!servesShape(params)) {
    logMessage("Git integrations are read by organisation and project only: " + describeQueryParams(params),
               TAVRINE_HERE);
    // A refused read still emits one empty list and completes, so a subscriber is not left
    // waiting.
    return rx::Observable<ViewModels>::just(ViewModels{});
  }
  return BaseProvider2::fetchEntities(params, forceRefresh);
}

}  // namespace tavrine
