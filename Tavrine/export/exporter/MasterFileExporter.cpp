/*
 * Generates the files of a text export in memory and then hands them to a delivery: a zip archive
 * on disk, single files under expanded path templates, or archive bytes for a drop. configure
 * stores the project, sorted keys, languages and options, and the const deliveries read that
 * stored state, so it has to run first. Without it the zip export throws, the file-system export
 * returns an empty result and loadData returns nothing. Both zip routes share addFiles, and paths
 * come from pathTemplateFor followed by expandedPath. Asset projects bypass the format writers and
 * go through assets_.
 */
#include "Tavrine/export/exporter/MasterFileExporter.h"

#include <algorithm>
#include <set>

#include "Tavrine/export/archive/ZipFileArchiver.h"
#include "Tavrine/export/assets/LocalizedAssetGenerator.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/fs/SafePath.h"

namespace tavrine {

namespace {

// Used both to announce the drag type and to check the requested one, so the two cannot drift
// apart.
constexpr std::string_view zipArchiveType = "public.zip-archive";

// Null when the format's table row has no makeWriter; both callers then treat the export as having
// zero files.
std::unique_ptr<const ExportFormatWriter> writerOf(SupportedExportFile format) {
  const auto make = exportFormatRow(format).makeWriter;
  return make ? make() : nullptr;
}

// Folds case byte by byte. The unsigned char parameter matters: passing a negative char to tolower
// is undefined behaviour, and bytes of non-ASCII text can be negative.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// Generators missing from parts are filled in here, so generators_ is complete before a writer is
// handed its address.
MasterFileExporterImpl::MasterFileExporterImpl(Parts parts)
    : generators_(completedFileGenerators(std::move(parts.fileGenerators))),
      assets_(std::move(parts.localizedAssetGenerator)),
      parser_(std::move(parts.dynamicPathParser)),
      options_(defaultExportOptions(SupportedExportFile::csv)) {
  // An empty id is what isConfigured tests, so a new exporter counts as unconfigured until
  // configure brings a project with a non-empty id.
  project_.id.clear();
}

MasterFileExporterImpl::MasterFileExporterImpl(std::shared_ptr<LocalizedAssetGenerator> assets, DynamicPathParserImpl parser)
    : MasterFileExporterImpl(Parts{{}, std::move(assets), std::move(parser)}) {}

MasterFileExporterImpl::~MasterFileExporterImpl() = default;

// Replaces the whole configuration at once; nothing from an earlier call survives. A project with
// an empty id leaves the exporter unconfigured.
void MasterFileExporterImpl::configure(ProjectViewModel project, std::vector<TranslationKeyViewModel> inScopeKeys,
                                       std::vector<KnownLanguage> targetLanguages, SupportedExportFile format,
                                       ExportFileSpecsViewModel exportOptions,
                                       ExportFileDeliveryViewModel deliveryOptions) {
  project_ = std::move(project);
  keys_ = std::move(inScopeKeys);
  // Sorted once here rather than copied for every delivery.
  std::stable_sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return lower(a.id) < lower(b.id); });
  targetLanguages_ = std::move(targetLanguages);
  format_ = format;
  options_ = std::move(exportOptions);
  delivery_ = std::move(deliveryOptions);
}

// Takes its size from expectedFileCount, so it must be called after configure and made anew when
// the configuration changes.
std::unique_ptr<ExportProgress> MasterFileExporterImpl::makeExportProgress() const {
  auto progress = std::make_unique<ExportProgress>();
  const auto count = static_cast<std::int64_t>(expectedFileCount());
  if (project_.keyType == ProjectKeyType::localizableAssets) {
    progress->totalUnitCount = count;
  } else {
    // Three expected files give 6 units: 3 for generating and 3 for writing. An asset project with
    // 4 keys and 3 languages gets 12, one per document.
    progress->totalUnitCount = 2 * count;
    progress->cancellable = exportFormatRow(format_).cancellable;
  }
  return progress;
}

