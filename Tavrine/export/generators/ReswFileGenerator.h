#pragma once
// RESX/RESW resource documents: the standard embedded schema, four resource
// headers and one "data" element per key of the table.

#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class ReswFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  void generateTable(const std::string& tableName, const std::vector<TranslationKeyViewModel>& keys,
                     const ExportFileSpecsViewModel& options, const KnownLanguage& language, ExportProgress* progress,
                     std::vector<SerializedExportFile>& results) const;
  std::string valueText(const TranslationKeyViewModel& key, const KnownLanguage& language,
                        const ExportFileSpecsViewModel& options) const;
};

}  // namespace tavrine
