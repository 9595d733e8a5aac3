#pragma once
// The export's wiring, one for the factory (DIFactory::exports()): the
// templates list of a project for its member, the template wizard, the run
// screen with its issues list, the export window of "exportFiles" activities
// and the exporter behind them (ExportBuilders.cpp). Every call builds anew.

#include <memory>

namespace tavrine {

class DIFactory;
class CreateTemplateAdapter;
class CreateTemplateViewController;
class ExportCompleteAdapter;
class ExportCompleteViewController;
class ExportErrorsViewController;
class ExportTemplatesViewController;
class MasterFileExporterImpl;
struct ProjectViewModel;
struct UserViewModel;

class ExportWiring final {
 public:
  std::shared_ptr<MasterFileExporterImpl> makeMasterFileExporter() const;
  std::shared_ptr<ExportCompleteAdapter> makeExportCompleteAdapter() const;
  std::shared_ptr<ExportCompleteViewController> makeExportCompleteViewController() const;
  std::shared_ptr<ExportErrorsViewController> makeExportErrorsViewController() const;
  std::shared_ptr<CreateTemplateAdapter> makeCreateTemplateAdapter(const ProjectViewModel& project,
                                                                   const UserViewModel& user) const;
  std::shared_ptr<CreateTemplateViewController> makeCreateTemplateViewController(const ProjectViewModel& project,
                                                                                 const UserViewModel& user) const;
  std::shared_ptr<ExportTemplatesViewController> makeExportTemplatesViewController(const ProjectViewModel& project,
                                                                                   const UserViewModel& user) const;
  // The export window of "exportFiles" activities.
  void registerExportScenes() const;

 private:
  friend class DIFactory;
  explicit ExportWiring(const DIFactory& factory) : factory_(factory) {}

  const DIFactory& factory_;
};

}  // namespace tavrine
