// The factory's export screens: the templates list, the template wizard,
// the export run with its issues list and drag-out, and the export window
// for the "Export Files Scene". Every call builds new screens and adapters
// over the wiring's inputs.

#include <QSettings>

#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "platform/fs/Folders.h"
#include "platform/sync/Mutex.h"
#include <cstdlib>
#include <map>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/export/assets/LocalizedAssetGenerator.h"
#include "Tavrine/export/assets/RemoteDocumentSource.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/AndroidXmlFileGenerator.h"
#include "Tavrine/export/generators/CsvFileGenerator.h"
#include "Tavrine/export/generators/JsonFileGenerator.h"
#include "Tavrine/export/generators/PoFileGenerator.h"
#include "Tavrine/export/generators/ReswFileGenerator.h"
#include "Tavrine/export/generators/StringCatalogFileGenerator.h"
#include "Tavrine/export/generators/StringsDictFileGenerator.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/generators/XliffFileGenerator.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

// Schedulers, settings and permissions are copied as they stand at this call, while providers go
// in as functions, so one is asked for only when a screen builder needs it. The owner comes from
// weak_from_this, which is empty until a shared_ptr owns the factory: called from the factory's
// constructor, this would hand the wiring no owner.
ExportInputs DIFactory::exportInputs() const {
  ExportInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = entityIdGenerator;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.keys = [this] { return translationKeyProvider2(); };
  in.milestones = [this] { return milestoneProvider(); };
  in.filters = [this] { return filterProvider2(); };
  in.exportTemplates = [this] { return exportTemplateProvider(); };
  in.makeFilterApplicator = [this] { return makeFilterApplicator(); };
  in.makeDummyProvider = [this] { return makeDummyProvider(); };
  in.fileCacher = fileCacher;
  in.makeRemoteFileStorage = [this] { return makeRemoteFileStorage(); };
  in.makeEmptyTranslationsGenerator = [this] { return makeEmptyTranslationsGenerator(); };
  // The two page builders are copied into each template wizard, and a wizard may outlive the
  // factory. They therefore hold it weakly, unlike the functions above, which capture a plain
  // `this`.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.fileFormatsPage = lazyRead(weak, &DIFactory::wizardSteps, &WizardStepWiring::makeFileFormatsViewController);
  in.languagesPage = lazyRead(weak, &DIFactory::wizardSteps, &WizardStepWiring::makeProjectLangsViewController);
  return in;
}

// The inputs are gathered inside the function handed to exports_, not on each call. The result is
// a reference to what exports_ holds, so use it while the factory lives and keep no copy of the
// address beyond that.
const ExportWiring& DIFactory::exports() const {
  return *exports_.get([this] { return std::make_shared<ExportWiring>(exportInputs()); });
}

// The base class is initialised before in_, so inputs.owner is read while inputs is still whole;
// only then is the rest moved into the member.
ExportWiring::ExportWiring(ExportInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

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
  // A key never stored reads back as an empty string, which becomes nullopt, so an empty folder
  // and no folder are the same answer. The path comes back just as it was stored.
  std::optional<std::filesystem::path> find(const std::string& key) {
    platform::MutexLock lock(mutex_);
    const QString folder = settings().value(QString::fromStdString(key)).toString();
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(folder.toStdString());
  }
  // A second pick under the same key replaces the first. The settings folder has to exist before
  // QSettings writes into it, so it is ensured first, and a failure there leaves the stored picks
  // as they were.
  void remember(const std::string& key, const std::filesystem::path& folder) {
    platform::MutexLock lock(mutex_);
    // Nowhere to keep it: the next export asks again.
    if (platform::fs::ensurePrivateDir(platform::fs::configDir()) != 0) return;
    // One named object serves all three steps. sync() writes the file now instead of when the
    // object is destroyed, so there is a file for makePrivate to act on even after the very first
    // pick. `stored` is declared after the lock and so destroyed before it is released, which
    // keeps its last flush under the lock too.
    auto stored = settings();
    stored.setValue(QString::fromStdString(key), QString::fromStdString(folder.string()));
    stored.sync();
    platform::fs::makePrivate(stored.fileName().toStdString());
  }

 private:
  // QSettings cannot be copied or moved, so this has to return the freshly built object directly;
  // putting it in a named local first would not compile. Callers must hold mutex_.
  static QSettings settings() {
    return QSettings(QString::fromStdString((platform::fs::configDir() / "export-folders.ini").string()),
                     QSettings::IniFormat);
  }
  // The settings file is read and written by one export at a time.
  platform::Mutex mutex_;
};

