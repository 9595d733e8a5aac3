#pragma once
// XLIFF 1.2 and 2.0 documents, one per table and language, in the vocabulary
// the XLIFF importer reads (file, group and unit ids and names come back from
// the key's custom attributes).

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class XliffFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  void generateXliffDocument(const std::string& tableName, const ExportFileSpecsViewModel& options,
                             const KnownLanguage& baseLanguage, const KnownLanguage& language,
                             const std::vector<TranslationKeyViewModel>& keys, ExportProgress* progress,
                             std::vector<SerializedExportFile>& results) const;

  // The key's text in the language; none when it has no value there, so
  // "no text" stays apart from the empty text.
  std::optional<std::string> exportText(const TranslationKeyViewModel& key, const KnownLanguage& language,
                                        const ExportFileSpecsViewModel& options) const;
};

}  // namespace tavrine
