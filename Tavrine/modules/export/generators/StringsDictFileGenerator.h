#pragma once
// The .stringsdict companions of an Apple strings export: the plural keys of
// one table and language as an XML property list, written in memory.

#include <string>
#include <vector>

#include "Tavrine/modules/export/generators/BaseFileGenerator.h"
#include "Tavrine/modules/export/model/ExportProgress.h"
#include "Tavrine/modules/export/model/SerializedExportFile.h"
#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class StringsDictFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // Appends one file when a key belongs to the table. Throws ExportError when
  // the property list cannot be written (text that is not UTF-8).
  void generateStringsDictFile(const std::string& tableName, const std::vector<TranslationKeyViewModel>& keys,
                               const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                               ExportProgress* progress, std::vector<SerializedExportFile>& results) const;
};

}  // namespace tavrine