// The first name that is not blank wins: the option, then the project's name if the format's row
// allows it, then the row's fallback. With a blank option and project "Shop", the result is "Shop"
// only where tableNamedAfterProject is set.
std::string MasterFileExporterImpl::defaultTableName() const {
  const auto& name = options_.defaultTableNameOption.rawValue();
  if (!isBlank(name)) return name;
  const auto& row = exportFormatRow(format_);
  if (row.tableNamedAfterProject && !isBlank(project_.name)) return project_.name;
  return std::string(row.fallbackTableName);
}

// Keys sharing a table collapse into one entry, and with no keys the set is empty: the default
// name appears only if a key resolves to it.
std::set<std::string> MasterFileExporterImpl::tableNames() const {
  std::set<std::string> names;
  const auto fallback = defaultTableName();
  for (const auto& key : keys_) names.insert(tableNameOf(key, fallback));
  return names;
}

// Must build the same tables and fallback as generateExportFiles, or the progress total would no
// longer match the files produced.
std::size_t MasterFileExporterImpl::expectedFileCount() const {
  const auto languages = targetLanguages_.size();
  if (project_.keyType == ProjectKeyType::localizableAssets) return keys_.size() * languages;
  const auto writer = writerOf(format_);
  if (!writer) return 0;
  const auto tables = tableNames();
  const auto fallback = defaultTableName();
  // The two nulls stand for progress and left-out keys: counting reports neither.
  return writer->fileCount({keys_, targetLanguages_, tables, project_, options_, fallback, nullptr, nullptr, &generators_});
}

// Both progress and leftOut may be null. A format without a writer yields an empty list, not an
// error.
std::vector<SerializedExportFile> MasterFileExporterImpl::generateExportFiles(ExportProgress* progress,
                                                                            std::vector<KeyLeftOut>* leftOut) const {
  const auto writer = writerOf(format_);
  if (!writer) return {};
  const auto tables = tableNames();
  const auto fallback = defaultTableName();
  return writer->write({keys_, targetLanguages_, tables, project_, options_, fallback, progress, leftOut, &generators_});
}

// The base language has three cases. A base path that is set and not blank is used; one that is
// set but blank selects the default base template; one that is not set falls through to the path
// shared with the other languages.
std::string MasterFileExporterImpl::pathTemplateFor(const SerializedExportFile& file, ExportFileDelivery delivery) const {
  if (file.targetLanguage == project_.baseLanguage && delivery_.baseDynamicPath) {
    if (!isBlank(*delivery_.baseDynamicPath)) return *delivery_.baseDynamicPath;
    return pathHelper_.defaultBasePathTemplate(file.targetFileFormat, delivery);
  }
  if (!isBlank(delivery_.dynamicPath)) return delivery_.dynamicPath;
  return pathHelper_.defaultPathTemplate(file.targetFileFormat, delivery);
}

std::string MasterFileExporterImpl::expandedPath(const SerializedExportFile& file, ExportFileDelivery delivery) const {
  std::string path = parser_.expand(pathTemplateFor(file, delivery), std::nullopt, project_.name, file.targetLanguage,
                                    nullptr, nullptr, file.targetTableName);
  // An associated file has the same language and table as its main file, so both would expand to
  // one path. The companion path keeps them apart where the format has one; otherwise the expanded
  // path stands.
  if (file.associatedExportFile) {
    if (auto companion = pluralDictionaryPath(path, file.targetFileFormat)) path = *companion;
  }
  return path;
}

// Needs both the raw template and its expansion: the fixed folder comes from the template, and the
// expanded path is held to it. Empty when the path is refused, with the reason put in why.
std::optional<ConfinedTarget> MasterFileExporterImpl::fileSystemPath(const SerializedExportFile& file,
                                                                     std::string* why) const {
  return confinedTemplateTarget(parser_, pathTemplateFor(file, ExportFileDelivery::fileSystem),
                              expandedPath(file, ExportFileDelivery::fileSystem), why);
}