// Built on first use and shared by every export in the process. The mutex lives in this one
// object, so a second GrantedFolders would not be kept from the same file.
GrantedFolders& grantedFolders() {
  static GrantedFolders folders;
  return folders;
}

// getenv answers null when HOME is not set, and a std::string must not be built from null, so that
// case gives an empty string.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace

std::shared_ptr<CsvFileGeneratorImpl> ExportWiring::makeCsvFileGenerator() const {
  return std::make_shared<CsvFileGeneratorImpl>();
}

std::shared_ptr<JsonFileGeneratorImpl> ExportWiring::makeJsonFileGenerator() const {
  return std::make_shared<JsonFileGeneratorImpl>();
}

std::shared_ptr<StringCatalogFileGeneratorImpl> ExportWiring::makeStringCatalogFileGenerator() const {
  return std::make_shared<StringCatalogFileGeneratorImpl>();
}

std::shared_ptr<PoFileGeneratorImpl> ExportWiring::makePoFileGenerator() const {
  return std::make_shared<PoFileGeneratorImpl>();
}

// Each input may be unset: without a storage builder or a blanks builder the generator receives a
// null pointer in that place, and without a file cacher an empty temporary path. The functions are
// tested before the call because an empty one cannot be called.
std::shared_ptr<LocalizedAssetGeneratorImpl> ExportWiring::makeLocalizedAssetGenerator() const {
  std::shared_ptr<LocalizableDocumentSource> documents;
  if (in_.makeRemoteFileStorage) documents = std::make_shared<RemoteDocumentSource>(in_.makeRemoteFileStorage());
  std::shared_ptr<const EmptyTranslationsGenerator> blanks;
  if (in_.makeEmptyTranslationsGenerator) blanks = in_.makeEmptyTranslationsGenerator();
  const auto temporary = in_.fileCacher ? in_.fileCacher->tempCacheDirectory() : std::filesystem::path();
  return std::make_shared<LocalizedAssetGeneratorImpl>(std::move(documents), std::move(blanks), temporary,
                                                       DynamicPathParserImpl(homeFolder()));
}

std::shared_ptr<MasterFileExporterImpl> ExportWiring::makeMasterFileExporter() const {
  MasterFileExporterImpl::Parts parts;
  // A reference into parts, not a copy: filling a generator here fills parts, so every slot has to
  // be set before parts is moved into the exporter at the end.
  auto& generators = parts.fileGenerators;
  generators.strings = std::make_shared<StringsFileGeneratorImpl>();
  generators.stringsDict = std::make_shared<StringsDictFileGeneratorImpl>();
  generators.androidXml = std::make_shared<AndroidXmlFileGeneratorImpl>();
  generators.csv = makeCsvFileGenerator();
  generators.json = makeJsonFileGenerator();
  generators.xliff = std::make_shared<XliffFileGeneratorImpl>();
  generators.resw = std::make_shared<ReswFileGeneratorImpl>();
  generators.po = makePoFileGenerator();
  parts.localizedAssetGenerator = makeLocalizedAssetGenerator();
  parts.dynamicPathParser = DynamicPathParserImpl(homeFolder());
  generators.stringCatalog = makeStringCatalogFileGenerator();
  return std::make_shared<MasterFileExporterImpl>(std::move(parts));
}

// The functions put into the dependencies capture the providers or nothing at all, never the
// wiring, so the adapter can go on reading keys and milestones whether or not the wiring is still
// there.
std::shared_ptr<ExportCompleteAdapter> ExportWiring::makeExportCompleteAdapter() const {
  ExportCompleteAdapter::Dependencies d;
  auto keys = in_.keys();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = in_.milestones();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.userSettingsProvider = in_.listSettings;
  d.filterApplicator = in_.makeFilterApplicator();
  d.masterFileExporter = makeMasterFileExporter();
  // Drag-out gets an exporter of its own, built with its own generators, so the run and a drag do
  // not work through the same exporter object.
  d.fileDragInteraction = std::make_shared<ExportFileDragInteraction>(makeMasterFileExporter());
  // Reading and remembering must build the key alike or a picked folder is not found again.
  // Project "p1" and template "t1" give "p1/t1", which QSettings takes as key t1 in group p1, so
  // equal template ids in two projects stay apart.
  d.grantedFolder = [](const std::string& projectId, const std::string& templateId) {
    return grantedFolders().find(projectId + "/" + templateId);
  };
  d.rememberGrantedFolder = [](const std::string& projectId, const std::string& templateId,
                               const std::filesystem::path& folder) {
    grantedFolders().remember(projectId + "/" + templateId, folder);
  };
  d.dynamicPathParser = DynamicPathParserImpl(homeFolder());
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.computationScheduler = in_.computationScheduler;
  return std::make_shared<ExportCompleteAdapter>(std::move(d));
}

