#pragma once
// Every import format described once, one row each, in the order an import
// reads its groups: its names and icon, the file name extensions it is
// picked by, how a file is recognised as it, the version and language a file
// says it has, the options its files start from and offer, and the reader of
// its files. The master importer, the analysers, the format names, the options
// and the file picker read these rows; none of them names a format of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/model/ImportFileOptions.h"
#include "Tavrine/import/model/ImportOptionAvailability.h"
#include "Tavrine/import/model/SupportedImportFile.h"
#include "Tavrine/shared/coded/SupportedFileUti.h"

namespace tavrine {

// A file type that makes a file this format: any file of it, or only one
// whose lower-case extension or name before it is the one given.
struct ImportTypeMatch {
  SupportedFileUti type = SupportedFileUti::unsupported;
  std::string_view extension;
  std::string_view baseName;
};

// The language code a file declares; where `orItsBaseLanguage`, a regional
// code not known stands for its language ("de_XX" for "de").
struct DeclaredLanguage {
  std::string code;
  bool orItsBaseLanguage = true;
};

struct ImportFormatRow {
  SupportedImportFile format = SupportedImportFile::unsupported;
  std::string_view name;         // "strings", "PO file"
  std::string_view apiName;      // the backend's name of it ("po"); none for a format it does not import
  std::string_view description;  // with its extensions, for the options screen
  std::string_view iconName;
  std::vector<std::string_view> extensions;  // the file picker offers these
  bool namesItsLanguages = false;            // a file says its languages: none is chosen for it
  std::vector<ImportTypeMatch> types;
  // Plain text or XML whose type tells nothing is this format when its text
  // says so; the checks run in ascending contentCheckOrder.
  bool (*byContents)(std::string_view text) = nullptr;
  int contentCheckOrder = 0;
  // The version a file's text declares of the format; none for a format without versions.
  SupportedFileVersion (*versionIn)(std::string_view text) = nullptr;
  // The language a file's text declares, given the file's version; none for a
  // format whose files declare none. May throw: the analyser catches it.
  std::optional<DeclaredLanguage> (*languageIn)(std::string_view text,
                                                const std::function<SupportedFileVersion()>& version) = nullptr;
  // The key of the title of the button that opens a file's options.
  std::string_view optionsButtonTitle = "title_configure";
  // The online help: a path on the support site, or a whole address; none when empty.
  std::string_view helpArticle;
  ImportFileSpecs defaultSpecs;
  ImportFileSpecsAvailability availability;  // the options its files offer
  std::shared_ptr<const FormatImporter> (*makeReader)() = nullptr;
};

// One row per importable format (every SupportedImportFile but unsupported).
const std::vector<ImportFormatRow>& importFormatRows();
// None for unsupported.
const ImportFormatRow* importFormatRow(SupportedImportFile format);
// The row of a backend name; none for a name no row has.
const ImportFormatRow* importFormatRowNamed(std::string_view apiName);

// The extensions of every row, each once, in row order.
std::vector<std::string_view> importFileExtensions();

}  // namespace tavrine
