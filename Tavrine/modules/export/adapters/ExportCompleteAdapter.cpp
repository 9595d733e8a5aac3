/*
 * Carries out an export: it follows the selected project, finds the keys in the template's scope,
 * configures the exporter and then writes files or announces that the export is ready.
 * setTemplate() comes first, then load(). When files go to the file system and no granted folder
 * covers the template's paths, the run stops after asking for one, and save() or
 * exportIntoFolderInstead() takes it up again. Template, project, keys and chosen folders are
 * shared between schedulers under mutex_; progress, results and errors leave through relays.
 */
#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"

#include <set>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/ops/Combine.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// Whether `inner` is `outer` or lies below it, compared lexically.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Normalizing first folds "..", so "/work/app/../other" is not taken to lie below "/work/app".
  const auto a = inner.lexically_normal();
  const auto b = outer.lexically_normal();
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    // Whole components are compared, not characters: "/work/app2" is not within "/work/app",
    // although the text begins the same.
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// A template that names no folder of its own ("out/{locale_id}.json") is read in the
// folder the user picked, not from the root of the file system.
bool namesNoFolder(std::string_view pathTemplate) {
  // Leading blanks are skipped before looking at the first character. "out/a.json" names no
  // folder, "/out/a.json" and "~/out/a.json" do, and a blank template gives false.
  const auto first = pathTemplate.find_first_not_of(" \t\r\n\v\f");
  return first != std::string_view::npos && pathTemplate[first] != '/' && pathTemplate[first] != '~';
}