// Tries every file even after a failure and returns the first error, or none. Later errors are
// only logged and recorded in result, so the caller decides whether the export fails.
std::optional<TavrineError> MasterFileExporterImpl::addFiles(ZipArchiveWriter& archive,
                                                             const std::vector<SerializedExportFile>& files,
                                                             ExportProgress* progress,
                                                             EditableTextExportResult& result) const {
  const ZipFileArchiverImpl archiver;
  std::optional<TavrineError> first;
  for (const auto& file : files) {
    const auto path = expandedPath(file, ExportFileDelivery::zipArchive);
    // When no relative form can be made, the expanded path itself serves as entry name and as the
    // label in the results.
    const auto entry = relativeExportPath(path);
    const auto added = archiver.addSerializedExportFile(archive, file, entry.value_or(path), progress);
    result.record({file.targetLanguage, file.targetFileFormat, file.associatedExportFile, entry.value_or(path)},
                  added.result);
    for (const auto& left : file.leftOutEntries) result.leftOutEntries.push_back(entry.value_or(path) + ": " + left);
    if (added.error) {
      logEvent(LogEvent::failureToAddFileToZipArchiveWhileExporting, std::make_exception_ptr(*added.error),
               "error while adding files to archive", __FILE__, __func__, __LINE__);
      if (!first) first = added.error;
    }
  }
  return first;
}

ZipFileExportResult MasterFileExporterImpl::exportZipArchivedTextFiles(const std::filesystem::path& folder,
                                                                       ExportProgress* progress) const {
  if (!isConfigured()) throw TavrineError::zipFileCannotBeCreated();
  const auto location = folder / "tavrine.zip";
  std::error_code ec;
  const auto makeFolder = [&] {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw TavrineError::couldNotCreateZipFileAtUrl(ec.message());
  };
  // Only a file may be replaced; a folder of that name stays as it is.
  const auto replaceable = [&] {
    std::error_code e;
    // symlink_status looks at the link itself, so a link named tavrine.zip is refused even if it
    // points to a regular file. A name not in use passes.
    const auto status = std::filesystem::symlink_status(location, e);
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return;
    throw TavrineError::couldNotDeleteItemAtUrl(location.string(), "not a file");
  };
  ZipFileExportResult out;
  out.fileUrl = location.string();
  out.result.fileDelivery = delivery_.fileDelivery;
  if (project_.keyType == ProjectKeyType::localizableAssets) {
    makeFolder();
    replaceable();
    // Without an asset generator the source path is empty, the rename fails, and the caller gets
    // the same error as for a failed move.
    const auto temporary = assets_ ? assets_->temporaryArchivePath() : std::filesystem::path();
    std::filesystem::rename(temporary, location, ec);
    if (ec) {
      const auto error = TavrineError::couldNotCreateZipFileAtUrl(ec.message());
      logEvent(LogEvent::failureToMoveFile, std::make_exception_ptr(error),
               "encountered an error while moving temp zip file from the cache folder.", __FILE__, __func__, __LINE__);
      throw error;
    }
    // The finished archive counts as one file, however many documents it holds.
    out.result.numberOfFilesWithoutIssues = 1;
    return out;
  }
  // Everything is generated before the folder is touched, so a failing
  // generator leaves the earlier archive as it was.
  const auto files = generateExportFiles(progress, &out.result.keysLeftOut);
  // Cancellation is looked at once, between generating and writing; from here on this method runs
  // to its end.
  if (progress && progress->isCancelled()) throw TavrineError::jobCanceled();
  makeFolder();
  // The partial file sits in the target folder because a rename cannot cross file systems, and the
  // old archive stays in place until the new one is closed.
  const auto partial = folder / "tavrine.zip.partial";
  std::optional<TavrineError> failed;
  // Whatever has the temporary name (a leftover, a planted link) goes; it is never written through.
  std::filesystem::remove(partial, ec);
  try {
    ZipArchiveWriter archive(partial);
    failed = addFiles(archive, files, progress, out.result);
    // Closing belongs inside the try, so a failure to finish the archive is translated too. On an
    // exception the writer is destroyed before the handler removes its file.
    archive.close();
  } catch (const ExportError& e) {
    std::filesystem::remove(partial, ec);
    throw TavrineError::couldNotCreateZipFileAtUrl(e.what());
  }
  try {
    // Checked just before the rename, which could otherwise replace a link of that name. On
    // refusal the partial file is removed and the error passes on unchanged.
    replaceable();
  } catch (...) {
    std::filesystem::remove(partial, ec);
    throw;
  }
  std::filesystem::rename(partial, location, ec);
  if (ec) {
    // A separate code keeps the clean-up from overwriting the rename's error, whose message is
    // thrown below.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw TavrineError::couldNotDeleteItemAtUrl(location.string(), ec.message());
  }
  // The archive keeps the files that could be added; the export still fails.
  if (failed) throw *failed;
  return out;
}

