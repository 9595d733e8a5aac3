/*
 * Reads and writes a project's export templates through BaseProvider2, supplying the queries, the
 * conversions and the collection to write to. The queries select by project alone;
 * applyResultsModification afterwards narrows the list to the templates the user created. Stored
 * documents become records in dbModel, with ids taken from where they were read, and the convert
 * overloads turn records into view models by means of the language provider.
 */
#include "Tavrine/export/templates/ExportTemplateProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

// The header declares this instantiation extern, so the base class's members are generated here,
// from BaseProvider2Definitions.h; without this line users of the header would not link.
template class BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel>;

// The language provider is kept as a reference, so it must outlive this object.
ExportTemplateProvider::ExportTemplateProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                               std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                               std::shared_ptr<const TavrineDataReference> reference,
                                               std::shared_ptr<RemoteSync> remoteSync,
                                               const LanguageProvider& languageProvider)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      languageProvider(languageProvider) {}

DataEntityType ExportTemplateProvider::dataEntityType() const {
  return DataEntityType::exportTemplate;
}

auto ExportTemplateProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // Without a project the query names no project's templates and finds nothing.
  const std::string projectId = params.projectId.value_or("unknown_projectId");
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::exportTemplates, projectId), modifiedAfter);
}

auto ExportTemplateProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  DbQueryParams params;
  params.projectId = projectId;
  return queryParams(params, modifiedAfter);
}

// Passes no project id, so queryParams falls back to "unknown_projectId": a user id alone lists
// nothing.
auto ExportTemplateProvider::queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  DbQueryParams params;
  params.userId = userId;
  return queryParams(params, modifiedAfter);
}

auto ExportTemplateProvider::dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const -> std::optional<DbModel> {
  // The project id comes from the query, not from the document, so without one no record can be
  // built.
  if (!params.projectId) return std::nullopt;
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return ExportTemplateDbModel::initFromDictionary(*data);
}

auto ExportTemplateProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  // Observable::from emits the elements of its vector one by one. The outer vector with a single
  // element makes the whole list one event, and an empty result still emits one empty list.
  std::vector<ViewModels> one(1);
  ViewModels& templates = one.front();
  templates.reserve(dbModels.size());
  for (const auto& record : dbModels) templates.push_back(record.toViewModel(languageProvider));
  // Names equal but for case, such as "alpha" and "Alpha", keep the order the records came in.
  std::stable_sort(templates.begin(), templates.end(),
                   [](const ExportTemplateViewModel& a, const ExportTemplateViewModel& b) {
                     return compareCaseInsensitive(a.name, b.name) < 0;
                   });
  return platform::rx::Observable<ViewModels>::from(std::move(one));
}

auto ExportTemplateProvider::convert(const std::optional<ExportTemplateDbModel>& dbModel) const
    -> platform::rx::Single<std::optional<ExportTemplateViewModel>> {
  std::optional<ExportTemplateViewModel> value;
  if (dbModel) value = dbModel->toViewModel(languageProvider);
  return platform::rx::Single<std::optional<ExportTemplateViewModel>>::just(std::move(value));
}

platform::docdb::CollectionReference ExportTemplateProvider::collectionReference(
    const ExportTemplateViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::exportTemplates, viewModel.projectId);
}

auto ExportTemplateProvider::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  ViewModels out;
  // No user means no templates, not everybody's.
  if (!params.userId) return out;
  for (const auto& exportTemplate : viewModels) {
    if (exportTemplate.createdBy == *params.userId) out.push_back(exportTemplate);
  }
  return out;
}

auto ExportTemplateProvider::fetchExportTemplate(const std::string& id, const std::string& projectId)
    -> platform::rx::Single<std::optional<ExportTemplateViewModel>> {
  // Empty ids name no document.
  if (id.empty() || projectId.empty()) return convert(std::nullopt);
  return fetchEntity(reference->subDocument(ProjectSubCollection::exportTemplates, projectId, id));
}

}  // namespace tavrine
