#pragma once
// Every export format described once, one row each: its name and icon, where
// the template wizard offers it, the table its keys fall back to, its default
// path templates, the options it starts from and allows, how its texts are
// escaped, and the writer that makes its files. The exporter, the option and
// path helpers and the wizard's format step read these rows; none of them
// names a format of its own.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/export/model/ExportOptionAvailability.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/import/options/CharacterEscaper.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/SupportedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

struct FileGenerators;

// One export as a writer sees it. Everything is borrowed for the call.
struct ExportWriteJob {
  const std::vector<TranslationKeyViewModel>& keys;  // in order of id, case-insensitively
  const std::vector<KnownLanguage>& languages;
  const std::set<std::string>& tables;
  const ProjectViewModel& project;
  const ExportFileSpecsViewModel& options;
  const std::string& fallbackTable;  // of keys without a table of their own
  ExportProgress* progress = nullptr;
  std::vector<KeyLeftOut>* leftOut = nullptr;
  // The exporter's own generators; none: a shared default set.
  const FileGenerators* generators = nullptr;
};

// Turns the keys into one format's files, in memory. Throws ExportError when
// a file cannot be made.
class ExportFormatWriter {
 public:
  virtual ~ExportFormatWriter() = default;
  // Exactly the number of files write returns.
  virtual std::size_t fileCount(const ExportWriteJob& job) const = 0;
  virtual std::vector<SerializedExportFile> write(const ExportWriteJob& job) const = 0;
};

// The development environments the template wizard groups its formats by,
// in the order it shows them.
enum class ExportFormatFamily { androidStudio, unity, unrealEngine, visualStudio, web, xcode, other };

// A default path template: inside the archive, and below "{project_name}" in
// a folder ("~/Documents/" first) or a repository ("/" first).
struct ExportPathPattern {
  std::string_view archive;
  std::string_view folder;
};

struct ExportFormatRow {
  SupportedExportFile format = SupportedExportFile::unsupported;
  std::string_view nameKey;  // the localized name's key
  std::string_view apiName;  // the backend's name of it ("po"); none for a format it does not export
  std::string_view iconName;
  std::optional<ExportFormatFamily> wizardFamily;  // none: the wizard does not offer it
  // The table of keys without one when the template names none; a row that
  // takes the project's name uses this one only for a nameless project.
  std::string_view fallbackTableName = "strings";
  bool tableNamedAfterProject = false;
  std::optional<ExportPathPattern> path;      // of the translated files
  std::optional<ExportPathPattern> basePath;  // of the base-language file
  std::string_view pathNoteKey;               // added to the path field's text, if any
  // Whether the base-language file can go elsewhere (not where every language
  // shares one file), and whether a new template starts out so.
  bool separateBaseFile = true;
  bool separateBaseFileByDefault = false;
  bool cancellable = true;                    // whether its generation can stop midway
  ExportFileSpecsViewModel defaultOptions;
  ExportOptionAvailability availability;
  TextEscaping escaping = TextEscaping::none;
  // None for the formats that no text writer makes.
  std::unique_ptr<const ExportFormatWriter> (*makeWriter)() = nullptr;
};

// One row per SupportedExportFile, in its declaration order.
const std::vector<ExportFormatRow>& exportFormatRows();
const ExportFormatRow& exportFormatRow(SupportedExportFile format);
// The row of a backend name; none for a name no row has.
const ExportFormatRow* exportFormatRowNamed(std::string_view apiName);

std::string_view exportFormatNameKey(SupportedExportFile format);
std::string exportFormatName(SupportedExportFile format);  // localized
std::string_view exportFormatIconName(SupportedExportFile format);

}  // namespace tavrine