// The deepest folder that holds every one of `folders`, compared component by component.
std::filesystem::path commonFolder(const std::vector<std::filesystem::path>& folders) {
  // For "/work/app/res" and "/work/app/base/x" the result is "/work/app". An empty list gives an
  // empty path.
  std::vector<std::filesystem::path> common;
  bool first = true;
  for (const auto& folder : folders) {
    std::vector<std::filesystem::path> parts;
    // Empty parts come from trailing separators; dropping them makes "/work/app/" and "/work/app"
    // equal.
    for (const auto& part : folder)
      if (!part.empty()) parts.push_back(part);
    if (first) {
      common = std::move(parts);
      first = false;
      continue;
    }
    // Counts the leading parts both have in common and cuts the rest, so the result can only get
    // shorter with each folder.
    std::size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    common.resize(n);
  }
  std::filesystem::path out;
  for (const auto& part : common) out /= part;
  return out;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  // Needed for blank text, where substr() would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

ExportCompleteAdapter::ExportCompleteAdapter(Dependencies dependencies) : dependencies(std::move(dependencies)) {}

// Call this before load(): a project that arrives while the template's id is empty is dropped
// there.
void ExportCompleteAdapter::setTemplate(ExportTemplateViewModel exportTemplate) {
  platform::MutexLock lock(mutex_);
  formExportTemplate_ = std::move(exportTemplate);
}

// Hands over keys already counted elsewhere, so that load() skips loading and filtering. An empty
// list is a valid answer too, which is why a separate flag tells "known" from "none".
void ExportCompleteAdapter::setKnownKeysInScope(std::vector<TranslationKeyViewModel> keys) {
  platform::MutexLock lock(mutex_);
  inScopeKeys_ = std::move(keys);
  inScopeKeysKnown_ = true;
}

// This and the getters after it return copies made under the lock.
ExportTemplateViewModel ExportCompleteAdapter::formExportTemplate() const {
  platform::MutexLock lock(mutex_);
  return formExportTemplate_;
}
ProjectViewModel ExportCompleteAdapter::currentProject() const {
  platform::MutexLock lock(mutex_);
  return currentProject_;
}
std::vector<TranslationKeyViewModel> ExportCompleteAdapter::inScopeKeys() const {
  platform::MutexLock lock(mutex_);
  return inScopeKeys_;
}
bool ExportCompleteAdapter::inScopeKeysKnown() const {
  platform::MutexLock lock(mutex_);
  return inScopeKeysKnown_;
}
std::optional<std::filesystem::path> ExportCompleteAdapter::userSelectedUrlForExportPermissions() const {
  platform::MutexLock lock(mutex_);
  return userSelectedUrlForExportPermissions_;
}

// Each project from the settings passes through here: it is stored, its keys are found if need be,
// and startRun() follows. flatMapLatest drops the key loading of an earlier project when a new one
// arrives.
void ExportCompleteAdapter::load() {
  std::weak_ptr<ExportCompleteAdapter> weak = weak_from_this();
  dependencies.userSettingsProvider->selectedProject()
      .observeOn(dependencies.networkScheduler)
      .filter([weak](const ProjectViewModel&) {
        auto self = weak.lock();
        return self && !self->formExportTemplate().id.empty();
      })
      .flatMapLatest([weak](const ProjectViewModel& project) {
        auto self = weak.lock();
        if (!self) return rx::Observable<ProjectViewModel>::never();
        {
          // Stored before the run starts, because save() and exportIntoFolderInstead() later read
          // the project from here.
          platform::MutexLock lock(self->mutex_);
          self->currentProject_ = project;
        }
        // True after setKnownKeysInScope(), and also once loadKeysInScope() has delivered. The
        // observeOn keeps startRun() on the network scheduler on this path as well.
        if (self->inScopeKeysKnown()) {
          return rx::Observable<ProjectViewModel>::just(project).observeOn(self->dependencies.networkScheduler);
        }
        return self->loadKeysInScope(project);
      })
      .subscribe([weak](const ProjectViewModel& project) {
        if (auto self = weak.lock()) self->startRun(project);
      })
      .disposed(disposeBag);
}

// Emits the project again each time keys or milestones change, after storing the matching keys;
// what the caller gets is the sign that inScopeKeys_ is ready.
rx::Observable<ProjectViewModel> ExportCompleteAdapter::loadKeysInScope(const ProjectViewModel& project) {
  loadingMessage.accept(LoadingMessage::preparingTranslations);
  std::weak_ptr<ExportCompleteAdapter> weak = weak_from_this();
  return rx::combineLatest(dependencies.keysWithAttributes(project.id, project.organizationId),
                           dependencies.milestones(project.id))
      .observeOn(dependencies.networkScheduler)
      .map([weak, project](const std::tuple<std::vector<TranslationKeyViewModel>, std::vector<MilestoneViewModel>>& both) {
        const auto& [keys, milestones] = both;
        auto self = weak.lock();
        std::vector<TranslationKeyViewModel> inScope;
        if (self) {
          const auto filter = self->formExportTemplate().filter;
          // Without a filter, or without something to apply it, all keys are in scope.
          if (!filter || !self->dependencies.filterApplicator) {
            inScope = keys;
          } else {
            // Matches come as pointers and are copied, so inScope owns its keys. The lock is taken
            // after this work, not during it.
            for (const auto* key : self->dependencies.filterApplicator->keysMatchingFilter(keys, *filter, milestones,
                                                                                             project)) {
              inScope.push_back(*key);
            }
          }
          platform::MutexLock lock(self->mutex_);
          self->inScopeKeys_ = std::move(inScope);
          self->inScopeKeysKnown_ = true;
        }
        return project;
      });
}

// Gives the project's languages that the template selects, base language first. With base en,
// additional de, fr and de, and a template choosing de and en, the result is en, de. Languages the
// template names but the project lacks drop out.
std::vector<KnownLanguage> ExportCompleteAdapter::targetLanguages(const ProjectViewModel& project,
                                                                  const ExportTemplateViewModel& exportTemplate) {
  std::vector<KnownLanguage> out;
  std::set<std::string> taken;
  auto consider = [&](const KnownLanguage& language) {
    // The order of the two tests matters: a locale is marked as taken only if the template wants
    // it.
    if (exportTemplate.languages.contains(language) && taken.insert(language.localeId).second) out.push_back(language);
  };
  consider(project.baseLanguage);
  for (const auto& language : project.additionalLanguages) consider(language);
  return out;
}

// Called at the start of a run and again after a folder is granted, since the delivery paths
// depend on that folder. The template is read once, so all arguments describe the same one.
void ExportCompleteAdapter::configureExporter(const ProjectViewModel& project) {
  const auto t = formExportTemplate();
  dependencies.masterFileExporter->configure(project, inScopeKeys(), targetLanguages(project, t), t.fileFormat,
                                             t.exportOptions, deliveryForRun(project, t));
}

// Returns the template's delivery options with their paths placed for this run. They stay
// unchanged for other deliveries than the file system, and while no folder is granted.
ExportFileDeliveryViewModel ExportCompleteAdapter::deliveryForRun(const ProjectViewModel& project,
                                                                  const ExportTemplateViewModel& t) const {
  auto delivery = t.fileDeliveryOptions;
  if (delivery.fileDelivery != ExportFileDelivery::fileSystem || !dependencies.grantedFolder) return delivery;
  const auto granted = grantedFolderFor(project.id, t.id);
  if (!granted) return delivery;
  const DynamicPathHelperImpl helper;
  const auto format = project.keyType == ProjectKeyType::localizableAssets ? SupportedExportFile::variousLocalizableDocument
                                                                            : t.fileFormat;
  // Tries a folder chosen instead first, then puts a template without a folder of its own below
  // the granted one: with "/work" granted, "out/{locale_id}.json" becomes
  // "/work/out/{locale_id}.json". Otherwise the given text is returned as it was, even if blank.
  // The fallback serves to decide the case and to build a placed path.
  auto place = [&](const std::string& given, const std::string& fallback) {
    std::string pathTemplate = isBlank(given) ? fallback : given;
    if (const std::string instead = placedInFolderInstead(pathTemplate); instead != pathTemplate) return instead;
    return namesNoFolder(pathTemplate) ? (*granted / trimmed(pathTemplate)).string() : given;
  };
  delivery.dynamicPath = place(delivery.dynamicPath, helper.defaultPathTemplate(format, ExportFileDelivery::fileSystem));
  if (delivery.baseDynamicPath)
    delivery.baseDynamicPath =
        place(*delivery.baseDynamicPath, helper.defaultBasePathTemplate(format, ExportFileDelivery::fileSystem));
  return delivery;
}

// The drag interaction has its own exporter, which needs the same keys and languages. It is
// configured before the relay fires, so a listener gets one that is ready to use. The template's
// delivery options are passed as they are, without a granted folder.
void ExportCompleteAdapter::prepareDragOut(const ProjectViewModel& project) {
  if (!inScopeKeysKnown() || !dependencies.fileDragInteraction) return;
  const auto t = formExportTemplate();
  dependencies.fileDragInteraction->masterFileExporter->configure(
      project, inScopeKeys(), targetLanguages(project, t), t.fileFormat, t.exportOptions, t.fileDeliveryOptions);
  fileDragInteractionRelay.accept(dependencies.fileDragInteraction);
}

void ExportCompleteAdapter::startRun(const ProjectViewModel& project) {
  // Done even when the run turns out to be a repeat, so the exporter holds the latest keys and
  // project.
  configureExporter(project);
  // Files are written once a run: the keys and the project come again (the cache's, then the
  // server's), which would write them again and tell the result twice. What comes later is what
  // a run asked for again (a folder granted) writes.
  const bool writesFiles = project.keyType == ProjectKeyType::localizableAssets ||
                           formExportTemplate().fileDeliveryOptions.fileDelivery == ExportFileDelivery::fileSystem;
  bool again = false;
  if (writesFiles) {
    // Reading and setting the flag under one lock lets a single caller through, even if two
    // emissions arrive together. save() does not pass through here, so the flag does not hold back
    // a run resumed with a folder.
    platform::MutexLock lock(mutex_);
    again = deliveryStarted_;
    deliveryStarted_ = true;
  }
  if (again) {
    loadingMessage.accept(LoadingMessage::hide);
    return;
  }
  if (project.keyType == ProjectKeyType::localizableAssets) {
    runLocalizableAssetsExport(project);
  } else {
    runEditableTextExport(project);
  }
  loadingMessage.accept(LoadingMessage::hide);
}

// A grant for this very template wins over the project-wide one. save() records both, so a folder
// picked for one template also serves the project's others until they have their own.
std::optional<std::filesystem::path> ExportCompleteAdapter::grantedFolderFor(const std::string& projectId,
                                                                           const std::string& templateId) const {
  if (!dependencies.grantedFolder) return std::nullopt;
  if (auto own = dependencies.grantedFolder(projectId, templateId)) return own;
  return dependencies.grantedFolder(projectId, "");
}

// The folders this run would write to now, with a folder chosen instead taken into account.
std::vector<std::filesystem::path> ExportCompleteAdapter::baseFolders(const ProjectViewModel& project) const {
  return templateFolders(project, true);
}

// Lists the folder of each path template. With placed set to false it gives the folders the
// template itself names, which exportIntoFolderInstead() needs to know what is being replaced. The
// main path comes first; the base path follows for text projects that have one.
std::vector<std::filesystem::path> ExportCompleteAdapter::templateFolders(const ProjectViewModel& project,
                                                                          bool placed) const {
  const auto t = formExportTemplate();
  const DynamicPathHelperImpl helper;
  const auto& delivery = t.fileDeliveryOptions;
  const auto granted = grantedFolderFor(project.id, t.id);
  std::vector<std::filesystem::path> out;
  auto add = [&](const std::string& given, const std::string& fallback) {
    const std::string own = isBlank(given) ? fallback : given;
    const std::string pathTemplate = placed ? placedInFolderInstead(own) : own;
    const auto folder = confinementFolder(dependencies.dynamicPathParser, pathTemplate);
    if (!namesNoFolder(pathTemplate)) {
      out.push_back(folder);
    } else if (granted) {
      // The grant is joined on before the folder is worked out, so a relative template yields an
      // absolute folder below the grant.
      out.push_back(confinementFolder(dependencies.dynamicPathParser, (*granted / trimmed(pathTemplate)).string()));
    } else {
      // relative_path() drops the root, so folderGranted() can tell by is_relative() that a folder
      // still has to be picked.
      out.push_back(folder.relative_path());  // relative: any folder the user picks will do
    }
  };
  const auto format = project.keyType == ProjectKeyType::localizableAssets ? SupportedExportFile::variousLocalizableDocument
                                                                            : t.fileFormat;
  add(delivery.dynamicPath, helper.defaultPathTemplate(format, ExportFileDelivery::fileSystem));
  if (delivery.baseDynamicPath && project.keyType == ProjectKeyType::editableText) {
    add(*delivery.baseDynamicPath, helper.defaultBasePathTemplate(format, ExportFileDelivery::fileSystem));
  }
  return out;
}

// Relative folders are left out because they have no place yet. "/work/app/res" and
// "/work/app/base" give "/work/app", a single folder gives itself, and nullopt means that no
// folder was absolute.
std::optional<std::filesystem::path> ExportCompleteAdapter::runFolder(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> absolute;
  for (const auto& folder : folders)
    if (folder.is_absolute()) absolute.push_back(folder);
  if (absolute.empty()) return std::nullopt;
  return commonFolder(absolute);
}

// Returns whether the run may write now. If not, it has already asked for a folder, and the caller
// must stop without announcing the export. Without a lookup for grants there is nothing to ask
// for.
bool ExportCompleteAdapter::folderGranted(const ProjectViewModel& project) {
  if (!dependencies.grantedFolder) return true;
  const auto granted = grantedFolderFor(project.id, formExportTemplate().id);
  const auto folders = baseFolders(project);
  for (const auto& folder : folders) {
    // Fails when nothing is granted, when a path has no place yet, or when it lies outside the
    // grant. With "/work/app/res" granted and "/work/app/base" also needed, the request is for
    // "/work/app". The first failing folder ends the check, so one call asks once.
    if (!granted || folder.is_relative() || !isWithin(folder, *granted)) {
      // One folder for the whole run, so that one grant (or one folder instead) serves every path;
      // relative paths go below whatever folder is picked.
      const auto whole = runFolder(folders);
      requestAccessToBaseFolderRelay.accept(whole && !folder.is_relative() ? *whole : folder);
      return false;
    }
  }
  return true;
}

// Runs one export on the computation scheduler and sends its result to the given relay on the
// network scheduler. Both text and asset exports to files go through here, and their failures
// reach the same error relay.
template <class Result>
void ExportCompleteAdapter::trackedExport(std::function<Result(MasterFileExporter&, ExportProgress&)> run,
                                          const rx::PublishRelay<Result>& results) {
  std::weak_ptr<ExportCompleteAdapter> weak = weak_from_this();
  // The dummy value moves the setup below to the network scheduler, whichever thread called.
  rx::Single<int>::just(0)
      .observeOn(dependencies.networkScheduler)
      .flatMap([weak, run](int) {
        auto self = weak.lock();
        if (!self) return rx::Single<Result>::never();
        // The progress object goes out before the work starts, so a listener can follow it from
        // the beginning. The work then shares ownership of progress and exporter, and both outlive
        // the adapter if it is released midway.
        std::shared_ptr<ExportProgress> progress = self->dependencies.masterFileExporter->makeExportProgress();
        self->exportProcessTrackingRelay.accept(progress);
        auto exporter = self->dependencies.masterFileExporter;
        return rx::Single<Result>::create([exporter, progress, run](rx::SingleObserver<Result> observer) {
                 // An exception from the exporter becomes an error of the stream, so it ends in
                 // the alert below instead of leaving the scheduler's thread.
                 try {
                   observer.onSuccess(run(*exporter, *progress));
                 } catch (...) {
                   observer.onError(std::current_exception());
                 }
                 return rx::Disposable();
               })
            .subscribeOn(self->dependencies.computationScheduler)
            .observeOn(self->dependencies.networkScheduler);
      })
      .subscribe([results](const Result& result) { results.accept(result); },
                 [weak](std::exception_ptr error) {
                   if (auto self = weak.lock()) self->errorAlertForLocalizableContent.accept(error);
                 })
      .disposed(disposeBag);
}

// Only the file system case writes at once. For a zip archive the drag-out is prepared and the
// export announced, and writing waits for saveZipArchive(); for a git repository this just
// announces that the export is ready.
void ExportCompleteAdapter::runEditableTextExport(const ProjectViewModel& project) {
  switch (formExportTemplate().fileDeliveryOptions.fileDelivery) {
    case ExportFileDelivery::zipArchive:
      prepareDragOut(project);
      exportReadyRelay.accept({project.keyType, ExportFileDelivery::zipArchive});
      break;
    case ExportFileDelivery::fileSystem:
      // No ready signal is sent in this case; save() calls this method again once the user has
      // picked a folder.
      if (!folderGranted(project)) return;
      configureExporter(project);  // the granted folder places relative paths
      exportReadyRelay.accept({project.keyType, ExportFileDelivery::fileSystem});
      trackedExport<EditableTextExportResult>(
          [](MasterFileExporter& exporter, ExportProgress& progress) {
            return exporter.exportEditableTextToFileSystem(&progress);
          },
          editableTextExportResultRelay);
      break;
    case ExportFileDelivery::gitRepository:
      exportReadyRelay.accept({project.keyType, ExportFileDelivery::gitRepository});
      break;
  }
}

// Unlike text, assets are exported at once for both zip and file system delivery, through the same
// exporter call. For a git repository nothing is started or announced.
void ExportCompleteAdapter::runLocalizableAssetsExport(const ProjectViewModel& project) {
  const auto delivery = formExportTemplate().fileDeliveryOptions.fileDelivery;
  if (delivery == ExportFileDelivery::gitRepository) return;
  if (delivery == ExportFileDelivery::fileSystem) {
    if (!folderGranted(project)) return;
    // Repeated because startRun() configured the exporter before a folder may have been granted.
    configureExporter(project);
  }
  exportReadyRelay.accept({project.keyType, delivery});
  trackedExport<LocalizableContentExportResult>(
      [](MasterFileExporter& exporter, ExportProgress& progress) { return exporter.exportLocalizableContent(progress); },
      localizableContentExportResultRelay);
}

// Writes the archive with whatever the exporter was last configured with, so startRun() must have
// run before. The exporter is held by the work itself, while the alerts are skipped if the adapter
// is gone.
void ExportCompleteAdapter::saveZipArchive(const std::filesystem::path& folder) {
  std::weak_ptr<ExportCompleteAdapter> weak = weak_from_this();
  auto exporter = dependencies.masterFileExporter;
  rx::Single<ZipFileExportResult>::create([exporter, folder](rx::SingleObserver<ZipFileExportResult> observer) {
    try {
      observer.onSuccess(exporter->exportZipArchivedTextFiles(folder, nullptr));
    } catch (...) {
      observer.onError(std::current_exception());
    }
    return rx::Disposable();
  })
      .subscribeOn(dependencies.computationScheduler)
      .observeOn(dependencies.genericScheduler)
      .subscribe(
          [weak](const ZipFileExportResult& done) {
            if (auto self = weak.lock()) {
              // Keys left out: the files are written, but not all of the project is in them.
              const char* title = done.result.keysLeftOut.empty() ? "title_complete" : "title_finished_with_issues";
              self->infoAlert.accept(InfoAlert{platform::strings::localized(title),
                                               platform::strings::localized("files_exported") +
                                                   (done.result.keysLeftOut.empty() ? std::string() : "\n\n" + describeKeysLeftOut(done.result.keysLeftOut)),
                                               std::nullopt});
            }
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

// Redirects the run to another folder than the one the template names, then resumes it through
// save().
void ExportCompleteAdapter::exportIntoFolderInstead(const std::filesystem::path& folder) {
  // Worked out from the template's own paths, not the placed ones, so a second choice of folder
  // does not build on the first.
  const auto replaced = runFolder(templateFolders(currentProject(), false));
  {
    // Both values are set under one lock, since placedInFolderInstead() reads them as a pair.
    platform::MutexLock lock(mutex_);
    folderInstead_ = folder;
    folderReplaced_ = replaced;
  }
  save(folder);
}

// Moves a path template below the folder chosen instead. With "/work/app" replaced by "/tmp/out",
// "/work/app/base/a.xml" becomes "/tmp/out/base/a.xml". The text comes back unchanged when no
// folder was chosen, when it is blank, or when it does not lie below the replaced folder;
// deliveryForRun() compares with the input to notice this.
std::string ExportCompleteAdapter::placedInFolderInstead(const std::string& pathTemplate) const {
  std::optional<std::filesystem::path> instead, replaced;
  {
    platform::MutexLock lock(mutex_);
    instead = folderInstead_;
    replaced = folderReplaced_;
  }
  if (!instead || isBlank(pathTemplate)) return pathTemplate;
  const std::string path = trimmed(pathTemplate);
  // A template without a folder of its own goes straight below the chosen folder, so the replaced
  // one does not matter.
  if (namesNoFolder(path)) return (*instead / path).string();
  if (!replaced) return pathTemplate;
  // What the template names below the run's folder, kept below the folder chosen: every path is
  // cut at that one folder, so a base file keeps the folders that set it apart.
  const std::filesystem::path expanded = dependencies.dynamicPathParser.expandHome(path);
  auto at = expanded.begin();
  // Walks past the replaced folder part by part. That folder comes from commonFolder() and has no
  // empty parts, so they need skipping on the template's side alone.
  for (const auto& part : *replaced) {
    while (at != expanded.end() && at->empty()) ++at;
    if (at == expanded.end() || *at != part) return pathTemplate;
    ++at;
  }
  // What remains after the replaced folder, file name included.
  std::filesystem::path below;
  for (; at != expanded.end(); ++at)
    if (!at->empty()) below /= *at;
  return (*instead / below).string();
}

// Takes up a run that stopped for want of a folder. It calls the run methods directly, since
// startRun() would treat this as a repeat and write nothing.
void ExportCompleteAdapter::save(const std::filesystem::path& permissionGrantedUrl) {
  ProjectViewModel project;
  std::string templateId;
  {
    // Project and template id are copied together, so the grant is recorded for a matching pair.
    platform::MutexLock lock(mutex_);
    userSelectedUrlForExportPermissions_ = permissionGrantedUrl;
    project = currentProject_;
    templateId = formExportTemplate_.id;
  }
  // Must happen before the run: folderGranted() looks the folder up again through grantedFolder
  // and does not read the field set above.
  if (dependencies.rememberGrantedFolder) {
    dependencies.rememberGrantedFolder(project.id, templateId, permissionGrantedUrl);
    dependencies.rememberGrantedFolder(project.id, "", permissionGrantedUrl);
  }
  if (project.keyType == ProjectKeyType::localizableAssets) {
    runLocalizableAssetsExport(project);
  } else {
    runEditableTextExport(project);
  }
}

}  // namespace tavrine
