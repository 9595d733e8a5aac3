/*
 * Serves export templates kept in a subcollection of their project, both as queried lists and as
 * single reads. Lists go from queryParams through dbModel and convert, and
 * applyResultsModification then keeps the templates created by the requesting user.
 * fetchExportTemplate addresses one document directly, and the single-record convert wraps its
 * optional result.
 */
#include "Tavrine/data/providers/ExportTemplateProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

// An explicit instantiation covers only members whose definitions are visible at this point, so
// the includes above must come first.
template class BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel>;

DataEntityType ExportTemplateProvider::dataEntityType() const {
  return DataEntityType::exportTemplate;
}

auto ExportTemplateProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // Without a project the query names no project's templates and finds nothing.
  const std::string projectId = params.projectId.value_or("unknown_projectId");
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::exportTemplates, projectId), modifiedAfter);
}

auto ExportTemplateProvider::dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const -> std::optional<DbModel> {
  // projectId is passed under the name that collectionReference reads back from the view model.
  return recordWithIds<ExportTemplateDbModel>(document, {{"projectId", params.projectId}});
}

auto ExportTemplateProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<ExportTemplateViewModel>(dbModels);
}

auto ExportTemplateProvider::convert(const std::optional<ExportTemplateDbModel>& dbModel) const
    -> platform::rx::Single<std::optional<ExportTemplateViewModel>> {
  std::optional<ExportTemplateViewModel> value;
  // An absent record stays an empty optional and is emitted as a normal value, so callers see
  // "none" rather than an error.
  if (dbModel) value = ExportTemplateViewModel{*dbModel};
  return platform::rx::Single<std::optional<ExportTemplateViewModel>>::just(std::move(value));
}

auto ExportTemplateProvider::fetchExportTemplate(const std::string& id, const std::string& projectId)
    -> platform::rx::Single<std::optional<ExportTemplateViewModel>> {
  // Empty ids name no document.
  if (id.empty() || projectId.empty()) return convert(std::nullopt);
  // The user filter in applyResultsModification is not applied by this method, which selects by
  // project and template id alone.
  return fetchEntity(reference->subDocument(ProjectSubCollection::exportTemplates, projectId, id));
}

platform::docdb::CollectionReference ExportTemplateProvider::collectionReference(
    const ExportTemplateViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::exportTemplates, viewModel.text("projectId"));
}

auto ExportTemplateProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  ViewModels out;
  if (!params.userId) return out;
  for (const auto& exportTemplate : viewModels) {
    // The match is exact and keeps the order: with userId u1, templates created by u1, u2 and u1
    // leave the first and third.
    if (exportTemplate.text("createdBy") == *params.userId) out.push_back(exportTemplate);
  }
  return out;
}

}  // namespace tavrine
