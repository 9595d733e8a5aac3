#pragma once
// CSV files: an optional header line, then one "key","value" line per key,
// one file per language and table name (every key goes into every table).

#include <set>
#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class CsvFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys,
                                             const std::vector<KnownLanguage>& languages,
                                             const std::set<std::string>& tableNames,
                                             const ExportFileSpecsViewModel& options, ExportProgress* progress) const;
};

}  // namespace tavrine
