#pragma once
// gettext PO files, one per language and table: a header with the language
// and a Plural-Forms expression matching the msgstr lines written, then one
// entry per key of the table. Texts are escaped as gettext reads them.

#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class PoFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // Keys without a "table_name" attribute belong to `defaultTableName`.
  // Throws ExportError for a value gettext would refuse (a line break at its
  // start or end that the key does not have, or the reverse).
  void generatePoFile(const std::string& tableName, const std::string& defaultTableName,
                      const ExportFileSpecsViewModel& options,
                      const KnownLanguage& language, const std::vector<TranslationKeyViewModel>& keys,
                      ExportProgress* progress, std::vector<SerializedExportFile>& results) const;
};

// The Plural-Forms rule written for the language ("nplurals=N; plural=...;")
// and the category of each msgstr index: ICU's rules for whole numbers.
GettextPluralRule poPluralRule(const KnownLanguage& language);

}  // namespace tavrine
