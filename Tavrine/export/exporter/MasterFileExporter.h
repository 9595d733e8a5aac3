#pragma once
// Turns one export template into files and delivers them: as one zip archive
// in a folder, as files under the template's path templates, as an archive
// in memory for a drag, or (asset projects) through the asset generator.
// One exporter per export: its configuration is its own, so two exports at
// once never share settings. Deliveries run synchronously on the caller's
// thread; the screens schedule them.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/export/formats/FileGenerators.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {

class LocalizedAssetGenerator;
class ZipArchiveWriter;

// What the export screens ask of an exporter; tests of the screens put a fake
// in its place.
class MasterFileExporter {
 public:
  virtual ~MasterFileExporter() = default;
  virtual void configure(ProjectViewModel project, std::vector<TranslationKeyViewModel> inScopeKeys,
                         std::vector<KnownLanguage> targetLanguages, SupportedExportFile format,
                         ExportFileSpecsViewModel exportOptions, ExportFileDeliveryViewModel deliveryOptions) = 0;
  virtual std::unique_ptr<ExportProgress> makeExportProgress() const = 0;
  virtual ZipFileExportResult exportZipArchivedTextFiles(const std::filesystem::path& folder,
                                                         ExportProgress* progress) const = 0;
  virtual EditableTextExportResult exportEditableTextToFileSystem(ExportProgress* progress) const = 0;
  virtual LocalizableContentExportResult exportLocalizableContent(ExportProgress& progress) const = 0;
};

class MasterFileExporterImpl : public MasterFileExporter {
 public:
  // What an exporter works with: a generator per format (new ones where
  // left empty), the asset projects' exporter and the path templates' parser.
  struct Parts {
    FileGenerators fileGenerators;
    std::shared_ptr<LocalizedAssetGenerator> localizedAssetGenerator;
    DynamicPathParserImpl dynamicPathParser;
  };
  explicit MasterFileExporterImpl(Parts parts);
  // `assets` exports asset projects; `parser` expands the path templates.
  explicit MasterFileExporterImpl(std::shared_ptr<LocalizedAssetGenerator> assets = nullptr,
                                  DynamicPathParserImpl parser = DynamicPathParserImpl());
  ~MasterFileExporterImpl() override;

  const FileGenerators& fileGenerators() const { return generators_; }
  const std::shared_ptr<LocalizedAssetGenerator>& localizedAssetGenerator() const { return assets_; }

  void configure(ProjectViewModel project, std::vector<TranslationKeyViewModel> inScopeKeys,
                 std::vector<KnownLanguage> targetLanguages, SupportedExportFile format,
                 ExportFileSpecsViewModel exportOptions, ExportFileDeliveryViewModel deliveryOptions) override;
  bool isConfigured() const { return !project_.id.empty(); }

  // Sized for the files this export generates: one unit per file generated
  // and one per file written (per document for asset projects).
  std::unique_ptr<ExportProgress> makeExportProgress() const override;
  std::string defaultTableName() const;
  std::set<std::string> tableNames() const;
  // Exactly the number of files generateExportFiles returns (of documents,
  // keys times languages, for asset projects).
  std::size_t expectedFileCount() const;
  // The keys in order of id, case-insensitively. Throws ExportError when a
  // generator fails: a failing file never becomes an empty one.
  // Every file of the export; keys a format cannot hold are added to `leftOut`.
  std::vector<SerializedExportFile> generateExportFiles(ExportProgress* progress,
                                                        std::vector<KeyLeftOut>* leftOut = nullptr) const;

  // Where a file goes in a file-system export: below the fixed folder of its
  // template, never outside it.
  std::optional<ConfinedTarget> fileSystemPath(const SerializedExportFile& file, std::string* why = nullptr) const;

  // Writes "<folder>/tavrine.zip", replacing an earlier one. Throws a
  // TavrineError when the folder or archive cannot be made or a file cannot be
  // added (after every file was tried), ExportError when a generator fails
  // (the earlier archive then stays as it was), jobCanceled when the progress
  // was cancelled while the files were generated (nothing is written then).
  ZipFileExportResult exportZipArchivedTextFiles(const std::filesystem::path& folder,
                                                 ExportProgress* progress) const override;
  // Writes every file at its path; a file that cannot be written is counted
  // with issues and the others go on. Throws ExportError when a generator
  // fails and jobCanceled when the progress was cancelled before the first
  // file was written: either way nothing is written.
  EditableTextExportResult exportEditableTextToFileSystem(ExportProgress* progress) const override;
  // The documents of an asset project, through the asset generator.
  LocalizableContentExportResult exportLocalizableContent(ExportProgress& progress) const override;

  static std::vector<std::string> writableTypeIdentifiersForItemProvider();
  // The archive's bytes for a drop target asking for "public.zip-archive";
  // none for any other type or an exporter not configured. Throws as the zip export does.
  std::optional<std::string> loadData(std::string_view typeIdentifier, ExportProgress* progress) const;

 private:
  std::string pathTemplateFor(const SerializedExportFile& file, ExportFileDelivery delivery) const;
  std::string expandedPath(const SerializedExportFile& file, ExportFileDelivery delivery) const;
  std::optional<TavrineError> addFiles(ZipArchiveWriter& archive, const std::vector<SerializedExportFile>& files,
                                       ExportProgress* progress, EditableTextExportResult& result) const;

  FileGenerators generators_;
  std::shared_ptr<LocalizedAssetGenerator> assets_;
  DynamicPathParserImpl parser_;
  DynamicPathHelperImpl pathHelper_;

  ProjectViewModel project_;
  std::vector<TranslationKeyViewModel> keys_;
  std::vector<KnownLanguage> targetLanguages_;
  SupportedExportFile format_ = SupportedExportFile::csv;
  ExportFileSpecsViewModel options_;
  ExportFileDeliveryViewModel delivery_;
};

}  // namespace tavrine
