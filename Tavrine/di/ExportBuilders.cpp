// The factory's export screens: the templates list, the template wizard,
// the export run with its issues list and drag-out, and the export window
// for the "Export Files Scene". Every call builds new screens and adapters
// over the shared providers and schedulers.

#include <QSettings>

#include "platform/fs/Folders.h"
#include <cstdlib>
#include <map>
#include <mutex>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/modules/export/complete/ExportFileDragInteraction.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/wizard/FileFormatsViewController.h"
#include "Tavrine/wizard/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

const ExportWiring& DIFactory::exports() const {
  return *exports_.get([this] { return std::shared_ptr<ExportWiring>(new ExportWiring(*this)); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens exportScreensCatalogued{
    {"export-templates", &ExportTemplatesViewController::staticMetaObject},
    {"export-template-wizard", &CreateTemplateViewController::staticMetaObject},
    {"export-run", &ExportCompleteViewController::staticMetaObject},
    {"export-issues", &ExportErrorsViewController::staticMetaObject},
};

}  // namespace

namespace {

// The folders the user picked for folder deliveries, by project and template,
// kept in the user's settings folder: the next export, also after a restart,
// asks again only for a folder the template's paths leave.
class GrantedFolders {
 public:
  std::optional<std::filesystem::path> find(const std::string& key) {
    std::lock_guard lock(mutex_);
    const QString folder = settings().value(QString::fromStdString(key)).toString();
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(folder.toStdString());
  }
  void remember(const std::string& key, const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    try {
      platform::fs::ensureDir(platform::fs::configDir());
    } catch (...) {
      return;  // nowhere to keep it: the next export asks again
    }
    auto stored = settings();
    stored.setValue(QString::fromStdString(key), QString::fromStdString(folder.string()));
    stored.sync();
    platform::fs::makePrivate(stored.fileName().toStdString());
  }

 private:
  static QSettings settings() {
    return QSettings(QString::fromStdString((platform::fs::configDir() / "export-folders.ini").string()),
                     QSettings::IniFormat);
  }
  std::mutex mutex_;
};

GrantedFolders& grantedFolders() {
  static GrantedFolders folders;
  return folders;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace

std::shared_ptr<MasterFileExporterImpl> ExportWiring::makeMasterFileExporter() const {
  return std::make_shared<MasterFileExporterImpl>();
}

std::shared_ptr<ExportCompleteAdapter> ExportWiring::makeExportCompleteAdapter() const {
  ExportCompleteAdapter::Dependencies d;
  auto keys = factory_.translationKeyProvider2();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = factory_.milestoneProvider();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.userSettingsProvider = factory_.account.userSettingsProvider;
  d.filterApplicator = factory_.makeFilterApplicator();
  d.masterFileExporter = makeMasterFileExporter();
  d.fileDragInteraction = std::make_shared<ExportFileDragInteraction>(makeMasterFileExporter());
  d.grantedFolder = [](const std::string& projectId, const std::string& templateId) {
    return grantedFolders().find(projectId + "/" + templateId);
  };
  d.rememberGrantedFolder = [](const std::string& projectId, const std::string& templateId,
                               const std::filesystem::path& folder) {
    grantedFolders().remember(projectId + "/" + templateId, folder);
  };
  d.dynamicPathParser = DynamicPathParserImpl(homeFolder());
  d.genericScheduler = factory_.genericScheduler;
  d.networkScheduler = factory_.networkScheduler;
  d.computationScheduler = factory_.computationScheduler;
  return std::make_shared<ExportCompleteAdapter>(std::move(d));
}

std::shared_ptr<ExportErrorsViewController> ExportWiring::makeExportErrorsViewController() const {
  return std::make_shared<ExportErrorsViewController>(std::make_shared<ExportErrorsAdapter>(), factory_.genericScheduler);
}

std::shared_ptr<ExportCompleteViewController> ExportWiring::makeExportCompleteViewController() const {
  std::weak_ptr<const DIFactory> weak = factory_.shared_from_this();
  return std::make_shared<ExportCompleteViewController>(
      makeExportCompleteAdapter(),
      [weak]() -> std::shared_ptr<ExportErrorsViewController> {
        auto self = weak.lock();
        return self ? self->exports().makeExportErrorsViewController() : nullptr;
      },
      factory_.genericScheduler);
}

std::shared_ptr<CreateTemplateAdapter> ExportWiring::makeCreateTemplateAdapter(const ProjectViewModel& project,
                                                                           const UserViewModel& user) const {
  CreateTemplateAdapter::Dependencies d;
  auto keys = factory_.translationKeyProvider2();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = factory_.milestoneProvider();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.filterApplicator = factory_.makeFilterApplicator();
  auto ids = factory_.entityIdGenerator;
  d.newDocumentId = [ids] { return ids->newDocumentId(); };
  d.genericScheduler = factory_.genericScheduler;
  d.networkScheduler = factory_.networkScheduler;
  d.computationScheduler = factory_.computationScheduler;
  return std::make_shared<CreateTemplateAdapter>(std::move(d), project, user);
}

std::shared_ptr<CreateTemplateViewController> ExportWiring::makeCreateTemplateViewController(
    const ProjectViewModel& project, const UserViewModel& user) const {
  std::weak_ptr<const DIFactory> weak = factory_.shared_from_this();
  auto wizard = std::make_shared<CreateTemplateViewController>(
      makeCreateTemplateAdapter(project, user),
      [weak]() -> std::shared_ptr<ExportCompleteViewController> {
        auto self = weak.lock();
        return self ? self->exports().makeExportCompleteViewController() : nullptr;
      },
      factory_.genericScheduler);
  wizard->fileFormatsVCFactory = [weak] {
    auto self = weak.lock();
    return self ? self->wizardSteps().makeFileFormatsViewController() : nullptr;
  };
  wizard->projectLangsVCFactory = [weak] {
    auto self = weak.lock();
    return self ? self->wizardSteps().makeProjectLangsViewController() : nullptr;
  };
  auto filters = factory_.filterProvider2();
  wizard->savedFilters = [filters, id = project.id] { return filters->entityStreamProjectId(id); };
  return wizard;
}

std::shared_ptr<ExportTemplatesViewController> ExportWiring::makeExportTemplatesViewController(
    const ProjectViewModel& project, const UserViewModel& user) const {
  ExportTemplatesAdapter::Dependencies d;
  auto templates = factory_.exportTemplateProvider();
  d.entityStream = [templates](const DbQueryParams& params) { return templates->entityStream(params); };
  d.fetchEntities = [templates](const DbQueryParams& params) { return templates->fetchEntities(params, true); };
  d.save = [templates](const ExportTemplateViewModel& t) { return templates->save(t); };
  d.update = [templates](const ExportTemplateViewModel& t) { return templates->update(t); };
  d.genericScheduler = factory_.genericScheduler;
  d.networkScheduler = factory_.networkScheduler;
  std::weak_ptr<const DIFactory> weak = factory_.shared_from_this();
  return std::make_shared<ExportTemplatesViewController>(
      std::make_shared<ExportTemplatesAdapter>(std::move(d), project, user),
      [weak, project, user]() -> std::shared_ptr<CreateTemplateViewController> {
        auto self = weak.lock();
        return self ? self->exports().makeCreateTemplateViewController(project, user) : nullptr;
      },
      factory_.genericScheduler);
}

void ExportWiring::registerExportScenes() const {
  std::weak_ptr<const DIFactory> weak = factory_.shared_from_this();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::exportFiles),
                             [weak](const UserActivity& activity) {
                               openExportFilesWindow(activity, [weak]() -> std::shared_ptr<ExportCompleteViewController> {
                                 auto self = weak.lock();
                                 return self ? self->exports().makeExportCompleteViewController() : nullptr;
                               });
                             });
}

}  // namespace tavrine
