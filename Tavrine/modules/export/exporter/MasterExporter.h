#pragma once
// Drives one export: which keys, languages, format and options; generates
// the files by format and delivers them into a zip archive or a folder.
// Each export has its own exporter, so two exports never share settings.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/export/model/ExportProgress.h"
#include "Tavrine/modules/export/model/SerializedExportFile.h"
#include "Tavrine/modules/export/archive/ZipFileArchiver.h"
#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

enum class ExportFileDelivery { zipArchive, fileSystem, gitRepository };

struct ExportConfiguration {
  SupportedExportFile format = SupportedExportFile::unsupported;
  ExportFileSpecsViewModel options;
  std::vector<TranslationKeyViewModel> keys;
  std::vector<KnownLanguage> targetLanguages;
  KnownLanguage baseLanguage;
  std::string projectName;
  std::string dynamicPath;      // blank: the format's default
  std::string baseDynamicPath;  // blank: the format's default for the base language
};

// The outcome of one delivered file.
enum class FileExportResult { success, fileEncodingFailed, fileCannotBeAddedToZipArchive, fileCannotBeWritten };

struct ExportedFile {
  KnownLanguage targetLanguage;
  SupportedExportFile targetFileFormat = SupportedExportFile::unsupported;
  std::optional<AssociatedExportFile> associatedExportFile;
  std::string path;  // relative to the archive root or the delivery folder
  FileExportResult result = FileExportResult::success;
  std::string error;
};

struct EditableTextExportResult {
  std::vector<ExportedFile> files;
  std::map<FileExportResult, int> statistics;
  int numberOfFilesWithIssues = 0;
  int numberOfFilesWithoutIssues = 0;
  ExportFileDelivery fileDelivery = ExportFileDelivery::zipArchive;
};

// Default path templates of the translated files and of the base-language file.
std::string defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery);
std::string defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery);

class MasterExporter {
 public:
  explicit MasterExporter(ExportConfiguration configuration);

  std::string defaultTableName() const;
  std::set<std::string> tableNames() const;
  std::size_t expectedFileCount() const;
  // Throws ExportError when a generator fails.
  std::vector<SerializedExportFile> generateExportFiles(ExportProgress* progress) const;

  // Where a generated file goes, relative to the archive root or the folder;
  // none when the expanded template would leave it.
  std::optional<std::string> relativePathOf(const SerializedExportFile& file, ExportFileDelivery delivery,
                                            std::string* why = nullptr) const;

  // Writes "<folder>/tavrine.zip", replacing an earlier one. Throws ExportError
  // when the archive cannot be written or a generator fails.
  EditableTextExportResult exportZipArchive(const std::filesystem::path& folder, ExportProgress* progress) const;
  // Writes every file below `folder`, never outside it.
  EditableTextExportResult exportToFolder(const std::filesystem::path& folder, ExportProgress* progress) const;

 private:
  ExportConfiguration config_;
};

}  // namespace tavrine
