#pragma once
// Apple .strings tables: one quoted key-and-value line per singular key.

#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

// The key's "table_name" attribute, else `fallback`.
std::string tableNameOf(const TranslationKeyViewModel& key, const std::string& fallback);

class StringsFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // Appends the table's file unless no key of `keys` belongs to the table.
  void generateTable(const std::string& tableName, const std::vector<TranslationKeyViewModel>& keys,
                     const ExportFileSpecsViewModel& options, const KnownLanguage& language, ExportProgress* progress,
                     std::vector<SerializedExportFile>& results) const;
};

}  // namespace tavrine
