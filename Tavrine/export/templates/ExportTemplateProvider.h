#pragma once
// The export templates of a project, "projects/{p}/exportTemplates/{id}",
// each member seeing only the templates that member created, sorted by name.
// A save replaces the whole document (a removed filter or base path is gone);
// `update` merges and serves the soft delete. No listener: templates changed
// elsewhere show at the next read.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no
// state of its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"

namespace tavrine {

class LanguageProvider;

class ExportTemplateProvider : public BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel> {
 public:
  ExportTemplateProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                         std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                         std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                         const LanguageProvider& languageProvider);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  // Every shape with a project or a user id reads the project's sub-collection;
  // without a project it names "unknown_projectId", no project's id.
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const override;
  // The query's project id and the document id overwrite what the document holds.
  std::optional<ExportTemplateDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                               const DbQueryParams& params) const override;
  // Sorted by name, case-insensitively and stably.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::rx::Single<std::optional<ExportTemplateViewModel>> convert(
      const std::optional<ExportTemplateDbModel>& dbModel) const override;
  platform::docdb::CollectionReference collectionReference(const ExportTemplateViewModel& viewModel) const override;
  // Only the templates of the parameters' user; none without a user.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;

  // The template "projects/<projectId>/exportTemplates/<id>", read once; none
  // when it is missing or deleted, unexpectedError when the read fails.
  platform::rx::Single<std::optional<ExportTemplateViewModel>> fetchExportTemplate(const std::string& id,
                                                                                   const std::string& projectId);

  const LanguageProvider& languageProvider;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel>;

}  // namespace tavrine
