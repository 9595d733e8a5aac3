#pragma once
// What an export reports: the outcome of every file or document it tried to
// write, summed up per export, and where its files went.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SingleContentExportResult {
  success,
  couldNotDownloadFromRemote,
  couldNotWriteToLocalDisk,
  anotherFileWithSameNameCannotBeDeleted,
  folderCannotBeCreated,
  fileCannotBeWritten,
  noLocalizableContent,
  fileCannotBeAddedToZipArchive,
  fileEncodingFailed,
};

template <>
struct CodedEnumTable<SingleContentExportResult> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<SingleContentExportResult, std::int64_t>, 9> cases{{
      {SingleContentExportResult::success, 0},
      {SingleContentExportResult::couldNotDownloadFromRemote, 1},
      {SingleContentExportResult::couldNotWriteToLocalDisk, 2},
      {SingleContentExportResult::anotherFileWithSameNameCannotBeDeleted, 3},
      {SingleContentExportResult::folderCannotBeCreated, 4},
      {SingleContentExportResult::fileCannotBeWritten, 5},
      {SingleContentExportResult::noLocalizableContent, 6},
      {SingleContentExportResult::fileCannotBeAddedToZipArchive, 7},
      {SingleContentExportResult::fileEncodingFailed, 8},
  }};
};

// The localized name shown in the export issues list.
std::string name(SingleContentExportResult result);

enum class ExportFileDelivery { zipArchive, fileSystem, gitRepository };

// Where a template's files go: the delivery and the path templates of the
// translated files and, when set, of the base-language file.
struct ExportFileDeliveryViewModel {
  ExportFileDelivery fileDelivery = ExportFileDelivery::fileSystem;
  std::string dynamicPath;
  std::optional<std::string> baseDynamicPath;
  friend bool operator==(const ExportFileDeliveryViewModel&, const ExportFileDeliveryViewModel&) = default;
};

// One written file: the key of an export's per-file results.
struct ExportFileAndTargetLanguage {
  KnownLanguage targetLanguage;
  SupportedExportFile targetFileFormat = SupportedExportFile::unsupported;
  std::optional<AssociatedExportFile> associatedExportFile;
  std::string fileUrl;  // the file's path, or its entry path in an archive

  friend bool operator==(const ExportFileAndTargetLanguage&, const ExportFileAndTargetLanguage&) = default;
  friend bool operator<(const ExportFileAndTargetLanguage& a, const ExportFileAndTargetLanguage& b);
};

// A key an export left out of its files, and why, in words for the user.
struct KeyLeftOut {
  std::string keyName;
  std::string reason;
  friend bool operator==(const KeyLeftOut&, const KeyLeftOut&) = default;
};

// The keys an export left out, the first `named` by name with the reason,
// the rest counted; "" when none was.
std::string describeKeysLeftOut(const std::vector<KeyLeftOut>& leftOut, std::size_t named = 10);

struct EditableTextExportResult {
  std::map<SingleContentExportResult, int> statistics;
  std::vector<KeyLeftOut> keysLeftOut;
  std::map<ExportFileAndTargetLanguage, SingleContentExportResult> exportResults;
  int numberOfFilesWithIssues = 0;
  int numberOfFilesWithoutIssues = 0;
  ExportFileDelivery fileDelivery = ExportFileDelivery::fileSystem;
  // Entries a written file could not hold, each as "file: key: why".
  std::vector<std::string> leftOutEntries;

  // Counts one file; a later result for an equal file replaces its entry.
  void record(ExportFileAndTargetLanguage file, SingleContentExportResult result);
  friend bool operator==(const EditableTextExportResult&, const EditableTextExportResult&) = default;
};

struct KeyWithExportResults {
  TranslationKeyViewModel key;
  std::map<std::string, SingleContentExportResult> exportResults;  // by locale id
  bool hasIssues = false;
  friend bool operator==(const KeyWithExportResults&, const KeyWithExportResults&) = default;
};

struct LocalizableContentExportResult {
  std::map<SingleContentExportResult, int> statistics;
  std::vector<KeyWithExportResults> keysWithExportResults;
  int numberOfKeysWithIssues = 0;
  int numberOfKeysWithoutIssues = 0;
  ExportFileDelivery fileDelivery = ExportFileDelivery::fileSystem;
  friend bool operator==(const LocalizableContentExportResult&, const LocalizableContentExportResult&) = default;
};

// A row of the export issues list of a text export.
struct ExportFileAndItsResult {
  KnownLanguage targetLanguage;
  SingleContentExportResult exportResult = SingleContentExportResult::success;
  std::string fileUrl;
  friend bool operator==(const ExportFileAndItsResult&, const ExportFileAndItsResult&) = default;
};

// The rows of the files whose result is not success.
std::vector<ExportFileAndItsResult> filesWithIssues(const EditableTextExportResult& result);

struct ZipFileExportResult {
  std::string fileUrl;  // the archive written
  EditableTextExportResult result;
  friend bool operator==(const ZipFileExportResult&, const ZipFileExportResult&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ExportFileAndTargetLanguage> {
  std::size_t operator()(const tavrine::ExportFileAndTargetLanguage& file) const;
};
