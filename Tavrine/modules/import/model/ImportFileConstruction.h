#pragma once
// An import file made from a dropped or picked file: its format, line
// endings, version, options and language found by the analysers.

#include <string>

#include "Tavrine/modules/import/analysis/FileLanguageAnalyzer.h"
#include "Tavrine/modules/import/analysis/FileTypeAnalyzer.h"
#include "Tavrine/modules/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/modules/import/analysis/LineEndingAnalyzer.h"
#include "Tavrine/modules/import/model/ImportFileViewModel.h"
#include "Tavrine/modules/translations/keys/LocalizableContentViewModel.h"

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

// A new random UUID in upper-case text form.
std::string newImportFileId();

}  // namespace tavrine
