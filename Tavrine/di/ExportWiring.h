#pragma once
// The export's wiring, one for the factory (DIFactory::exports()): the
// templates list of a project for its member, the template wizard, the run
// screen with its issues list, the export window of "exportFiles" activities
// and the exporter behind them (ExportBuilders.cpp). Every call builds anew,
// over the inputs the factory fills once (DIFactory::exportInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class DummyProvider;
class EntityIdGenerator;
class ExportTemplateProvider;
class FileFormatsViewController;
class FilterApplicator;
class FilterProvider2;
class MilestoneProvider;
class PermissionResolver;
class ProjectLangsViewController;
class TranslationKeyProvider2;
class UserSettingsProvider;
class CreateTemplateAdapter;
class CreateTemplateViewController;
class ExportCompleteAdapter;
class ExportCompleteViewController;
class ExportErrorsViewController;
class ExportTemplatesViewController;
class MasterFileExporterImpl;
class CsvFileGeneratorImpl;
class JsonFileGeneratorImpl;
class StringCatalogFileGeneratorImpl;
class PoFileGeneratorImpl;
class LocalizedAssetGeneratorImpl;
class EmptyTranslationsGenerator;
class FileCacher;
class RemoteFileStorageImpl;
struct ProjectViewModel;
struct UserViewModel;

// Everything the export's screens are built over.
struct ExportInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  // The project and user an export runs for.
  std::shared_ptr<UserSettingsProvider> listSettings;
  // The rights the issues list's base checks.
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<MilestoneProvider> milestones;
  OnFirstRead<FilterProvider2> filters;
  OnFirstRead<ExportTemplateProvider> exportTemplates;
  std::function<std::shared_ptr<FilterApplicator>()> makeFilterApplicator;
  std::function<std::shared_ptr<DummyProvider>()> makeDummyProvider;
  // The asset projects' exporter: documents from remote storage, blanks for
  // the languages a key lacks, the archive in the file cache's temporary folder.
  std::shared_ptr<FileCacher> fileCacher;
  std::function<std::shared_ptr<RemoteFileStorageImpl>()> makeRemoteFileStorage;
  std::function<std::shared_ptr<EmptyTranslationsGenerator>()> makeEmptyTranslationsGenerator;
  // The wizard's steps that the wizard steps' wiring makes, holding the factory weakly.
  std::function<std::shared_ptr<FileFormatsViewController>()> fileFormatsPage;
  std::function<std::shared_ptr<ProjectLangsViewController>()> languagesPage;
};

class ExportWiring final : public HeldWiring<ExportWiring> {
 public:
  explicit ExportWiring(ExportInputs inputs);

  // A whole exporter, every generator and the asset exporter new inside it.
  std::shared_ptr<MasterFileExporterImpl> makeMasterFileExporter() const;
  std::shared_ptr<CsvFileGeneratorImpl> makeCsvFileGenerator() const;
  std::shared_ptr<JsonFileGeneratorImpl> makeJsonFileGenerator() const;
  std::shared_ptr<StringCatalogFileGeneratorImpl> makeStringCatalogFileGenerator() const;
  std::shared_ptr<PoFileGeneratorImpl> makePoFileGenerator() const;
  std::shared_ptr<LocalizedAssetGeneratorImpl> makeLocalizedAssetGenerator() const;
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
  const ExportInputs in_;
};

}  // namespace tavrine