std::shared_ptr<ExportErrorsViewController> ExportWiring::makeExportErrorsViewController() const {
  return std::make_shared<ExportErrorsViewController>(
      std::make_shared<ExportErrorsAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listSettings,
                                            in_.listPermissions, in_.makeDummyProvider()),
      in_.genericScheduler);
}

// The issues list is not built here: the run screen gets a builder for it, which holds the wiring
// weakly so that an open screen does not keep the wiring alive.
std::shared_ptr<ExportCompleteViewController> ExportWiring::makeExportCompleteViewController() const {
  auto weak = weakly();
  return std::make_shared<ExportCompleteViewController>(
      makeExportCompleteAdapter(),
      lazyRead(weak, &ExportWiring::makeExportErrorsViewController),
      in_.genericScheduler);
}

std::shared_ptr<CreateTemplateAdapter> ExportWiring::makeCreateTemplateAdapter(const ProjectViewModel& project,
                                                                           const UserViewModel& user) const {
  CreateTemplateAdapter::Dependencies d;
  auto keys = in_.keys();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = in_.milestones();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  d.filterApplicator = in_.makeFilterApplicator();
  // The generator is captured by value and asked only when the adapter wants an id, so building
  // the adapter uses up none.
  auto ids = in_.entityIdGenerator;
  d.newDocumentId = [ids] { return ids->newDocumentId(); };
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.computationScheduler = in_.computationScheduler;
  return std::make_shared<CreateTemplateAdapter>(std::move(d), project, user);
}

std::shared_ptr<CreateTemplateViewController> ExportWiring::makeCreateTemplateViewController(
    const ProjectViewModel& project, const UserViewModel& user) const {
  auto weak = weakly();
  auto wizard = std::make_shared<CreateTemplateViewController>(
      makeCreateTemplateAdapter(project, user),
      lazyRead(weak, &ExportWiring::makeExportCompleteViewController),
      in_.genericScheduler);
  // These are set on the finished wizard, not passed to its constructor, so code in that
  // constructor would find them unset. A new page builder belongs here, before the wizard is
  // returned.
  wizard->fileFormatsVCFactory = in_.fileFormatsPage;
  wizard->projectLangsVCFactory = in_.languagesPage;
  auto filters = in_.filters();
  // The id is copied because `project` is a reference to the caller's object, which may be gone
  // when the wizard asks for the filters.
  wizard->savedFilters = [filters, id = project.id] { return filters->entityStreamProjectId(id); };
  return wizard;
}

std::shared_ptr<ExportTemplatesViewController> ExportWiring::makeExportTemplatesViewController(
    const ProjectViewModel& project, const UserViewModel& user) const {
  // The four template functions share one provider, captured by value, so the list reads and
  // writes through the same object for as long as the adapter lives.
  ExportTemplatesAdapter::Dependencies d;
  auto templates = in_.exportTemplates();
  d.entityStream = [templates](const DbQueryParams& params) { return templates->entityStream(params); };
  d.fetchEntities = [templates](const DbQueryParams& params) { return templates->fetchEntities(params, true); };
  d.save = [templates](const ExportTemplateViewModel& t) { return templates->save(t); };
  d.update = [templates](const ExportTemplateViewModel& t) { return templates->update(t); };
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  auto weak = weakly();
  return std::make_shared<ExportTemplatesViewController>(
      std::make_shared<ExportTemplatesAdapter>(std::move(d), project, user),
      [weak, project, user]() -> std::shared_ptr<CreateTemplateViewController> {
        // The list may outlive the wiring, so the wiring is locked for the length of the call, and
        // once it is gone the answer is null, which the list has to accept. Project and user are
        // copies: the wizard opens with them as they were when the list was built.
        auto self = weak.lock();
        return self ? self->makeCreateTemplateViewController(project, user) : nullptr;
      },
      in_.genericScheduler);
}

// The router keeps the handler after this call returns, so it captures the wiring weakly. Register
// before an export activity is routed. Each activity makes its own builder for the run screen, so
// the window gets the same screen as the wizard does.
void ExportWiring::registerExportScenes() const {
  auto weak = weakly();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::exportFiles),
                             [weak](const UserActivity& activity) {
                               openExportFilesWindow(activity, lazyRead(weak, &ExportWiring::makeExportCompleteViewController));
                             });
}

}  // namespace tavrine
