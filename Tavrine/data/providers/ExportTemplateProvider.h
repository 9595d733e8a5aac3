#pragma once
// The record provider of a project's export templates, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using ExportTemplateDbModel = StoredRecord<struct ExportTemplateKind>;
using ExportTemplateViewModel = RecordViewModel<ExportTemplateDbModel>;

class ExportTemplateProvider : public BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<ExportTemplateDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                               const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::rx::Single<std::optional<ExportTemplateViewModel>> convert(
      const std::optional<ExportTemplateDbModel>& dbModel) const override;
  platform::docdb::CollectionReference collectionReference(const ExportTemplateViewModel& viewModel) const override;
  // The template "projects/<projectId>/exportTemplates/<id>", read once; none
  // when it is missing or deleted, unexpectedError when the read fails.
  platform::rx::Single<std::optional<ExportTemplateViewModel>> fetchExportTemplate(const std::string& id,
                                                                                   const std::string& projectId);
  // Only the templates of the parameters' user; none without a user.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<ExportTemplateDbModel, ExportTemplateViewModel>;

}  // namespace tavrine
