#pragma once
// Runs one export template for the selected project: the keys in scope (the
// project's keys that pass the template's filter, unless the wizard already
// counted them), the target languages (the template's languages the project
// has), then the delivery. A zip archive of text keys waits to be dragged out
// or written into a picked folder; a folder delivery, and every export of an
// asset project, runs with a cancellable progress and ends with a result; a
// Git delivery only reports that the rule exists. A folder delivery writes
// only into a folder this user picked for the project and template: until one
// covers the run's folder (the one holding every path's fixed leading folder),
// the run asks for it instead.
// Threads: runs start and report on the network scheduler; exports work on
// the computation scheduler; relays are thread-safe; the variables are
// guarded by a lock. Lives in a std::shared_ptr; pending steps hold it weakly.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class FilterApplicator;
class UserSettingsProvider;
class ExportFileDragInteraction;

class ExportCompleteAdapter : public BaseNonSpecializedAdapter,
                              public std::enable_shared_from_this<ExportCompleteAdapter> {
 public:
  struct Dependencies {
    // The project's keys with their attributes (project id, organisation id).
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const std::string&, const std::string&)>
        keysWithAttributes;
    std::function<platform::rx::Observable<std::vector<MilestoneViewModel>>(const std::string&)> milestones;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    // Runs folder and asset exports and writes archives into picked folders.
    std::shared_ptr<MasterFileExporter> masterFileExporter;
    // Holds an exporter of its own for the drag-out.
    std::shared_ptr<ExportFileDragInteraction> fileDragInteraction;
    // The folder this user granted for a project's template, and remembering a new one.
    std::function<std::optional<std::filesystem::path>(const std::string& projectId, const std::string& templateId)>
        grantedFolder;
    std::function<void(const std::string& projectId, const std::string& templateId, const std::filesystem::path&)>
        rememberGrantedFolder;
    DynamicPathParserImpl dynamicPathParser;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
  };

  explicit ExportCompleteAdapter(Dependencies dependencies);

  // Set before load: the export window gives the template, the wizard also its keys.
  void setTemplate(ExportTemplateViewModel exportTemplate);
  void setKnownKeysInScope(std::vector<TranslationKeyViewModel> keys);

  ExportTemplateViewModel formExportTemplate() const;
  ProjectViewModel currentProject() const;
  std::vector<TranslationKeyViewModel> inScopeKeys() const;
  bool inScopeKeysKnown() const;
  std::optional<std::filesystem::path> userSelectedUrlForExportPermissions() const;

  // Starts a run for every selected project (the screen calls it once, bound).
  void load();
  platform::rx::Observable<ProjectViewModel> loadKeysInScope(const ProjectViewModel& project);
  void configureExporter(const ProjectViewModel& project);
  void prepareDragOut(const ProjectViewModel& project);
  void runEditableTextExport(const ProjectViewModel& project);
  void runLocalizableAssetsExport(const ProjectViewModel& project);
  // Writes the run's archive into the folder; success as an info alert, failure as an error alert.
  void saveZipArchive(const std::filesystem::path& folder);
  // Remembers the folder for the project and template and runs the delivery again.
  void save(const std::filesystem::path& permissionGrantedUrl);
  // Runs the delivery into `folder` in place of the run's folder (one that this machine may
  // not have): what every path names below that folder goes below this one.
  void exportIntoFolderInstead(const std::filesystem::path& folder);

  // The template's languages that the project has, base language first.
  static std::vector<KnownLanguage> targetLanguages(const ProjectViewModel& project,
                                                    const ExportTemplateViewModel& exportTemplate);
  // The folders a folder delivery of the template writes below (its paths' fixed leading folders).
  std::vector<std::filesystem::path> baseFolders(const ProjectViewModel& project) const;
  // The run's folder, the one it asks access to: the deepest folder holding every absolute one of
  // `folders`; none when all are relative.
  static std::optional<std::filesystem::path> runFolder(const std::vector<std::filesystem::path>& folders);
  // The template's own grant, else the last folder granted for the project: a
  // one-time export has a new template each run and would ask every time.
  std::optional<std::filesystem::path> grantedFolderFor(const std::string& projectId, const std::string& templateId) const;

  const Dependencies dependencies;
  const platform::rx::PublishRelay<std::shared_ptr<ExportFileDragInteraction>> fileDragInteractionRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlertForLocalizableContent;
  const platform::rx::PublishRelay<LoadingMessage> loadingMessage;
  const platform::rx::PublishRelay<std::pair<ProjectKeyType, ExportFileDelivery>> exportReadyRelay;
  const platform::rx::PublishRelay<std::filesystem::path> requestAccessToBaseFolderRelay;
  const platform::rx::PublishRelay<std::shared_ptr<ExportProgress>> exportProcessTrackingRelay;
  const platform::rx::PublishRelay<LocalizableContentExportResult> localizableContentExportResultRelay;
  const platform::rx::PublishRelay<EditableTextExportResult> editableTextExportResultRelay;

 private:
  void startRun(const ProjectViewModel& project);
  // False (after asking for the folder) while no granted folder covers the delivery's.
  bool folderGranted(const ProjectViewModel& project);
  // The delivery with relative path templates placed in the granted folder.
  ExportFileDeliveryViewModel deliveryForRun(const ProjectViewModel& project, const ExportTemplateViewModel& t) const;
  template <class Result>
  void trackedExport(std::function<Result(MasterFileExporter&, ExportProgress&)> run,
                     const platform::rx::PublishRelay<Result>& results);

  mutable platform::Mutex mutex_;
  ProjectViewModel currentProject_ GUARDED_BY(mutex_);
  ExportTemplateViewModel formExportTemplate_ GUARDED_BY(mutex_) = ExportTemplateViewModel::initEmpty();
  std::vector<TranslationKeyViewModel> inScopeKeys_ GUARDED_BY(mutex_);
  bool inScopeKeysKnown_ GUARDED_BY(mutex_) = false;
  std::optional<std::filesystem::path> userSelectedUrlForExportPermissions_ GUARDED_BY(mutex_);
  std::optional<std::filesystem::path> folderInstead_ GUARDED_BY(mutex_);
  std::optional<std::filesystem::path> folderReplaced_ GUARDED_BY(mutex_);  // the run's own folder
  bool deliveryStarted_ GUARDED_BY(mutex_) = false;  // a run that writes files has begun
  // The base folders as the template names them (`placed`: after a folder chosen instead).
  std::vector<std::filesystem::path> templateFolders(const ProjectViewModel& project, bool placed) const;
  // `pathTemplate` with the run's folder replaced by the folder chosen instead, if any.
  std::string placedInFolderInstead(const std::string& pathTemplate) const;
};

}  // namespace tavrine