EditableTextExportResult MasterFileExporterImpl::exportEditableTextToFileSystem(ExportProgress* progress) const {
  EditableTextExportResult result;
  result.fileDelivery = ExportFileDelivery::fileSystem;
  if (!isConfigured()) return result;
  const auto files = generateExportFiles(progress, &result.keysLeftOut);
  if (progress && progress->isCancelled()) throw TavrineError::jobCanceled();
  for (const auto& file : files) {
    std::string why;
    const auto target = fileSystemPath(file, &why);
    const auto content = encodedContent(file);
    auto outcome = SingleContentExportResult::success;
    // A missing target outranks an encoding failure: a file with both problems is reported as not
    // written to disk.
    if (!target) {
      outcome = SingleContentExportResult::couldNotWriteToLocalDisk;
    } else if (!content) {
      outcome = SingleContentExportResult::fileEncodingFailed;
    } else {
      outcome = writeConfined(*target, *content);
    }
    // Advances for failed files as well, since the total counts files handled, not files that
    // succeeded.
    if (progress) progress->advance();
    result.record({file.targetLanguage, file.targetFileFormat, file.associatedExportFile,
                   target ? target->path().string() : expandedPath(file, ExportFileDelivery::fileSystem)},
                  outcome);
    const auto where = target ? target->path().string() : expandedPath(file, ExportFileDelivery::fileSystem);
    for (const auto& left : file.leftOutEntries) result.leftOutEntries.push_back(where + ": " + left);
  }
  return result;
}

// A missing generator raises ExportError here, whereas the zip route reports a TavrineError.
LocalizableContentExportResult MasterFileExporterImpl::exportLocalizableContent(ExportProgress& progress) const {
  if (!assets_) throw ExportError("no asset generator is set up for this export");
  return assets_->exportLocalizedAssets(keys_, targetLanguages_, project_, delivery_, progress);
}

std::vector<std::string> MasterFileExporterImpl::writableTypeIdentifiersForItemProvider() {
  return {std::string(zipArchiveType)};
}

std::optional<std::string> MasterFileExporterImpl::loadData(std::string_view typeIdentifier, ExportProgress* progress) const {
  if (typeIdentifier != zipArchiveType || !isConfigured()) return std::nullopt;
  // Outside the try on purpose of error type: a generator's ExportError reaches the caller as it
  // is, while one from building the archive becomes zipFileCannotBeCreated.
  const auto files = generateExportFiles(progress);
  EditableTextExportResult ignored;
  try {
    ZipArchiveWriter archive;
    // One file that cannot be added fails the whole drop: no bytes are returned, unlike the folder
    // export, which keeps the archive with the remaining files.
    if (auto failed = addFiles(archive, files, progress, ignored)) {
      logError("encountered a problem while creating a zip archive", std::make_exception_ptr(*failed), __FILE__,
               __func__, __LINE__);
      throw *failed;
    }
    return archive.closeToBytes();
  } catch (const ExportError&) {
    logError("encountered a problem while creating a zip archive", std::current_exception(), __FILE__, __func__, __LINE__);
    throw TavrineError::zipFileCannotBeCreated();
  }
}

}  // namespace tavrine
