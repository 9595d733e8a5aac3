#pragma once
// An import file made from a dropped or picked file: its format, line
// endings, version, options and language found by the analysers.

#include <string>
#include <vector>

#include "Tavrine/import/analysis/FileLanguageAnalyzer.h"
#include "Tavrine/import/analysis/FileTypeAnalyzer.h"
#include "Tavrine/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/import/analysis/LineEndingAnalyzer.h"
#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine {

struct ImportAnalysers {
  const FileTypeAnalyzer& fileType;
  const LineEndingAnalyzer& lineEndings;
  const FileVersionAnalyzer& version;
  const FileLanguageAnalyzer& language;
};

// Never fails; a file no format fits is `unsupported` and has default options.
ImportFileViewModel makeImportFile(const DroppedFileHandle& dropped, const ImportAnalysers& analysers, int importOrder);

// The file with another format and that format's default options.
ImportFileViewModel withFormat(ImportFileViewModel file, SupportedImportFile format);

// The title of a file's options button.
std::string importOptionsButtonTitle(const ImportFileViewModel& file);

// The names rows show for files given `names` and read from `paths`: a name
// two files share grows by the folders above it until each reads differently
// ("values/strings.xml", "values-de/strings.xml"); a file without a path, or
// one that was listed twice, keeps its name. `names` and `paths` pair up.
std::vector<std::string> distinctFileNames(const std::vector<std::string>& names,
                                           const std::vector<std::string>& paths);

// A new random UUID in upper-case text form.
std::string newImportFileId();

}  // namespace tavrine
